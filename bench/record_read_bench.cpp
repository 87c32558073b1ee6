// Reading one board's 120 tile rows through the record layer (columns found by name, typed row
// records) against a raw prepared SELECT read by column index with the C API, into the same
// Tile values. Both statements are prepared once; each iteration binds, steps and builds the
// rows. The table holds only that board's rows, so nothing dilutes the record layer's share.

#include "data/database/tables.h"

#include "median_reporter.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace kivoru;

// Times three ways of turning the same query result into Tile values: positional C API reads,
// typed records read straight from the statement, and typed records read from a collected copy.
// All three share one in-memory connection that is filled on first use. Before any timing, main
// checks that the three give equal rows, which also gets the table built. It then runs the
// benchmarks and prints the ratios of their medians.
constexpr int kTileCount = 120;
// SELECT * yields columns in the order the table declares them, which the positional reads depend
// on. The sort order fixes the row order, so the results can be compared element by element.
const QString kSelect = QStringLiteral("SELECT * FROM tiles WHERE board_id = ? ORDER BY sort_order");

sqlite::Connection &database()
{
    // Built on the first call and kept until the program exits, so statements prepared by
    // different benchmarks see the same rows.
    static sqlite::Connection db = [] {
        sqlite::Connection connection = sqlite::Connection::openInMemory();
        const TilesTable tiles;
        connection.executeScript(tiles.createTableSql());
        // One transaction around the inserts, which would otherwise each commit separately.
        connection.executeScript(QStringLiteral("BEGIN"));
        const DateTime created = DateTime::fromSecondsSinceEpoch(1'714'546'800);
        for (int i = 0; i < kTileCount; ++i) {
            // Tiles fill a grid eight columns wide: i = 11 lands in column 3 of row 1, and the
            // last, i = 119, in column 7 of row 14.
            TilesCompanion others{.imagePath = QStringLiteral("assets/images/arasaac/%1.png").arg(2000 + i),
                                  .arasaacId = std::int64_t{2000 + i},
                                  .gridColumn = std::int64_t{i % 8},
                                  .gridRow = std::int64_t{i / 8},
                                  .sortOrder = std::int64_t{i}};
            // Only 40 of the 120 rows set these optional fields, so the optional reads meet both
            // present and absent values.
            if (i % 3 == 0) {
                others.nikudText = QStringLiteral("מִלָּה %1").arg(i);
                others.backgroundColor = QStringLiteral("#FFF3E0");
                others.borderWidth = 1.5;
            }
            if (i % 5 == 0)
                others.kivoruId = std::int64_t{10'000 + i};
            // The number in the id is padded to four digits, so i = 7 gives tile-0007.
            connection.execute(insertCommand(
                tiles, TilesCompanion::insert({.id = QStringLiteral("tile-%1").arg(i, 4, 10, QLatin1Char('0')),
                                               .boardId = QStringLiteral("board-1"),
                                               .wordHebrew = QStringLiteral("מילה %1").arg(i),
                                               .wordCategory = QStringLiteral("noun"),
                                               .createdAt = created.addSeconds(i),
                                               .updatedAt = created.addSeconds(2 * i)},
                                              others)));
        }
        connection.executeScript(QStringLiteral("COMMIT"));
        return connection;
    }();
    return db;
}

// The baseline: every column by its position in the table, straight from the C API.
std::vector<Tile> readRaw(sqlite3_stmt *stmt)
{
    // A statement that has been stepped must be reset before SQLite accepts a new binding, and the
    // reset also restarts it at the first row.
    sqlite3_reset(stmt);
    // SQLITE_STATIC spares a copy, which is allowed because the literal outlives the statement.
    sqlite3_bind_text(stmt, 1, "board-1", -1, SQLITE_STATIC);
    const auto text = [stmt](int i) {
        // Fetch the text before its length: this call may convert the value, and the byte count
        // must describe the UTF-8 form. The pointer lasts only until the next step or reset, so
        // the QString takes a copy.
        const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(stmt, i));
        return QString::fromUtf8(data, sqlite3_column_bytes(stmt, i));
    };
    const auto isNull = [stmt](int i) { return sqlite3_column_type(stmt, i) == SQLITE_NULL; };
    const auto integer = [stmt](int i) { return static_cast<std::int64_t>(sqlite3_column_int64(stmt, i)); };
    const auto real = [stmt](int i) { return sqlite3_column_double(stmt, i); };
    const auto boolean = [stmt](int i) { return sqlite3_column_int64(stmt, i) != 0; };
    const auto date = [stmt](int i) { return DateTime::fromSecondsSinceEpoch(sqlite3_column_int64(stmt, i)); };
    // The null test comes first because SQLite leaves the column type undefined after a
    // conversion. Without the test, a NULL number would read as 0 instead of an empty optional.
    const auto optText = [&](int i) { return isNull(i) ? std::nullopt : std::optional<QString>(text(i)); };
    const auto optInteger = [&](int i) { return isNull(i) ? std::nullopt : std::optional<std::int64_t>(integer(i)); };
    const auto optReal = [&](int i) { return isNull(i) ? std::nullopt : std::optional<double>(real(i)); };
    const auto optBoolean = [&](int i) { return isNull(i) ? std::nullopt : std::optional<bool>(boolean(i)); };
    const auto optDate = [&](int i) { return isNull(i) ? std::nullopt : std::optional<DateTime>(date(i)); };

    std::vector<Tile> rows;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        // The positions 0 to 39 must follow both the table's column order and Tile's field order.
        // Swapping two neighbours of the same type still compiles; the comparison in sameRows can
        // reveal it.
        rows.push_back(Tile{text(0),        text(1),     text(2),     text(3),       text(4),     text(5),
                            optInteger(6),  optText(7),  boolean(8),  optInteger(9), text(10),    text(11),
                            optText(12),    optText(13), optText(14), optText(15),   optReal(16), optText(17),
                            text(18),       optText(19), optText(20), optText(21),   optText(22), optText(23),
                            optBoolean(24), integer(25), integer(26), integer(27),   integer(28), optReal(29),
                            optReal(30),    optText(31), boolean(32), boolean(33),   boolean(34), boolean(35),
                            integer(36),    date(37),    date(38),    optDate(39)});
    }
    return rows;
}

