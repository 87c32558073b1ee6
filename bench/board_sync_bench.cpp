// Three full syncs of an account's own boards (200 boards of 60 catalogue-picture tiles each)
// with the real server (in-process, on loopback) by the board sync service, from syncAll() to its
// report, each against a plain reference over the same server in the same run:
//
// - the first full sync: boards never synced, pushed from a local store to an empty account.
//   Reference: the same rows read with plain SQLite, the same push bodies built with
//   nlohmann-json and POSTed in requests of 10 with cpp-httplib. Every iteration starts from
//   boards that were never synced and a new account (outside the timing); the account is deleted
//   afterwards, so that the next one may store the same boards.
// - the pull: the account's boards are all on the server and none in the local store, which is
//   emptied before every iteration (outside the timing). Reference: the manifest and every board
//   fetched with cpp-httplib, their rows inserted with prepared statements of plain SQLite into a
//   store of the same schema, one transaction per board.
// - the second full sync: the same boards pulled before and unchanged on both sides. Reference:
//   the manifest fetched with cpp-httplib.
//
// The server's boards of the pull come from a throwaway store pushed once with plain HTTP; the
// ratio of each pair's medians is printed.

#include "data/database/app_database.h"
#include "data/database/board_dao.h"
#include "data/database/tile_dao.h"
#include "data/repositories/board_repository_impl.h"
#include "data/repositories/tile_repository_impl.h"
#include "data/services/board_sync_service.h"
#include "data/services/http_kivoru_api_client.h"
#include "data/services/sync_log.h"
#include "domain/services/token_store.h"

#include "support/fake_auth_service.h"
#include "support/in_memory_preferences.h"

#include "bench_page.h"
#include "event_loop_wait.h"
#include "median_reporter.h"

#include <kivoru_server/server.h>

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using namespace kivoru;
using namespace std::chrono_literals;

// The checks after each run compare with these constants, so a changed size moves the filled rows
// and the expected counts together. Three places do not follow by themselves: the 10 by 6 grid in
// fillStore, which holds exactly 60 tiles, the three-digit board ids, and the labels printed in
// main.
constexpr int kBoards = 200;
constexpr int kTilesPerBoard = 60;
constexpr int kTiles = kBoards * kTilesPerBoard;
// With 200 boards the plain push sends 20 requests.
constexpr int kBatch = 10;
// One password for the accounts of both sides. Its spaces matter to plainSignUp, which has to
// encode them for the sign-in form.
const QString kPassword = QStringLiteral("correct horse battery");

// The pushed boards' ids; those the pull takes are of another prefix, as the server keeps one
// board of an id whatever the account.
const QString kPushedPrefix = QStringLiteral("bench-board-");
const QString kPulledPrefix = QStringLiteral("pulled-board-");

// Pads the number to three digits: board 7 of the prefix "bench-board-" is "bench-board-007".
// fillStore builds a tile's board reference with the same call, so the two match exactly.
QString boardId(const QString &prefix, int board)
{
    return prefix + QStringLiteral("%1").arg(board, 3, 10, QLatin1Char('0'));
}

// Runs a task without a value to its end in the event loop.
void awaitDone(QCoro::Task<> task)
{
    // Wraps the task in one that gives a value, so that it can go through awaitTask like the other
    // calls. The task is a parameter and not a capture: it moves into the coroutine's frame and
    // lives there until the coroutine ends, while a capture would go with the lambda.
    auto finished = [](QCoro::Task<> running) -> QCoro::Task<bool> {
        co_await running;
        co_return true;
    };
    awaitTask(finished(std::move(task)));
}

// The server with limits on guessing that a run of many sign-ups from one address never meets.
std::unique_ptr<server::Server> startServer(const QString &folder)
{
    server::ServerOptions options;
    options.dataDirectory = folder.toStdString();
    // Port 0 asks the system for a free port, so no fixed port can collide with another process.
    // The clients take the real one from baseUrl() and port() of the started server.
    options.port = 0;
    options.fastPasswordHashing = true;
    // One value for all four limits, since every iteration of the two push benchmarks registers an
    // account and signs in, all from the loopback address.
    const server::RateLimit roomy{1'000'000, 1ms};
    options.guessing.signInPerAddress = roomy;
    options.guessing.signInPerAccount = roomy;
    options.guessing.signUpPerAddress = roomy;
    options.guessing.signUpPerAccount = roomy;
    auto started = std::make_unique<server::Server>(std::move(options));
    // Started before it is returned, because SyncBenchPage reads the base URL in the very next
    // member initialiser.
    started->start();
    return started;
}

