// The board sync service against the real server and a real store: the full sync's reconcile,
// the push with its media, conflicts, a missing connection and session changes.
#include "backend/backend_fixture.h"

#include "data/database/app_database.h"
#include "data/database/board_dao.h"
#include "data/database/database_test_helpers.h"
#include "data/database/tile_dao.h"
#include "data/models/board_mapper.h"
#include "data/models/tile_mapper.h"
#include "data/repositories/board_repository_impl.h"
#include "data/repositories/tile_repository_impl.h"
#include "data/services/board_sync_service.h"
#include "data/services/concept_catalog.h"
#include "data/services/kivoru_id_map.h"
#include "data/services/media_storage_service.h"
#include "data/services/sync_log.h"
#include "platform/app_directories.h"
#include "support/bounded_task.h"
#include "support/fake_auth_service.h"
#include "support/fake_kivoru_api_client.h"
#include "support/held_calls.h"
#include "support/in_memory_asset_bundle.h"
#include "support/in_memory_preferences.h"
#include "support/scripted_catalogue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <map>
#include <set>

namespace kivoru::test {
namespace {

// Passes the sync calls to the real client; a test can hold the pushes, take a call offline
// and read what was sent.
class RelayApiClient : public UnreachableApiClient {
public:
    explicit RelayApiClient(std::shared_ptr<KivoruApiClient> real) : m_real(std::move(real)) {}

    // Counted by the name given to relay(), before the call can be held or refused, so a call
    // taken offline counts as well. Calls a test makes on the real client directly do not appear
    // here.
    std::map<std::string, int> calls;
    // Names as relay() receives them. A call named here throws OfflineException without reaching
    // the real client.
    std::set<std::string> offline;
    HeldCalls heldPushes;
    // One element per push request, in the order sent. It is filled before the hold and the
    // offline check, so a request that waits or is refused is listed too.
    std::vector<std::vector<Json>> pushed;
    // Changes the server's answer for one board before the service reads it.
    std::function<Json(Json)> rewriteBoard;

    QCoro::Task<std::vector<Json>> listControllers() override
    {
        return relay<std::vector<Json>>("listControllers", [real = m_real] { return real->listControllers(); });
    }
    QCoro::Task<std::vector<Json>> fetchSyncManifest() override
    {
        return relay<std::vector<Json>>("fetchSyncManifest", [real = m_real] { return real->fetchSyncManifest(); });
    }
    QCoro::Task<Json> fetchSyncBoard(QString id) override
    {
        // The rewrite function is copied when the fetch is made, so a test that sets another one
        // affects later fetches and not one already under way.
        return relay<Json>("fetchSyncBoard", [real = m_real, id, rewrite = rewriteBoard]() -> QCoro::Task<Json> {
            Json answer = co_await real->fetchSyncBoard(id);
            co_return rewrite ? rewrite(std::move(answer)) : answer;
        });
    }
    QCoro::Task<std::vector<Json>> fetchBuiltinManifest(QString language) override
    {
        return relay<std::vector<Json>>("fetchBuiltinManifest",
                                        [real = m_real, language] { return real->fetchBuiltinManifest(language); });
    }
    QCoro::Task<Json> fetchBuiltinBoard(QString id) override
    {
        return relay<Json>("fetchBuiltinBoard", [real = m_real, id] { return real->fetchBuiltinBoard(id); });
    }
    QCoro::Task<DownloadedMedia> downloadMedia(QString id) override
    {
        return relay<DownloadedMedia>("downloadMedia", [real = m_real, id] { return real->downloadMedia(id); });
    }
    QCoro::Task<std::vector<Json>> pushSyncBoards(std::vector<Json> items) override
    {
        pushed.push_back(items);
        return relay<std::vector<Json>>("pushSyncBoards",
                                        [real = m_real, items] { return real->pushSyncBoards(items); });
    }
    QCoro::Task<Json> uploadMedia(QByteArray bytes, QString type, QString id, std::optional<QString> owner) override
    {
        return relay<Json>("uploadMedia", [real = m_real, bytes, type, id, owner] {
            return real->uploadMedia(bytes, type, id, owner);
        });
    }

private:
    // The order is count, hold, offline check, real call; a push can thus be taken offline even
    // while it is held. The callable is taken by value so that it lives in this coroutine's frame:
    // fetchSyncBoard passes a lambda that is itself a coroutine and reads its captures after
    // suspending, which would dangle if the callable died with the caller's expression.
    template <typename T> QCoro::Task<T> relay(std::string name, std::function<QCoro::Task<T>()> call)
    {
        ++calls[name];
        if (name == "pushSyncBoards")
            co_await heldPushes.pass();
        if (offline.contains(name))
            throw OfflineException(QString::fromStdString(name) + QStringLiteral(": connection refused"));
        QCoro::Task<T> running = call();
        co_return co_await running;
    }

    std::shared_ptr<KivoruApiClient> m_real;
};

// Knows one picture: the word "dog" of any category.
class OneWordCatalogue : public ScriptedCatalogue {
public:
    QCoro::Task<QString> getImagePath(QString word, QString, QString) override
    {
        // An empty string stands for no picture. The media test uses both answers: a lost photo of
        // "dog" falls back to this path, a lost photo of "cat" ends with none.
        co_return word == u"dog" ? QStringLiteral("assets/pictograms/dog.png") : QString();
    }
};

// The tests vary the last digits of 1'700'000'000, which is 2023-11-14T22:13:20Z, so that times
// can be compared as small offsets: 500 s is later than 100 s.
DateTime at(std::int64_t seconds)
{
    return DateTime::fromSecondsSinceEpoch(seconds, DateTime::Kind::Utc);
}

// A test plays two devices. What it does through the inherited client stands for another device or
// the server's own state, while store() and edit() change this device's database and sync() runs
// the service between the two. The relay wraps that same client, so signing in on the client also
// signs in the service's calls.
class BoardSyncTest : public BackendTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(storeFolder.isValid());
        runTask(MediaStorageService::initialize());
        bundle->set(QString::fromLatin1(KivoruIdMap::assetKey), R"({})");
        db = std::make_unique<AppDatabase>(
            DatabaseConnection::atPath(storeFolder.filePath(QStringLiteral("kivoru.sqlite"))));
        boardDao = std::make_shared<BoardDao>(*db);
        tileDao = std::make_shared<TileDao>(*db);
        // The account is read from the session at each call, so the repository can be built before
        // anyone signs in and still follows later session changes. The id map is passed as a plain
        // pointer and has to outlive both repositories.
        boards = std::make_shared<BoardRepositoryImpl>(
            boardDao, tileDao,
            BoardRepositoryImpl::Options{
                .mediaStorage = media,
                .accountId = [this] { return auth->session() ? auth->session()->userId : std::nullopt; },
                .localOnlyRequested = []() -> QCoro::Task<bool> { co_return false; },
                .idMap = idMap.get(),
                .loadCatalog = []() -> QCoro::Task<std::shared_ptr<const ConceptCatalog>> {
                    co_return ConceptCatalog::empty();
                },
            });
        tiles = std::make_shared<TileRepositoryImpl>(tileDao, idMap.get());
        // The sink is replaced for the whole process and captures this fixture. The former one is
        // kept so that TearDown can put it back before the fixture is gone.
        previousSink = replaceSyncLineSink([this](const QString &line) { lines.push_back(line); });
        // Has to come before a test builds boards, since ownBoard() writes this id into them.
        account = signUp(QStringLiteral("dana@example.org"));
        service = makeService();
    }
    void TearDown() override
    {
        if (HasFailure())
            for (const QString &line : lines)
                std::cerr << line.toStdString() << "\n";
        // A fatal failure in SetUp still leads here, possibly before the service was made.
        if (service)
            service->dispose();
        service.reset();
        replaceSyncLineSink(previousSink);
        // Taken down from the users to the used: the service first, then the repositories, then
        // the DAOs, which were built on a reference to the database, and the database last.
        boards.reset();
        tiles.reset();
        tileDao.reset();
        boardDao.reset();
        db.reset();
    }

