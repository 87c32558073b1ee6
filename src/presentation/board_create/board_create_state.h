#pragma once

// What the board creation screen keeps for one visit, shared by every way of creating a board,
// and the rules of the screen that need no window: which ways the picker offers, how it lays
// them out, the markers of a patient's workspace, where the screen goes afterwards, and the
// board that "Start from scratch" stores.

#include "core/date_time.h"
#include "domain/board_entity.h"
#include "domain/enums.h"
#include "domain/services/patient.h"
#include "presentation/navigation/route_arguments.h"

#include <QSize>
#include <QString>

#include <optional>
#include <vector>

namespace kivoru {

// The ways of creating a board, in the picker's order, and the copy of boards to a patient.
enum class CreateType { ai, import, scratch, templateBoard };

// One visit's values. Going back to the picker resets only `step` and `selectedType`.
struct BoardCreateState {
    static constexpr int kDefaultColumns = 6;
    static constexpr int kDefaultRows = 5;
    static constexpr int kMinColumns = 1;
    static constexpr int kMaxColumns = 16;
    static constexpr int kMinRows = 1;
    static constexpr int kMaxRows = 8;
    static inline const QString kDefaultBackground = QStringLiteral("#FAF8F5");

    // 0: the picker; 1: the detail view of `selectedType`.
    int step = 0;
    std::optional<CreateType> selectedType;
    QString name;
    QString prompt;
    int gridColumns = kDefaultColumns;
    int gridRows = kDefaultRows;
    QString backgroundColor = kDefaultBackground;
    bool showReadingLine = true;
    ReadingLinePosition readingLinePosition = ReadingLinePosition::top;
    ReadingLineDisplayMode readingLineDisplayMode = ReadingLineDisplayMode::pictureAndWord;
    bool moreSettingsExpanded = false;
};

// The picker's cards, in order.
enum class CreateCard { ai, import, scratch, templateBoard, copy };
std::vector<CreateCard> createCardsFor(bool developerMode, bool workspace, bool isTemplate);

// How the picker places `cardCount` cards in `space`: rows of two on a phone-class window wider
// than tall with three or more cards, one row when wider than tall otherwise, else a column.
enum class CreatePickerLayout { pairs, row, column };
CreatePickerLayout createPickerLayoutFor(QSize space, bool phone, int cardCount);

// The patient's e-mail: the "email" argument when not empty, else the e-mail of the workspace's
// patient in `patients` (none while the list is not loaded).
std::optional<QString> createWorkspaceEmail(const BoardCreateScreenArguments &arguments,
                                            const std::optional<std::vector<Patient>> &patients);

// Outside a workspace the board unchanged; inside, managed for the workspace's patient.
BoardEntity applyWorkspaceMarkers(BoardEntity board, const BoardCreateScreenArguments &arguments,
                                  const std::optional<QString> &email);

// Where leaving goes: "/home", or the patient's workspace with its e-mail.
QString createLeaveLocation(const BoardCreateScreenArguments &arguments, const std::optional<QString> &email);
// The new board's editor, carrying the workspace and its e-mail.
QString createEditorLocation(const QString &boardId, const BoardCreateScreenArguments &arguments,
                             const std::optional<QString> &email);

// The board "Start from scratch" stores (before the workspace markers): the visit's grid,
// background and reading line, the trimmed name or else `defaultName`, created "scratch".
BoardEntity scratchBoard(const BoardCreateState &state, bool isTemplate, const QString &defaultName, QString id,
                         DateTime now);

// A slider position taken to the nearest whole number (halves away from zero) and kept in
// [low, high].
int gridSliderValue(double position, int low, int high);

} // namespace kivoru
