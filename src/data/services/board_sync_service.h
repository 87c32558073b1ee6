#pragma once

// The sync of the signed-in account's boards with the backend: the full sync (claim, manifest,
// server deletions, pulls, purge of absent mirrors, push, built-in boards) and the push of
// boards with their pictures and recordings.

#include "core/json.h"
#include "core/stream.h"
#include "data/services/board_sync_rules.h"
#include "domain/board_entity.h"
#include "domain/repositories/board_repository.h"
#include "domain/services/board_sync_service.h"
#include "domain/services/sync_status.h"
#include "domain/tile_entity.h"
#include "platform/completion.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <cstddef>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace kivoru {

class AacImageProvider;
class AuthService;
class BoardDao;
class KivoruApiClient;
class MediaStorageService;
class Preferences;
class TileRepository;

class BackendBoardSyncService : public BoardSyncService, public std::enable_shared_from_this<BackendBoardSyncService> {
public:
    struct Inputs {
        std::shared_ptr<KivoruApiClient> api;
        std::shared_ptr<BoardRepository> boards;
        std::shared_ptr<BoardDao> boardDao;
        std::shared_ptr<TileRepository> tiles;
        std::shared_ptr<AuthService> auth;
        std::shared_ptr<MediaStorageService> media;
        // May be absent: missing photos are then pushed without a picture.
        std::shared_ptr<AacImageProvider> catalogue;
        // Where the media id map lives ("sync_media_ids"); the registered store when absent.
        std::shared_ptr<Preferences> preferences;
        // "he", "ar" or "en": the interface language, for the built-in boards.
        std::function<QCoro::Task<QString>()> builtinLanguageSource;
        std::function<void(SyncStatus)> statusSink;
        std::function<QCoro::Task<bool>()> localOnlyDeviceSource;
        // Run, not awaited, when the signed-in identity changes.
        std::function<QCoro::Task<>()> sessionChangeHook;
        // The name of the copy that keeps a board's own changes when the server changed it too.
        std::function<QString(const QString &)> conflictCopyName;
        // This device's clock; DateTime::now when empty.
        std::function<DateTime()> clock;
    };

    // The result of one push.
    struct PushOutcome {
        int pushed = 0;
        int failed = 0;
        // Boards the server holds a newer version of, in answer order.
        std::vector<QString> serverNewer;
        // Why a request failed (no answer, an error answer): the push stopped there, the boards
        // not answered are counted in `failed`.
        std::exception_ptr requestFailure;
    };

    // Subscribes to the session stream at once.
    static std::shared_ptr<BackendBoardSyncService> create(Inputs inputs);
    ~BackendBoardSyncService() override;

    QCoro::Task<SyncReport> syncAll() override;
    QCoro::Task<SyncReport> syncWorkspace(QString recipientId) override;
    // Mirrors the built-in boards of the interface language (no account needed; the status is
    // left alone). Single flight.
    QCoro::Task<SyncReport> syncBuiltinBoards() override;
    // Waits for a running built-in sync (of the previous language), then runs one.
    QCoro::Task<SyncReport> onBuiltinLanguageChanged();
    void dispose() override;

    // Pushes the boards (local-only ones are left out) to the own account, or to the patient's
    // workspace when `recipientId` is given, in requests of at most 10 boards and
    // pushRequestMaxBytes. A failing request ends the push (see PushOutcome::requestFailure);
    // boards of earlier requests stay stamped and counted.
    // `readAt` is a time no later than the moment the boards were read from the store (now when
    // absent): a board is stamped synced only when it was last changed in an earlier second, so
    // an edit made after the read is always seen as a change (stored times are whole seconds).
    QCoro::Task<PushOutcome> pushBoards(std::vector<BoardEntityPtr> boards,
                                        std::optional<QString> recipientId = std::nullopt,
                                        std::optional<QString> builtinKeyboardId = std::nullopt,
                                        std::optional<DateTime> readAt = std::nullopt);

    // Boards one push request holds at most.
    static constexpr int pushBatchSize = 10;
    // The body size a push request stays under (the server takes bodies up to 1 MiB), unless
    // it holds a single board.
    static constexpr std::size_t pushRequestMaxBytes = 900 * 1024;

private:
    using EmailMap = std::map<QString, QString>;
    using Fetch = std::function<QCoro::Task<Json>()>;

    explicit BackendBoardSyncService(Inputs inputs);
    void subscribe();
    void onSessionChanged(const std::optional<QString> &email);
    void setStatus(SyncStatus status) const;