// The local store: 200 own boards of 60 tiles, every tile with a catalogue picture.
void fillStore(AppDatabase &db, const QString &prefix)
{
    const BoardsTable &boards = db.boards();
    const TilesTable &tiles = db.tiles();
    // One transaction for all 200 boards and 12,000 tiles. The lambda holds references to this
    // function's locals and its argument, so the function has to wait for the transaction before
    // it returns.
    awaitFuture(db.transaction([&boards, &tiles, &prefix](DatabaseSession &session) {
        // A fixed time gives every run the same rows. Board 5 is created five seconds after it and
        // updated an hour and five seconds after it; a tile's two times are equal.
        const DateTime created = DateTime::fromSecondsSinceEpoch(1'714'546'800);
        for (int b = 0; b < kBoards; ++b) {
            BoardsCompanion board = BoardsCompanion::insert({.id = boardId(prefix, b),
                                                             .name = QStringLiteral("לוח %1").arg(b),
                                                             .createdAt = created.addSeconds(b),
                                                             .updatedAt = created.addSeconds(3600 + b)});
            // Ten columns by six rows give 60 cells, one for each tile of the board.
            board.gridColumns = std::int64_t{10};
            board.gridRows = std::int64_t{6};
            board.sortOrder = std::int64_t{b};
            session.execute(insertCommand(boards, board));
            for (int t = 0; t < kTilesPerBoard; ++t) {
                // Picture numbers run from 2000 to 4999 and then start over. Board 50 begins at 50
                // * 60 = 3000, which is 0 modulo 3000, so it repeats the pictures of board 0; each
                // picture occurs four times in the store.
                const int picture = 2000 + (b * kTilesPerBoard + t) % 3000;
                // The fields a tile may go without. Column and row follow from the tile's number,
                // filling the grid row by row: tile 37 lands in column 7 of row 3, and no two
                // tiles of a board share a cell.
                TilesCompanion others{.imageSource = QStringLiteral("arasaac"),
                                      .imagePath = QStringLiteral("assets/images/arasaac/%1.png").arg(picture),
                                      .arasaacId = std::int64_t{picture},
                                      .gridColumn = std::int64_t{t % 10},
                                      .gridRow = std::int64_t{t / 10},
                                      .sortOrder = std::int64_t{t}};
                // Fifteen of a board's 60 tiles get nikud text and six a background colour. The
                // others leave these fields unset, so the rows and the bodies built from them are
                // not all alike.
                if (t % 4 == 0)
                    others.nikudText = QStringLiteral("מִלָּה %1").arg(t);
                if (t % 10 == 0)
                    others.backgroundColor = QStringLiteral("#FFE0B2");
                // Tile numbers start anew in every board, so the tile's id carries the board's id
                // to stay unique in the table, as in "bench-board-007-tile-12".
                session.execute(insertCommand(
                    tiles, TilesCompanion::insert({.id = QStringLiteral("%1-tile-%2").arg(boardId(prefix, b)).arg(t),
                                                   .boardId = boardId(prefix, b),
                                                   .wordHebrew = QStringLiteral("מילה %1").arg(t),
                                                   .wordCategory = QStringLiteral("noun"),
                                                   .createdAt = created.addSeconds(t),
                                                   .updatedAt = created.addSeconds(t)},
                                                  others)));
            }
        }
    }));
}

// The service over its own local store, signed in to an account of the server.
struct SyncClient {
    // The order of the members counts: each initialiser uses those above it, from the folder to
    // the path, the database and the DAOs. Destruction runs the other way, so the folder is
    // removed last, after this client has let go of the database inside it.
    QTemporaryDir storeFolder;
    QString storePath = storeFolder.filePath(QStringLiteral("kivoru.sqlite"));
    std::unique_ptr<AppDatabase> db = std::make_unique<AppDatabase>(DatabaseConnection::atPath(storePath));
    std::shared_ptr<BoardDao> boardDao = std::make_shared<BoardDao>(*db);
    std::shared_ptr<TileDao> tileDao = std::make_shared<TileDao>(*db);
    std::shared_ptr<test::FakeAuthService> auth = std::make_shared<test::FakeAuthService>();
    std::shared_ptr<test::InMemoryPreferences> preferences = std::make_shared<test::InMemoryPreferences>();
    std::shared_ptr<HttpKivoruApiClient> api;
    std::shared_ptr<BackendBoardSyncService> service;
    // Raised by the session change hook given to the service; signIn waits for it to grow.
    int sessionChanges = 0;

    explicit SyncClient(const QString &baseUrl)
        : api(std::make_shared<HttpKivoruApiClient>(baseUrl, std::make_shared<TokenStore>()))
    {
        auto repository = std::make_shared<BoardRepositoryImpl>(
            boardDao, tileDao,
            BoardRepositoryImpl::Options{
                .accountId = [this]() -> std::optional<QString> {
                    // Read anew at each call, so the one repository follows the client from
                    // account to account as firstFullSync signs up a new one per iteration.
                    // Without a session there is no account id.
                    const std::optional<AuthSession> session = auth->session();
                    return session ? session->userId : std::nullopt;
                },
                .localOnlyRequested = []() -> QCoro::Task<bool> { co_return false; },
                .loadCatalog = []() -> QCoro::Task<std::shared_ptr<const ConceptCatalog>> {
                    // An empty catalogue is enough here, so the benchmark needs no catalogue data
                    // of its own.
                    co_return ConceptCatalog::empty();
                },
            });
        // The service gets the same DAO and API objects that this client holds, so the client's
        // direct calls and the service's work meet in one store and one signed-in API client.
        BackendBoardSyncService::Inputs inputs;
        inputs.api = api;
        inputs.boards = repository;
        inputs.boardDao = boardDao;
        inputs.tiles = std::make_shared<TileRepositoryImpl>(tileDao);
        inputs.auth = auth;
        inputs.preferences = preferences;
        // Status changes are dropped; the benchmarks judge a run by the report that syncAll()
        // returns.
        inputs.statusSink = [](SyncStatus) {};
        // Gives the same answer as localOnlyRequested in the repository's options above. Keep the
        // two alike, or the repository and the service would disagree on whether this device
        // syncs.
        inputs.localOnlyDeviceSource = []() -> QCoro::Task<bool> { co_return false; };
        // This count is how signIn learns that the service has dealt with the new session.
        inputs.sessionChangeHook = [this]() -> QCoro::Task<> {
            ++sessionChanges;
            co_return;
        };
        service = BackendBoardSyncService::create(std::move(inputs));
    }

    // The body runs before any member is destroyed, so the service is disposed of and released
    // while the database, the DAOs and the counter its hook writes to still exist.
    ~SyncClient()
    {
        service->dispose();
        service.reset();
    }

    // The lambdas handed to the repository and the service hold `this`, so the object must stay
    // where it was built. Deleting the copy operations also keeps the compiler from providing
    // moves.
    SyncClient(const SyncClient &) = delete;
    SyncClient &operator=(const SyncClient &) = delete;

    // Signs the client in to the account and announces it as the device's session.
    void signIn(const QString &email)
    {
        // The order is fixed: me() answers for the account that login() signed in, and the session
        // needs both the token and the user id.
        const QString token = awaitTask(api->login(email, kPassword));
        const Json me = awaitTask(api->me());
        const QString userId = QString::fromStdString(me.at("id").get<std::string>());
        // Noted before setSession(), since the hook may run during that call. Read afterwards, the
        // count could already include the change, and the wait would be for a second one that does
        // not come. With 1 noted and 2 after the hook, the wait ends at once.
        const int before = sessionChanges;
        auth->setSession(AuthSession{.jwt = token, .email = email, .userId = userId});
        waitFor([&] { return sessionChanges > before; });
    }

    // A new account, signed in.
    void signUp(const QString &email)
    {
        awaitTask(api->registerAccount(email, kPassword));
        signIn(email);
    }

    // To be called while signed in to the account. The session in `auth` is left as it is; the
    // next signUp puts a new one in its place.
    void deleteAccount(const QString &email) { awaitDone(api->deleteMyAccount(email, kPassword)); }

    // Every board as never synced and of no account.
    void forgetSync()
    {
        // Only the sync columns are cleared. Names, grids, times and tiles stay as fillStore wrote
        // them, so the store need not be filled again for each iteration.
        awaitFuture(db->transaction([](DatabaseSession &session) {
            session.execute(QStringLiteral(
                "UPDATE boards SET last_synced_at = NULL, server_revision_us = NULL, account_user_id = NULL"));
        }));
    }

    // No board and no tile left, synced or not.
    void emptyStore()
    {
        // The rows are removed outright and not marked through deleted_at, so nothing in the store
        // says that boards were deleted. Tiles go first because they refer to boards by board_id,
        // and the one transaction keeps the two deletes together.
        awaitFuture(db->transaction([](DatabaseSession &session) {
            session.execute(QStringLiteral("DELETE FROM tiles"));
            session.execute(QStringLiteral("DELETE FROM boards"));
        }));
    }
};

// The state that the benchmarks share: the server, the kept console lines and the client with the
// boards to push. The members build on each other in their order: the server runs before its URL
// is read, and the line sink is in place before a client exists that could write to it.
struct SyncBenchPage {
    QTemporaryDir serverFolder;
    std::unique_ptr<server::Server> server = startServer(serverFolder.path());
    QString baseUrl = QString::fromStdString(server->baseUrl());
    // The sink is one for the whole process, so the lines of all the sync clients end up here,
    // those of PullPage's included. The benchmarks clear it before a timed sync, so a failure
    // prints that sync's lines alone.
    std::vector<QString> syncLines;
    // The service's console lines are kept, not printed: a failing run shows them.
    SyncLineSink previousSink = replaceSyncLineSink([this](const QString &line) { syncLines.push_back(line); });
    SyncClient pusher{baseUrl};
    int accounts = 0;

    SyncBenchPage() { fillStore(*pusher.db, kPushedPrefix); }

    // The replaced sink writes into syncLines through `this`, so the previous one is put back
    // before the members go.
    ~SyncBenchPage()
    {
        replaceSyncLineSink(std::move(previousSink));
        server->stop();
    }

    // Counts up before use, giving sync-bench-1, sync-bench-2 and so on. The plain reference uses
    // another prefix on the same server, so their addresses do not meet.
    QString nextEmail() { return QStringLiteral("sync-bench-%1@example.org").arg(++accounts); }

    // Stops the benchmark with the service's lines of the run when its report is not `expected`.
    bool reportIs(benchmark::State &state, const SyncReport &report, const SyncReport &expected, const char *what)
    {
        // The four counts must match exactly, so a run that pushed every board but also pulled one
        // fails. An offline report fails whatever its counts, or a sync that never reached the
        // server could pass for a fast one.
        if (report.pushed == expected.pushed && report.pulled == expected.pulled && report.failed == expected.failed &&
            report.tombstoned == expected.tombstoned && !report.offline)
            return true;
        for (const QString &line : syncLines)
            std::fprintf(stderr, "%s\n", qPrintable(line));
        // SkipWithError marks the run as failed but does not leave the benchmark's loop; the false
        // result tells the caller to break.
        state.SkipWithError(qPrintable(QLatin1String(what) + QStringLiteral(": ") + report.toString()));
        return false;
    }
};

// The page is made on first use and shared from then on. PlainPage and PullPage call this while
// they are being built, so the server is up before either connects.
SyncBenchPage &page()
{
    return BenchPage<SyncBenchPage>::get();
}

// Only syncAll() is timed. The boards are made unsynced before the new account signs in, so none
// of them still carries the previous account's id when the service sees the session.
void firstFullSync(benchmark::State &state)
{
    SyncBenchPage &p = page();
    for (auto _ : state) {
        state.PauseTiming();
        p.pusher.forgetSync();
        const QString email = p.nextEmail();
        p.pusher.signUp(email);
        // Cleared after the sign-up, so that lines caused by the session change are not mixed with
        // those of the sync.
        p.syncLines.clear();
        state.ResumeTiming();

        const SyncReport report = awaitTask(p.pusher.service->syncAll());

        // The account goes before the report is checked, so a failed iteration does not leave its
        // board ids taken on the server for the plain push that uses the same ids.
        state.PauseTiming();
        p.pusher.deleteAccount(email);
        state.ResumeTiming();
        if (!p.reportIs(state, report, SyncReport{.pushed = kBoards}, "the sync did not push every board only"))
            break;
    }
}

// ---- The plain reference ---------------------------------------------------------------------

using PlainJson = nlohmann::ordered_json;

// Says how a value crosses between SQLite and JSON. Booleans are integers in the store, and dates
// are whole seconds there but UTC text in JSON. rowObject and bindFields each switch over the
// kinds, so a new one needs a case in both.
enum class Kind { text, integer, boolean, real, date };

// Pairs a table's column with its JSON key, so that one list serves reading rows for the push and
// inserting them in the pull.
struct Field {
    const char *column;
    const char *key;
    Kind kind;
};

// The order sets the order of the JSON keys and of the insert's parameters; reading finds columns
// by name and does not depend on the table's order. The local columns last_synced_at,
// server_revision_us and account_user_id are left out, so they are not sent, and plainPull adds
// them itself.
const std::vector<Field> kBoardFields = {
    {"id", "id", Kind::text},
    {"name", "name", Kind::text},
    {"description", "description", Kind::text},
    {"grid_columns", "gridColumns", Kind::integer},
    {"grid_rows", "gridRows", Kind::integer},
    {"background_color", "backgroundColor", Kind::text},
    {"keep_background_on_navigation", "keepBackgroundOnNavigation", Kind::boolean},
    {"show_reading_line", "showReadingLine", Kind::boolean},
    {"reading_line_position", "readingLinePosition", Kind::text},
    {"reading_line_display_mode", "readingLineDisplayMode", Kind::text},
    {"default_tile_shape", "defaultTileShape", Kind::text},
    {"default_text_scale", "defaultTextScale", Kind::real},
    {"default_image_scale", "defaultImageScale", Kind::real},
    {"tile_display_mode", "tileDisplayMode", Kind::text},
    {"visible_columns", "visibleColumns", Kind::integer},
    {"core_pack_columns", "corePackColumns", Kind::integer},
    {"dynamic_row_enabled", "dynamicRowEnabled", Kind::boolean},
    {"dynamic_row_color", "dynamicRowColor", Kind::text},
    {"creation_method", "creationMethod", Kind::text},
    {"is_template", "isTemplate", Kind::boolean},
    {"is_locked", "isLocked", Kind::boolean},
    {"sort_order", "sortOrder", Kind::integer},
    {"is_folder", "isFolder", Kind::boolean},
    {"folder_id", "folderId", Kind::text},
    {"folder_color", "folderColor", Kind::text},
    {"card_border_color", "cardBorderColor", Kind::text},
    {"created_at", "createdAt", Kind::date},
    {"updated_at", "updatedAt", Kind::date},
    {"deleted_at", "deletedAt", Kind::date},
};

// A new column of the table is not sent or stored by the reference until it has an entry here,
// even though the rows are read with SELECT *. An entry whose column the table lacks makes
// columnsOf throw.
const std::vector<Field> kTileFields = {
    {"id", "id", Kind::text},
    {"board_id", "boardId", Kind::text},
    {"word_hebrew", "wordHebrew", Kind::text},
    {"word_category", "wordCategory", Kind::text},
    {"image_source", "imageSource", Kind::text},
    {"image_path", "imagePath", Kind::text},
    {"kivoru_id", "kivoruId", Kind::integer},
    {"concept_id", "conceptId", Kind::text},
    {"image_pinned", "imagePinned", Kind::boolean},
    {"arasaac_id", "arasaacId", Kind::integer},
    {"source", "source", Kind::text},
    {"sound_source", "soundSource", Kind::text},
    {"sound_path", "soundPath", Kind::text},
    {"background_color", "backgroundColor", Kind::text},
    {"text_color", "textColor", Kind::text},
    {"border_color", "borderColor", Kind::text},
    {"border_width", "borderWidth", Kind::real},
    {"tile_shape", "tileShape", Kind::text},
    {"tile_action", "tileAction", Kind::text},
    {"navigation_board_id", "navigationBoardId", Kind::text},
    {"action_target", "actionTarget", Kind::text},
    {"text_scale", "textScale", Kind::real},
    {"image_scale", "imageScale", Kind::real},
    {"display_mode", "displayMode", Kind::text},
    {"speak_on_navigate", "speakOnNavigate", Kind::boolean},
    {"is_anchored", "isAnchored", Kind::boolean},
    {"is_core_pack", "isCorePack", Kind::boolean},
    {"is_dynamic_row", "isDynamicRow", Kind::boolean},
    {"nikud_text", "nikudText", Kind::text},
    {"animation_play_mode", "animationPlayMode", Kind::text},
    {"animation_line_mode", "animationLineMode", Kind::text},
    {"animation_show_background", "animationShowBackground", Kind::boolean},
    {"grid_column", "gridColumn", Kind::integer},
    {"grid_row", "gridRow", Kind::integer},
    {"grid_column_span", "gridColumnSpan", Kind::integer},
    {"grid_row_span", "gridRowSpan", Kind::integer},
    {"sort_order", "sortOrder", Kind::integer},
    {"created_at", "createdAt", Kind::date},
    {"updated_at", "updatedAt", Kind::date},
    {"deleted_at", "deletedAt", Kind::date},
};

// Stored seconds as a UTC time with milliseconds ("2024-05-01T07:00:00.000Z").
std::string utcStamp(sqlite3_int64 seconds)
{
    // The store keeps whole seconds, so the milliseconds are always written as 000. gmtime_r gives
    // UTC, with years counted from 1900 and months from 0, hence the two corrections below:
    // 1714546800 becomes "2024-05-01T07:00:00.000Z".
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm fields{};
    gmtime_r(&time, &fields);
    char text[40];
    const int length = std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.000Z", fields.tm_year + 1900,
                                     fields.tm_mon + 1, fields.tm_mday, fields.tm_hour, fields.tm_min, fields.tm_sec);
    return std::string(text, std::size_t(length));
}

