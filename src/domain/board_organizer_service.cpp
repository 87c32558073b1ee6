#include "domain/board_organizer_service.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <unordered_map>

#include <QHash>

namespace kivoru {
namespace {

constexpr std::array<WordCategory, 6> kCategoryPriority{
    WordCategory::functionWord, WordCategory::verb,   WordCategory::noun,
    WordCategory::adjective,    WordCategory::person, WordCategory::emotion,
};

struct Position {
    int column;
    int row;
};

// The cells of one attempt. Every access is bounds-checked against the grid, so callers may
// pass positions and spans from damaged data.
class OccupancyGrid {
public:
    OccupancyGrid(int cols, int rows)
        : m_cols(cols), m_rows(rows), m_taken(static_cast<std::size_t>(cols) * static_cast<std::size_t>(rows), 0),
          m_group(m_taken.size(), 0), m_seen(m_taken.size(), 0)
    {
    }

    int cols() const { return m_cols; }
    int rows() const { return m_rows; }

    bool inside(long long c, long long r) const { return c >= 0 && r >= 0 && c < m_cols && r < m_rows; }
    std::size_t index(long long c, long long r) const
    {
        return static_cast<std::size_t>(r) * static_cast<std::size_t>(m_cols) + static_cast<std::size_t>(c);
    }

    bool isFree(long long c, long long r) const { return inside(c, r) && !m_taken[index(c, r)]; }

    // Whether a cs by rs tile fits with its top-left cell at (c, r).
    bool fits(long long c, long long r, int cs, int rs) const
    {
        if (c < 0 || r < 0 || c + cs > m_cols || r + rs > m_rows)
            return false;
        for (long long j = 0; j < rs; ++j) {
            for (long long i = 0; i < cs; ++i) {
                if (m_taken[index(c + i, r + j)])
                    return false;
            }
        }
        return true;
    }

    // Marks the covered cells as taken; cells off the grid on any side are skipped.
    void _markCells(long long column, long long row, long long columnSpan, long long rowSpan)
    {
        const long long c0 = std::max<long long>(column, 0);
        const long long r0 = std::max<long long>(row, 0);
        const long long c1 = std::min<long long>(column + std::max<long long>(columnSpan, 0), m_cols);
        const long long r1 = std::min<long long>(row + std::max<long long>(rowSpan, 0), m_rows);
        for (long long r = r0; r < r1; ++r) {
            for (long long c = c0; c < c1; ++c)
                m_taken[index(c, r)] = 1;
        }
    }

    // Group cells: those covered by the tiles placed so far for the current category group.
    void startGroup()
    {
        for (const Position &p : m_groupCells)
            m_group[index(p.column, p.row)] = 0;
        m_groupCells.clear();
    }
    void addToGroup(int c, int r, int cs, int rs)
    {
        for (int j = 0; j < rs; ++j) {
            for (int i = 0; i < cs; ++i) {
                m_group[index(c + i, r + j)] = 1;
                m_groupCells.push_back({c + i, r + j});
            }
        }
    }
    bool hasGroupCells() const { return !m_groupCells.empty(); }
    bool isGroupCell(long long c, long long r) const { return inside(c, r) && m_group[index(c, r)]; }

    // The fitting position next to the current group that shares the most edges with it;
    // ties go to the lowest column, then the lowest row.
    std::optional<Position> _bestAdjacentCell(int band, int cs, int rs)
    {
        ++m_stamp;
        Candidate best;
        static constexpr std::array<std::array<int, 2>, 4> kNeighbours{{{0, -1}, {0, 1}, {-1, 0}, {1, 0}}};
        for (const Position &cell : m_groupCells) {
            for (const auto &[dc, dr] : kNeighbours) {
                const int nc = cell.column + dc;
                const int nr = cell.row + dr;
                if (nc >= band && nc < m_cols && nr >= 0 && nr < m_rows)
                    considerTilesCovering(nc, nr, band, cs, rs, best);
            }
        }
        return best.position;
    }

private:
    struct Candidate {
        std::optional<Position> position;
        int score = -1;
    };

    // Weighs every top-left cell, not weighed before in this search, of a cs by rs tile that
    // would cover the cell (nc, nr).
    void considerTilesCovering(int nc, int nr, int band, int cs, int rs, Candidate &best)
    {
        for (int j = 0; j < rs; ++j) {
            for (int k = 0; k < cs; ++k) {
                const int c = nc - k;
                const int r = nr - j;
                if (c < band || r < 0)
                    continue;
                std::uint32_t &seen = m_seen[index(c, r)];
                if (seen == m_stamp)
                    continue;
                seen = m_stamp;
                if (fits(c, r, cs, rs))
                    consider(c, r, sharedEdges(c, r, cs, rs), best);
            }
        }
    }

    static void consider(int c, int r, int score, Candidate &best)
    {
        const bool better = score > best.score ||
                            (score == best.score &&
                             (c < best.position->column || (c == best.position->column && r < best.position->row)));
        if (better) {
            best.score = score;
            best.position = Position{c, r};
        }
    }

