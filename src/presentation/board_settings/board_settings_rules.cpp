/*
 * Turns each edit of the settings form into a key and a function that yields the fields to write.
 * Most edits ignore the stored board and go through fixedChange(); columnsChange(), columnsReset()
 * and visibleColumnsChange() read it when the function runs, because the two column counts depend
 * on each other. A visibleColumns of 0 means all columns, which effectiveVisibleColumns() resolves
 * for display. Nothing here performs a write or keeps state.
 */
#include "presentation/board_settings/board_settings_rules.h"

#include <algorithm>

namespace kivoru {

namespace {

constexpr int kVisibleColumnsMin = 2;
constexpr int kVisibleColumnsMax = 8;

// The lambda holds its own copy of the changes, so it can run after the caller's values are gone.
BoardSettingChange fixedChange(const char *key, BoardEntityChanges changes)
{
    return {QString::fromLatin1(key), [changes](const BoardEntity &) { return changes; }};
}

} // namespace

int effectiveVisibleColumns(const BoardEntity &board)
{
    // With 6 columns, a stored 4 gives 4, while 0, 6 and 9 all give 6.
    return board.visibleColumns >= 1 && board.visibleColumns < board.gridColumns ? board.visibleColumns
                                                                                 : board.gridColumns;
}

bool showsVisibleColumns(const BoardEntity &board)
{
    return board.gridColumns > 2;
}

VisibleColumnsSlider visibleColumnsSlider(const BoardEntity &board)
{
    VisibleColumnsSlider slider;
    slider.min = kVisibleColumnsMin;
    slider.max = std::clamp(board.gridColumns, kVisibleColumnsMin, kVisibleColumnsMax);
    // With 5 columns the range is 2..5 in 3 steps; with 2 columns the difference is 0 and one step
    // is kept.
    slider.divisions = std::max(1, slider.max - kVisibleColumnsMin);
    // With 12 columns and a stored 0 the effective value is 12, shown at 8, the slider's end.
    slider.position = std::clamp(effectiveVisibleColumns(board), kVisibleColumnsMin, kVisibleColumnsMax);
    return slider;
}

std::optional<BoardSettingChange> nameChange(const QString &typed)
{
    const QString name = typed.trimmed();
    if (name.isEmpty())
        return std::nullopt;
    return fixedChange("name", {.name = name});
}

BoardSettingChange columnsChange(int columns)
{
    return {QStringLiteral("gridColumns"), [columns](const BoardEntity &stored) {
                BoardEntityChanges changes{.gridColumns = columns};
                // A stored 5 with 4 new columns becomes 4; a stored 0 stays 0 and goes on meaning
                // all columns.
                if (stored.visibleColumns > 0 && columns < stored.visibleColumns)
                    changes.visibleColumns = columns;
                return changes;
            }};
}

BoardSettingChange columnsReset()
{
    return {QStringLiteral("gridColumns"), [](const BoardEntity &stored) {
                BoardEntityChanges changes{.gridColumns = kSettingsResetColumns};
                // A stored 8 becomes 0, not 6; a stored 4 is left alone.
                if (stored.visibleColumns > kSettingsResetColumns)
                    changes.visibleColumns = 0;
                return changes;
            }};
}

BoardSettingChange rowsChange(int rows)
{
    return fixedChange("gridRows", {.gridRows = rows});
}

BoardSettingChange visibleColumnsChange(int visible)
{
    return {QStringLiteral("visibleColumns"), [visible](const BoardEntity &stored) {
                // Choosing 6 of 6 stores 0, so the board still shows all its columns if it later
                // grows to 8.
                return BoardEntityChanges{.visibleColumns = visible == stored.gridColumns ? 0 : visible};
            }};
}

BoardSettingChange visibleColumnsReset()
{
    return fixedChange("visibleColumns", {.visibleColumns = 0});
}

BoardSettingChange textScaleChange(double scale)
{
    return fixedChange("defaultTextScale", {.defaultTextScale = scale});
}

BoardSettingChange imageScaleChange(double scale)
{
    return fixedChange("defaultImageScale", {.defaultImageScale = scale});
}

BoardSettingChange backgroundChange(const QString &colorText)
{
    return fixedChange("backgroundColor", {.backgroundColor = colorText});
}

BoardSettingChange keepBackgroundChange(bool keep)
{
    return fixedChange("keepBackgroundOnNavigation", {.keepBackgroundOnNavigation = keep});
}

BoardSettingChange showReadingLineChange(bool show)
{
    return fixedChange("showReadingLine", {.showReadingLine = show});
}

BoardSettingChange readingLinePositionChange(ReadingLinePosition position)
{
    return fixedChange("readingLinePosition", {.readingLinePosition = position});
}

BoardSettingChange tileDisplayChange(TileDisplayMode mode)
{
    return fixedChange("tileDisplayMode", {.tileDisplayMode = mode});
}

BoardSettingChange readingLineDisplayChange(ReadingLineDisplayMode mode)
{
    return fixedChange("readingLineDisplayMode", {.readingLineDisplayMode = mode});
}

QString scaleText(double scale)
{
    // QString::number() ignores the locale, so the decimal sign is a point everywhere; 0.96
    // becomes "1.0".
    return QString::number(scale, 'f', 1);
}

} // namespace kivoru