// Owns one prepared statement from construction to destruction; copying is deleted, so it is
// finalized once. It must go before its connection is closed, which is why the functions that use
// it keep it as a local.
class Statement {
public:
    Statement(sqlite3 *db, const char *sql)
    {
        // On failure SQLite sets the handle to null, so throwing from here leaves nothing to
        // finalize.
        if (sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(m_statement); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    sqlite3_stmt *get() const { return m_statement; }

    // The positions of the fields' columns in the result.
    std::vector<int> columnsOf(const std::vector<Field> &fields) const
    {
        // The result runs parallel to the fields: entry i is the column of fields[i]. Names are
        // searched once per statement and not once per row, which keeps the search out of the row
        // loop.
        std::vector<int> positions;
        const int count = sqlite3_column_count(m_statement);
        for (const Field &field : fields) {
            int found = -1;
            for (int i = 0; i < count && found < 0; ++i)
                if (std::string_view(sqlite3_column_name(m_statement, i)) == field.column)
                    found = i;
            // A name missing from the result stops the run here; otherwise -1 would reach SQLite
            // as a column number.
            if (found < 0)
                throw std::runtime_error(std::string("no column ") + field.column);
            positions.push_back(found);
        }
        return positions;
    }

private:
    sqlite3_stmt *m_statement = nullptr;
};

// Turns the row the statement stands on into an object, with the keys in the order of the fields.
// Call it only after a step that gave SQLITE_ROW, and with positions from columnsOf for the same
// statement and the same fields.
PlainJson rowObject(sqlite3_stmt *row, const std::vector<Field> &fields, const std::vector<int> &positions,
                    bool skipNullActionTarget)
{
    PlainJson object = PlainJson::object();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const int column = positions[i];
        const Field &field = fields[i];
        if (sqlite3_column_type(row, column) == SQLITE_NULL) {
            // NULL columns are sent as JSON null, except a tile's actionTarget, which is left out
            // altogether when the caller asks for that. bindFields treats a missing key like null,
            // so both forms store the same.
            if (!(skipNullActionTarget && std::string_view(field.key) == "actionTarget"))
                object[field.key] = nullptr;
            continue;
        }
        switch (field.kind) {
        case Kind::text:
            // Copied at once, as SQLite's pointer holds only until the next step. The length is in
            // bytes and not in characters, which differ for the Hebrew words.
            object[field.key] = std::string(reinterpret_cast<const char *>(sqlite3_column_text(row, column)),
                                            std::size_t(sqlite3_column_bytes(row, column)));
            break;
        case Kind::integer:
            object[field.key] = sqlite3_column_int64(row, column);
            break;
        case Kind::boolean:
            object[field.key] = sqlite3_column_int64(row, column) != 0;
            break;
        case Kind::real:
            object[field.key] = sqlite3_column_double(row, column);
            break;
        case Kind::date:
            object[field.key] = utcStamp(sqlite3_column_int64(row, column));
            break;
        }
    }
    return object;
}

// The token is empty until the sign-in has succeeded. The email is kept as well, since deleting
// the account asks for it again.
struct PlainAccount {
    std::string email;
    std::string token;
};

httplib::Headers bearer(const std::string &token)
{
    return {{"Authorization", "Bearer " + token}};
}

// Registration takes JSON but the sign-in takes a form, so the same email and password are written
// in two encodings. An empty result means that no answer came at all, which is why it is tested
// before the status.
PlainAccount plainSignUp(httplib::Client &client, const std::string &email)
{
    PlainAccount account{email, {}};
    const std::string password = kPassword.toStdString();
    const PlainJson registration{{"email", account.email}, {"password", password}};
    const auto registered = client.Post("/api/auth/register", registration.dump(), "application/json");
    if (!registered || registered->status >= 300)
        throw std::runtime_error("registration failed");
    std::string form = "username=" + account.email + "&password=" + password;
    // Encodes just what these fixed values contain. The first '@' is the email's, as the email
    // comes before the password; an address without one would make replace() throw. The password
    // part becomes "correct+horse+battery". A password with '&', '%' or '+' would need more
    // encoding than this.
    form.replace(form.find('@'), 1, "%40");
    for (std::size_t space = form.find(' '); space != std::string::npos; space = form.find(' '))
        form.replace(space, 1, "+");
    const auto login = client.Post("/api/auth/login?remember_me=true", form, "application/x-www-form-urlencoded");
    if (!login || login->status != 200)
        throw std::runtime_error("sign-in failed");
    account.token = PlainJson::parse(login->body).at("access_token").get<std::string>();
    return account;
}

// Reads every board of the store and its tiles, pushes them in requests of 10; gives the boards
// the server answered "created" for.
int plainPush(httplib::Client &client, sqlite3 *db, const PlainAccount &account)
{
    const httplib::Headers headers = bearer(account.token);
    // All board rows are in memory before the first request goes out. The highest sort order comes
    // first, so the first request carries boards 199 down to 190.
    Statement boards(db, "SELECT * FROM boards ORDER BY sort_order DESC");
    const std::vector<int> boardColumns = boards.columnsOf(kBoardFields);
    std::vector<PlainJson> boardObjects;
    while (sqlite3_step(boards.get()) == SQLITE_ROW)
        boardObjects.push_back(rowObject(boards.get(), kBoardFields, boardColumns, false));

    // Prepared once and run again for each board with another id bound to its only parameter.
    Statement tiles(db, "SELECT * FROM tiles WHERE board_id = ? AND deleted_at IS NULL ORDER BY sort_order ASC");
    const std::vector<int> tileColumns = tiles.columnsOf(kTileFields);
    int created = 0;
    // Starts at 0, 10 and so on up to 190. The min() below cuts a last short batch: with 205
    // boards it would hold five.
    for (std::size_t start = 0; start < boardObjects.size(); start += kBatch) {
        PlainJson items = PlainJson::array();
        for (std::size_t i = start; i < std::min(boardObjects.size(), start + kBatch); ++i) {
            PlainJson &board = boardObjects[i];
            const std::string id = board["id"].get<std::string>();
            // SQLITE_TRANSIENT makes SQLite take its own copy of the id.
            sqlite3_bind_text(tiles.get(), 1, id.c_str(), int(id.size()), SQLITE_TRANSIENT);
            PlainJson tileArray = PlainJson::array();
            while (sqlite3_step(tiles.get()) == SQLITE_ROW)
                tileArray.push_back(rowObject(tiles.get(), kTileFields, tileColumns, true));
            // A statement that has been stepped must be reset before it can be bound again;
            // without this the next board's bind would fail.
            sqlite3_reset(tiles.get());
            PlainJson item = PlainJson::object();
            item["id"] = id;
            item["name"] = board["name"];
            // Each inner pair starts with a string, so nlohmann-json reads the braces as an object
            // and not as an array. The board's id, name, update time and sort order are in the
            // payload and repeated beside it in the item.
            item["payload"] = PlainJson{{"board", board}, {"tiles", std::move(tileArray)}};
            item["schema_version"] = 4;
            item["client_updated_at"] = board["updatedAt"];
            item["deleted_at"] = nullptr;
            item["sort_order"] = board["sortOrder"];
            items.push_back(std::move(item));
        }
        const auto answer = client.Post("/api/sync/boards", headers, items.dump(), "application/json");
        // A failed request ends the push with the count so far. The callers compare it with
        // kBoards, so a part of the boards does not pass for all.
        if (!answer || answer->status != 200)
            return created;
        // Every board of the request has its own result. One with another status, or none, adds 0,
        // so a batch accepted only in part shows up in the sum.
        for (const PlainJson &result : PlainJson::parse(answer->body))
            created += result.value("status", std::string()) == "created";
    }
    return created;
}

// Holds what the plain push reuses from one iteration to the next: one HTTP connection and one
// read-only handle on the very file the service pushes from, so both sides read the same rows.
struct PlainPage {
    httplib::Client client;
    sqlite3 *db = nullptr;
    int accounts = 0;