    // The lambdas read the fixture's fields when the service calls them, not when it is built. A
    // test can therefore change the language, the clock or the local-only flag after SetUp and the
    // next run sees it.
    std::shared_ptr<BackendBoardSyncService> makeService()
    {
        BackendBoardSyncService::Inputs inputs;
        inputs.api = relay;
        inputs.boards = boards;
        inputs.boardDao = boardDao;
        inputs.tiles = tiles;
        inputs.auth = auth;
        inputs.media = media;
        inputs.catalogue = catalogue;
        inputs.preferences = preferences;
        // A copy: co_return of the member itself would move it away.
        inputs.builtinLanguageSource = [this]() -> QCoro::Task<QString> { co_return QString(builtinLanguage); };
        inputs.statusSink = [this](SyncStatus status) { statuses.push_back(status); };
        inputs.localOnlyDeviceSource = [this]() -> QCoro::Task<bool> { co_return localOnlyDevice; };
        inputs.clock = [this] { return clock ? *clock : DateTime::now(); };
        inputs.sessionChangeHook = [this]() -> QCoro::Task<> {
            ++sessionResets;
            co_return;
        };
        return BackendBoardSyncService::create(std::move(inputs));
    }

    // A new account on the server, signed in on the client and announced as the session.
    QString signUp(const QString &email)
    {
        // Two separate sign-ins: the client keeps the token the server gave it, while the fake
        // auth service announces a session with a made-up token and the account's real id. Ending
        // the announced session does not by itself take the client's token away.
        signUpAndIn(email);
        const Json me = resultOf(client->me());
        const QString id = QString::fromStdString(me.at("id").get<std::string>());
        auth->setSession(AuthSession{.jwt = QStringLiteral("token-1"), .email = email, .userId = id});
        return id;
    }

