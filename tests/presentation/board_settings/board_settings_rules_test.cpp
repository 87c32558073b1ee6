/*
 * Checks the rules behind the board settings on plain values, without a widget or a store. Some
 * rules build a BoardSettingChange, a key with an update function; the tests run that function on
 * a board in memory and look at the fields that moved. Others read a board and tell what the
 * visible-columns row shows. In all of them a stored visibleColumns of 0 means every column, which
 * stays true when the column count changes.
 */
#include "presentation/board_settings/board_settings_rules.h"

#include <gtest/gtest.h>

namespace kivoru {
namespace {

// Only the two counts vary between boards. The visible count is stored as given, even when it is 0
// or larger than the columns, so the rules also meet boards that no slider position would produce.
BoardEntity gridBoard(int columns, int visible)
{
    return BoardEntity{.id = QStringLiteral("b1"),
                       .name = QStringLiteral("Food"),
                       .gridColumns = columns,
                       .visibleColumns = visible,
                       .createdAt = DateTime::fromSecondsSinceEpoch(0),
                       .updatedAt = DateTime::fromSecondsSinceEpoch(0)};
}

// The update function receives the stored board, which is how a column change can take the visible
// count into account. It answers with the changes alone, and copyWith lays them over a copy, so
// the board passed in can still be compared afterwards.
BoardEntity applied(const BoardEntity &stored, const BoardSettingChange &change)
{
    return stored.copyWith(change.update(stored));
}

struct ColumnsCase {
    const char *name;
    int columns;
    int visible;
    // The change: a new column count, or the reset (0).
    int newColumns;
    int expectedColumns;
    int expectedVisible;
};

class ColumnCountChange : public testing::TestWithParam<ColumnsCase> {};

TEST_P(ColumnCountChange, FollowsTheVisibleColumns)
{
    const ColumnsCase &c = GetParam();
    // Zero can stand for the reset because no case asks for zero columns.
    const BoardSettingChange change = c.newColumns == 0 ? columnsReset() : columnsChange(c.newColumns);
    // The key names the setting the user moved, even where the visible count changes along with
    // it.
    EXPECT_EQ(change.key, QStringLiteral("gridColumns"));
    const BoardEntity after = applied(gridBoard(c.columns, c.visible), change);
    EXPECT_EQ(after.gridColumns, c.expectedColumns);
    EXPECT_EQ(after.visibleColumns, c.expectedVisible);
}

// Going from 8 columns to 4 lowers 6 visible ones to 4, while going from 8 to 5 leaves 3 alone
// because they still fit. The reset goes to 6 columns and treats a count that is too large
// differently: 8 visible becomes 0, all columns, and is not lowered to 6.
INSTANTIATE_TEST_SUITE_P(Cases, ColumnCountChange,
                         testing::Values(ColumnsCase{"shrinkBelowVisible", 8, 6, 4, 4, 4},
                                         // Growing again leaves the visible columns where the shrink put them.
                                         ColumnsCase{"growAfterShrink", 4, 4, 8, 8, 4},
                                         ColumnsCase{"allColumnsStayAll", 8, 0, 3, 3, 0},
                                         ColumnsCase{"shrinkAboveVisible", 8, 3, 5, 5, 3},
                                         ColumnsCase{"resetClearsVisibleAboveSix", 10, 8, 0, 6, 0},
                                         ColumnsCase{"resetKeepsVisibleUpToSix", 10, 5, 0, 6, 5},
                                         ColumnsCase{"resetKeepsVisibleOfSix", 10, 6, 0, 6, 6}),
                         [](const auto &info) { return std::string(info.param.name); });

struct VisibleCase {
    const char *name;
    int columns;
    int visible;
    // The count after resolving a stored 0, or a value above the column count, to the number of
    // columns.
    int effective;
    bool rowShown;
    // Expected lowest value, highest value, number of steps and thumb position, in that order.
    VisibleColumnsSlider slider;
};

class VisibleColumnsRow : public testing::TestWithParam<VisibleCase> {};

TEST_P(VisibleColumnsRow, ShowsTheEffectiveCountOnAClampedSlider)
{
    const VisibleCase &c = GetParam();
    const BoardEntity board = gridBoard(c.columns, c.visible);
    EXPECT_EQ(effectiveVisibleColumns(board), c.effective);
    EXPECT_EQ(showsVisibleColumns(board), c.rowShown);
    const VisibleColumnsSlider slider = visibleColumnsSlider(board);
    EXPECT_EQ(slider.min, c.slider.min);
    EXPECT_EQ(slider.max, c.slider.max);
    EXPECT_EQ(slider.divisions, c.slider.divisions);
    EXPECT_EQ(slider.position, c.slider.position);
}

// The slider runs from 2 to the column count, but no further than 8, with one division per step:
// 12 columns give 2 to 8 and 6 divisions. With all 12 visible the effective count is 12 while the
// thumb stands at 8. Below three columns the row is hidden, yet the slider keeps a usable shape:
// the top is held at 2, and divisions at 1 where the difference would be 0.
INSTANTIATE_TEST_SUITE_P(Cases, VisibleColumnsRow,
                         testing::Values(VisibleCase{"twelveAll", 12, 0, 12, true, {2, 8, 6, 8}},
                                         VisibleCase{"twelveFive", 12, 5, 5, true, {2, 8, 6, 5}},
                                         VisibleCase{"sixAll", 6, 0, 6, true, {2, 6, 4, 6}},
                                         VisibleCase{"threeAll", 3, 0, 3, true, {2, 3, 1, 3}},
                                         // A stored count not below the columns means all columns.
                                         VisibleCase{"fourOfFour", 4, 4, 4, true, {2, 4, 2, 4}},
                                         VisibleCase{"fourOfSeven", 4, 7, 4, true, {2, 4, 2, 4}},
                                         VisibleCase{"twoColumns", 2, 0, 2, false, {2, 2, 1, 2}},
                                         VisibleCase{"oneColumn", 1, 0, 1, false, {2, 2, 1, 2}}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(VisibleColumnsChange, ChoosingEveryColumnStoresAllColumns)
{
    struct Case {
        int columns;
        int chosen;
        int stored;
    };
    // Choosing 6 of 6 is stored as 0, so the board goes on showing every column if more are added
    // later. Choosing 8 of 12 reaches the slider's end but not every column, so 8 is stored as it
    // is.
    for (const Case c : {Case{6, 6, 0}, Case{6, 4, 4}, Case{12, 8, 8}, Case{3, 2, 2}}) {
        const BoardEntity after = applied(gridBoard(c.columns, 0), visibleColumnsChange(c.chosen));
        EXPECT_EQ(after.visibleColumns, c.stored) << c.columns << " columns, chose " << c.chosen;
    }
    EXPECT_EQ(applied(gridBoard(12, 5), visibleColumnsReset()).visibleColumns, 0);
}

TEST(NameChange, WritesTheTrimmedNameAndNothingForABlankOne)
{
    // Tabs and line breaks count as blank too. The rule gives no change at all, rather than one
    // with an empty name, so the caller has nothing to write.
    for (const char *blank : {"", "   ", "\t \n"})
        EXPECT_FALSE(nameChange(QString::fromUtf8(blank)).has_value()) << '"' << blank << '"';
    const std::optional<BoardSettingChange> change = nameChange(QStringLiteral("  Snacks  "));
    ASSERT_TRUE(change.has_value());
    EXPECT_EQ(change->key, QStringLiteral("name"));
    EXPECT_EQ(applied(gridBoard(4, 0), *change).name, QStringLiteral("Snacks"));
}

TEST(SettingChanges, EachWritesItsOwnFieldUnderItsKey)
{
    const BoardEntity stored = gridBoard(5, 0);
    struct Case {
        BoardSettingChange change;
        const char *key;
        // A predicate lets one table hold fields of different types: numbers, text, flags and
        // enums.
        std::function<bool(const BoardEntity &)> holds;
    };
    const std::vector<Case> cases{
        {rowsChange(3), "gridRows", [](const BoardEntity &b) { return b.gridRows == 3; }},
        {textScaleChange(2.5), "defaultTextScale", [](const BoardEntity &b) { return b.defaultTextScale == 2.5; }},
        {imageScaleChange(0.3), "defaultImageScale", [](const BoardEntity &b) { return b.defaultImageScale == 0.3; }},
        {backgroundChange(QStringLiteral("#FFF8E1")), "backgroundColor",
         [](const BoardEntity &b) { return b.backgroundColor == u"#FFF8E1"; }},
        {keepBackgroundChange(true), "keepBackgroundOnNavigation",
         [](const BoardEntity &b) { return b.keepBackgroundOnNavigation; }},
        {showReadingLineChange(false), "showReadingLine", [](const BoardEntity &b) { return !b.showReadingLine; }},
        {readingLinePositionChange(ReadingLinePosition::bottom), "readingLinePosition",
         [](const BoardEntity &b) { return b.readingLinePosition == ReadingLinePosition::bottom; }},
        {tileDisplayChange(TileDisplayMode::wordOnly), "tileDisplayMode",
         [](const BoardEntity &b) { return b.tileDisplayMode == TileDisplayMode::wordOnly; }},
        {readingLineDisplayChange(ReadingLineDisplayMode::pictureOnly), "readingLineDisplayMode",
         [](const BoardEntity &b) { return b.readingLineDisplayMode == ReadingLineDisplayMode::pictureOnly; }},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.change.key, QString::fromLatin1(c.key));
        // Each change is applied to the same starting board and not to the previous result, so one
        // case cannot cover for another. The column count and the name, which no change in the
        // table writes, are sampled for the rest of the board.
        const BoardEntity after = applied(stored, c.change);
        EXPECT_TRUE(c.holds(after)) << c.key;
        // Nothing else of the board moves.
        EXPECT_EQ(after.gridColumns, stored.gridColumns) << c.key;
        EXPECT_EQ(after.name, stored.name) << c.key;
    }
}

TEST(ScaleText, ShowsOneDecimal)
{
    EXPECT_EQ(scaleText(7.5), QStringLiteral("7.5"));
    EXPECT_EQ(scaleText(1.0), QStringLiteral("1.0"));
    EXPECT_EQ(scaleText(0.3), QStringLiteral("0.3"));
    // The second decimal is rounded away, so the text can be coarser than the stored scale; a
    // whole number still keeps its zero, as 1.0 does.
    EXPECT_EQ(scaleText(2.04), QStringLiteral("2.0"));
}

} // namespace
} // namespace kivoru
