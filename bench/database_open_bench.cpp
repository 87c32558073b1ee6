// Opening a store: one that is up to date, and one of version 1 that runs every upgrade step.
#include "data/database/app_database.h"

#include "../tests/support/legacy_store.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <array>

namespace {

using namespace kivoru;

// Both benchmarks start from the same version 1 store of 1,000 × 30 = 30,000 tiles and time the
// same openAndCount call. They differ in whether the upgrade has already run on the file, so the
// gap between their times is roughly the cost of the upgrade steps.
constexpr int boardCount = 1000;
constexpr int tilesPerBoard = 30;

// The first work opens the file (and upgrades it); the count makes sure it is usable.
void openAndCount(const QString &path)
{
    AppDatabase db(DatabaseConnection::atPath(path));
    // result() blocks until the count is back, so the timing cannot end before the open and any
    // upgrade are done.
    const auto rows = db.select(QStringLiteral("SELECT COUNT(*) FROM tiles")).result();
    benchmark::DoNotOptimize(rows.row(0).columnInt64(0));
    db.close();
}

// Version 1 with 1,000 boards of 30 tiles; some tiles are categories or children (step 8),
// carry replaced pictograms (step 15) or words that get new pictures (step 17).
void buildVersion1Store(const QString &path)
{
    const sqlite::Connection connection = sqlite::Connection::open(path);
    test::createLegacySchema(connection, 1);
    // One transaction holds the 31,000 inserts; in autocommit mode each would pay for a commit of
    // its own.
    connection.executeScript(QStringLiteral("BEGIN"));
    sqlite::Statement board = connection.prepare(
        QStringLiteral("INSERT INTO boards (id, name, sort_order, created_at, updated_at) VALUES (?, ?, ?, ?, ?)"));
    sqlite::Statement tile = connection.prepare(QStringLiteral(
        "INSERT INTO tiles (id, board_id, word_hebrew, word_category, arasaac_id, image_path, is_category, "
        "parent_tile_id, grid_column, grid_row, sort_order, created_at, updated_at) "
        "VALUES (?, ?, ?, 'verbs', ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    const std::array<const char *, 6> words{"הולכת", "רואה", "שלום", "אוכלת", "בית", "מסתכל"};
    const std::array<std::int64_t, 5> pictograms{21917, 5896, 1234, 2432, 7000};
    for (int b = 0; b < boardCount; ++b) {
        const QString boardId = QStringLiteral("board-%1").arg(b);
        board.bindAll({boardId, QStringLiteral("Board %1").arg(b), std::int64_t{b}, std::int64_t{1700000000},
                       std::int64_t{1700000000}});
        board.run();
        // SQLite refuses new bindings on a statement that has been stepped but not reset.
        board.reset();
        for (int t = 0; t < tilesPerBoard; ++t) {
            // Running tile number that picks the word and the pictogram. With b = 1 and t = 7, n
            // is 37: word 37 % 6 = 1, pictogram 37 % 5 = 2, which is 1234. As 30 is a multiple of
            // both 6 and 5, each board repeats the same 30 pairs.
            const std::size_t n = static_cast<std::size_t>(b * tilesPerBoard + t);
            const std::int64_t pictogram = pictograms[n % pictograms.size()];
            // Tile 0 of a board is a category and tile 1 its child; the others have a null parent.
            // The grid is 6 wide, so t = 13 lands in column 1, row 2.
            tile.bindAll({QStringLiteral("tile-%1-%2").arg(b).arg(t), boardId,
                          QString::fromUtf8(words[n % words.size()]), pictogram,
                          QStringLiteral("assets/images/arasaac/%1.png").arg(pictogram), std::int64_t{t == 0 ? 1 : 0},
                          t == 1 ? sqlite::Value(QStringLiteral("tile-%1-0").arg(b)) : sqlite::Value(sqlite::Null{}),
                          std::int64_t{t % 6}, std::int64_t{t / 6}, std::int64_t{t}, std::int64_t{1700000000},
                          std::int64_t{1700000000}});
            tile.run();
            tile.reset();
        }
    }
    connection.executeScript(QStringLiteral("COMMIT"));
}

void BM_OpenUpToDateStore(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kivoru.sqlite"));
    buildVersion1Store(path);
    openAndCount(path); // brought up to date once
    for (auto _ : state)
        openAndCount(path);
}
// Real time is needed because the database works on its own thread, which the calling thread's CPU
// time would miss.
BENCHMARK(BM_OpenUpToDateStore)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_UpgradeVersion1Store(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString original = dir.filePath(QStringLiteral("version1.sqlite"));
    const QString path = dir.filePath(QStringLiteral("kivoru.sqlite"));
    buildVersion1Store(original);
    for (auto _ : state) {
        state.PauseTiming();
        // QFile::copy does not overwrite, so the file upgraded by the previous iteration has to go
        // first.
        QFile::remove(path);
        QFile::copy(original, path);
        state.ResumeTiming();
        openAndCount(path);
    }
}
// A fixed count keeps the library from calling the function again with growing counts, which would
// rebuild the store each time.
BENCHMARK(BM_UpgradeVersion1Store)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
