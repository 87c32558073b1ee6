// Time to lay out a full 12 by 10 board of 120 tiles.

#include "domain/board_organizer_service.h"

#include <benchmark/benchmark.h>

#include <array>
#include <vector>

namespace {

using namespace kivoru;

BoardEntity board12x10()
{
    BoardEntity b;
    b.id = QStringLiteral("bench-board");
    b.name = QStringLiteral("Bench");
    b.gridColumns = 12;
    b.gridRows = 10;
    b.corePackColumns = 2;
    return b;
}

constexpr std::array<WordCategory, 10> kCategories{
    WordCategory::noun,    WordCategory::verb,         WordCategory::adjective, WordCategory::person,
    WordCategory::emotion, WordCategory::functionWord, WordCategory::folder,    WordCategory::red,
    WordCategory::noun,    WordCategory::verb,
};

// 120 tiles of 1 by 1, one per cell: 20 core-pack tiles for the two band columns, 4
// anchored tiles and 96 free ones, in scattered positions and ten categories. With
// overfull, one free tile is 2 by 1, so both the grouped and the flat attempt run to their
// last tile and fail (the slowest path).
std::vector<TileEntityPtr> mixedTiles(bool overfull)
{
    std::vector<TileEntityPtr> tiles;
    for (int i = 0; i < 120; ++i) {
        TileEntity t;
        t.id = QStringLiteral("tile-%1").arg(i);
        t.boardId = QStringLiteral("bench-board");
        t.wordHebrew = t.id;
        t.wordCategory = kCategories[static_cast<std::size_t>((i * 7) % 10)];
        t.gridColumn = (i * 5) % 12;
        t.gridRow = (i * 3) % 10;
        if (i < 20) {
            t.isCorePack = true;
        } else if (i < 24) {
            t.isAnchored = true;
            t.gridColumn = 11;
            t.gridRow = i - 20;
        } else if (overfull && i == 60) {
            t.gridColumnSpan = 2;
        }
        tiles.push_back(std::make_shared<const TileEntity>(t));
    }
    return tiles;
}

void runOrganize(benchmark::State &state, bool overfull)
{
    const BoardEntity board = board12x10();
    const auto tiles = mixedTiles(overfull);
    for (auto _ : state) {
        auto result = BoardOrganizerService::organize(board, tiles);
        benchmark::DoNotOptimize(result);
    }
    state.counters["tiles"] = static_cast<double>(tiles.size());
    state.counters["grouped_ok"] = BoardOrganizerService::_attemptOrganize(board, tiles, true) ? 1 : 0;
    state.counters["flat_ok"] = BoardOrganizerService::_attemptOrganize(board, tiles, false) ? 1 : 0;
}

void BM_Organize12x10Mixed(benchmark::State &state)
{
    runOrganize(state, false);
}
BENCHMARK(BM_Organize12x10Mixed)->Unit(benchmark::kMicrosecond);

void BM_Organize12x10BothAttemptsFail(benchmark::State &state)
{
    runOrganize(state, true);
}
BENCHMARK(BM_Organize12x10BothAttemptsFail)->Unit(benchmark::kMicrosecond);

void BM_IsAlreadyOrganized12x10(benchmark::State &state)
{
    const BoardEntity board = board12x10();
    const auto organized = BoardOrganizerService::organize(board, mixedTiles(false));
    for (auto _ : state)
        benchmark::DoNotOptimize(BoardOrganizerService::isAlreadyOrganized(board, organized));
}
BENCHMARK(BM_IsAlreadyOrganized12x10)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