    PlainPage() : client("127.0.0.1", page().server->port())
    {
        // Keeps the connection open between requests, so that the 20 posts do not each pay for a
        // new one.
        client.set_keep_alive(true);
        if (sqlite3_open_v2(page().pusher.storePath.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) !=
            SQLITE_OK)
            throw std::runtime_error("the store did not open");
    }
    ~PlainPage() { sqlite3_close(db); }

    PlainAccount signInNewAccount()
    {
        return plainSignUp(client, "plain-bench-" + std::to_string(++accounts) + "@example.org");
    }

    void deleteAccount(const PlainAccount &account)
    {
        const PlainJson body{{"email", account.email}, {"password", kPassword.toStdString()}};
        const auto answer = client.Delete("/api/users/me", bearer(account.token), body.dump(), "application/json");
        // Thrown as an error because an account left behind would still hold the board ids, and
        // the next push of either side would then not see every board created.
        if (!answer || answer->status != 204)
            throw std::runtime_error("deleting the account failed");
    }

    int push(const PlainAccount &account) { return plainPush(client, db, account); }
};

PlainPage &plainPage()
{
    return BenchPage<PlainPage>::get();
}

// Needs no counterpart to forgetSync: plainPush does not read the sync columns into its bodies and
// writes nothing to the store. As in firstFullSync, the account is deleted before the count is
// judged.
void plainReadBuildAndPost(benchmark::State &state)
{
    PlainPage &p = plainPage();
    for (auto _ : state) {
        state.PauseTiming();
        const PlainAccount account = p.signInNewAccount();
        state.ResumeTiming();

        const int created = p.push(account);

        state.PauseTiming();
        p.deleteAccount(account);
        state.ResumeTiming();
        if (created != kBoards) {
            state.SkipWithError("the server did not answer \"created\" for every board");
            break;
        }
    }
}

// ---- The pull and the second full sync -------------------------------------------------------

// A sent time ("2024-05-01T07:00:00.000Z", "...+00:00", with up to six digits of fraction) as
// microseconds since the epoch.
std::int64_t plainMicroseconds(const PlainJson &value)
{
    // get_ref throws when the value is not a string, so a null time does not slip through as 0.
    const std::string &text = value.get_ref<const std::string &>();
    std::tm fields{};
    int consumed = 0;
    // The %n at the end stores how many characters were read and does not count towards the six
    // values. For the usual form it is 19, the place right after the seconds, where a fraction or
    // the zone begins.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &fields.tm_year, &fields.tm_mon, &fields.tm_mday,
                    &fields.tm_hour, &fields.tm_min, &fields.tm_sec, &consumed) != 6)
        throw std::runtime_error("unreadable time " + text);
    fields.tm_year -= 1900;
    fields.tm_mon -= 1;
    // timegm reads the fields as UTC, whereas mktime would apply the machine's own time zone.
    std::int64_t micros = std::int64_t(timegm(&fields)) * 1'000'000;
    std::size_t at = std::size_t(consumed);
    if (at < text.size() && text[at] == '.') {
        // The first digit is worth 100,000 microseconds and each further one a tenth of that:
        // ".25" gives 200,000 + 50,000 = 250,000. After six digits the scale is 0, so further
        // digits are skipped without changing the result.
        std::int64_t scale = 100'000;
        for (++at; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at, scale /= 10)
            micros += (text[at] - '0') * scale;
    }
    const std::string_view zone = std::string_view(text).substr(at);
    // Other offsets are refused, since the time above was taken as UTC and would be hours off.
    if (zone != "Z" && zone != "+00:00")
        throw std::runtime_error("time not in UTC " + text);
    return micros;
}

