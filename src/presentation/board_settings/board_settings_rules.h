#pragma once

// What each board setting writes, worked out from the board as stored when the write runs, and
// what its row shows. Pure functions: the writes run on the database worker.

#include "domain/board_entity.h"
#include "domain/services/undo_redo_service.h"

#include <QString>

#include <optional>

namespace kivoru {

// The reset values of the form (a board read from JSON has other defaults).
inline constexpr int kSettingsResetColumns = 6;
inline constexpr int kSettingsResetRows = 5;
inline constexpr double kSettingsResetScale = 1.0;
inline constexpr double kSettingsScaleMin = 0.3;
inline constexpr double kSettingsScaleMax = 5.0;

// One change of the form: the board field's name (also the analytics "setting") and the write.
struct BoardSettingChange {
    QString key;
    UndoRedoService::BoardUpdate update;
};

// visibleColumns when 1 <= visibleColumns < gridColumns, else gridColumns.
int effectiveVisibleColumns(const BoardEntity &board);

// The visible-columns slider: from 2 to the columns clamped to 2..8, in (max - 2) steps (at least
// one), at the effective value clamped to 2..8. The row shows only above 2 columns.
struct VisibleColumnsSlider {
    int min = 2;
    int max = 2;
    int divisions = 1;
    int position = 2;
};
VisibleColumnsSlider visibleColumnsSlider(const BoardEntity &board);
bool showsVisibleColumns(const BoardEntity &board);

// The trimmed name, or none when nothing is left (then nothing is written).
std::optional<BoardSettingChange> nameChange(const QString &typed);
// Columns v; the visible columns follow down to v when they were set above it.
BoardSettingChange columnsChange(int columns);
// Columns 6; visible columns above 6 go back to all columns.
BoardSettingChange columnsReset();
BoardSettingChange rowsChange(int rows);
// Choosing as many visible columns as the board has stores 0 (all columns).
BoardSettingChange visibleColumnsChange(int visible);
BoardSettingChange visibleColumnsReset();
BoardSettingChange textScaleChange(double scale);
BoardSettingChange imageScaleChange(double scale);
BoardSettingChange backgroundChange(const QString &colorText);
BoardSettingChange keepBackgroundChange(bool keep);
BoardSettingChange showReadingLineChange(bool show);
BoardSettingChange readingLinePositionChange(ReadingLinePosition position);
BoardSettingChange tileDisplayChange(TileDisplayMode mode);
BoardSettingChange readingLineDisplayChange(ReadingLineDisplayMode mode);

// A scale as its label shows it: one decimal ("7.5", "1.0").
QString scaleText(double scale);

} // namespace kivoru