    int sharedEdges(int c, int r, int cs, int rs) const
    {
        int score = 0;
        // Only the tile's border cells have neighbours outside it.
        for (int i = 0; i < cs; ++i) {
            score += isGroupCell(c + i, r - 1);
            score += isGroupCell(c + i, static_cast<long long>(r) + rs);
        }
        for (int j = 0; j < rs; ++j) {
            score += isGroupCell(c - 1, r + j);
            score += isGroupCell(static_cast<long long>(c) + cs, r + j);
        }
        return score;
    }

    int m_cols;
    int m_rows;
    std::vector<char> m_taken;
    std::vector<char> m_group;
    std::vector<std::uint32_t> m_seen;
    std::uint32_t m_stamp = 0;
    std::vector<Position> m_groupCells;
};

// Grid sides below zero count as zero: such a grid has no cells.
int gridSide(int value)
{
    return std::max(value, 0);
}

// Spans are clamped for placement only; a grid side of 0 leaves a span of 1, which fits nowhere.
int clampedSpan(int span, int side)
{
    return std::clamp(span, 1, std::max(side, 1));
}

long long areaOf(const TileEntity &tile)
{
    return static_cast<long long>(tile.gridColumnSpan) * static_cast<long long>(tile.gridRowSpan);
}

TileEntityPtr placedAt(const TileEntityPtr &tile, int column, int row)
{
    if (tile->gridColumn == column && tile->gridRow == row)
        return tile;
    TileEntityChanges changes;
    changes.gridColumn = column;
    changes.gridRow = row;
    return std::make_shared<const TileEntity>(tile->copyWith(changes));
}

bool gridTooLarge(const BoardEntity &board)
{
    return static_cast<long long>(gridSide(board.gridColumns)) * gridSide(board.gridRows) >
           BoardOrganizerService::kMaxCells;
}

struct TileKinds {
    std::vector<TileEntityPtr> corePack;
    std::vector<TileEntityPtr> anchored;
    std::vector<TileEntityPtr> freeTiles;
};

TileKinds tileKindsOf(const std::vector<TileEntityPtr> &tiles)
{
    TileKinds kinds;
    for (const TileEntityPtr &tile : tiles) {
        if (tile->isCorePack)
            kinds.corePack.push_back(tile);
        else if (tile->isAnchored)
            kinds.anchored.push_back(tile);
        else
            kinds.freeTiles.push_back(tile);
    }
    return kinds;
}

// Fills the band with the core-pack tiles; those that find no place there join `freeTiles`.
void placeCorePack(OccupancyGrid &grid, int band, const std::vector<TileEntityPtr> &corePack,
                   std::vector<TileEntityPtr> &result, std::vector<TileEntityPtr> &freeTiles)
{
    // One cursor for all core-pack tiles, down each column of the band; it never moves back.
    int c = 0;
    int r = 0;
    for (const TileEntityPtr &tile : corePack) {
        const int cs = clampedSpan(tile->gridColumnSpan, grid.cols());
        const int rs = clampedSpan(tile->gridRowSpan, grid.rows());
        bool placed = false;
        while (c < band && !placed) {
            if (c + cs <= band && grid.fits(c, r, cs, rs)) {
                result.push_back(placedAt(tile, c, r));
                grid._markCells(c, r, cs, rs);
                placed = true;
            }
            if (++r >= grid.rows()) {
                r = 0;
                ++c;
            }
        }
        if (!placed)
            freeTiles.push_back(tile);
    }
}

int categoryPriority(WordCategory category)
{
    const auto it = std::find(kCategoryPriority.begin(), kCategoryPriority.end(), category);
    return static_cast<int>(it - kCategoryPriority.begin());
}

// The tiles in the groups they are placed in: grouped, one group per category; otherwise all
// in one. Categories come in priority order, then the others in order of first appearance.
std::vector<std::vector<TileEntityPtr>> placementGroups(std::vector<TileEntityPtr> freeTiles, bool grouped)
{
    std::vector<WordCategory> order;
    std::unordered_map<int, std::vector<TileEntityPtr>> byCategory;
    for (TileEntityPtr &tile : freeTiles) {
        auto &list = byCategory[static_cast<int>(tile->wordCategory)];
        if (list.empty())
            order.push_back(tile->wordCategory);
        list.push_back(std::move(tile));
    }
    std::stable_sort(order.begin(), order.end(),
                     [](WordCategory a, WordCategory b) { return categoryPriority(a) < categoryPriority(b); });

    std::vector<std::vector<TileEntityPtr>> groups;
    if (grouped) {
        for (WordCategory category : order)
            groups.push_back(BoardOrganizerService::_sortByAreaDesc(std::move(byCategory[static_cast<int>(category)])));
        return groups;
    }
    std::vector<TileEntityPtr> all;
    for (WordCategory category : order) {
        const auto sorted = BoardOrganizerService::_sortByAreaDesc(std::move(byCategory[static_cast<int>(category)]));
        all.insert(all.end(), sorted.begin(), sorted.end());
    }
    groups.push_back(BoardOrganizerService::_sortByAreaDesc(std::move(all)));
    return groups;
}

// The first fitting position right of the band, column by column, top to bottom.
std::optional<Position> firstFreePosition(const OccupancyGrid &grid, int band, int cs, int rs)
{
    for (int c = band; c <= grid.cols() - cs; ++c) {
        for (int r = 0; r <= grid.rows() - rs; ++r) {
            if (grid.fits(c, r, cs, rs))
                return Position{c, r};
        }
    }
    return std::nullopt;
}

// Places one group's tiles; false when one of them finds no place.
bool placeGroup(OccupancyGrid &grid, int band, const std::vector<TileEntityPtr> &group, bool grouped,
                std::vector<TileEntityPtr> &result)
{
    grid.startGroup();
    for (const TileEntityPtr &tile : group) {
        const int cs = clampedSpan(tile->gridColumnSpan, grid.cols());
        const int rs = clampedSpan(tile->gridRowSpan, grid.rows());
        std::optional<Position> position;
        if (grouped && grid.hasGroupCells())
            position = grid._bestAdjacentCell(band, cs, rs);
        if (!position)
            position = firstFreePosition(grid, band, cs, rs);
        if (!position)
            return false;
        result.push_back(placedAt(tile, position->column, position->row));
        grid._markCells(position->column, position->row, cs, rs);
        grid.addToGroup(position->column, position->row, cs, rs);
    }
    return true;
}

} // namespace

std::vector<TileEntityPtr> BoardOrganizerService::_sortByAreaDesc(std::vector<TileEntityPtr> tiles)
{
    std::stable_sort(tiles.begin(), tiles.end(),
                     [](const TileEntityPtr &a, const TileEntityPtr &b) { return areaOf(*a) > areaOf(*b); });
    return tiles;
}

std::optional<std::vector<TileEntityPtr>>
BoardOrganizerService::_attemptOrganize(const BoardEntity &board, const std::vector<TileEntityPtr> &tiles, bool grouped)
{
    const int cols = gridSide(board.gridColumns);
    const int rows = gridSide(board.gridRows);
    // The band never reaches past the grid's right edge.
    const int band = std::min(std::max(board.corePackColumns, 0), cols);
    OccupancyGrid grid(cols, rows);
    TileKinds kinds = tileKindsOf(tiles);

    std::vector<TileEntityPtr> result;
    result.reserve(tiles.size());

    for (const TileEntityPtr &tile : kinds.anchored) {
        grid._markCells(tile->gridColumn, tile->gridRow, tile->gridColumnSpan, tile->gridRowSpan);
        result.push_back(tile);
    }

    if (band > 0 && !kinds.corePack.empty())
        placeCorePack(grid, band, kinds.corePack, result, kinds.freeTiles);
    else
        kinds.freeTiles.insert(kinds.freeTiles.end(), kinds.corePack.begin(), kinds.corePack.end());

    for (const auto &group : placementGroups(std::move(kinds.freeTiles), grouped)) {
        if (!placeGroup(grid, band, group, grouped, result))
            return std::nullopt;
    }
    return result;
}

std::vector<TileEntityPtr> BoardOrganizerService::organize(const BoardEntity &board,
                                                           const std::vector<TileEntityPtr> &tiles)
{
    std::vector<TileEntityPtr> rest;
    std::vector<TileEntityPtr> dynamicRow;
    for (const TileEntityPtr &tile : tiles)
        (tile->isDynamicRow ? dynamicRow : rest).push_back(tile);

    std::optional<std::vector<TileEntityPtr>> laidOut;
    if (!gridTooLarge(board)) {
        laidOut = _attemptOrganize(board, rest, true);
        if (!laidOut)
            laidOut = _attemptOrganize(board, rest, false);
    }
    std::vector<TileEntityPtr> result = laidOut ? std::move(*laidOut) : std::move(rest);
    result.insert(result.end(), dynamicRow.begin(), dynamicRow.end());
    return result;
}

bool BoardOrganizerService::isAlreadyOrganized(const BoardEntity &board, const std::vector<TileEntityPtr> &tiles)
{
    const std::vector<TileEntityPtr> organized = organize(board, tiles);
    if (organized.size() != tiles.size())
        return false;
    QHash<QString, std::pair<int, int>> positions;
    for (const TileEntityPtr &tile : tiles)
        positions[tile->id] = {tile->gridColumn, tile->gridRow};
    for (const TileEntityPtr &tile : organized) {
        const auto it = positions.constFind(tile->id);
        if (it == positions.cend() || *it != std::pair(tile->gridColumn, tile->gridRow))
            return false;
    }
    return true;
}

} // namespace kivoru