// "INSERT INTO <table> (<the fields' columns>, <extra>) VALUES (?, ...)".
std::string insertSql(const char *table, const std::vector<Field> &fields, const std::vector<const char *> &extra)
{
    // Columns and marks grow together in `add`, so the n-th mark belongs to the n-th column, with
    // the extra ones last. The fields id and name with the extra last_synced_at give "(id, name,
    // last_synced_at) VALUES (?, ?, ?)".
    std::string columns;
    std::string marks;
    const auto add = [&](const char *column) {
        columns += columns.empty() ? "" : ", ";
        columns += column;
        marks += marks.empty() ? "?" : ", ?";
    };
    for (const Field &field : fields)
        add(field.column);
    for (const char *column : extra)
        add(column);
    return std::string("INSERT INTO ") + table + " (" + columns + ") VALUES (" + marks + ")";
}

// Binds the object's fields from parameter 1 on; gives the next parameter.
int bindFields(sqlite3_stmt *statement, const PlainJson &object, const std::vector<Field> &fields)
{
    int parameter = 1;
    for (const Field &field : fields) {
        const auto found = object.find(field.key);
        // A missing key has to be bound as NULL and not passed over: SQLite keeps bindings across
        // a reset, so the value of the row before would otherwise be stored again.
        if (found == object.end() || found->is_null()) {
            sqlite3_bind_null(statement, parameter++);
            continue;
        }
        const PlainJson &value = *found;
        switch (field.kind) {
        case Kind::text: {
            const std::string &text = value.get_ref<const std::string &>();
            sqlite3_bind_text(statement, parameter, text.data(), int(text.size()), SQLITE_TRANSIENT);
            break;
        }
        case Kind::integer:
            sqlite3_bind_int64(statement, parameter, value.get<sqlite3_int64>());
            break;
        case Kind::boolean:
            sqlite3_bind_int(statement, parameter, value.get<bool>() ? 1 : 0);
            break;
        case Kind::real:
            sqlite3_bind_double(statement, parameter, value.get<double>());
            break;
        case Kind::date:
            // The store keeps whole seconds, so a fraction is cut off: a time ending in 00.999Z is
            // stored as second 0.
            sqlite3_bind_int64(statement, parameter, plainMicroseconds(value) / 1'000'000);
            break;
        }
        ++parameter;
    }
    // SQLite numbers parameters from 1, so after the 29 board fields this gives 30, where
    // plainPull goes on with its extra columns.
    return parameter;
}