    struct ReportFlight;
    // Runs `start` unless a run of the slot is under way, whose report is then shared.
    QCoro::Task<SyncReport> sharedRun(std::shared_ptr<ReportFlight> BackendBoardSyncService::*slot,
                                      std::function<QCoro::Task<SyncReport>()> start, QString name);
    QCoro::Task<SyncReport> runFullSync();
    QCoro::Task<SyncReport> fullSyncSteps(QString account);
    // `readBefore`: the board as an earlier read of the store found it (null: absent), for
    // skipping entries that ask nothing; none: the entry reads the board itself.
    QCoro::Task<> reconcileEntry(Json entry, QString account, bool localOnlyDevice, EmailMap emails,
                                 std::shared_ptr<SyncReport> report, std::optional<BoardEntityPtr> readBefore);
    // The server's version of a board that the manifest or a push found new, with a copy of
    // the local board's own changes kept first when both changed. True when a board was stored.
    QCoro::Task<bool> takeServerVersion(QString id, ServerVersionStep step, Fetch fetch,
                                        std::optional<QString> authorUserId, EmailMap emails,
                                        std::optional<QString> existingEmail);
    // How a pulled board is stored: as an own board, a received board (an author), or a mirror of
    // the given role.
    struct PullOptions {
        std::optional<QString> role;
        std::optional<QString> authorUserId;
        EmailMap controllerEmails;
        std::optional<QString> counterpartUserId;
        std::optional<QString> counterpartEmail;
        std::optional<QString> existingEmail;
        bool deviceWide = false;
        bool remapKeyboardSentinel = false;
        std::optional<QString> localKeyboardId;
    };
    // Fetches one board and stores it with its tiles and media. False when nothing was stored
    // (the next sync tries again); no server answer fails with OfflineException.
    QCoro::Task<bool> pullBoard(QString id, Fetch fetch, PullOptions options);
    QCoro::Task<std::vector<TileEntity>> pullMediaForTiles(std::vector<TileEntity> tiles);
    // The local file of a "remote-media://" reference, downloaded when not there yet; none when
    // it cannot be had (the tile keeps its reference).
    QCoro::Task<std::optional<QString>> resolveRemoteRef(QString ref, bool isPicture,
                                                         std::shared_ptr<std::map<QString, QString>> cache);
    QCoro::Task<std::optional<QString>> resolveLocalKeyboardId();
    QCoro::Task<> keepConflictCopy(BoardEntityPtr local);
    QCoro::Task<SyncReport> runBuiltinSync();
    QCoro::Task<> reconcileBuiltinEntry(Json entry, std::optional<QString> userId, std::optional<QString> keyboardId,
                                        std::shared_ptr<SyncReport> report, std::shared_ptr<bool> sawLiveEntry);
    QCoro::Task<> purgeMirrorsAbsentFromManifest(QString account, DateTime startTime, QSet<QString> ids, QString role,
                                                 std::optional<QString> counterpartUserId);

    QCoro::Task<> sendPushRequest(std::vector<Json> items, std::map<QString, BoardEntityPtr> inRequest,
                                  std::optional<QString> recipientId, DateTime readAt,
                                  std::shared_ptr<PushOutcome> outcome);
    DateTime now() const;
    QCoro::Task<std::optional<Json>> pushItemFor(BoardEntityPtr board, std::optional<QString> owner,
                                                 std::optional<QString> builtinKeyboardId, quint64 generation,
                                                 std::shared_ptr<std::map<QString, QString>> uploaded);
    QCoro::Task<std::optional<std::vector<TileEntity>>>
    pushMediaForTiles(std::vector<TileEntityPtr> tiles, std::optional<QString> owner, quint64 generation,
                      std::shared_ptr<std::map<QString, QString>> uploaded);
    // "remote-media://<id>", an empty text for a file that is not there (or not a media file),
    // none when the upload failed.
    QCoro::Task<std::optional<QString>> uploadRef(QString contentType, QString path, std::optional<QString> owner,
                                                  quint64 generation,
                                                  std::shared_ptr<std::map<QString, QString>> uploaded);
    QCoro::Task<std::optional<QString>> defaultImageFor(TileEntity tile);

    void loadMediaIdMap();
    void saveMediaIdMap();
    void resetMediaIdMap();
    std::shared_ptr<Preferences> preferences() const;

    struct ReportFlight {
        Completion done;
        SyncReport report;
    };

    Inputs m_inputs;
    std::shared_ptr<ReportFlight> m_syncAllFlight;
    std::shared_ptr<ReportFlight> m_builtinFlight;
    std::optional<QString> m_lastSessionEmail;
    bool m_sessionSeen = false;
    // Moves on whenever the signed-in identity changes: a push of the previous one stops.
    quint64 m_sessionGeneration = 0;
    Subscription m_sessionSubscription;
    // Local media path -> backend media id; one map for every push of this service.
    std::map<QString, QString> m_mediaIds;
    bool m_mediaIdsLoaded = false;
    bool m_disposed = false;
};

} // namespace kivoru