    // The board has neither a sync time nor a server revision, so the service takes it for one
    // that was never pushed. Tests that need a board already known to the server set both fields
    // themselves.
    BoardEntity ownBoard(const QString &id, DateTime updatedAt = at(1'700'000'000)) const
    {
        return BoardEntity{.id = id,
                           .name = QStringLiteral("Board ") + id,
                           .createdAt = at(1'690'000'000),
                           .updatedAt = updatedAt,
                           .accountUserId = account};
    }
    // Written through the DAO and not the repository, so that sync times, revisions and deletion
    // marks land in the row just as the test gives them.
    void store(const BoardEntity &board) { await(boardDao->upsertBoard(BoardEntityMapper::toCompanion(board))); }
    void store(const TileEntity &tile) { await(tileDao->insertTile(TileEntityMapper::toCompanion(tile))); }
    TileEntity tileOn(const QString &boardId, const QString &id, const QString &word = QStringLiteral("cat")) const
    {
        return TileEntity{.id = id,
                          .boardId = boardId,
                          .wordHebrew = word,
                          .wordCategory = WordCategory::noun,
                          .createdAt = at(1'690'000'000),
                          .updatedAt = at(1'690'000'000)};
    }
    // Also gives boards marked as deleted; null means that no row is left. The tests rely on this
    // difference to tell a tombstoned board from a purged one.
    BoardEntityPtr stored(const QString &id) { return resultOf(boards->getBoardByIdAnyState(id)); }
    // Changes the row behind the repository's back and leaves the sync time and server revision
    // alone, as needed for a pending change. The added "!" tells the edited content from the
    // pushed one.
    void edit(const QString &id, DateTime updatedAt)
    {
        await(db->execute(QStringLiteral("UPDATE boards SET name = name || '!', updated_at = ? WHERE id = ?"),
                          {table_record::toSqlValue(updatedAt), id}));
    }
    SyncReport sync() { return valueWithin(service->syncAll()); }

    // The server's manifest, by board id.
    std::map<QString, Json> manifest()
    {
        // Asks through the client itself, so it does not disturb the relay's call counts. Deleted
        // boards are part of the answer, with their deleted_at set.
        std::map<QString, Json> entries;
        for (const Json &entry : resultOf(client->fetchSyncManifest()))
            entries[QString::fromStdString(entry.at("id").get<std::string>())] = entry;
        return entries;
    }
    // What another device of the same account pushes.
    void pushElsewhere(const BoardEntity &board, DateTime stamp, bool deleted = false, Json tiles = Json::array())
    {
        // The stamp becomes the revision the server compares, whatever updatedAt the board in the
        // payload carries. For a deletion it serves as the deletion time too.
        Json item{{"id", board.id.toStdString()},
                  {"name", board.name.toStdString()},
                  {"payload", Json{{"board", board.toSyncJson()}, {"tiles", std::move(tiles)}}},
                  {"schema_version", 4},
                  {"client_updated_at", stamp.toUtc().toIso8601().toStdString()},
                  {"deleted_at", deleted ? Json(stamp.toUtc().toIso8601().toStdString()) : Json(nullptr)},
                  {"sort_order", 0}};
        const std::vector<Json> answer = resultOf(client->pushSyncBoards({item}));
        ASSERT_EQ(answer.size(), 1u);
        // A second push of the same board needs a later stamp than the first. Without this check a
        // refused push would leave the server in a state the test did not mean. The assertion ends
        // this helper, not the calling test.
        ASSERT_NE(answer[0].at("status"), "server_newer");
    }
    // Runs one statement on the server's store, for what no endpoint writes yet.
    void onServer(const std::string &sql)
    {
        sqlite3 *server = nullptr;
        const std::string path = (backend.dataFolder() / "kivoru-server.sqlite").string();
        ASSERT_EQ(sqlite3_open(path.c_str(), &server), SQLITE_OK);
        // The running server has the same database file open, so a lock it holds is waited for up
        // to five seconds instead of failing the statement at once.
        sqlite3_busy_timeout(server, 5000);
        EXPECT_EQ(sqlite3_exec(server, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
        sqlite3_close(server);
    }
    // Writes the server's record of who sent the board.
    void setServerAuthor(const QString &boardId, const QString &author)
    {
        onServer("UPDATE boards SET author_id = '" + author.toStdString() + "' WHERE id = '" + boardId.toStdString() +
                 "'");
    }
    // Makes one of the account's boards a built-in board of that language.
    void makeBuiltin(const QString &boardId, const char *language)
    {
        onServer("UPDATE boards SET owner_id = 'builtin-" + std::string(language) + "' WHERE id = '" +
                 boardId.toStdString() + "'");
    }
    // A full sync whose push requests wait until `whileHeld` has run; its report.
    SyncReport syncWithPushHeld(const std::function<void()> &whileHeld)
    {
        // Once one push is waiting, the service has already read its boards and built the request,
        // but the server has not seen it. Whatever whileHeld does falls in that gap. The request
        // limit of ten boards matters here: after the release, any further requests of the run go
        // through without waiting. If the run does not end in time, the check fails and an empty
        // report is returned.
        relay->heldPushes.holding = true;
        std::optional<SyncReport> report;
        QCoro::Task<> running = [](QCoro::Task<SyncReport> task, std::optional<SyncReport> &out) -> QCoro::Task<> {
            out = co_await std::move(task);
        }(service->syncAll(), report);
        EXPECT_TRUE(waitUntil([&] { return relay->heldPushes.waiting() == 1; }));
        whileHeld();
        relay->heldPushes.release();
        EXPECT_TRUE(waitUntil([&] { return report.has_value(); }));
        return report.value_or(SyncReport{});
    }
    bool logged(const QString &part) const
    {
        return std::any_of(lines.begin(), lines.end(), [&](const QString &line) { return line.contains(part); });
    }
    std::vector<BoardEntityPtr> boardsNamed(const QString &name)
    {
        std::vector<BoardEntityPtr> found;
        for (const BoardEntityPtr &board : resultOf(boards->getAllBoards()))
            if (board->name == name)
                found.push_back(board);
        return found;
    }

    // Declared ahead of the database, so the folder is removed after the database object is gone
    // even without TearDown's resets.
    QTemporaryDir storeFolder;
    std::shared_ptr<InMemoryAssetBundle> bundle = std::make_shared<InMemoryAssetBundle>();
    std::unique_ptr<KivoruIdMap> idMap = std::make_unique<KivoruIdMap>(bundle);
    std::unique_ptr<AppDatabase> db;
    std::shared_ptr<BoardDao> boardDao;
    std::shared_ptr<TileDao> tileDao;
    std::shared_ptr<BoardRepositoryImpl> boards;
    std::shared_ptr<TileRepositoryImpl> tiles;
    std::shared_ptr<MediaStorageService> media = std::make_shared<MediaStorageService>();
    std::shared_ptr<OneWordCatalogue> catalogue = std::make_shared<OneWordCatalogue>();
    std::shared_ptr<InMemoryPreferences> preferences = std::make_shared<InMemoryPreferences>();
    std::shared_ptr<FakeAuthService> auth = std::make_shared<FakeAuthService>();
    // The client belongs to the base class and is therefore already built when this member is
    // initialised.
    std::shared_ptr<RelayApiClient> relay = std::make_shared<RelayApiClient>(client);
    std::shared_ptr<BackendBoardSyncService> service;
    SyncLineSink previousSink;
    std::vector<QString> lines;
    // Each status the service announced, in order; an empty list shows that a run was skipped
    // before it announced anything.
    std::vector<SyncStatus> statuses;
    bool localOnlyDevice = false;
    // This device's clock, when a test sets it.
    std::optional<DateTime> clock;
    QString builtinLanguage = QStringLiteral("he");
    int sessionResets = 0;
    QString account;
};

TEST_F(BoardSyncTest, PushesDirtyBoardsInBatchesOfTenAndThenHasNothingToDo)
{
    // These 23 boards and the deleted one below make 24, which fills two requests of ten and
    // leaves a last one of four. Deleted boards travel in the same batches as live ones.
    for (int i = 0; i < 23; ++i)
        store(ownBoard(QStringLiteral("b%1").arg(i)));
    BoardEntity deleted = ownBoard(QStringLiteral("gone"));
    deleted.deletedAt = at(1'700'000'100);
    store(deleted);
    store(tileOn(QStringLiteral("b0"), QStringLiteral("t1")));

    const SyncReport first = sync();

    EXPECT_EQ(first.pushed, 24);
    EXPECT_EQ(first.failed, 0);
    EXPECT_FALSE(first.offline);
    EXPECT_EQ(statuses, (std::vector<SyncStatus>{SyncStatus::syncing, SyncStatus::idle}));
    std::vector<std::size_t> sizes;
    for (const std::vector<Json> &request : relay->pushed)
        sizes.push_back(request.size());
    EXPECT_EQ(sizes, (std::vector<std::size_t>{10, 10, 4}));
    // Has to be b0, the board with a tile, because the tile lookup below would throw on an empty
    // list.
    const Json &item = relay->pushed[0][0];
    std::vector<std::string> keys;
    for (const auto &[key, value] : item.items())
        keys.push_back(key);
    // The keys are compared in order, so this also fixes the order in which an item is written.
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "payload", "schema_version", "client_updated_at",
                                              "deleted_at", "sort_order"}));
    EXPECT_EQ(item.at("client_updated_at"), "2023-11-14T22:13:20.000Z");
    EXPECT_EQ(item.at("payload").at("tiles").at(0).at("createdAt"), "2023-07-22T04:26:40.000Z");
    const std::map<QString, Json> server = manifest();
    EXPECT_EQ(server.size(), 24u);
    EXPECT_FALSE(server.at(QStringLiteral("gone")).at("deleted_at").is_null());
    const BoardEntityPtr pushed = stored(QStringLiteral("b3"));
    EXPECT_TRUE(pushed->lastSyncedAt.has_value());
    // After a push the board remembers the time it was sent with as the server's revision, in
    // microseconds: 1'700'000'000 s is kept as 1'700'000'000'000'000.
    EXPECT_EQ(pushed->serverRevisionUs, at(1'700'000'000).microsecondsSinceEpoch());
    EXPECT_TRUE(stored(QStringLiteral("gone"))->deletedAt.has_value());

    relay->pushed.clear();
    // With each board stamped and its revision equal to the manifest's, the second run finds
    // nothing to fetch or push and its report equals an empty one.
    const SyncReport second = sync();
    EXPECT_EQ(second, SyncReport{});
    EXPECT_TRUE(relay->pushed.empty());
    EXPECT_EQ(relay->calls["fetchSyncBoard"], 0);
}

TEST_F(BoardSyncTest, TwoCallsWhileOneRunsShareOneRun)
{
    store(ownBoard(QStringLiteral("one")));
    relay->heldPushes.holding = true;
    std::optional<SyncReport> first;
    std::optional<SyncReport> second;
    // The lambda captures nothing and takes what it needs as parameters. A coroutine lambda's
    // captures would live in the closure, not in the coroutine's frame.
    auto collect = [](QCoro::Task<SyncReport> task, std::optional<SyncReport> &out) -> QCoro::Task<> {
        out = co_await std::move(task);
    };
    QCoro::Task<> a = collect(service->syncAll(), first);
    // The event loop does not turn between these two calls, so the first run cannot have ended
    // when the second one asks. Both get the same report, and the counts below show one manifest
    // and one push.
    QCoro::Task<> b = collect(service->syncAll(), second);
    ASSERT_TRUE(waitUntil([&] { return relay->heldPushes.waiting() == 1; }));
    relay->heldPushes.release();
    ASSERT_TRUE(waitUntil([&] { return first && second; }));

    EXPECT_EQ(first->pushed, 1);
    EXPECT_EQ(*first, *second);
    EXPECT_EQ(relay->calls["fetchSyncManifest"], 1);
    EXPECT_EQ(relay->calls["pushSyncBoards"], 1);
}

TEST_F(BoardSyncTest, ReconcileFollowsTheManifest)
{
    // Server boards as another device of the account left them.
    const QString other = QStringLiteral("someone-else");
    // The two ids that start with "tomb" are pushed as deleted, the others as live, all at 500 s.
    // The local rows below differ from these in one respect each.
    for (const char *id : {"localonly", "mirror", "same", "tomb", "tombAlready", "newOnServer"})
        pushElsewhere(ownBoard(QString::fromLatin1(id)), at(1'700'000'500), QByteArray(id).startsWith("tomb"));
    pushElsewhere(ownBoard(QStringLiteral("localonlyDeleted")), at(1'700'000'500), true);

    // Boards that stay on this device by their own setting, although the server has the same ids,
    // one of them even deleted. Neither may be deleted here or counted.
    BoardEntity localOnly = ownBoard(QStringLiteral("localonly"));
    localOnly.syncMode = BoardSyncMode::localOnly;
    store(localOnly);
    localOnly.id = QStringLiteral("localonlyDeleted");
    store(localOnly);
    // Once received from a controller; the server no longer names an author.
    BoardEntity mirror = ownBoard(QStringLiteral("mirror"));
    // Its revision equals the server's 500 s, so nothing is fetched. The three remote fields are
    // nevertheless cleared and the account set, from the manifest alone.
    mirror.remoteRole = QStringLiteral("received");
    mirror.remoteCounterpartUserId = other;
    mirror.remoteCounterpartEmail = QStringLiteral("other@example.org");
    mirror.lastSyncedAt = at(1'700'000'600);
    mirror.serverRevisionUs = at(1'700'000'500).microsecondsSinceEpoch();
    store(mirror);
    // Pulled at the server's revision and edited since: nothing to fetch, only to push.
    BoardEntity same = ownBoard(QStringLiteral("same"), at(1'700'000'900));
    // Edited at 900 s after a sync at 600 s, so there is a change to push, while the equal
    // revisions of 500 s rule out a conflict.
    same.lastSyncedAt = at(1'700'000'600);
    same.serverRevisionUs = at(1'700'000'500).microsecondsSinceEpoch();
    store(same);
    BoardEntity tomb = ownBoard(QStringLiteral("tomb"));
    // Unchanged since its sync, and the server's deletion at 500 s is newer than the known 400 s,
    // so the deletion is taken over.
    tomb.lastSyncedAt = at(1'700'000'600);
    tomb.serverRevisionUs = at(1'700'000'400).microsecondsSinceEpoch();
    store(tomb);
    BoardEntity tombAlready = tomb;
    tombAlready.id = QStringLiteral("tombAlready");
    // Deleted at 550 s and synced at 560 s, so this deletion is not waiting to be pushed. It has
    // to keep its own time, and it is not counted again: the report names one tombstone, for
    // "tomb".
    tombAlready.deletedAt = at(1'700'000'550);
    tombAlready.lastSyncedAt = at(1'700'000'560);
    store(tombAlready);

    const SyncReport report = sync();

    EXPECT_EQ(report.tombstoned, 1);
    EXPECT_EQ(report.pushed, 1); // "same"
    EXPECT_EQ(report.failed, 0);
    EXPECT_EQ(stored(QStringLiteral("localonly"))->deletedAt, std::nullopt);
    EXPECT_EQ(stored(QStringLiteral("localonlyDeleted"))->deletedAt, std::nullopt);
    const BoardEntityPtr restamped = stored(QStringLiteral("mirror"));
    EXPECT_EQ(restamped->remoteRole, std::nullopt);
    EXPECT_EQ(restamped->remoteCounterpartUserId, std::nullopt);
    EXPECT_EQ(restamped->remoteCounterpartEmail, std::nullopt);
    EXPECT_EQ(restamped->accountUserId, account);
    EXPECT_TRUE(stored(QStringLiteral("tomb"))->deletedAt.has_value());
    EXPECT_EQ(stored(QStringLiteral("tombAlready"))->deletedAt->microsecondsSinceEpoch(),
              at(1'700'000'550).microsecondsSinceEpoch());
    // Only the board this device has never seen is fetched.
    EXPECT_EQ(relay->calls["fetchSyncBoard"], 1);
    EXPECT_EQ(report.pulled, 1);
    EXPECT_NE(stored(QStringLiteral("newOnServer")), nullptr);
}

TEST_F(BoardSyncTest, ALocalOnlyDeviceLeavesNewBoardsAndMirrorsAloneButFollowsOwnBoards)
{
    localOnlyDevice = true;
    pushElsewhere(ownBoard(QStringLiteral("unknown")), at(1'700'000'500));
    pushElsewhere(ownBoard(QStringLiteral("sent")), at(1'700'000'500));
    // The server names controller-1 while the local row below names controller-0, so any
    // restamping of the mirror would show in the last check.
    setServerAuthor(QStringLiteral("sent"), QStringLiteral("controller-1"));
    pushElsewhere(ownBoard(QStringLiteral("own")), at(1'700'000'500), true);
    BoardEntity sent = ownBoard(QStringLiteral("sent"));
    sent.remoteRole = QStringLiteral("received");
    sent.remoteCounterpartUserId = QStringLiteral("controller-0");
    sent.lastSyncedAt = at(1'700'000'000);
    store(sent);
    BoardEntity own = ownBoard(QStringLiteral("own"));
    // An own board, in sync at 0 s, that the server reports as deleted at 500 s. A device set to
    // local-only still follows this, which is the one tombstone counted.
    own.lastSyncedAt = at(1'700'000'000);
    own.serverRevisionUs = at(1'700'000'000).microsecondsSinceEpoch();
    store(own);

    const SyncReport report = sync();

    EXPECT_EQ(report.tombstoned, 1);
    EXPECT_EQ(relay->calls["fetchSyncBoard"], 0);
    EXPECT_EQ(stored(QStringLiteral("unknown")), nullptr);
    EXPECT_EQ(stored(QStringLiteral("sent"))->remoteCounterpartUserId, QStringLiteral("controller-0"));
}

TEST_F(BoardSyncTest, ReceivedMirrorsAbsentFromTheManifestGoUnlessStoredAfterItWasAsked)
{
    // None of these boards exists on the server, so the manifest leaves them all out. What happens
    // to each mirror then depends on its sync time alone.
    const auto mirrorAt = [&](const QString &id, std::optional<DateTime> synced) {
        BoardEntity mirror = ownBoard(id);
        mirror.remoteRole = QStringLiteral("received");
        mirror.remoteCounterpartUserId = QStringLiteral("controller-1");
        mirror.lastSyncedAt = synced;
        store(mirror);
        store(tileOn(id, id + QStringLiteral("-tile")));
    };
    mirrorAt(QStringLiteral("stale"), at(1'700'000'000));
    // An hour ahead of the clock, so certainly later than the moment the manifest is asked for. It
    // stands for a mirror that arrived meanwhile, about which that manifest can say nothing; it is
    // kept, as is the one without a sync time.
    mirrorAt(QStringLiteral("fresh"), DateTime::now().addSeconds(3600));
    mirrorAt(QStringLiteral("never"), std::nullopt);

    sync();

    EXPECT_EQ(stored(QStringLiteral("stale")), nullptr);
    EXPECT_TRUE(resultOf(tiles->getTilesForBoard(QStringLiteral("stale"))).empty());
    EXPECT_NE(stored(QStringLiteral("fresh")), nullptr);
    EXPECT_NE(stored(QStringLiteral("never")), nullptr);
    EXPECT_TRUE(logged(QStringLiteral("purging stale received mirror stale")));
}

TEST_F(BoardSyncTest, MediaGoUpOncePerFileAndMissingFilesFallBack)
{
    const QString photo = QStringLiteral("media/images/sync-test-photo.png");
    {
        const QString path = QDir(appDataDirectory()).filePath(photo);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The length is given because the data is binary: 22 bytes are the whole literal without
        // its closing null.
        file.write(QByteArray("\x89PNG\r\n\x1a\n-picture-bytes", 22));
    }
    store(ownBoard(QStringLiteral("media")));
    const auto custom = [&](const QString &id, const QString &path, const QString &word) {
        TileEntity tile = tileOn(QStringLiteral("media"), id, word);
        tile.imageSource = ImageSource::custom;
        tile.imagePath = path;
        return tile;
    };
    TileEntity first = custom(QStringLiteral("t1"), photo, QStringLiteral("cat"));
    // Tiles are sent in sort order, which makes the index in the request one less than this
    // number: t1 is sentTiles[0] and t10 is sentTiles[9].
    first.sortOrder = 1;
    TileEntity second = custom(QStringLiteral("t2"), photo, QStringLiteral("cat"));
    second.sortOrder = 2;
    // The next two tiles lost the same file and differ only in their word. For "dog" the catalogue
    // has a picture, so the tile goes out with it and the source "arasaac"; for "cat" it has none,
    // so the path is sent empty and the source stays "custom".
    TileEntity lostDog = custom(QStringLiteral("t3"), QStringLiteral("media/images/gone.jpg"), QStringLiteral("dog"));
    lostDog.sortOrder = 3;
    TileEntity lostCat = custom(QStringLiteral("t4"), QStringLiteral("media/images/gone.jpg"), QStringLiteral("cat"));
    lostCat.sortOrder = 4;
    TileEntity outside = custom(QStringLiteral("t5"), QStringLiteral("../kivoru.sqlite"), QStringLiteral("cat"));
    outside.sortOrder = 5;
    // Already a reference to uploaded media, so it is sent unchanged and causes no upload.
    TileEntity remote = custom(QStringLiteral("t6"), QStringLiteral("remote-media://abc"), QStringLiteral("cat"));
    remote.sortOrder = 6;
    TileEntity recorded = tileOn(QStringLiteral("media"), QStringLiteral("t7"));
    // A recording whose file is missing cannot be sent, so the tile falls back to "tts" with a
    // null path.
    recorded.soundSource = SoundSource::recorded;
    recorded.soundPath = QStringLiteral("media/audio/gone.m4a");
    recorded.sortOrder = 7;
    TileEntity spoken = tileOn(QStringLiteral("media"), QStringLiteral("t8"));
    // With a custom sound the path field holds the text to be spoken. It must not be treated as a
    // missing file, or the text would be lost.
    spoken.soundSource = SoundSource::custom;
    spoken.soundPath = QStringLiteral("say this");
    spoken.sortOrder = 8;
    TileEntity localOnlyPhoto =
        custom(QStringLiteral("t9"), QStringLiteral("media/local_only/t9/p.jpg"), QStringLiteral("cat"));
    localOnlyPhoto.sortOrder = 9;
    TileEntity third = custom(QStringLiteral("t10"), photo, QStringLiteral("cat"));
    third.sortOrder = 10;
    for (const TileEntity &tile :
         {first, second, lostDog, lostCat, outside, remote, recorded, spoken, localOnlyPhoto, third})
        store(tile);

    const SyncReport report = sync();

    ASSERT_EQ(report.pushed, 1);
    // Three tiles share the photo, t1, t2 and t10, yet it is uploaded once and all three carry the
    // same reference.
    EXPECT_EQ(relay->calls["uploadMedia"], 1);
    const Json &sentTiles = relay->pushed.at(0).at(0).at("payload").at("tiles");
    ASSERT_EQ(sentTiles.size(), 10u);
    const std::string ref = sentTiles[0].at("imagePath").get<std::string>();
    EXPECT_TRUE(ref.starts_with("remote-media://")) << ref;
    EXPECT_EQ(sentTiles[1].at("imagePath"), ref);
    EXPECT_EQ(sentTiles[9].at("imagePath"), ref);
    EXPECT_EQ(sentTiles[2].at("imagePath"), "assets/pictograms/dog.png");
    EXPECT_EQ(sentTiles[2].at("imageSource"), "arasaac");
    EXPECT_EQ(sentTiles[3].at("imagePath"), "");
    EXPECT_EQ(sentTiles[3].at("imageSource"), "custom");
    EXPECT_EQ(sentTiles[4].at("imagePath"), "");
    EXPECT_EQ(sentTiles[5].at("imagePath"), "remote-media://abc");
    EXPECT_EQ(sentTiles[6].at("soundSource"), "tts");
    EXPECT_TRUE(sentTiles[6].at("soundPath").is_null());
    EXPECT_EQ(sentTiles[7].at("soundSource"), "custom");
    EXPECT_EQ(sentTiles[7].at("soundPath"), "say this");
    EXPECT_EQ(sentTiles[8].at("imagePath"), "");
    // The stored tiles keep their own paths; the map remembers the upload.
    EXPECT_EQ(resultOf(tiles->getTilesForBoard(QStringLiteral("media")))[2]->imagePath,
              QStringLiteral("media/images/gone.jpg"));
    // The stored map from local path to media id is what lets a later run recognise a file that
    // has already gone up.
    const std::optional<QString> map = preferences->getString(QStringLiteral("sync_media_ids"));
    ASSERT_TRUE(map.has_value());
    EXPECT_TRUE(map->contains(photo));
    // The uploaded bytes come back from the server under the reference's id.
    const DownloadedMedia back = resultOf(client->downloadMedia(QString::fromStdString(ref.substr(15))));
    EXPECT_EQ(back.bytes, QByteArray("\x89PNG\r\n\x1a\n-picture-bytes", 22));
}

TEST_F(BoardSyncTest, AnEditMadeWhileItsPushRunsGoesOutNextTime)
{
    store(ownBoard(QStringLiteral("busy")));
    // The request was built before this edit, so the server gets the old name. The push counts as
    // done, but the board is left without a sync time, because stamping it would hide the edit
    // from the next run.
    const std::optional<SyncReport> first = syncWithPushHeld([&] { edit(QStringLiteral("busy"), at(1'700'000'900)); });
    EXPECT_EQ(first->pushed, 1);
    EXPECT_EQ(stored(QStringLiteral("busy"))->lastSyncedAt, std::nullopt);

    relay->pushed.clear();
    const SyncReport second = sync();

    EXPECT_EQ(second.pushed, 1);
    ASSERT_EQ(relay->pushed.size(), 1u);
    EXPECT_EQ(relay->pushed[0][0].at("name"), "Board busy!");
    // The server's revision came from this device's own push, so the second run must not take it
    // for a foreign change: no fetch and no conflict copy.
    EXPECT_EQ(relay->calls["fetchSyncBoard"], 0);
    EXPECT_TRUE(boardsNamed(QStringLiteral("Board busy (conflict copy)")).empty());
    EXPECT_TRUE(stored(QStringLiteral("busy"))->lastSyncedAt.has_value());
}

TEST_F(BoardSyncTest, AnEditInTheSameSecondAsThePushReadStillGoesOutNextTime)
{
    // A tenth of a second into the same second that the board's updated_at names. An edit during
    // the push then cannot be seen by comparing times, so the service must leave the board
    // unstamped.
    clock = at(1'800'000'000).addMicroseconds(100'000);
    store(ownBoard(QStringLiteral("quick"), at(1'800'000'000)));
    const std::optional<SyncReport> first = syncWithPushHeld([&] {
        // Stored times are whole seconds: this edit leaves updated_at as it was.
        edit(QStringLiteral("quick"), at(1'800'000'000));
    });
    EXPECT_EQ(first->pushed, 1);
    EXPECT_EQ(stored(QStringLiteral("quick"))->lastSyncedAt, std::nullopt);

    clock = at(1'800'000'010);
    relay->pushed.clear();
    // The clock now says 010 s, well after the edit at 000 s, so this push can be stamped. The
    // stamp is 009 s, still later than the edit, and the run after it has nothing to push.
    EXPECT_EQ(sync().pushed, 1);
    ASSERT_EQ(relay->pushed.size(), 1u);
    EXPECT_EQ(relay->pushed[0][0].at("name"), "Board quick!");
    // Stamped with the second before the read: an edit in the read's second is a change.
    EXPECT_EQ(stored(QStringLiteral("quick"))->lastSyncedAt->secondsSinceEpoch(), 1'800'000'009);
    relay->pushed.clear();
    EXPECT_EQ(sync().pushed, 0);
}

// A board pulled at the server's revision, then changed here, on the server, or on both.
struct ConflictCase {
    const char *name;
    bool changedHere;
    bool changedOnServer;
    // The expected counts of the report; pulled is also the expected number of board fetches.
    int pushed;
    int pulled;
    bool copyKept;
};

class BoardSyncConflictTest : public BoardSyncTest, public ::testing::WithParamInterface<ConflictCase> {};

TEST_P(BoardSyncConflictTest, RevisionsDecideWhatIsKept)
{
    const ConflictCase &c = GetParam();
    const QString id = QStringLiteral("shared");
    pushElsewhere(ownBoard(id), at(1'700'000'500));
    // Pulled at the server's revision (500 s) when this device's clock, which runs behind the
    // other device's, said 200 s.
    BoardEntity local = ownBoard(id, at(1'700'000'100));
    // Three times are in play: synced at 200 s by this device's clock, the server's revision at
    // 500 s, and an edit at 300 s. The edit is found by comparing 300 with 200, a server change by
    // comparing revisions. Comparing 300 with 500 would lose the edit.
    local.lastSyncedAt = at(1'700'000'200);
    local.serverRevisionUs = at(1'700'000'500).microsecondsSinceEpoch();
    store(local);
    store(tileOn(id, QStringLiteral("mine"), QStringLiteral("mine")));
    // This push carries no tiles, so after the pull the original has none and the tile "mine" can
    // survive only in the conflict copy.
    if (c.changedOnServer)
        pushElsewhere(ownBoard(id), at(1'700'000'800));
    // Edited here later by this device's clock, still earlier than the server's revision.
    if (c.changedHere)
        edit(id, at(1'700'000'300));

    const SyncReport report = sync();

    EXPECT_EQ(report.pushed, c.pushed);
    EXPECT_EQ(report.pulled, c.pulled);
    EXPECT_EQ(report.failed, 0);
    EXPECT_EQ(relay->calls["fetchSyncBoard"], c.pulled);
    // The pulled name has no "!", which shows that the server's version replaced the local edit.
    if (c.changedOnServer) {
        EXPECT_EQ(stored(id)->name, QStringLiteral("Board shared"));
    }
    // The copy is named after the edited board, "!" included, so it holds the local changes and
    // not the server's content.
    const std::vector<BoardEntityPtr> copies = boardsNamed(QStringLiteral("Board shared! (conflict copy)"));
    ASSERT_EQ(copies.size(), c.copyKept ? 1u : 0u);
    if (c.copyKept) {
        const std::vector<TileEntityPtr> copied = resultOf(tiles->getTilesForBoard(copies[0]->id));
        ASSERT_EQ(copied.size(), 1u);
        EXPECT_EQ(copied[0]->wordHebrew, QStringLiteral("mine"));
        EXPECT_EQ(copies[0]->accountUserId, account);
        // The original took the server's version; the copy reached the server.
        EXPECT_FALSE(hasUnpushedChanges(*stored(id)));
        EXPECT_EQ(resultOf(tiles->getTilesForBoard(id)).size(), 0u);
        EXPECT_TRUE(manifest().contains(copies[0]->id));
    }
    // The edit's own time, 300 s, lies below the known revision of 500 s and would be answered as
    // older. The board is therefore sent with that revision plus one microsecond: 22:13:20 plus
    // 500 s is 22:21:40, followed by .000001.
    if (c.changedHere && !c.changedOnServer) {
        // Raised above the revision it started from, so the server took it.
        EXPECT_EQ(manifest().at(id).at("client_updated_at"), "2023-11-14T22:21:40.000001Z");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BoardSyncConflictTest,
                         ::testing::Values(ConflictCase{"onlyHere", true, false, 1, 0, false},
                                           ConflictCase{"onlyOnServer", false, true, 0, 1, false},
                                           // The copy is pushed in the same run.
                                           ConflictCase{"both", true, true, 1, 1, true}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(BoardSyncTest, AServerNewerAnswerIsNeitherStampedNorCountedAndKeepsTheLocalChanges)
{
    store(ownBoard(QStringLiteral("race"), at(1'700'000'500)));
    // The manifest was read before the other device's push, so the board looked new and was put in
    // the request. The other push uses the client directly and is not held, so the server has 900
    // s when the request with 500 s arrives.
    const std::optional<SyncReport> report = syncWithPushHeld([&] {
        // Another device gets there first with a later time.
        pushElsewhere(ownBoard(QStringLiteral("race")), at(1'700'000'900));
    });

    EXPECT_EQ(report->pushed, 0);
    EXPECT_EQ(report->failed, 0);
    // The refused board is fetched within the same run. The local content is kept as a conflict
    // copy, which this run does not push, as the pushed count of 0 shows.
    EXPECT_EQ(report->pulled, 1);
    EXPECT_EQ(relay->calls["fetchSyncBoard"], 1);
    EXPECT_EQ(stored(QStringLiteral("race"))->serverRevisionUs, at(1'700'000'900).microsecondsSinceEpoch());
    EXPECT_EQ(boardsNamed(QStringLiteral("Board race (conflict copy)")).size(), 1u);
}

// Each call the full sync makes, without an answer.
struct OfflineCase {
    // Has to be spelled as the relay names the call, since it goes into the offline set. It is
    // also the suffix of the test's name.
    const char *step;
    // The push still reaches the server when only an earlier fetch went unanswered.
    bool pushGoesOut;
};

class BoardSyncOfflineTest : public BoardSyncTest, public ::testing::WithParamInterface<OfflineCase> {};

TEST_P(BoardSyncOfflineTest, NoAnswerIsNeverSuccess)
{
    // The set-up makes a run need all four steps: the server's 500 s against a known 100 s calls
    // for a fetch, and the board made here calls for a push.
    pushElsewhere(ownBoard(QStringLiteral("fromServer")), at(1'700'000'500));
    BoardEntity fromServer = ownBoard(QStringLiteral("fromServer"));
    fromServer.lastSyncedAt = at(1'700'000'100);
    fromServer.serverRevisionUs = at(1'700'000'100).microsecondsSinceEpoch();
    store(fromServer);
    store(ownBoard(QStringLiteral("fromHere")));
    relay->offline = {GetParam().step};

    const SyncReport report = sync();

    // Even where the push got through, the report says offline and the last status is an error, so
    // a partly answered run does not pass for a complete one.
    EXPECT_TRUE(report.offline);
    EXPECT_EQ(report.pushed, GetParam().pushGoesOut ? 1 : 0);
    EXPECT_EQ(statuses.back(), SyncStatus::error);
    EXPECT_EQ(stored(QStringLiteral("fromHere"))->lastSyncedAt.has_value(), GetParam().pushGoesOut);
    EXPECT_TRUE(logged(QStringLiteral("no server answer")));
}

INSTANTIATE_TEST_SUITE_P(Steps, BoardSyncOfflineTest,
                         ::testing::Values(OfflineCase{"listControllers", false},
                                           OfflineCase{"fetchSyncManifest", false}, OfflineCase{"fetchSyncBoard", true},
                                           OfflineCase{"pushSyncBoards", false}),
                         [](const auto &info) { return std::string(info.param.step); });

TEST_F(BoardSyncTest, ASignOutStopsARunningPushAndANewTokenDoesNot)
{
    // Twelve boards make two requests, of ten and of two, so there is still something left to stop
    // after the first one.
    for (int i = 0; i < 12; ++i)
        store(ownBoard(QStringLiteral("p%1").arg(i)));
    // A remembered upload, set to see whether it survives a session change: it stays with a
    // renewed token and goes with the sign-out.
    preferences->setString(QStringLiteral("sync_media_ids"), QStringLiteral(R"({"media/x.png":"m1"})"));
    const int resetsBefore = sessionResets;

    // The same account with a renewed token: the push goes on.
    const SyncReport renewed = syncWithPushHeld([&] {
        // The token differs but the user id is the same. That is no change of account, so the
        // second request is sent and the reset hook is not called.
        auth->setSession(AuthSession{
            .jwt = QStringLiteral("token-2"), .email = QStringLiteral("dana@example.org"), .userId = account});
    });
    EXPECT_EQ(renewed.pushed, 12);
    EXPECT_EQ(sessionResets, resetsBefore);
    EXPECT_TRUE(preferences->getString(QStringLiteral("sync_media_ids")).has_value());

    // Signed out while the first request waits: it is answered, the second is never sent.
    for (int i = 0; i < 12; ++i)
        edit(QStringLiteral("p%1").arg(i), DateTime::now().addSeconds(5));
    // The edits above are dated five seconds ahead, so they lie after the sync times just written
    // and make all twelve boards pending again.
    relay->pushed.clear();
    const SyncReport signedOut = syncWithPushHeld([&] { auth->setSession(std::nullopt); });
    EXPECT_EQ(relay->pushed.size(), 1u);
    EXPECT_EQ(signedOut.pushed, 10);
    // The ten boards of the answered request count as pushed, and the two of the request that was
    // never sent count as failed.
    EXPECT_EQ(signedOut.failed, 2);
    EXPECT_EQ(sessionResets, resetsBefore + 1);
    EXPECT_FALSE(preferences->getString(QStringLiteral("sync_media_ids")).has_value());
}

TEST_F(BoardSyncTest, WithoutAUserIdNothingRunsAndTheStatusStays)
{
    // Signed in, but without a user id: there is no account to match boards against, so the run
    // ends before it announces a status or calls the server, as it does with no session.
    auth->setSession(AuthSession{.jwt = QStringLiteral("t"), .email = QStringLiteral("dana@example.org")});
    EXPECT_EQ(sync(), SyncReport{});
    auth->setSession(std::nullopt);
    EXPECT_EQ(sync(), SyncReport{});
    EXPECT_TRUE(statuses.empty());
    EXPECT_EQ(relay->calls["fetchSyncManifest"], 0);
    EXPECT_TRUE(logged(QStringLiteral("[Sync] skipped: session has no userId yet")));
}

// A tile of another device as its push carries it.
Json sentTile(const char *id, const char *picture, std::optional<const char *> sound = std::nullopt)
{
    TileEntity tile{.id = QString::fromLatin1(id),
                    .boardId = QStringLiteral("pulled"),
                    .wordHebrew = QStringLiteral("w"),
                    .wordCategory = WordCategory::noun,
                    .imageSource = ImageSource::custom,
                    .imagePath = QString::fromLatin1(picture),
                    .createdAt = at(1'690'000'000),
                    .updatedAt = at(1'690'000'000)};
    // Without a sound the tile keeps its default sound fields; with one it counts as a recording,
    // whose path the receiver has to download or reject.
    if (sound) {
        tile.soundSource = SoundSource::recorded;
        tile.soundPath = QString::fromLatin1(*sound);
    }
    return tile.toJson();
}

TEST_F(BoardSyncTest, APulledBoardArrivesWithItsMediaAndOnlySafePaths)
{
    // The data folder is the whole test run's: files an earlier run downloaded are gone first.
    for (const char *folder : {"media/images", "media/audio"}) {
        QDir downloaded(QDir(appDataDirectory()).filePath(QString::fromLatin1(folder)));
        for (const QString &name : downloaded.entryList({QStringLiteral("remote-*")}, QDir::Files))
            downloaded.remove(name);
    }
    // Uploads through the client itself, so the relay's counts cover the service's own calls.
    const auto upload = [&](const char *id, const char *type, const QByteArray &bytes) {
        resultOf(client->uploadMedia(bytes, QString::fromLatin1(type), QString::fromLatin1(id), std::nullopt));
    };
    upload("pic1", "image/png", QByteArrayLiteral("png-bytes"));
    upload("snd1", "audio/aac", QByteArrayLiteral("aac-bytes"));
    // Downloaded by an earlier pull: used as it is.
    const QString earlier = QDir(appDataDirectory()).filePath(QStringLiteral("media/images/remote-pre1.png"));
    QDir().mkpath(QFileInfo(earlier).absolutePath());
    {
        QFile file(earlier);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("earlier");
    }
    BoardEntity sent = ownBoard(QStringLiteral("pulled"));
    // Locked on the sending device; the pulled board is expected to arrive unlocked.
    sent.isLocked = true;
    // Each tile is one way a path can arrive: a picture to download, shared by t1, t2 and t7, a
    // sound, paths outside the media folders, a file that is already here, a reference the server
    // does not know, and another device's local-only file.
    const Json sentTiles = Json::array({
        sentTile("t1", "remote-media://pic1"),
        sentTile("t2", "remote-media://pic1", "remote-media://snd1"),
        sentTile("t3", "/etc/passwd", "../x"),
        sentTile("t4", "remote-media://pre1"),
        sentTile("t5", "remote-media://gone"),
        sentTile("t6", "media/local_only/t6/p.jpg"),
        sentTile("t7", "remote-media://pic1"),
    });
    pushElsewhere(sent, at(1'700'000'500), false, sentTiles);

    const SyncReport report = sync();

    EXPECT_EQ(report.pulled, 1);
    EXPECT_EQ(relay->calls["downloadMedia"], 3); // pic1 and snd1 once each, gone tried
    const BoardEntityPtr board = stored(QStringLiteral("pulled"));
    ASSERT_NE(board, nullptr);
    EXPECT_FALSE(board->isLocked);
    EXPECT_EQ(board->accountUserId, account);
    EXPECT_EQ(board->serverRevisionUs, at(1'700'000'500).microsecondsSinceEpoch());
    EXPECT_FALSE(hasUnpushedChanges(*board));
    std::map<QString, TileEntityPtr> byId;
    for (const TileEntityPtr &tile : resultOf(tiles->getTilesForBoard(QStringLiteral("pulled"))))
        byId[tile->id] = tile;
    ASSERT_EQ(byId.size(), 7u);
    EXPECT_EQ(byId["t1"]->imagePath, QStringLiteral("media/images/remote-pic1.png"));
    EXPECT_EQ(byId["t2"]->imagePath, QStringLiteral("media/images/remote-pic1.png"));
    EXPECT_EQ(byId["t2"]->soundPath, QStringLiteral("media/audio/remote-snd1.m4a"));
    // A refused picture path becomes empty, and a refused sound path turns the tile to spoken text
    // with no path. The rest of the tile is still stored.
    EXPECT_EQ(byId["t3"]->imagePath, QString());
    EXPECT_EQ(byId["t3"]->soundSource, SoundSource::tts);
    EXPECT_EQ(byId["t3"]->soundPath, std::nullopt);
    EXPECT_EQ(byId["t4"]->imagePath, QStringLiteral("media/images/remote-pre1.png"));
    // A failed download keeps the reference instead of emptying it, so the tile still names its
    // picture.
    EXPECT_EQ(byId["t5"]->imagePath, QStringLiteral("remote-media://gone"));
    EXPECT_EQ(byId["t6"]->imagePath, QString());
    EXPECT_EQ(byId["t7"]->imagePath, QStringLiteral("media/images/remote-pic1.png"));
    QFile downloaded(QDir(appDataDirectory()).filePath(QStringLiteral("media/audio/remote-snd1.m4a")));
    ASSERT_TRUE(downloaded.open(QIODevice::ReadOnly));
    EXPECT_EQ(downloaded.readAll(), QByteArrayLiteral("aac-bytes"));

    relay->pushed.clear();
    // The stored tiles now hold local paths and differ from what the server has, but that must not
    // count as an edit, or each pulled board would be pushed straight back.
    EXPECT_EQ(sync().pushed, 0);
    EXPECT_TRUE(relay->pushed.empty());
}

TEST_F(BoardSyncTest, AnAnswerWhoseTilesDoNotReadWholeStoresNothing)
{
    BoardEntity local = ownBoard(QStringLiteral("kept"));
    // Known at 100 s while the server has 500 s. Since a rejected answer leaves this revision as
    // it is, every round of the loop fetches the board again.
    local.lastSyncedAt = at(1'700'000'200);
    local.serverRevisionUs = at(1'700'000'100).microsecondsSinceEpoch();
    store(local);
    store(tileOn(QStringLiteral("kept"), QStringLiteral("mine")));
    pushElsewhere(ownBoard(QStringLiteral("kept")), at(1'700'000'500));
    const std::pair<const char *, std::function<void(Json &)>> cases[] = {
        {"absent", [](Json &tiles) { tiles = Json(); }},
        {"an object", [](Json &tiles) { tiles = Json::object(); }},
        {"a number element", [](Json &tiles) { tiles = Json::array({42}); }},
    };
    for (const auto &[name, spoil] : cases) {
        relay->rewriteBoard = [spoil](Json answer) {
            Json &tiles = answer["payload"]["tiles"];
            spoil(tiles);
            // A null list is removed with its key, so that the first case really has no "tiles"
            // member.
            if (tiles.is_null())
                answer["payload"].erase("tiles");
            return answer;
        };
        // Emptied for each case, so the log check below cannot be met by the line of an earlier
        // one.
        lines.clear();
        EXPECT_EQ(sync().pulled, 0) << name;
        EXPECT_EQ(resultOf(tiles->getTilesForBoard(QStringLiteral("kept"))).size(), 1u) << name;
        EXPECT_EQ(stored(QStringLiteral("kept"))->serverRevisionUs, local.serverRevisionUs) << name;
        EXPECT_TRUE(logged(QStringLiteral("pull payload missing/invalid for kept"))) << name;
    }

    // Without a revision the board is stored, stamped now and with none.
    relay->rewriteBoard = [](Json answer) {
        answer.erase("client_updated_at");
        return answer;
    };
    EXPECT_EQ(sync().pulled, 1);
    const BoardEntityPtr board = stored(QStringLiteral("kept"));
    EXPECT_EQ(board->serverRevisionUs, std::nullopt);
    // The time of storing, with a minute's slack, since the answer offers no time to use.
    EXPECT_GT(board->lastSyncedAt->secondsSinceEpoch(), DateTime::now().secondsSinceEpoch() - 60);
}

TEST_F(BoardSyncTest, ABoardDeletedHereComesBackWhenTheServerChangedIt)
{
    BoardEntity local = ownBoard(QStringLiteral("back"));
    // Deleted at 150 s and synced at 200 s, so the server already knows of the deletion. Its
    // change at 500 s is newer than the known 100 s and brings the board back.
    local.deletedAt = at(1'700'000'150);
    local.lastSyncedAt = at(1'700'000'200);
    local.serverRevisionUs = at(1'700'000'100).microsecondsSinceEpoch();
    store(local);
    pushElsewhere(ownBoard(QStringLiteral("back")), at(1'700'000'500));

    EXPECT_EQ(sync().pulled, 1);

    EXPECT_EQ(stored(QStringLiteral("back"))->deletedAt, std::nullopt);
}

TEST_F(BoardSyncTest, BuiltInBoardsFollowTheInterfaceLanguage)
{
    for (const char *id : {"he-1", "en-1", "en-gone"})
        pushElsewhere(ownBoard(QString::fromLatin1(id)), at(1'700'000'500), QByteArray(id).endsWith("gone"));
    // Goes to the server as deleted and becomes an entry of the English set, while an own board
    // with the same id is stored here. The id alone must not be enough to delete a board.
    pushElsewhere(ownBoard(QStringLiteral("own-twin")), at(1'700'000'500), true);
    makeBuiltin(QStringLiteral("he-1"), "he");
    makeBuiltin(QStringLiteral("en-1"), "en");
    makeBuiltin(QStringLiteral("en-gone"), "en");
    makeBuiltin(QStringLiteral("own-twin"), "en");
    // An older version's pack board, and an own board that shares an id with a deleted entry.
    BoardEntity pack = ownBoard(QStringLiteral("legacy-pack"));
    // Such a board is recognised by this description together with having no account. It is
    // removed once the built-in boards have arrived.
    pack.description = QStringLiteral("kivoru_pack");
    pack.accountUserId.reset();
    store(pack);
    store(ownBoard(QStringLiteral("own-twin")));

    const SyncReport hebrew = valueWithin(service->syncBuiltinBoards());
    EXPECT_EQ(hebrew.pulled, 1);
    const BoardEntityPtr mirror = stored(QStringLiteral("he-1"));
    ASSERT_NE(mirror, nullptr);
    EXPECT_EQ(mirror->remoteRole, QStringLiteral("builtin"));
    EXPECT_EQ(mirror->accountUserId, std::nullopt);
    // The counterpart is the owner id that makeBuiltin() wrote on the server, which ties the
    // mirror to its language.
    EXPECT_EQ(mirror->remoteCounterpartUserId, QStringLiteral("builtin-he"));
    EXPECT_EQ(stored(QStringLiteral("legacy-pack")), nullptr);

    // A mirror of a board the English set has since deleted.
    BoardEntity gone = ownBoard(QStringLiteral("en-gone"));
    gone.remoteRole = QStringLiteral("builtin");
    gone.accountUserId.reset();
    store(gone);
    // Set before the call, because the service asks for the language when it runs.
    builtinLanguage = QStringLiteral("en");
    const SyncReport english = valueWithin(service->onBuiltinLanguageChanged());
    EXPECT_EQ(english.pulled, 1);
    // Two mirrors go but one is counted: en-gone, which the English set lists as deleted. The
    // Hebrew board goes because it belongs to the other language, and that is not a tombstone.
    EXPECT_EQ(english.tombstoned, 1);
    EXPECT_EQ(stored(QStringLiteral("en-gone")), nullptr);
    EXPECT_EQ(stored(QStringLiteral("he-1")), nullptr);
    EXPECT_NE(stored(QStringLiteral("en-1")), nullptr);
    // The deleted entry that names an own board leaves it alone.
    EXPECT_EQ(stored(QStringLiteral("own-twin"))->deletedAt, std::nullopt);
    EXPECT_EQ(stored(QStringLiteral("own-twin"))->remoteRole, std::nullopt);

    // A language without boards removes nothing; no answer changes nothing either.
    builtinLanguage = QStringLiteral("ar");
    // An empty manifest must not be read as the removal of everything, or a language without
    // boards would clear the device.
    EXPECT_EQ(valueWithin(service->syncBuiltinBoards()), SyncReport{});
    EXPECT_NE(stored(QStringLiteral("en-1")), nullptr);
    relay->offline = {"fetchBuiltinManifest"};
    EXPECT_TRUE(valueWithin(service->syncBuiltinBoards()).offline);
    EXPECT_NE(stored(QStringLiteral("en-1")), nullptr);
}

TEST_F(BoardSyncTest, AManifestOfOnlyDeletedBoardsRemovesTheirMirrorsAndKeepsTheOlderPackBoards)
{
    builtinLanguage = QStringLiteral("ar");
    pushElsewhere(ownBoard(QStringLiteral("ar-gone")), at(1'700'000'500), true);
    makeBuiltin(QStringLiteral("ar-gone"), "ar");
    BoardEntity mirror = ownBoard(QStringLiteral("ar-gone"));
    mirror.remoteRole = QStringLiteral("builtin");
    mirror.accountUserId.reset();
    store(mirror);
    // Unlike the Hebrew run of the previous test, no live board arrives here to take the pack's
    // place, so the pack has to stay.
    BoardEntity pack = ownBoard(QStringLiteral("legacy-pack"));
    pack.description = QStringLiteral("kivoru_pack");
    pack.accountUserId.reset();
    store(pack);

    const SyncReport report = valueWithin(service->syncBuiltinBoards());

    EXPECT_EQ(report.tombstoned, 1);
    EXPECT_EQ(stored(QStringLiteral("ar-gone")), nullptr);
    EXPECT_NE(stored(QStringLiteral("legacy-pack")), nullptr);
}

TEST_F(BoardSyncTest, ATherapistsManagedCopyOfABuiltInBoardIsLeftToThem)
{
    pushElsewhere(ownBoard(QStringLiteral("shared")), at(1'700'000'500));
    makeBuiltin(QStringLiteral("shared"), "he");
    // The row belongs to the signed-in account, and its "managed" role marks it as that account's
    // working copy, so the built-in sync neither fetches the board nor changes the role.
    BoardEntity copy = ownBoard(QStringLiteral("shared"));
    copy.remoteRole = QStringLiteral("managed");
    copy.remoteCounterpartUserId = QStringLiteral("builtin-he");
    store(copy);

    EXPECT_EQ(valueWithin(service->syncBuiltinBoards()).pulled, 0);
    EXPECT_EQ(stored(QStringLiteral("shared"))->remoteRole, QStringLiteral("managed"));

    // The fixture's account field still holds the first account, and so does the stored row. For
    // the new session the row is no longer its own copy, so the built-in board replaces it as a
    // mirror without an account.
    signUp(QStringLiteral("other@example.org"));
    EXPECT_EQ(valueWithin(service->syncBuiltinBoards()).pulled, 1);
    const BoardEntityPtr mirror = stored(QStringLiteral("shared"));
    EXPECT_EQ(mirror->remoteRole, QStringLiteral("builtin"));
    EXPECT_EQ(mirror->accountUserId, std::nullopt);
}

} // namespace
} // namespace kivoru::test
