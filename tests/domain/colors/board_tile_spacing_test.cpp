#include "domain/colors/board_tile_spacing.h"

#include <gtest/gtest.h>

#include <limits>

namespace kivoru {
namespace {

struct SpacingCase {
    const char *name;
    BoardTileSpacing::Input input;
    double expected;
};

constexpr double kRoom = 10000;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

const SpacingCase kCases[] = {
    {"default", {TileStyle::kivoru, 4, 1, kRoom, 3, 1, kRoom}, 8},
    {"phone density", {TileStyle::kivoru, 4, 0.6, kRoom, 3, 1, kRoom}, 4.8},
    {"simple style one step less", {TileStyle::simple, 4, 1, kRoom, 3, 1, kRoom}, 0},
    {"simple style, scale 3", {TileStyle::simple, 4, 1, kRoom, 3, 3, kRoom}, 16},
    {"simple style never below 0", {TileStyle::simple, 4, 1, kRoom, 3, 0.5, kRoom}, 0},
    {"scale clamped to 6", {TileStyle::kivoru, 4, 1, kRoom, 3, 10, kRoom}, 48},
    {"negative scale clamped to 0", {TileStyle::kivoru, 4, 1, kRoom, 3, -2, kRoom}, 0},
    {"NaN scale counts as 1", {TileStyle::kivoru, 4, 1, kRoom, 3, kNaN, kRoom}, 8},
    {"infinite scale counts as 1", {TileStyle::kivoru, 4, 1, kRoom, 3, kInf, kRoom}, 8},
    // 100 / (2 × 3): the column gaps take at most half the width.
    {"narrow width", {TileStyle::kivoru, 4, 1, kRoom, 3, 6, 100}, 100.0 / 6},
    // 60 / (2 × 2)
    {"low height", {TileStyle::kivoru, 4, 1, 60, 3, 6, kRoom}, 15},
    // 60 / (2 × (2 + 1))
    {"extra row gap", {TileStyle::kivoru, 4, 1, 60, 3, 6, kRoom, 1}, 10},
    {"negative room counts as 0", {TileStyle::kivoru, 4, 1, -50, 3, 1, kRoom}, 0},
    {"single column and row uncapped", {TileStyle::kivoru, 1, 1, 0, 1, 6, 0}, 48},
    {"single row with an extra gap", {TileStyle::kivoru, 1, 1, 20, 1, 6, 0, 1}, 10},
};

TEST(BoardTileSpacing, Resolve)
{
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(BoardTileSpacing::resolve(c.input), c.expected);
    }
}

} // namespace
} // namespace kivoru
