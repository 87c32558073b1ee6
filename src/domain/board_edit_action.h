#pragma once

#include "core/json.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace kivoru {

// One step of an edit proposed by the AI board editor.
enum class BoardEditActionType {
    createTile,
    deleteTile,
    updateTile,
    moveTile,
    updateBoard,
    createBoard,
    organizeBoard,
};

QString boardEditActionTypeName(BoardEditActionType type);
// Exact, case-sensitive lookup by name.
std::optional<BoardEditActionType> boardEditActionTypeFromName(const QString &name);
// "BoardEditActionType.<name>".
QString toString(BoardEditActionType type);

// Enumerated settings stay the texts that the backend sent; they are converted only when
// the step is applied.
struct BoardEditAction {
    BoardEditActionType type = BoardEditActionType::createTile;
    std::optional<QString> tileId;
    std::optional<QString> wordHebrew;
    std::optional<QString> wordCategory;
    std::optional<QString> backgroundColor;
    std::optional<QString> textColor;
    std::optional<QString> borderColor;
    std::optional<double> borderWidth;
    std::optional<QString> tileShape;
    std::optional<QString> tileAction;
    std::optional<QString> navigationBoardId;
    std::optional<QString> imagePath;
    std::optional<QString> imageSource;
    std::optional<QString> imageWord;
    std::optional<double> textScale;
    std::optional<double> imageScale;
    std::optional<bool> isAnchored;
    std::optional<std::int64_t> gridColumn;
    std::optional<std::int64_t> gridRow;
    std::optional<std::int64_t> gridColumnSpan;
    std::optional<std::int64_t> gridRowSpan;
    std::optional<QString> targetBoardId;
    std::optional<QString> boardId;
    std::optional<QString> boardName;
    std::optional<std::int64_t> gridColumns;
    std::optional<std::int64_t> gridRows;
    std::optional<QString> boardBackgroundColor;
    std::optional<bool> showReadingLine;
    std::optional<QString> readingLinePosition;
    std::optional<QString> readingLineDisplayMode;
    std::optional<QString> defaultTileShape;
    std::optional<std::int64_t> visibleColumns;
    std::optional<double> defaultTextScale;
    std::optional<double> defaultImageScale;
    std::optional<QString> tileDisplayMode;

    // Throws JsonFormatError for a missing or unknown "type" (the step can be skipped) and
    // JsonTypeError for a value of the wrong JSON type (the request is broken).
    static BoardEditAction fromJson(const Json &json);
    Json toJson() const;
    QString toString() const;

    friend bool operator==(const BoardEditAction &, const BoardEditAction &) = default;
};

} // namespace kivoru
