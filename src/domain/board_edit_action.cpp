/*
 * Converts one board edit step to and from JSON and to a short readable text. A single table of
 * type names serves both directions, so reading and writing agree on the spelling. Parsing settles
 * the type first and then reads the optional fields by key; writing emits the type and just those
 * fields that hold a value. The two key lists are kept by hand, so a new field has to be added to
 * the struct, to fromJson and to toJson.
 */
#include "domain/board_edit_action.h"

#include <array>
#include <utility>

namespace kivoru {
namespace {

// The 7 is written out, so a new enumerator needs a row here and a larger count. Without a row the
// code still compiles, but the type's name comes back empty and fromJson rejects its text.
constexpr std::array<std::pair<BoardEditActionType, const char *>, 7> kTypeNames{{
    {BoardEditActionType::createTile, "createTile"},
    {BoardEditActionType::deleteTile, "deleteTile"},
    {BoardEditActionType::updateTile, "updateTile"},
    {BoardEditActionType::moveTile, "moveTile"},
    {BoardEditActionType::updateBoard, "updateBoard"},
    {BoardEditActionType::createBoard, "createBoard"},
    {BoardEditActionType::organizeBoard, "organizeBoard"},
}};

// An empty optional writes no key at all, while an optional holding an empty text writes "". A
// reader can therefore tell "not mentioned" from "set to nothing". The field's type picks the
// overload.
void put(Json &json, const char *key, const std::optional<QString> &value)
{
    if (value)
        json[key] = value->toStdString();
}
void put(Json &json, const char *key, const std::optional<double> &value)
{
    if (value)
        json[key] = json::real(*value);
}
void put(Json &json, const char *key, const std::optional<std::int64_t> &value)
{
    if (value)
        json[key] = *value;
}
// Tests whether a value is there, not the value itself: isAnchored holding false is written as
// false, and only an empty optional is left out.
void put(Json &json, const char *key, const std::optional<bool> &value)
{
    if (value)
        json[key] = *value;
}

// For display only: a field holding the text "null" looks the same as an empty one.
QString orNull(const std::optional<QString> &value)
{
    return value ? *value : QStringLiteral("null");
}

} // namespace

// A value outside the table, such as one cast from an integer, gives a null QString instead of an
// error.
QString boardEditActionTypeName(BoardEditActionType type)
{
    for (const auto &[value, name] : kTypeNames) {
        if (value == type)
            return QString::fromLatin1(name);
    }
    return {};
}

std::optional<BoardEditActionType> boardEditActionTypeFromName(const QString &name)
{
    for (const auto &[value, text] : kTypeNames) {
        if (name == QLatin1String(text))
            return value;
    }
    return std::nullopt;
}

QString toString(BoardEditActionType type)
{
    return QStringLiteral("BoardEditActionType.") + boardEditActionTypeName(type);
}

// The type is checked before the other fields, so a step of unknown type raises JsonFormatError
// even if another of its values has the wrong JSON type.
BoardEditAction BoardEditAction::fromJson(const Json &json)
{
    json::requireObject(json, "a board edit action");

    const Json *typeValue = json::member(json, "type");
    std::optional<BoardEditActionType> type;
    if (typeValue && typeValue->is_string())
        type = boardEditActionTypeFromName(QString::fromStdString(typeValue->get<std::string>()));
    // Reached for a missing type, one that is not a string (such as 3) and an unlisted name alike;
    // typeValue is null in the first case.
    if (!type)
        throw JsonFormatError("Unknown action type: " + json::describe(typeValue).toStdString());

    BoardEditAction a;
    a.type = *type;
    // No field is checked against the type: a deleteTile step without a tileId parses, with tileId
    // empty, so whoever applies the step has to check for what it needs.
    a.tileId = json::optString(json, "tileId");
    a.wordHebrew = json::optString(json, "wordHebrew");
    a.wordCategory = json::optString(json, "wordCategory");
    a.backgroundColor = json::optString(json, "backgroundColor");
    a.textColor = json::optString(json, "textColor");
    a.borderColor = json::optString(json, "borderColor");
    a.borderWidth = json::optDouble(json, "borderWidth");
    a.tileShape = json::optString(json, "tileShape");
    a.tileAction = json::optString(json, "tileAction");
    a.navigationBoardId = json::optString(json, "navigationBoardId");
    a.imagePath = json::optString(json, "imagePath");
    a.imageSource = json::optString(json, "imageSource");
    a.imageWord = json::optString(json, "imageWord");
    a.textScale = json::optDouble(json, "textScale");
    a.imageScale = json::optDouble(json, "imageScale");
    a.isAnchored = json::optBool(json, "isAnchored");
    a.gridColumn = json::optInt(json, "gridColumn");
    a.gridRow = json::optInt(json, "gridRow");
    a.gridColumnSpan = json::optInt(json, "gridColumnSpan");
    a.gridRowSpan = json::optInt(json, "gridRowSpan");
    // Fields are looked up by key, so this place in the sequence need not match the one in toJson.
    a.targetBoardId = json::optString(json, "targetBoardId");
    a.boardId = json::optString(json, "boardId");
    a.boardName = json::optString(json, "boardName");
    a.gridColumns = json::optInt(json, "gridColumns");
    a.gridRows = json::optInt(json, "gridRows");
    a.boardBackgroundColor = json::optString(json, "boardBackgroundColor");
    a.showReadingLine = json::optBool(json, "showReadingLine");
    a.readingLinePosition = json::optString(json, "readingLinePosition");
    a.readingLineDisplayMode = json::optString(json, "readingLineDisplayMode");
    a.defaultTileShape = json::optString(json, "defaultTileShape");
    a.visibleColumns = json::optInt(json, "visibleColumns");
    a.defaultTextScale = json::optDouble(json, "defaultTextScale");
    a.defaultImageScale = json::optDouble(json, "defaultImageScale");
    a.tileDisplayMode = json::optString(json, "tileDisplayMode");
    return a;
}

Json BoardEditAction::toJson() const
{
    Json json = Json::object();
    json["type"] = boardEditActionTypeName(type).toStdString();
    // The order is part of the format: targetBoardId is written right after navigationBoardId.
    put(json, "tileId", tileId);
    put(json, "wordHebrew", wordHebrew);
    put(json, "wordCategory", wordCategory);
    put(json, "backgroundColor", backgroundColor);
    put(json, "textColor", textColor);
    put(json, "borderColor", borderColor);
    put(json, "borderWidth", borderWidth);
    put(json, "tileShape", tileShape);
    put(json, "tileAction", tileAction);
    put(json, "navigationBoardId", navigationBoardId);
    put(json, "targetBoardId", targetBoardId);
    put(json, "imagePath", imagePath);
    put(json, "imageSource", imageSource);
    put(json, "imageWord", imageWord);
    put(json, "textScale", textScale);
    put(json, "imageScale", imageScale);
    put(json, "isAnchored", isAnchored);
    put(json, "gridColumn", gridColumn);
    put(json, "gridRow", gridRow);
    put(json, "gridColumnSpan", gridColumnSpan);
    put(json, "gridRowSpan", gridRowSpan);
    put(json, "boardId", boardId);
    put(json, "boardName", boardName);
    put(json, "gridColumns", gridColumns);
    put(json, "gridRows", gridRows);
    put(json, "boardBackgroundColor", boardBackgroundColor);
    put(json, "showReadingLine", showReadingLine);
    put(json, "readingLinePosition", readingLinePosition);
    put(json, "readingLineDisplayMode", readingLineDisplayMode);
    put(json, "defaultTileShape", defaultTileShape);
    put(json, "visibleColumns", visibleColumns);
    put(json, "defaultTextScale", defaultTextScale);
    put(json, "defaultImageScale", defaultImageScale);
    put(json, "tileDisplayMode", tileDisplayMode);
    return json;
}

// Shows three of the fields, for example "BoardEditAction(moveTile, tileId: t1, word: null)".
// Steps that differ elsewhere can give the same text, so compare them with operator==.
QString BoardEditAction::toString() const
{
    return QStringLiteral("BoardEditAction(") + boardEditActionTypeName(type) + QStringLiteral(", tileId: ") +
           orNull(tileId) + QStringLiteral(", word: ") + orNull(wordHebrew) + QStringLiteral(")");
}

} // namespace kivoru