void execute(sqlite3 *db, const char *sql)
{
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
}

// The live boards and tiles of a store.
std::pair<sqlite3_int64, sqlite3_int64> liveRows(sqlite3 *db)
{
    // COUNT(*) gives one row even for an empty table, so a single step of each statement is
    // enough.
    Statement boards(db, "SELECT COUNT(*) FROM boards WHERE deleted_at IS NULL");
    Statement tiles(db, "SELECT COUNT(*) FROM tiles WHERE deleted_at IS NULL");
    sqlite3_step(boards.get());
    sqlite3_step(tiles.get());
    return {sqlite3_column_int64(boards.get(), 0), sqlite3_column_int64(tiles.get(), 0)};
}

// Opens a connection of its own, so it counts what has been committed to the file and does not go
// through the client that wrote it.
std::pair<sqlite3_int64, sqlite3_int64> liveRows(const QString &path)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails, and it has to be closed too.
        // The zeros cannot equal kAllRows, so the caller's check fails.
        sqlite3_close(db);
        return {0, 0};
    }
    const auto rows = liveRows(db);
    sqlite3_close(db);
    return rows;
}

// 200 boards and 12,000 tiles, in the order liveRows gives them.
const std::pair<sqlite3_int64, sqlite3_int64> kAllRows{kBoards, kTiles};

