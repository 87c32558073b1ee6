#include "data/services/board_sync_service.h"

#include "core/unhandled_error.h"
#include "core/uuid.h"
#include "data/database/board_dao.h"
#include "data/services/local_only_media.h"
#include "data/services/media_storage_service.h"
#include "data/services/sync_log.h"
#include "data/services/template_board_seeder.h"
#include "domain/repositories/aac_image_provider.h"
#include "domain/repositories/tile_repository.h"
#include "domain/services/api_exceptions.h"
#include "domain/services/auth_service.h"
#include "domain/services/kivoru_api_client.h"
#include "platform/preferences.h"

#include <QCoro/QCoroFuture>
#include <QSet>

#include <cstring>

#include <exception>
#include <stdexcept>
#include <utility>

namespace kivoru {

namespace {

constexpr auto mediaIdsKey = "sync_media_ids";
constexpr auto remoteMediaPrefix = "remote-media://";

// Works only inside a catch block, where the current exception is set.
QString currentErrorText()
{
    return errorText(std::current_exception());
}

// A missing value and a wrong type are kept apart: the first gives none, the second throws, so the
// caller counts the entry as failed instead of treating it as one without that field.
std::optional<QString> optionalText(const Json &object, const char *key)
{
    const Json *value = json::member(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        throw JsonTypeError(std::string("\"") + key + "\" is not a text");
    return QString::fromStdString(value->get<std::string>());
}

// Any JSON value as text, for the console ("null" for none).
QString shownValue(const Json *value)
{
    if (!value)
        return QStringLiteral("null");
    return value->is_string() ? QString::fromStdString(value->get<std::string>())
                              : QString::fromStdString(value->dump());
}

// Goes by the file's ending alone, whatever its case; an unknown ending is sent as JPEG.
QString imageContentType(const QString &path)
{
    const QString lower = path.toLower();
    if (lower.endsWith(QLatin1String(".png")))
        return QStringLiteral("image/png");
    if (lower.endsWith(QLatin1String(".webp")))
        return QStringLiteral("image/webp");
    if (lower.endsWith(QLatin1String(".gif")))
        return QStringLiteral("image/gif");
    return QStringLiteral("image/jpeg");
}

// Unlike pictures, an unknown ending claims no audio format and goes out as plain bytes.
QString audioContentType(const QString &path)
{
    const QString lower = path.toLower();
    if (lower.endsWith(QLatin1String(".wav")))
        return QStringLiteral("audio/wav");
    if (lower.endsWith(QLatin1String(".m4a")) || lower.endsWith(QLatin1String(".mp4")))
        return QStringLiteral("audio/mp4");
    return QStringLiteral("application/octet-stream");
}

// The tile's JSON form with its dates in UTC, as every pushed date is.
Json pushedTileJson(const TileEntity &tile)
{
    Json j = tile.toJson();
    j["createdAt"] = utcText(tile.createdAt).toStdString();
    j["updatedAt"] = utcText(tile.updatedAt).toStdString();
    // A live tile gets an explicit null, which replaces whatever toJson() wrote under this key.
    j["deletedAt"] = tile.deletedAt ? Json(utcText(*tile.deletedAt).toStdString()) : Json(nullptr);
    return j;
}

// The push is for an identity that is no longer signed in.
class PushCancelled : public std::runtime_error {
public:
    // A type of its own lets the catch-all handlers on the push path pass it on, rather than count
    // it as one failed board or file.
    PushCancelled() : std::runtime_error("the signed-in account changed") {}
};

} // namespace

// ---- Construction and session ------------------------------------------------------------

std::shared_ptr<BackendBoardSyncService> BackendBoardSyncService::create(Inputs inputs)
{
    // Subscribing is a second step because weak_from_this() yields a usable pointer only once a
    // shared_ptr owns the object, which is not yet so inside the constructor.
    std::shared_ptr<BackendBoardSyncService> service(new BackendBoardSyncService(std::move(inputs)));
    service->subscribe();
    return service;
}

BackendBoardSyncService::BackendBoardSyncService(Inputs inputs) : m_inputs(std::move(inputs))
{
    // Remembering who is signed in at the start keeps a first stream event for the same account
    // from counting as a change and wiping the stored media ids.
    if (m_inputs.auth) {
        if (const std::optional<AuthSession> session = m_inputs.auth->session())
            m_lastSessionEmail = session->email;
    }
}

BackendBoardSyncService::~BackendBoardSyncService() = default;

void BackendBoardSyncService::subscribe()
{
    if (!m_inputs.auth)
        return;
    // The listener holds a weak pointer, so the subscription does not keep the service alive; an
    // event that arrives after its end finds nothing to lock and is dropped.
    std::weak_ptr<BackendBoardSyncService> weak = weak_from_this();
    m_sessionSubscription = m_inputs.auth->sessionStream().listen([weak](const std::optional<AuthSession> &session) {
        if (const std::shared_ptr<BackendBoardSyncService> self = weak.lock())
            self->onSessionChanged(session ? std::optional<QString>(session->email) : std::nullopt);
    });
}

void BackendBoardSyncService::onSessionChanged(const std::optional<QString> &email)
{
    if (m_disposed)
        return;
    // A repeated event for the same email is no change. An event without a session always goes on,
    // even when no one was signed in before.
    if (email && email == m_lastSessionEmail) {
        m_lastSessionEmail = email;
        return;
    }
    m_lastSessionEmail = email;
    // A running push noted the earlier value when it began and compares it after its waits; the
    // new value makes it stop before it sends more for the previous account.
    ++m_sessionGeneration;
    // Media ids were handed out under the previous account, so uploads of the next one start with
    // fresh ids.
    resetMediaIdMap();
    if (m_inputs.sessionChangeHook) {
        // Nobody awaits this coroutine, so it must catch its own errors. The hook is passed as a
        // parameter because parameters are kept in the coroutine's frame, while captures would go
        // with the temporary lambda at the first suspension.
        [](std::function<QCoro::Task<>()> hook) -> QCoro::Task<> {
            try {
                QCoro::Task<> running = hook();
                co_await running;
            } catch (...) {
                syncLine(QStringLiteral("[Sync] session change cleanup failed: ") + currentErrorText());
            }
        }(m_inputs.sessionChangeHook);
    }
}

void BackendBoardSyncService::dispose()
{
    // The flag is set first, so that an event still under way is ignored by onSessionChanged.
    m_disposed = true;
    m_sessionSubscription = Subscription();
    // Pushes of this service stop at their next step.
    ++m_sessionGeneration;
}

DateTime BackendBoardSyncService::now() const
{
    // The injected clock, when there is one, governs the stamps of pulls and pushes, so time can
    // be controlled from outside.
    return m_inputs.clock ? m_inputs.clock() : DateTime::now();
}

void BackendBoardSyncService::setStatus(SyncStatus status) const
{
    if (m_inputs.statusSink)
        m_inputs.statusSink(status);
}

// ---- Full sync ------------------------------------------------------------------------------

QCoro::Task<SyncReport> BackendBoardSyncService::sharedRun(std::shared_ptr<ReportFlight> BackendBoardSyncService::*slot,
                                                           std::function<QCoro::Task<SyncReport>()> start, QString name)
{
    // Keeps the service alive while this coroutine is suspended, which also covers the bare `this`
    // in the start functions of the callers.
    const std::shared_ptr<BackendBoardSyncService> self = shared_from_this();
    // A call made while a run is under way starts nothing: it waits for that run and answers the
    // same report.
    if (const std::shared_ptr<ReportFlight> running = this->*slot) {
        Completion done = running->done;
        co_await done;
        co_return running->report;
    }
    // The slot is taken before start() is called, so a call that comes in during the run's first
    // steps already finds it and joins.
    const auto flight = std::make_shared<ReportFlight>();
    this->*slot = flight;
    try {
        QCoro::Task<SyncReport> running = start();
        flight->report = co_await running;
    } catch (...) {
        // The slot must be freed whatever happened, or every later call would wait for ever.
        syncLine(QStringLiteral("[Sync] %1 failed: %2").arg(name, currentErrorText()));
        flight->report = SyncReport{.failed = 1};
    }
    // The slot is freed before the waiters are woken. A waiter that then wants a new run, as
    // onBuiltinLanguageChanged does, finds it empty instead of joining the finished one.
    if (this->*slot == flight)
        (this->*slot).reset();
    flight->done.complete();
    co_return flight->report;
}

QCoro::Task<SyncReport> BackendBoardSyncService::syncAll()
{
    return sharedRun(
        &BackendBoardSyncService::m_syncAllFlight, [this] { return runFullSync(); }, QStringLiteral("syncAll"));
}

QCoro::Task<SyncReport> BackendBoardSyncService::syncWorkspace(QString recipientId)
{
    Q_UNUSED(recipientId);
    co_return SyncReport{};
}

QCoro::Task<SyncReport> BackendBoardSyncService::runFullSync()
{
    // Being signed out is no error: the report is empty and the status stays untouched.
    const std::optional<AuthSession> session = m_inputs.auth ? m_inputs.auth->session() : std::nullopt;
    if (!session)
        co_return SyncReport{};
    // The claim, the mirrors and the push are all bound to a user id, so a session that has only
    // its email so far has to wait for a later run.
    if (!session->userId) {
        syncLine(QStringLiteral("[Sync] skipped: session has no userId yet"));
        co_return SyncReport{};
    }
    setStatus(SyncStatus::syncing);
    try {
        QCoro::Task<SyncReport> steps = fullSyncSteps(*session->userId);
        const SyncReport report = co_await steps;
        // fullSyncSteps has set the final status itself by now; the lines after the catch are
        // reached only when it threw.
        co_return report;
    } catch (...) {
        // Whatever failed outside the steps' own guards, the status never stays "syncing".
        syncLine(QStringLiteral("[Sync] syncAll failed: ") + currentErrorText());
    }
    setStatus(SyncStatus::error);
    co_return SyncReport{};
}

QCoro::Task<SyncReport> BackendBoardSyncService::fullSyncSteps(QString account)
{
    BoardRepository &boards = *m_inputs.boards;

    // Claiming precedes the push phase, which asks for the dirty boards of this account. A failure
    // here is logged and the run goes on with the boards as they are.
    try {
        const int claimed = co_await boards.claimLooseBoards(account);
        if (claimed > 0)
            syncLine(QStringLiteral("[Sync] claimed %1 loose board(s) for this account").arg(claimed));
        co_await boards.purgeUnstampedMirrors();
    } catch (...) {
        syncLine(QStringLiteral("[Sync] claimLooseBoards error: ") + currentErrorText());
    }

    // A device counts as local-only only when the source says so; without a source, or when
    // reading it fails, it syncs like any other.
    bool localOnlyDevice = false;
    try {
        if (m_inputs.localOnlyDeviceSource) {
            QCoro::Task<bool> reading = m_inputs.localOnlyDeviceSource();
            localOnlyDevice = co_await reading;
        }
    } catch (...) {
        localOnlyDevice = false;
    }

    // No answer from the server is never a success: the run ends as an error, marked offline.
    const auto offlineEnd = [this](const char *step) {
        syncLine(QStringLiteral("[Sync] no server answer (%1): nothing synced").arg(QLatin1String(step)));
        setStatus(SyncStatus::error);
        SyncReport report;
        report.offline = true;
        return report;
    };

    // Maps user ids to emails, to name the sender of a received board. The names are a nicety, so
    // a refused request does not end the run, while a missing connection does, since nothing after
    // it could work.
    EmailMap emails;
    try {
        const std::vector<Json> rows = co_await m_inputs.api->listControllers();
        for (const Json &row : rows) {
            const Json *email = json::member(row, "controller_email");
            const Json *user = json::member(row, "controller_user_id");
            if (email && user)
                emails[shownValue(user)] = shownValue(email);
        }
    } catch (const OfflineException &) {
        co_return offlineEnd("listControllers");
    } catch (...) {
        syncLine(QStringLiteral("[Sync] listControllers failed (non-fatal): ") + currentErrorText());
    }

    // Taken before the manifest is requested: the purge below spares mirrors stamped later than
    // this, because the manifest may be too old to list them.
    const DateTime startTime = now();

    std::vector<Json> manifest;
    // Without a manifest nothing can be decided, and an empty one in its place would let the purge
    // remove received boards. The run therefore ends here.
    try {
        manifest = co_await m_inputs.api->fetchSyncManifest();
    } catch (const OfflineException &) {
        co_return offlineEnd("fetchSyncManifest");
    } catch (...) {
        syncLine(QStringLiteral("[Sync] fetchSyncManifest failed: ") + currentErrorText());
        setStatus(SyncStatus::error);
        co_return SyncReport{};
    }

    const auto report = std::make_shared<SyncReport>();
    bool errorFlag = false;
    // One read of the store answers the entries that ask nothing of it.
    std::optional<std::map<QString, BoardEntityPtr>> stored;
    try {
        const BoardRepository::Boards all = co_await boards.getAllBoardsAnyState();
        // Filled only after the read succeeded. On failure it stays none, so each entry is handed
        // no earlier read and asks the store itself.
        stored.emplace();
        for (const BoardEntityPtr &board : all)
            (*stored)[board->id] = board;
    } catch (...) {
        syncLine(QStringLiteral("[Sync] reading the boards failed, each entry reads its own: ") + currentErrorText());
    }
    QSet<QString> manifestIds;
    for (const Json &entry : manifest) {
        const Json *id = json::member(entry, "id");
        // Has three states: none when the store was not read, a null pointer when it was read and
        // holds no such board, else the board.
        std::optional<BoardEntityPtr> readBefore;
        if (id && id->is_string()) {
            const QString text = QString::fromStdString(id->get<std::string>());
            // Noted before the entry is worked on, so that a board whose pull fails still counts
            // as listed and its mirror is not purged.
            manifestIds.insert(text);
            if (stored) {
                const auto known = stored->find(text);
                readBefore = known != stored->end() ? known->second : BoardEntityPtr();
            }
        }
        // Each entry has its own guard: a failure is counted and the next entry gets its turn.
        try {
            QCoro::Task<> reconciling = reconcileEntry(entry, account, localOnlyDevice, emails, report, readBefore);
            co_await reconciling;
        } catch (const OfflineException &) {
            // The connection went during the run: what is left waits for the next sync.
            report->offline = true;
            errorFlag = true;
            syncLine(QStringLiteral("[Sync] reconcile entry %1 failed: no server answer").arg(shownValue(id)));
            ++report->failed;
        } catch (...) {
            syncLine(QStringLiteral("[Sync] reconcile entry %1 failed: %2").arg(shownValue(id), currentErrorText()));
            ++report->failed;
            errorFlag = true;
        }
    }

    // Runs after the entries, when mirrors pulled just now carry a stamp no earlier than the
    // start.
    QCoro::Task<> purging =
        purgeMirrorsAbsentFromManifest(account, startTime, manifestIds, QStringLiteral("received"), std::nullopt);
    co_await purging;

    try {
        // Read before the query, because this time becomes the sync stamp of the pushed boards: an
        // edit made later, while files upload, is then still seen as unpushed.
        const DateTime readAt = now();
        // Queried after the pulls, so boards just replaced by the server's version are judged by
        // their new stamps and not by the old ones.
        const BoardRepository::Boards dirty = co_await boards.getDirtySyncableBoards(account);
        QCoro::Task<PushOutcome> pushing = pushBoards(dirty, std::nullopt, std::nullopt, readAt);
        const PushOutcome outcome = co_await pushing;
        report->pushed += outcome.pushed;
        report->failed += outcome.failed;
        if (outcome.failed > 0)
            errorFlag = true;
        // pushBoards hands a failed request back instead of throwing, so that the counts gathered
        // before it survive. It is rethrown here only to tell a lost connection from other errors.
        if (outcome.requestFailure) {
            try {
                std::rethrow_exception(outcome.requestFailure);
            } catch (const OfflineException &) {
                report->offline = true;
                syncLine(QStringLiteral("[Sync] push phase failed: no server answer"));
            } catch (...) {
                syncLine(QStringLiteral("[Sync] push phase failed: ") + currentErrorText());
            }
        }
        // These boards are neither pushed nor failed: the server holds a later revision, which is
        // taken over now instead of waiting for the next manifest.
        for (const QString &id : outcome.serverNewer) {
            try {
                const BoardEntityPtr local = co_await boards.getBoardByIdAnyState(id);
                const Fetch fetch = [api = m_inputs.api, id] { return api->fetchSyncBoard(id); };
                // The push was refused because the server moved on: the local changes it
                // carried are kept as a copy before the server's version is taken.
                const ServerVersionStep step = local && isOwnSyncableBoard(*local) && hasUnpushedChanges(*local)
                                                   ? ServerVersionStep::pullKeepingLocalCopy
                                                   : ServerVersionStep::pull;
                // Without an author the pull gives no remote role, so the board stays an own
                // board.
                QCoro::Task<bool> taking = takeServerVersion(id, step, fetch, std::nullopt, emails, std::nullopt);
                if (co_await taking)
                    ++report->pulled;
            } catch (...) {
                syncLine(QStringLiteral("[Sync] server_newer re-pull %1 failed: %2").arg(id, currentErrorText()));
            }
        }
    } catch (const OfflineException &) {
        report->offline = true;
        errorFlag = true;
        syncLine(QStringLiteral("[Sync] push phase failed: no server answer"));
    } catch (...) {
        syncLine(QStringLiteral("[Sync] push phase failed: ") + currentErrorText());
        errorFlag = true;
    }

    // The built-in boards come last and share a flight with direct callers, so this may join a run
    // that is already under way.
    QCoro::Task<SyncReport> builtin = syncBuiltinBoards();
    const SyncReport builtinReport = co_await builtin;
    report->pulled += builtinReport.pulled;
    report->tombstoned += builtinReport.tombstoned;
    report->failed += builtinReport.failed;
    if (builtinReport.failed > 0)
        errorFlag = true;
    // Checked apart from the failures, since a built-in run that could not reach the server at the
    // start reports offline with zero failed.
    if (builtinReport.offline) {
        report->offline = true;
        errorFlag = true;
    }

    // Set once at the very end: a run in which anything raised the flag shows an error, even if
    // other boards went through.
    setStatus(errorFlag ? SyncStatus::error : SyncStatus::idle);
    syncLine(QStringLiteral("[Sync] syncAll -> ") + report->toString());
    co_return *report;
}

QCoro::Task<> BackendBoardSyncService::reconcileEntry(Json entry, QString account, bool localOnlyDevice,
                                                      EmailMap emails, std::shared_ptr<SyncReport> report,
                                                      std::optional<BoardEntityPtr> readBefore)
{
    BoardRepository &boards = *m_inputs.boards;
    // An entry without an id is passed over silently; an id that is not a text throws and is
    // counted by the caller.
    const std::optional<QString> id = optionalText(entry, "id");
    if (!id)
        co_return;
    const std::optional<QString> author = optionalText(entry, "author_user_id");
    const Json *stampValue = json::member(entry, "client_updated_at");
    // An unreadable time gives none, with which decideServerVersion leaves an existing board alone
    // and pulls a missing one.
    const std::optional<DateTime> stamp = stampValue ? parseSyncTime(*stampValue) : std::nullopt;
    const std::optional<std::int64_t> stampUs =
        stamp ? std::optional<std::int64_t>(stamp->microsecondsSinceEpoch()) : std::nullopt;
    const bool deleted = json::member(entry, "deleted_at") != nullptr;
    // An author marks a board sent by someone else, kept as a "received" mirror. No author means
    // the account's own board, which has no role.
    const std::optional<QString> expectedRole =
        author ? std::optional<QString>(QStringLiteral("received")) : std::nullopt;

    // Most entries ask nothing of an unchanged store; the board is read again before any work,
    // so a change made since the store was read is not overwritten.
    if (readBefore) {
        const BoardEntity *known = readBefore->get();
        // A local-only board is out of the sync altogether. A local-only device also takes no new
        // boards and no mirrors, but still reconciles own boards it already has.
        const bool skipped = (known && known->syncMode == BoardSyncMode::localOnly) ||
                             (localOnlyDevice && (!known || known->remoteRole));
        // Only mirrors can need this: an own board has no remote role and keeps its account.
        const bool restamp =
            known && known->remoteRole && (known->remoteRole != expectedRole || known->accountUserId != account);
        const bool work =
            deleted ? known && !known->deletedAt : decideServerVersion(known, stampUs) != ServerVersionStep::keepLocal;
        // The early exit may only say that nothing is to be done. Whatever it finds to do is
        // decided afresh below, on a new read.
        if (skipped || (!restamp && !work))
            co_return;
    }

    // Earlier entries take time, with downloads among them, so the board may have been edited
    // since the shared read; every decision from here on uses this one.
    BoardEntityPtr local = co_await boards.getBoardByIdAnyState(*id);
    if (local && local->syncMode == BoardSyncMode::localOnly)
        co_return;
    if (localOnlyDevice && (!local || local->remoteRole))
        co_return;

    // The mirror belongs to another account or now arrives in another role. Its labels are
    // corrected on their own, so this happens even when its content needs no pull.
    if (local && local->remoteRole && (local->remoteRole != expectedRole || local->accountUserId != account)) {
        std::optional<QString> email;
        if (author) {
            const auto known = emails.find(*author);
            // An author missing from the list keeps the email stored earlier, rather than losing
            // the name.
            email = known != emails.end() ? std::optional<QString>(known->second) : local->remoteCounterpartEmail;
        }
        co_await m_inputs.boardDao->restampMirror(*id, account, email, author, expectedRole);
        // Restamping goes straight to the database, so the object in hand is out of date and the
        // role checks below need a new read.
        local = co_await boards.getBoardByIdAnyState(*id);
    }

    if (deleted) {
        if (!local || local->deletedAt)
            co_return;
        // The copy has to be made before the tombstone, while the board is still live with its
        // content.
        if (keepsCopyBeforeServerDeletion(*local, stampUs)) {
            QCoro::Task<> copying = keepConflictCopy(local);
            co_await copying;
        }
        co_await boards.applyServerTombstone(*id, now());
        ++report->tombstoned;
        co_return;
    }

    const ServerVersionStep step = decideServerVersion(local.get(), stampUs);
    if (step == ServerVersionStep::keepLocal)
        co_return;
    const QString boardId = *id;
    // The id and the client are captured by value, since the fetch is called later from another
    // coroutine.
    const Fetch fetch = [api = m_inputs.api, boardId] { return api->fetchSyncBoard(boardId); };
    const std::optional<QString> existingEmail = local ? local->remoteCounterpartEmail : std::nullopt;
    QCoro::Task<bool> taking = takeServerVersion(boardId, step, fetch, author, emails, existingEmail);
    if (co_await taking)
        ++report->pulled;
}

QCoro::Task<bool> BackendBoardSyncService::takeServerVersion(QString id, ServerVersionStep step, Fetch fetch,
                                                             std::optional<QString> authorUserId, EmailMap emails,
                                                             std::optional<QString> existingEmail)
{
    // Callers must have dealt with keepLocal already: any step other than pullKeepingLocalCopy
    // simply pulls here.
    if (step == ServerVersionStep::pullKeepingLocalCopy) {
        const BoardEntityPtr local = co_await m_inputs.boards->getBoardByIdAnyState(id);
        if (local && !local->deletedAt) {
            // The copy is finished before the pull begins, because storing the server's version
            // replaces this board's content under the same id.
            QCoro::Task<> copying = keepConflictCopy(local);
            co_await copying;
        }
    }
    PullOptions options;
    options.authorUserId = std::move(authorUserId);
    options.controllerEmails = std::move(emails);
    options.existingEmail = std::move(existingEmail);
    QCoro::Task<bool> pulling = pullBoard(id, std::move(fetch), std::move(options));
    const bool stored = co_await pulling;
    co_return stored;
}

QCoro::Task<> BackendBoardSyncService::keepConflictCopy(BoardEntityPtr local)
{
    // Without a naming function, "Lunch" is kept as "Lunch (conflict copy)".
    const QString name = m_inputs.conflictCopyName ? m_inputs.conflictCopyName(local->name)
                                                   : local->name + QStringLiteral(" (conflict copy)");
    const BoardEntityPtr copy = co_await m_inputs.boards->keepConflictCopy(local->id, name);
    syncLine(QStringLiteral("[Sync] board %1 changed here and on the server: own changes kept as board %2")
                 .arg(local->id, copy ? copy->id : QString()));
}

// Answers true only when the board was stored. An unusable answer or a failed store gives false
// with nothing thrown, while a missing connection during the fetch is passed on as an exception.
QCoro::Task<bool> BackendBoardSyncService::pullBoard(QString id, Fetch fetch, PullOptions options)
{
    Json answer;
    try {
        QCoro::Task<Json> fetching = fetch();
        answer = co_await fetching;
    } catch (const OfflineException &) {
        // No answer is never taken for a board that is not there: the caller counts it.
        throw;
    } catch (...) {
        syncLine(QStringLiteral("[Sync] pull fetch failed: ") + currentErrorText());
        co_return false;
    }
    try {
        const Json *payload = json::member(answer, "payload");
        if (!payload || !payload->is_object()) {
            syncLine(QStringLiteral("[Sync] pull payload missing/invalid for %1").arg(id));
            co_return false;
        }
        const Json *boardJson = json::member(*payload, "board");
        if (!boardJson || !boardJson->is_object())
            co_return false;
        BoardEntity board = BoardEntity::fromJson(*boardJson);
        // A list that does not read whole would delete the tiles it lost: nothing is stored.
        const Json *tilesJson = json::member(*payload, "tiles");
        std::vector<TileEntity> tiles;
        // A missing list is refused like a broken one; an empty array is valid and stores a board
        // without tiles.
        bool tilesRead = tilesJson && tilesJson->is_array();
        if (tilesRead) {
            for (const Json &element : *tilesJson) {
                try {
                    tiles.push_back(TileEntity::fromJson(element));
                } catch (const std::exception &) {
                    tilesRead = false;
                    break;
                }
            }
        }
        if (!tilesRead) {
            syncLine(QStringLiteral("[Sync] pull payload missing/invalid for %1").arg(id));
            co_return false;
        }
        // A refused path costs the tile its picture or recording, never the board: the picture is
        // emptied and the recording becomes speech. Sounds of other sources are not checked, since
        // their text is not a file path.
        for (TileEntity &tile : tiles) {
            if (!isAcceptedPulledMediaPath(tile.imagePath)) {
                syncLine(QStringLiteral("[Sync] pulled tile %1: picture path refused").arg(tile.id));
                tile.imagePath.clear();
            }
            if (tile.soundSource == SoundSource::recorded && tile.soundPath &&
                !isAcceptedPulledMediaPath(*tile.soundPath)) {
                syncLine(QStringLiteral("[Sync] pulled tile %1: recording path refused").arg(tile.id));
                tile.soundSource = SoundSource::tts;
                tile.soundPath.reset();
            }
        }
        // Runs on paths that have passed the check, and replaces server references with local
        // files where it can.
        QCoro::Task<std::vector<TileEntity>> fetchingMedia = pullMediaForTiles(std::move(tiles));
        tiles = co_await fetchingMedia;
        // Asked for by built-in pulls only; a board from the account keeps its navigation targets
        // as they came.
        if (options.remapKeyboardSentinel)
            tiles = remapKeyboardSentinel(std::move(tiles), options.localKeyboardId);

        // An explicit role wins; otherwise an author makes the board "received". With neither it
        // is an own board, and the role stays none.
        std::optional<QString> role;
        std::optional<QString> counterpartUserId = options.counterpartUserId;
        std::optional<QString> counterpartEmail = options.counterpartEmail;
        if (options.role) {
            role = options.role;
            // A built-in board whose manifest entry named no owner gets it from the board's own
            // answer, with the author as second choice.
            if (*role == u"builtin" && !counterpartUserId) {
                const Json *owner = json::member(answer, "owner_user_id");
                if (!owner)
                    owner = json::member(answer, "author_user_id");
                counterpartUserId = owner ? std::optional<QString>(shownValue(owner)) : std::nullopt;
            }
        } else if (options.authorUserId) {
            role = QStringLiteral("received");
            counterpartUserId = options.authorUserId;
            const auto known = options.controllerEmails.find(*options.authorUserId);
            counterpartEmail =
                known != options.controllerEmails.end() ? std::optional<QString>(known->second) : options.existingEmail;
        }

        // The server's stamp is stored as it came, apart from the local times below, because
        // decideServerVersion compares it for equality with the next manifest.
        const Json *revisionValue = json::member(answer, "client_updated_at");
        const std::optional<DateTime> revision = revisionValue ? parseSyncTime(*revisionValue) : std::nullopt;
        // This device's clock stamps the pull, and an own board's update time is never later
        // than that stamp: a later local edit is then always a change, whatever the other
        // clocks said. Stored times are whole seconds, so an own board is stamped with the
        // second before: an edit in this very second still counts.
        const DateTime pulledAt = now();
        // An own board pulled at 10:00:05 is stamped 10:00:04. If a fast clock had set its update
        // time to 10:00:09, that is lowered to 10:00:04, so the fresh pull does not look like a
        // local edit.
        const DateTime syncedAt = role ? pulledAt : pulledAt.addSeconds(-1);
        if (board.updatedAt.isAfter(syncedAt))
            board.updatedAt = syncedAt;
        co_await m_inputs.boards->materializeSyncedBoard(
            board, tiles, options.deviceWide, counterpartEmail, counterpartUserId, role,
            revision ? std::optional<std::int64_t>(revision->microsecondsSinceEpoch()) : std::nullopt, syncedAt);
        co_return true;
    } catch (...) {
        syncLine(QStringLiteral("[Sync] materialize failed for %1: %2").arg(id, currentErrorText()));
    }
    co_return false;
}

QCoro::Task<std::vector<TileEntity>> BackendBoardSyncService::pullMediaForTiles(std::vector<TileEntity> tiles)
{
    // Lives for one pull: a picture used by several tiles is looked up once. Failures are not
    // entered, so the next tile with the same reference tries again.
    const auto cache = std::make_shared<std::map<QString, QString>>();
    for (TileEntity &tile : tiles) {
        if (tile.imagePath.startsWith(QLatin1String(remoteMediaPrefix))) {
            QCoro::Task<std::optional<QString>> resolving = resolveRemoteRef(tile.imagePath, true, cache);
            // A reference that could not be resolved stays in the tile, so what it points to is
            // not forgotten.
            if (const std::optional<QString> local = co_await resolving)
                tile.imagePath = *local;
        }
        if (tile.soundPath && tile.soundPath->startsWith(QLatin1String(remoteMediaPrefix))) {
            QCoro::Task<std::optional<QString>> resolving = resolveRemoteRef(*tile.soundPath, false, cache);
            if (const std::optional<QString> local = co_await resolving)
                tile.soundPath = *local;
        }
    }
    co_return tiles;
}

QCoro::Task<std::optional<QString>>
BackendBoardSyncService::resolveRemoteRef(QString ref, bool isPicture,
                                          std::shared_ptr<std::map<QString, QString>> cache)
{
    // A copy: co_return of an lvalue that outlives the coroutine moves it away.
    if (const auto cached = cache->find(ref); cached != cache->end())
        co_return QString(cached->second);
    const QString mediaId = ref.mid(qsizetype(std::strlen(remoteMediaPrefix)));
    // The id becomes part of a file name, so anything but letters, digits, "-" and "_" is turned
    // away before a path is built from it.
    if (!isPlainMediaId(mediaId) || !m_inputs.media)
        co_return std::nullopt;
    try {
        // The ending depends on a content type known only after a download, so each possible name
        // is tried; a file from an earlier pull then saves the request.
        for (const QString &candidate : downloadedMediaCandidates(mediaId, isPicture)) {
            const bool exists = co_await m_inputs.media->remoteMediaFileExists(candidate);
            if (exists) {
                (*cache)[ref] = candidate;
                co_return candidate;
            }
        }
        // For a picture with the id "ab12" and the type "image/png" the path is
        // "media/images/remote-ab12.png", one of the names the search above tries next time.
        const DownloadedMedia media = co_await m_inputs.api->downloadMedia(mediaId);
        const QString path =
            (isPicture ? QStringLiteral("media/images/remote-") : QStringLiteral("media/audio/remote-")) + mediaId +
            extensionForContentType(media.contentType, isPicture);
        // The path the store answers is used from here on, not the one asked for.
        const QString saved = co_await m_inputs.media->saveRemoteMediaBytes(path, media.bytes);
        (*cache)[ref] = saved;
        co_return saved;
    } catch (...) {
        // Even a lost connection ends here: the board is stored with the reference left in place,
        // rather than not at all.
        syncLine(QStringLiteral("[Sync] downloadMedia failed for %1: %2").arg(mediaId, currentErrorText()));
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> BackendBoardSyncService::resolveLocalKeyboardId()
{
    try {
        const BoardRepository::Boards boards = co_await m_inputs.boards->getAllBoards();
        const QString keyboardName = KeyboardTemplateBoardSeeder::keyboardName();
        // The keyboard has no fixed id on a device, so it is found by its name. The lock tells it
        // from a board of the same name that someone made; the first match is taken.
        for (const BoardEntityPtr &board : boards) {
            if (board && board->isLocked && board->name == keyboardName)
                co_return board->id;
        }
    } catch (...) {
        syncLine(QStringLiteral("[Sync] keyboard lookup failed: ") + currentErrorText());
    }
    co_return std::nullopt;
}

// ---- Built-in boards -----------------------------------------------------------------------

QCoro::Task<SyncReport> BackendBoardSyncService::syncBuiltinBoards()
{
    return sharedRun(
        &BackendBoardSyncService::m_builtinFlight, [this] { return runBuiltinSync(); },
        QStringLiteral("syncBuiltinBoards"));
}

QCoro::Task<SyncReport> BackendBoardSyncService::onBuiltinLanguageChanged()
{
    const std::shared_ptr<BackendBoardSyncService> self = shared_from_this();
    // The run under way may have read the old language already, so its result is not enough. After
    // it ends a new run starts, or one that another waiter has just started is joined.
    if (const std::shared_ptr<ReportFlight> running = m_builtinFlight) {
        Completion done = running->done;
        co_await done;
    }
    QCoro::Task<SyncReport> syncing = syncBuiltinBoards();
    const SyncReport report = co_await syncing;
    co_return report;
}

QCoro::Task<SyncReport> BackendBoardSyncService::runBuiltinSync()
{
    // Unlike the full run this goes on without a session; the user id serves only to recognise the
    // account's own managed boards.
    const std::optional<AuthSession> session = m_inputs.auth ? m_inputs.auth->session() : std::nullopt;
    const std::optional<QString> userId = session ? session->userId : std::nullopt;

    std::vector<Json> manifest;
    try {
        QString language = QStringLiteral("he");
        if (m_inputs.builtinLanguageSource) {
            QCoro::Task<QString> reading = m_inputs.builtinLanguageSource();
            language = co_await reading;
        }
        manifest = co_await m_inputs.api->fetchBuiltinManifest(language);
    } catch (const OfflineException &) {
        // Marked offline but with no failure counted; the full run therefore looks at this flag
        // separately.
        SyncReport offline;
        offline.offline = true;
        co_return offline;
    } catch (...) {
        syncLine(QStringLiteral("[Sync] fetchBuiltinManifest failed: ") + currentErrorText());
        co_return SyncReport{.failed = 1};
    }

    // Looked up once for the whole run, since every built-in board uses the same target.
    QCoro::Task<std::optional<QString>> lookingUp = resolveLocalKeyboardId();
    const std::optional<QString> keyboardId = co_await lookingUp;
    const auto report = std::make_shared<SyncReport>();
    // Set by reconcileBuiltinEntry for an entry that is not deleted, and read after the loop.
    const auto sawLiveEntry = std::make_shared<bool>(false);
    bool hadError = false;
    QSet<QString> ids;
    for (const Json &entry : manifest) {
        const Json *id = json::member(entry, "id");
        // Collected before the entry is handled and for deleted entries too, so the absence purge
        // below touches only boards the manifest does not mention.
        if (id && id->is_string())
            ids.insert(QString::fromStdString(id->get<std::string>()));
        try {
            QCoro::Task<> reconciling = reconcileBuiltinEntry(entry, userId, keyboardId, report, sawLiveEntry);
            co_await reconciling;
        } catch (const OfflineException &) {
            report->offline = true;
            ++report->failed;
            hadError = true;
            syncLine(QStringLiteral("[Sync] builtin reconcile %1 failed: no server answer").arg(shownValue(id)));
        } catch (...) {
            syncLine(QStringLiteral("[Sync] builtin reconcile %1 failed: %2").arg(shownValue(id), currentErrorText()));
            ++report->failed;
            hadError = true;
        }
    }

    // An empty list says nothing about what the server holds: removals come as deleted entries,
    // so no built-in board goes on an empty answer.
    if (!manifest.empty()) {
        try {
            const BoardRepository::Boards mirrors = co_await m_inputs.boards->getBuiltinMirrors();
            for (const BoardEntityPtr &mirror : mirrors) {
                if (!mirror || ids.contains(mirror->id))
                    continue;
                syncLine(QStringLiteral("[Sync] purging built-in mirror %1 (absent from manifest)").arg(mirror->id));
                co_await m_inputs.boardDao->purgeBoardHard(mirror->id);
            }
        } catch (...) {
            syncLine(QStringLiteral("[Sync] built-in mirror absence purge failed: ") + currentErrorText());
            hadError = true;
        }
    }

    // The old pack boards go only after a run in which no error was raised and the manifest listed
    // at least one live board. A list of nothing but deletions leaves them in place.
    if (*sawLiveEntry && !hadError) {
        try {
            co_await m_inputs.boards->purgeLegacyPackBoards();
        } catch (...) {
            syncLine(QStringLiteral("[Sync] purgeLegacyPackBoards failed: ") + currentErrorText());
        }
    }
    syncLine(QStringLiteral("[Sync] syncBuiltinBoards -> ") + report->toString());
    co_return *report;
}

QCoro::Task<> BackendBoardSyncService::reconcileBuiltinEntry(Json entry, std::optional<QString> userId,
                                                             std::optional<QString> keyboardId,
                                                             std::shared_ptr<SyncReport> report,
                                                             std::shared_ptr<bool> sawLiveEntry)
{
    const std::optional<QString> id = optionalText(entry, "id");
    if (!id)
        co_return;
    const Json *stampValue = json::member(entry, "client_updated_at");
    const std::optional<DateTime> stamp = stampValue ? parseSyncTime(*stampValue) : std::nullopt;
    const std::optional<std::int64_t> stampUs =
        stamp ? std::optional<std::int64_t>(stamp->microsecondsSinceEpoch()) : std::nullopt;
    const bool deleted = json::member(entry, "deleted_at") != nullptr;
    // The owner falls back to the author, as in pullBoard, so both places name the same
    // counterpart.
    const Json *ownerValue = json::member(entry, "owner_user_id");
    if (!ownerValue)
        ownerValue = json::member(entry, "author_user_id");
    const std::optional<QString> owner = ownerValue ? std::optional<QString>(shownValue(ownerValue)) : std::nullopt;

    const BoardEntityPtr local = co_await m_inputs.boards->getBoardByIdAnyState(*id);
    // Set before any decision to keep or pull: what matters is that the server offers a live
    // board, not that this run stores it.
    if (!deleted)
        *sawLiveEntry = true;
    const bool managed = local && local->remoteRole == u"managed";
    // The signed-in therapist's own workspace copy of the board is theirs to keep.
    if (managed && userId && local->accountUserId == userId)
        co_return;

    if (deleted) {
        // Only a built-in mirror is removed. A board held under this id in any other role outlives
        // the deletion, and is not counted.
        if (local && local->remoteRole == u"builtin") {
            co_await m_inputs.boardDao->purgeBoardHard(*id);
            ++report->tombstoned;
        }
        co_return;
    }
    // A managed board that is not the signed-in account's becomes a built-in mirror, with its
    // account and email cleared. This happens even if its content is up to date.
    if (managed)
        co_await m_inputs.boardDao->restampMirror(*id, std::nullopt, std::nullopt, owner, QStringLiteral("builtin"));
    if (decideServerVersion(local.get(), stampUs) == ServerVersionStep::keepLocal)
        co_return;
    PullOptions options;
    options.role = QStringLiteral("builtin");
    options.counterpartUserId = owner;
    options.deviceWide = true;
    // Built-in boards carry the placeholder "builtin:keyboard" in place of a board id, so the pull
    // has to point it at this device's keyboard or clear it.
    options.remapKeyboardSentinel = true;
    options.localKeyboardId = keyboardId;
    const QString boardId = *id;
    const Fetch fetch = [api = m_inputs.api, boardId] { return api->fetchBuiltinBoard(boardId); };
    QCoro::Task<bool> pulling = pullBoard(boardId, fetch, std::move(options));
    if (co_await pulling)
        ++report->pulled;
}

QCoro::Task<> BackendBoardSyncService::purgeMirrorsAbsentFromManifest(QString account, DateTime startTime,
                                                                      QSet<QString> ids, QString role,
                                                                      std::optional<QString> counterpartUserId)
{
    try {
        const BoardRepository::Boards mirrors =
            co_await m_inputs.boards->getMirrorsByRole(role, account, counterpartUserId);
        for (const BoardEntityPtr &mirror : mirrors) {
            // Absence alone is not enough. With a run begun at 10:00:00, an unlisted mirror last
            // synced at 09:58:00 goes, one synced at 10:00:03 stays, and so does one that has no
            // stamp.
            if (!mirror || ids.contains(mirror->id) || !mirror->lastSyncedAt ||
                mirror->lastSyncedAt->isAfter(startTime))
                continue;
            syncLine(QStringLiteral("[Sync] purging stale %1 mirror %2 (absent from server manifest)")
                         .arg(role, mirror->id));
            co_await m_inputs.boardDao->purgeBoardHard(mirror->id);
        }
    } catch (...) {
        // A failed purge is only logged: the mirrors left over are met again by the next run.
        syncLine(QStringLiteral("[Sync] mirror absence purge (%1) failed: %2").arg(role, currentErrorText()));
    }
}

// ---- Push -----------------------------------------------------------------------------------

QCoro::Task<BackendBoardSyncService::PushOutcome>
BackendBoardSyncService::pushBoards(std::vector<BoardEntityPtr> boards, std::optional<QString> recipientId,
                                    std::optional<QString> builtinKeyboardId, std::optional<DateTime> readAt)
{
    // A caller that read the boards earlier passes that time; otherwise it is taken now, before
    // any upload begins.
    const DateTime boardsReadAt = readAt.value_or(now());
    const std::shared_ptr<BackendBoardSyncService> self = shared_from_this();
    const auto outcome = std::make_shared<PushOutcome>();
    // Local-only boards are dropped whatever the caller chose, and before counting, so they appear
    // neither as pushed nor as failed.
    std::erase_if(boards,
                  [](const BoardEntityPtr &board) { return !board || board->syncMode == BoardSyncMode::localOnly; });
    if (boards.empty())
        co_return *outcome;
    loadMediaIdMap();
    // The session this push belongs to. It is compared again after waits, because a change of
    // account can happen during any of them.
    const quint64 generation = m_sessionGeneration;
    // Path -> reference of the files this push sent already (empty: not there).
    const auto uploaded = std::make_shared<std::map<QString, QString>>();

    std::vector<Json> items;
    std::map<QString, BoardEntityPtr> inRequest;
    std::size_t requestBytes = 0;
    // Declared outside the loop, since the handlers at the end need to know how far it came.
    std::size_t next = 0;
    try {
        for (; next < boards.size(); ++next) {
            if (generation != m_sessionGeneration)
                throw PushCancelled();
            const BoardEntityPtr &board = boards[next];
            std::optional<Json> item;
            try {
                QCoro::Task<std::optional<Json>> building =
                    pushItemFor(board, recipientId, builtinKeyboardId, generation, uploaded);
                item = co_await building;
            } catch (const PushCancelled &) {
                // Passed on, because the catch-all below would count it as one failed board and
                // carry on with the next.
                throw;
            } catch (...) {
                syncLine(
                    QStringLiteral("[Sync] building push item for %1 failed: %2").arg(board->id, currentErrorText()));
                ++outcome->failed;
                continue;
            }
            if (!item) {
                syncLine(QStringLiteral("[Sync] skipping %1 (media upload failed)").arg(board->id));
                ++outcome->failed;
                continue;
            }
            // A request holds at most ten boards and stays under the server's body limit.
            const std::size_t itemBytes = item->dump().size() + 1;
            // Twelve small boards go as ten and two. The check for a non-empty request lets a
            // board that exceeds the limit by itself go alone, instead of sending an empty request
            // before it.
            if (!items.empty() &&
                (int(items.size()) == pushBatchSize || requestBytes + itemBytes > pushRequestMaxBytes)) {
                // Both containers are emptied before the request runs. If it fails,
                // sendPushRequest has counted its boards, and the handlers below must not find
                // them here a second time.
                QCoro::Task<> sending = sendPushRequest(std::exchange(items, {}), std::exchange(inRequest, {}),
                                                        recipientId, boardsReadAt, outcome);
                co_await sending;
                requestBytes = 0;
                if (generation != m_sessionGeneration)
                    throw PushCancelled();
            }
            items.push_back(std::move(*item));
            inRequest[board->id] = board;
            requestBytes += itemBytes;
        }
        if (!items.empty()) {
            QCoro::Task<> sending = sendPushRequest(std::exchange(items, {}), std::exchange(inRequest, {}), recipientId,
                                                    boardsReadAt, outcome);
            co_await sending;
        }
    } catch (const PushCancelled &) {
        syncLine(QStringLiteral("[Sync] push stopped: the signed-in account changed"));
        // Counts the boards waiting in the unsent request and those not reached. Of 12 boards,
        // stopped at index 7 with 4 waiting, that makes 4 + 5 = 9. The minimum keeps the
        // difference at zero or above.
        outcome->failed += int(inRequest.size() + (boards.size() - std::min(next, boards.size())));
    } catch (...) {
        // The request failed: what was answered before stays counted; the rest is not pushed.
        outcome->requestFailure = std::current_exception();
        outcome->failed += int(inRequest.size() + (boards.size() - std::min(next, boards.size())));
    }
    co_return *outcome;
}

QCoro::Task<> BackendBoardSyncService::sendPushRequest(std::vector<Json> items,
                                                       std::map<QString, BoardEntityPtr> inRequest,
                                                       std::optional<QString> recipientId, DateTime readAt,
                                                       std::shared_ptr<PushOutcome> outcome)
{
    std::vector<Json> results;
    try {
        if (recipientId)
            results = co_await m_inputs.api->pushPatientBoards(*recipientId, std::move(items));
        else
            results = co_await m_inputs.api->pushSyncBoards(std::move(items));
    } catch (...) {
        // Every board of this request counts as not pushed.
        outcome->failed += int(inRequest.size());
        // Counted here and still passed on, so that pushBoards stops instead of trying the next
        // request.
        throw;
    }
    const std::optional<AuthSession> session = m_inputs.auth ? m_inputs.auth->session() : std::nullopt;
    const std::optional<QString> account = session ? session->userId : std::nullopt;
    for (const Json &result : results) {
        // Results are matched by id, not by position. A board the answer leaves out is not marked,
        // so it still counts as changed.
        const Json *idValue = json::member(result, "id");
        if (!idValue || !idValue->is_string())
            continue;
        const QString id = QString::fromStdString(idValue->get<std::string>());
        const Json *statusValue = json::member(result, "status");
        const QString status = statusValue && statusValue->is_string()
                                   ? QString::fromStdString(statusValue->get<std::string>())
                                   : QString();
        if (status == u"created" || status == u"updated" || status == u"deleted") {
            ++outcome->pushed;
            const auto board = inRequest.find(id);
            if (board != inRequest.end()) {
                const BoardEntity &pushed = *board->second;
                // The times are those of the board as it was sent, not as it may be by now. The
                // revision is the one pushItemFor computed from the same object, so the next
                // manifest shows a stamp this device knows.
                co_await m_inputs.boardDao->markBoardPushed(id, readAt, account, pushRevisionUs(pushed),
                                                            pushed.updatedAt, pushed.deletedAt);
            }
        } else if (status == u"server_newer") {
            // Left to the caller, which alone decides whether to pull; it adds to neither count.
            outcome->serverNewer.push_back(id);
        } else if (status == u"conflict" || status == u"invalid" || status == u"too_large") {
            syncLine(QStringLiteral("[Sync] push %1 rejected: %2").arg(id, status));
            ++outcome->failed;
        } else {
            syncLine(QStringLiteral("[Sync] push %1 unknown status: %2").arg(id, shownValue(statusValue)));
            ++outcome->failed;
        }
    }
}

QCoro::Task<std::optional<Json>>
BackendBoardSyncService::pushItemFor(BoardEntityPtr board, std::optional<QString> owner,
                                     std::optional<QString> builtinKeyboardId, quint64 generation,
                                     std::shared_ptr<std::map<QString, QString>> uploaded)
{
    const std::vector<TileEntityPtr> tiles = co_await m_inputs.tiles->getTilesForBoard(board->id);
    QCoro::Task<std::optional<std::vector<TileEntity>>> uploading =
        pushMediaForTiles(tiles, owner, generation, uploaded);
    std::optional<std::vector<TileEntity>> rewritten = co_await uploading;
    // One file that could not be uploaded holds back the whole board: without it the server would
    // get a version that lacks the media. pushBoards counts the board as failed.
    if (!rewritten)
        co_return std::nullopt;
    Json tileArray = Json::array();
    for (TileEntity &tile : *rewritten) {
        // The reverse of remapKeyboardSentinel: the id of this device's keyboard means nothing
        // elsewhere, so the placeholder goes out in its place.
        if (builtinKeyboardId && tile.navigationBoardId == builtinKeyboardId)
            tile.navigationBoardId = QStringLiteral("builtin:keyboard");
        tileArray.push_back(pushedTileJson(tile));
    }
    Json item = Json::object();
    item["id"] = board->id.toStdString();
    item["name"] = board->name.toStdString();
    item["payload"] = Json{{"board", board->toSyncJson()}, {"tiles", std::move(tileArray)}};
    item["schema_version"] = 4;
    // The raised revision is sent, not the bare update time, so a device with a slow clock still
    // gets past the version it started from.
    const DateTime revision = DateTime::fromMicrosecondsSinceEpoch(pushRevisionUs(*board), DateTime::Kind::Utc);
    item["client_updated_at"] = utcText(revision).toStdString();
    // A deleted board is pushed as an item like any other; this date is what marks it as deleted.
    item["deleted_at"] = board->deletedAt ? Json(utcText(*board->deletedAt).toStdString()) : Json(nullptr);
    item["sort_order"] = board->sortOrder;
    co_return item;
}

QCoro::Task<std::optional<std::vector<TileEntity>>>
BackendBoardSyncService::pushMediaForTiles(std::vector<TileEntityPtr> tiles, std::optional<QString> owner,
                                           quint64 generation, std::shared_ptr<std::map<QString, QString>> uploaded)
{
    // The changes are made on copies: the stored tiles keep their local paths, and only the
    // outgoing ones carry server references.
    std::vector<TileEntity> copies;
    copies.reserve(tiles.size());
    for (const TileEntityPtr &stored : tiles) {
        if (!stored)
            continue;
        // Comes before any upload, so media taken out here is not sent.
        TileEntity tile = stripLocalOnlyMedia(*stored);
        // Pictures of other sources are not uploaded; their path goes out as it stands.
        if ((tile.imageSource == ImageSource::custom || tile.imageSource == ImageSource::aiGenerated) &&
            !tile.imagePath.isEmpty()) {
            QCoro::Task<std::optional<QString>> uploading =
                uploadRef(imageContentType(tile.imagePath), tile.imagePath, owner, generation, uploaded);
            const std::optional<QString> ref = co_await uploading;
            // uploadRef has three answers: none when the upload failed, which gives up the board,
            // an empty text when there is no such file, and otherwise the reference.
            if (!ref)
                co_return std::nullopt;
            if (ref->isEmpty()) {
                QCoro::Task<std::optional<QString>> lookingUp = defaultImageFor(tile);
                const std::optional<QString> fallback = co_await lookingUp;
                if (fallback) {
                    // The source changes along with the path, because a catalogue picture still
                    // marked as custom would be treated as a file to upload.
                    tile.imagePath = *fallback;
                    tile.imageSource = ImageSource::arasaac;
                } else {
                    tile.imagePath.clear();
                }
            } else {
                tile.imagePath = *ref;
            }
        }
        // A custom sound holds its words, not a file: it goes out as it is.
        if (tile.soundSource == SoundSource::recorded && tile.soundPath && !tile.soundPath->isEmpty()) {
            QCoro::Task<std::optional<QString>> uploading =
                uploadRef(audioContentType(*tile.soundPath), *tile.soundPath, owner, generation, uploaded);
            const std::optional<QString> ref = co_await uploading;
            if (!ref)
                co_return std::nullopt;
            if (ref->isEmpty()) {
                // Speech takes the place of a recording that is gone, so the tile does not point
                // to a missing file.
                tile.soundSource = SoundSource::tts;
                tile.soundPath.reset();
            } else {
                tile.soundPath = *ref;
            }
        }
        copies.push_back(std::move(tile));
    }
    co_return copies;
}

QCoro::Task<std::optional<QString>>
BackendBoardSyncService::uploadRef(QString contentType, QString path, std::optional<QString> owner, quint64 generation,
                                   std::shared_ptr<std::map<QString, QString>> uploaded)
{
    // A reference is already on the server, for instance when its download failed during a pull;
    // it goes back unchanged.
    if (path.startsWith(QLatin1String(remoteMediaPrefix)))
        co_return path;
    // A copy: co_return of an lvalue that outlives the coroutine moves it away.
    if (const auto done = uploaded->find(path); done != uploaded->end())
        co_return QString(done->second);
    try {
        // Only files inside the media folder are read; anything else goes out as missing.
        std::optional<QByteArray> bytes;
        // Without a media store no file can be read, so each one counts as missing and the boards
        // go out without it.
        if (m_inputs.media)
            bytes = co_await m_inputs.media->readMediaBytes(path);
        if (!bytes) {
            syncLine(QStringLiteral("[Sync] media file missing: %1 — pushing without it").arg(path));
            (*uploaded)[path] = QString();
            co_return QString();
        }
        // Reading the file may have taken a while; this keeps it from being uploaded under an
        // account that signed in meanwhile.
        if (generation != m_sessionGeneration)
            throw PushCancelled();
        // A file sent before keeps its id, so a repeated push refers to the same upload instead of
        // adding another one under a new id.
        const auto known = m_mediaIds.find(path);
        const QString mediaId = known != m_mediaIds.end() ? known->second : newUuidV4();
        const Json answer = co_await m_inputs.api->uploadMedia(*bytes, contentType, mediaId, owner);
        const Json *stored = json::member(answer, "id");
        // The id the server answers has the last word; the one sent is used when the answer holds
        // none.
        const QString storedId =
            stored && stored->is_string() ? QString::fromStdString(stored->get<std::string>()) : mediaId;
        // Has to come before `known` is touched again: a change of session clears the map, which
        // would leave that iterator dangling, and would also put this account's id into the next
        // one's map.
        if (generation != m_sessionGeneration)
            throw PushCancelled();
        // The map is saved only when the id is new or different, so pushing unchanged media again
        // writes no preferences.
        if (known == m_mediaIds.end() || known->second != storedId) {
            m_mediaIds[path] = storedId;
            saveMediaIdMap();
        }
        const QString ref = QLatin1String(remoteMediaPrefix) + storedId;
        (*uploaded)[path] = ref;
        co_return ref;
    } catch (const PushCancelled &) {
        throw;
    } catch (...) {
        syncLine(QStringLiteral("[Sync] uploadMedia failed for %1: %2").arg(path, currentErrorText()));
    }
    // Unlike a missing file, a failed upload is not remembered in `uploaded`, so the next board
    // that uses the same file tries again.
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> BackendBoardSyncService::defaultImageFor(TileEntity tile)
{
    if (!m_inputs.catalogue)
        co_return std::nullopt;
    try {
        const QString path = co_await m_inputs.catalogue->getImagePath(tile.wordHebrew, enumName(tile.wordCategory));
        // Only a path under "assets/" will do, since it is one isAcceptedPulledMediaPath lets
        // through on the receiving side; any other result counts as no picture.
        if (!path.isEmpty() && path.startsWith(QLatin1String("assets/")))
            co_return path;
    } catch (...) {
        // The word is the person's own: it stays out of the console.
        syncLine(QStringLiteral("[Sync] default-image lookup failed for tile %1: %2").arg(tile.id, currentErrorText()));
    }
    co_return std::nullopt;
}

// ---- Media id map ---------------------------------------------------------------------------

std::shared_ptr<Preferences> BackendBoardSyncService::preferences() const
{
    return m_inputs.preferences ? m_inputs.preferences : Preferences::instance();
}

void BackendBoardSyncService::loadMediaIdMap()
{
    if (m_mediaIdsLoaded)
        return;
    // Set before reading, so a failed read is not repeated on every push. Starting with an empty
    // map costs new ids, not the push.
    m_mediaIdsLoaded = true;
    m_mediaIds.clear();
    try {
        const std::shared_ptr<Preferences> store = preferences();
        const std::optional<QString> text = store ? store->getString(QLatin1String(mediaIdsKey)) : std::nullopt;
        if (!text || text->isEmpty())
            return;
        // Parsing without exceptions turns broken text into a value that is no object, which the
        // next check treats like an empty store.
        const Json object = Json::parse(text->toStdString(), nullptr, false);
        if (!object.is_object())
            return;
        for (const auto &[path, id] : object.items()) {
            if (id.is_string())
                m_mediaIds[QString::fromStdString(path)] = QString::fromStdString(id.get<std::string>());
        }
    } catch (...) {
        // An error halfway through drops what was read so far, rather than keep a partial map.
        m_mediaIds.clear();
    }
}

void BackendBoardSyncService::saveMediaIdMap()
{
    try {
        // The whole map is written each time, so the stored text matches the one in memory.
        Json object = Json::object();
        for (const auto &[path, id] : m_mediaIds)
            object[path.toStdString()] = id.toStdString();
        if (const std::shared_ptr<Preferences> store = preferences())
            store->setString(QLatin1String(mediaIdsKey), QString::fromStdString(object.dump()));
    } catch (...) {
        syncLine(QStringLiteral("[Sync] saveMediaIdMap error: ") + currentErrorText());
    }
}

void BackendBoardSyncService::resetMediaIdMap()
{
    m_mediaIds.clear();
    // Marks the empty map as the current one. Otherwise, if removing the stored text failed, the
    // next loadMediaIdMap would bring back the previous account's ids.
    m_mediaIdsLoaded = true;
    try {
        if (const std::shared_ptr<Preferences> store = preferences())
            store->remove(QLatin1String(mediaIdsKey));
    } catch (...) {
        syncLine(QStringLiteral("[Sync] resetMediaIdMap error: ") + currentErrorText());
    }
}

} // namespace kivoru