// The record layer: names looked up once per run of the query, then typed reads per row.
std::vector<Tile> readRecords(sqlite::Statement &statement)
{
    statement.reset();
    statement.bind(1, QStringLiteral("board-1"));
    return readAllRows<Tile>(statement);
}

// As the database worker may hand rows over: copied out first, mapped afterwards.
std::vector<Tile> readRecordsViaResultSet(sqlite::Statement &statement)
{
    statement.reset();
    statement.bind(1, QStringLiteral("board-1"));
    const sqlite::ResultSet set = sqlite::ResultSet::collect(statement);
    std::vector<Tile> rows;
    // The reader below is made from the first row, so an empty result has to leave before that.
    if (set.empty())
        return rows;
    // One reader serves the whole set, keeping its set-up out of the per-row work.
    const RowReader<Tile> reader(set.row(0));
    rows.reserve(set.size());
    for (std::size_t i = 0; i < set.size(); ++i)
        rows.push_back(reader.read(set.row(i)));
    return rows;
}

void BM_RawPreparedSelect(benchmark::State &state)
{
    sqlite3_stmt *stmt = nullptr;
    const QByteArray sql = kSelect.toUtf8();
    sqlite3_prepare_v2(database().handle(), sql.constData(), -1, &stmt, nullptr);
    // Preparing and finalizing stay outside the loop; the timed part includes destroying the rows
    // as well as building them.
    for (auto _ : state) {
        auto rows = readRaw(stmt);
        // Keeps the compiler from dropping a result that nothing else uses.
        benchmark::DoNotOptimize(rows.data());
    }
    sqlite3_finalize(stmt);
}

void BM_RecordLayerRead(benchmark::State &state)
{
    sqlite::Statement statement = database().prepare(kSelect);
    for (auto _ : state) {
        auto rows = readRecords(statement);
        benchmark::DoNotOptimize(rows.data());
    }
}

void BM_RecordLayerReadViaResultSet(benchmark::State &state)
{
    sqlite::Statement statement = database().prepare(kSelect);
    for (auto _ : state) {
        auto rows = readRecordsViaResultSet(statement);
        benchmark::DoNotOptimize(rows.data());
    }
}

// Main looks up the medians by these function names and prints them as us, so a rename or another
// unit must be carried over there.
BENCHMARK(BM_RawPreparedSelect)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_RecordLayerRead)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_RecordLayerReadViaResultSet)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

// Keeps the median time of each benchmark for the ratio printed at the end.
// Both ways must read the same rows, or the comparison means nothing.
bool sameRows()
{
    sqlite3_stmt *stmt = nullptr;
    const QByteArray sql = kSelect.toUtf8();
    sqlite3_prepare_v2(database().handle(), sql.constData(), -1, &stmt, nullptr);
    const std::vector<Tile> raw = readRaw(stmt);
    sqlite3_finalize(stmt);
    sqlite::Statement statement = database().prepare(kSelect);
    const std::vector<Tile> records = readRecords(statement);
    // The same statement can serve twice because each read resets and binds it again.
    const std::vector<Tile> viaSet = readRecordsViaResultSet(statement);
    // The size check stops three equally empty results from passing as a match.
    return raw.size() == kTileCount && raw == records && raw == viaSet;
}

} // namespace

int main(int argc, char **argv)
{
    // Set before the first date is made, so local time does not depend on the machine's zone.
    setenv("TZ", "Asia/Jerusalem", 1);
    tzset();
    QCoreApplication app(argc, argv);
    if (!sameRows()) {
        std::fprintf(stderr, "The raw and the record reads differ\n");
        return 1;
    }

    MedianReporter reporter;
    runInterleavedBenchmarks(argc, argv, reporter);

    const auto raw = reporter.medians.find("BM_RawPreparedSelect");
    const auto record = reporter.medians.find("BM_RecordLayerRead");
    const auto viaSet = reporter.medians.find("BM_RecordLayerReadViaResultSet");
    // A benchmark left out by a command-line filter has no median, so its ratio is skipped. With
    // medians of 100 and 130 us the ratio prints as 1.30x; the aim is only printed and does not
    // affect the exit code.
    if (raw != reporter.medians.end() && record != reporter.medians.end()) {
        std::printf("\nRead of %d tile rows, median per run: raw %.2f us, record layer %.2f us\n", kTileCount,
                    raw->second, record->second);
        std::printf("Ratio record layer / raw: %.2fx (aim: within 1.5x)\n", record->second / raw->second);
        if (viaSet != reporter.medians.end())
            std::printf("Ratio record layer via copied result set / raw: %.2fx\n", viaSet->second / raw->second);
    }
    return 0;
}