// The outcome is kept before the reset, which is done after a failure too, so the statement is
// ready for the next row's values either way.
bool stepDone(sqlite3_stmt *statement)
{
    const bool done = sqlite3_step(statement) == SQLITE_DONE;
    sqlite3_reset(statement);
    return done;
}

// The account of the pull: its boards are on the server; one client pulls them into an emptied
// store, another holds them pulled; the reference's store is of the same schema.
struct PullPage {
    // Calling page() here also builds the shared page if no benchmark has done so yet, so the
    // server exists before this client and the two below.
    httplib::Client client{"127.0.0.1", page().server->port()};
    PlainAccount account;
    std::string userId;
    // Emptied before each iteration of the pull, while `steady` keeps its boards for the second
    // full sync. With one client for both, each benchmark would spoil the other's starting state.
    SyncClient puller{page().baseUrl};
    SyncClient steady{page().baseUrl};
    QTemporaryDir referenceFolder;
    sqlite3 *reference = nullptr;

    PullPage()
    {
        client.set_keep_alive(true);
        // Comes first because it sets `account`, whose email the two sign-ins below use.
        fillServer();
        const QString referencePath = referenceFolder.filePath(QStringLiteral("kivoru.sqlite"));
        {
            // The app's own database class creates the tables in the reference file, so both
            // stores have the same schema. The empty transaction makes it open the file, and the
            // block closes it before plain SQLite opens it without the right to create one.
            AppDatabase schema(DatabaseConnection::atPath(referencePath));
            awaitFuture(schema.transaction([](DatabaseSession &) {}));
        }
        if (sqlite3_open_v2(referencePath.toUtf8().constData(), &reference, SQLITE_OPEN_READWRITE, nullptr) !=
            SQLITE_OK)
            throw std::runtime_error("the reference store did not open");
        // In WAL mode a commit appends to a log instead of going through a rollback journal, which
        // bears on the cost of the reference's 200 transactions.
        execute(reference, "PRAGMA journal_mode = WAL");

        const QString email = QString::fromStdString(account.email);
        puller.signIn(email);
        steady.signIn(email);
        // plainPull writes this into account_user_id of each board it stores.
        userId = puller.auth->session()->userId->toStdString();
        // Puts `steady` into the state that secondFullSync needs, outside its timing. Anything but
        // 200 boards pulled stops here, since the later syncs would then measure other work.
        const SyncReport first = awaitTask(steady.service->syncAll());
        if (first.pulled != kBoards || first.pushed != 0 || first.failed != 0)
            throw std::runtime_error("the boards were not pulled: " + first.toString().toStdString());
    }
    ~PullPage() { sqlite3_close(reference); }

    // The account's boards, pushed with plain HTTP from a throwaway store.
    void fillServer()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("kivoru.sqlite"));
        {
            // Closed at the end of the block, before the file is opened again read-only. The rows
            // need to live only until the push is done, after which the folder goes with this
            // function.
            AppDatabase throwaway(DatabaseConnection::atPath(path));
            fillStore(throwaway, kPulledPrefix);
        }
        sqlite3 *db = nullptr;
        if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            throw std::runtime_error("the throwaway store did not open");
        account = plainSignUp(client, "pull-bench@example.org");
        const int created = plainPush(client, db, account);
        // Closed before the count is checked, so a short push does not leave the handle open when
        // it throws.
        sqlite3_close(db);
        if (created != kBoards)
            throw std::runtime_error("the server did not take the boards of the pull");
    }

    void emptyReference()
    {
        execute(reference, "DELETE FROM tiles");
        execute(reference, "DELETE FROM boards");
    }

    // The manifest's boards fetched one by one and stored, each with its tiles in one
    // transaction; gives the boards stored.
    int plainPull()
    {
        const httplib::Headers headers = bearer(account.token);
        const auto manifest = client.Get("/api/sync/boards", headers);
        if (!manifest || manifest->status != 200)
            return 0;
        // The SQL texts never change, so they are built on the first call and reused. The
        // statements below belong to the connection and are prepared anew for each pull, then
        // reused for all its rows.
        static const std::string boardSql =
            insertSql("boards", kBoardFields, {"last_synced_at", "server_revision_us", "account_user_id"});
        static const std::string tileSql = insertSql("tiles", kTileFields, {});
        Statement insertBoard(reference, boardSql.c_str());
        Statement insertTile(reference, tileSql.c_str());
        int stored = 0;
        for (const PlainJson &entry : PlainJson::parse(manifest->body)) {
            // A missing "deleted_at" falls back to null and so counts as not deleted, like an
            // explicit null.
            if (!entry.value("deleted_at", PlainJson()).is_null())
                continue;
            const auto answer = client.Get("/api/sync/boards/" + entry.at("id").get<std::string>(), headers);
            // Returns before BEGIN, so a failed request leaves no transaction open. The boards
            // already committed stay and are counted.
            if (!answer || answer->status != 200)
                return stored;
            const PlainJson board = PlainJson::parse(answer->body);
            const PlainJson &payload = board.at("payload");
            // Begun only once the board has been fetched and parsed, so no transaction is held
            // open while waiting for the network.
            execute(reference, "BEGIN");
            // The three binds that follow fill parameters 30 to 32 in the order the extra columns
            // have in boardSql; change both together. The time in server_revision_us keeps its
            // microseconds, unlike the dates that bindFields cuts to seconds.
            int parameter = bindFields(insertBoard.get(), payload.at("board"), kBoardFields);
            sqlite3_bind_int64(insertBoard.get(), parameter++, std::time(nullptr));
            sqlite3_bind_int64(insertBoard.get(), parameter++, plainMicroseconds(board.at("client_updated_at")));
            sqlite3_bind_text(insertBoard.get(), parameter, userId.data(), int(userId.size()), SQLITE_TRANSIENT);
            bool written = stepDone(insertBoard.get());
            for (const PlainJson &tile : payload.at("tiles")) {
                bindFields(insertTile.get(), tile, kTileFields);
                // After the first failure `written` stays false and no further tile is inserted.
                // The rollback then takes the board back as well, so a board is stored with all
                // its tiles or not at all.
                written = written && stepDone(insertTile.get());
            }
            execute(reference, written ? "COMMIT" : "ROLLBACK");
            stored += written;
        }
        return stored;
    }

    // The manifest's entries, none when it did not come.
    std::size_t plainManifest()
    {
        const auto manifest = client.Get("/api/sync/boards", bearer(account.token));
        if (!manifest || manifest->status != 200)
            return 0;
        // The body is parsed too, so the reference covers reading the manifest and not just
        // receiving it.
        return PlainJson::parse(manifest->body).size();
    }
};

PullPage &pullPage()
{
    return BenchPage<PullPage>::get();
}

// The report counts boards only, so each iteration also counts the rows in the store's file; a
// board that arrived without its tiles would fail there. That count and the emptying are outside
// the timing.
void pullIntoEmptyStore(benchmark::State &state)
{
    SyncBenchPage &p = page();
    PullPage &pull = pullPage();
    for (auto _ : state) {
        state.PauseTiming();
        pull.puller.emptyStore();
        p.syncLines.clear();
        state.ResumeTiming();

        const SyncReport report = awaitTask(pull.puller.service->syncAll());

        if (!p.reportIs(state, report, SyncReport{.pulled = kBoards}, "the sync did not pull every board only"))
            break;
        state.PauseTiming();
        const bool stored = liveRows(pull.puller.storePath) == kAllRows;
        state.ResumeTiming();
        if (!stored) {
            state.SkipWithError("the pulled boards are not all in the store with their tiles");
            break;
        }
    }
}

void plainFetchAndInsert(benchmark::State &state)
{
    PullPage &pull = pullPage();
    for (auto _ : state) {
        state.PauseTiming();
        pull.emptyReference();
        state.ResumeTiming();

        const int stored = pull.plainPull();

        state.PauseTiming();
        // Both are needed: the returned number says that each board was committed, and the row
        // count that the tiles came with them.
        const bool whole = stored == kBoards && liveRows(pull.reference) == kAllRows;
        state.ResumeTiming();
        if (!whole) {
            state.SkipWithError("not every board of the server was stored");
            break;
        }
    }
}

// Nothing has to be restored between iterations, because a sync that finds no changes leaves the
// store and the server as they were. The empty SyncReport demands just that; one board pushed or
// pulled ends the benchmark.
void secondFullSync(benchmark::State &state)
{
    SyncBenchPage &p = page();
    PullPage &pull = pullPage();
    for (auto _ : state) {
        state.PauseTiming();
        p.syncLines.clear();
        state.ResumeTiming();

        const SyncReport report = awaitTask(pull.steady.service->syncAll());

        if (!p.reportIs(state, report, SyncReport{}, "the sync of unchanged boards did something"))
            break;
    }
}

// Timed as a whole, as there is nothing to prepare. The account's 200 boards stay on the server
// during the run, so another count means a failed or incomplete answer.
void plainManifest(benchmark::State &state)
{
    PullPage &pull = pullPage();
    for (auto _ : state) {
        if (pull.plainManifest() != std::size_t(kBoards)) {
            state.SkipWithError("the manifest did not list every board");
            break;
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Has to exist before the first wait on the event loop and to outlive the pages, which are
    // released by hand below.
    QCoreApplication app(argc, argv);
    // The names given here are the keys by which printMedianRatio finds the results below, so a
    // renamed benchmark has to be renamed in both places.
    registerMillisecondBenchmark("first_full_sync", firstFullSync);
    registerMillisecondBenchmark("plain_read_build_and_post", plainReadBuildAndPost);
    // The pull runs for seconds: three repetitions keep the whole run short.
    registerMillisecondBenchmark("pull_into_empty_store", pullIntoEmptyStore)->Repetitions(3);
    registerMillisecondBenchmark("plain_fetch_and_insert", plainFetchAndInsert)->Repetitions(3);
    registerMillisecondBenchmark("second_full_sync", secondFullSync);
    registerMillisecondBenchmark("plain_manifest", plainManifest);
    MedianReporter reporter;
    // The pages are built inside this call, when the first benchmark that needs each one asks for
    // it.
    runInterleavedBenchmarks(argc, argv, reporter);
    printMedianRatio(reporter, "first_full_sync", "plain_read_build_and_post",
                     "first full sync of 200 boards x 60 tiles / plain read, build and post");
    printMedianRatio(reporter, "pull_into_empty_store", "plain_fetch_and_insert",
                     "pull of 200 boards x 60 tiles into an empty store / plain fetch and insert");
    printMedianRatio(reporter, "second_full_sync", "plain_manifest",
                     "second full sync of 200 unchanged boards / plain manifest request");
    // Released against the order of dependence. PullPage and PlainPage hold connections to the
    // server of SyncBenchPage, and PlainPage also has the pusher's store open, so the page that
    // owns the server and that folder goes last.
    BenchPage<PullPage>::release();
    BenchPage<PlainPage>::release();
    BenchPage<SyncBenchPage>::release();
    return 0;
}
