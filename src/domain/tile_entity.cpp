/*
 * Turns a tile into its JSON object and back, and derives changed copies of it. toJson and
 * fromJson are a pair joined by their key names: a key written by one is read under the same
 * spelling by the other, so a new field has to go into both and into copyWith. Reading also
 * accepts older exports through readTileAction, while writing produces only the current form. Each
 * of the three builds a new value and leaves the tile it works from untouched.
 */
#include "domain/tile_entity.h"

#include "domain/entity_json.h"

namespace kivoru {

using namespace entity_json;

namespace {

// Picks the action from the newer key if there is one, else from the old folder mark. An old tile
// with "isCategory": true and no "tileAction" becomes a navigate tile; toJson then writes
// "tileAction" and no "isCategory", so saving it once moves it to the current form.
TileAction readTileAction(const Json &o)
{
    // The presence of the key decides, not its value: an "isCategory" beside it is not looked at,
    // even when the two disagree.
    if (o.contains("tileAction"))
        return enumOr<TileAction>(o, "tileAction");
    // Exports from before tile actions marked folder links this way.
    const auto legacy = o.find("isCategory");
    // The order of the tests matters: the end iterator must not be dereferenced, and get<bool>()
    // throws on a value that is not a boolean. An "isCategory" of 1 or "true" therefore counts as
    // no mark instead of failing the whole tile.
    if (legacy != o.end() && legacy->is_boolean() && legacy->get<bool>())
        return TileAction::navigate;
    // Reached with neither key, and also with an "isCategory" that is false or not a boolean.
    return TileAction::addWord;
}

} // namespace

Json TileEntity::toJson() const
{
    // Has to start as an object: get_ref throws when the value holds another type, as a
    // default-made null would.
    Json j = Json::object();
    // Members appended in a fixed order of distinct keys: no search for an equal key, which
    // an ordered object does on every insertion.
    Json::object_t &members = j.get_ref<Json::object_t &>();
    // Room for every member at once, so that appending does not move those already there: a tile
    // gives 40 members with an action target and 39 without. Raise the number when added fields
    // would pass it.
    members.reserve(42);
    // Appending skips the check for an equal key, so a key put twice would appear twice in the
    // output. The order of the calls below is the order of the members.
    const auto put = [&members](const char *key, Json value) { members.emplace_back(key, std::move(value)); };
    put("id", text(id));
    put("boardId", text(boardId));
    put("wordHebrew", text(wordHebrew));
    put("wordCategory", enumToJson(wordCategory));
    put("imageSource", enumToJson(imageSource));
    put("imagePath", text(imagePath));
    put("kivoruId", optionalInt(kivoruId));
    put("conceptId", json::fromOptional(conceptId));
    put("imagePinned", imagePinned);
    put("arasaacId", optionalInt(arasaacId));
    put("source", text(source));
    put("soundSource", enumToJson(soundSource));
    put("soundPath", json::fromOptional(soundPath));
    put("backgroundColor", json::fromOptional(backgroundColor));
    put("textColor", json::fromOptional(textColor));
    put("borderColor", json::fromOptional(borderColor));
    put("borderWidth", json::fromOptional(borderWidth));
    put("tileShape", optionalEnum(tileShape));
    put("tileAction", enumToJson(tileAction));
    put("navigationBoardId", json::fromOptional(navigationBoardId));
    // The one key left out when its field is empty; the other optional fields keep their key in
    // every tile.
    if (actionTarget)
        put("actionTarget", text(*actionTarget));
    put("textScale", json::fromOptional(textScale));
    put("imageScale", json::fromOptional(imageScale));
    put("displayMode", optionalEnum(displayMode));
    put("speakOnNavigate", speakOnNavigate);
    put("isAnchored", isAnchored);
    put("isCorePack", isCorePack);
    put("isDynamicRow", isDynamicRow);
    put("nikudText", json::fromOptional(nikudText));
    put("animationPlayMode", json::fromOptional(animationPlayMode));
    put("animationLineMode", json::fromOptional(animationLineMode));
    put("animationShowBackground", json::fromOptional(animationShowBackground));
    put("gridColumn", gridColumn);
    put("gridRow", gridRow);
    put("gridColumnSpan", gridColumnSpan);
    put("gridRowSpan", gridRowSpan);
    put("sortOrder", sortOrder);
    put("createdAt", text(createdAt.toIso8601()));
    put("updatedAt", text(updatedAt.toIso8601()));
    // A deleted tile is written like any other, with its deletion time, so the mark survives a
    // round trip.
    put("deletedAt", json::fromOptional(deletedAt));
    return j;
}

// The id, the board id, the Hebrew word and both time stamps are required; the rest is read
// through helpers for optional values or with a fallback. A tile without grid keys lands at column
// 0, row 0 and spans one cell.
TileEntity TileEntity::fromJson(const Json &o)
{
    json::requireObject(o, "tile");
    // Designated initialisers must follow the declaration order of the fields. One left out still
    // compiles and silently takes its default, so check this list when the struct grows.
    return TileEntity{
        .id = json::requireString(o, "id"),
        .boardId = json::requireString(o, "boardId"),
        .wordHebrew = json::requireString(o, "wordHebrew"),
        .wordCategory = parseWordCategory(json::optString(o, "wordCategory")),
        .imageSource = enumOr<ImageSource>(o, "imageSource"),
        .imagePath = stringOr(o, "imagePath", QString()),
        .kivoruId = optInt32(o, "kivoruId"),
        .conceptId = json::optString(o, "conceptId"),
        .imagePinned = boolOr(o, "imagePinned", false),
        .arasaacId = optInt32(o, "arasaacId"),
        .source = stringOr(o, "source", QStringLiteral("unknown")),
        .soundSource = enumOr<SoundSource>(o, "soundSource"),
        .soundPath = json::optString(o, "soundPath"),
        .backgroundColor = json::optString(o, "backgroundColor"),
        .textColor = json::optString(o, "textColor"),
        .borderColor = json::optString(o, "borderColor"),
        .borderWidth = json::optDouble(o, "borderWidth"),
        .tileShape = optEnum<TileShape>(o, "tileShape"),
        .tileAction = readTileAction(o),
        .navigationBoardId = json::optString(o, "navigationBoardId"),
        .actionTarget = json::optString(o, "actionTarget"),
        .textScale = json::optDouble(o, "textScale"),
        .imageScale = json::optDouble(o, "imageScale"),
        .displayMode = optEnum<TileDisplayMode>(o, "displayMode"),
        .speakOnNavigate = boolOr(o, "speakOnNavigate", false),
        .isAnchored = boolOr(o, "isAnchored", false),
        .isCorePack = boolOr(o, "isCorePack", false),
        .isDynamicRow = boolOr(o, "isDynamicRow", false),
        .nikudText = json::optString(o, "nikudText"),
        .animationPlayMode = json::optString(o, "animationPlayMode"),
        .animationLineMode = json::optString(o, "animationLineMode"),
        .animationShowBackground = json::optBool(o, "animationShowBackground"),
        .gridColumn = intOr(o, "gridColumn", 0),
        .gridRow = intOr(o, "gridRow", 0),
        .gridColumnSpan = intOr(o, "gridColumnSpan", 1),
        .gridRowSpan = intOr(o, "gridRowSpan", 1),
        .sortOrder = intOr(o, "sortOrder", 0),
        .createdAt = json::requireDate(o, "createdAt"),
        .updatedAt = json::requireDate(o, "updatedAt"),
        .deletedAt = json::optDate(o, "deletedAt"),
    };
}

// Fields that may be empty go through applyTo and the others through applyOr, which falls back on
// the current value. A change of only gridColumn to 3 moves a tile from column 1, row 2 to column
// 3, row 2 with its spans kept.
TileEntity TileEntity::copyWith(const TileEntityChanges &c) const
{
    // The source, the core pack flag, the sort order and the deletion time are carried over as
    // they are; this method cannot change them. The update time does not advance by itself: it
    // stays the old one unless the caller passes a new one.
    return TileEntity{
        .id = applyOr(c.id, id),
        .boardId = applyOr(c.boardId, boardId),
        .wordHebrew = applyOr(c.wordHebrew, wordHebrew),
        .wordCategory = applyOr(c.wordCategory, wordCategory),
        .imageSource = applyOr(c.imageSource, imageSource),
        .imagePath = applyOr(c.imagePath, imagePath),
        .kivoruId = c.kivoruId.applyTo(kivoruId),
        .conceptId = c.conceptId.applyTo(conceptId),
        .imagePinned = applyOr(c.imagePinned, imagePinned),
        .arasaacId = c.arasaacId.applyTo(arasaacId),
        .source = source,
        .soundSource = applyOr(c.soundSource, soundSource),
        .soundPath = c.soundPath.applyTo(soundPath),
        .backgroundColor = c.backgroundColor.applyTo(backgroundColor),
        .textColor = c.textColor.applyTo(textColor),
        .borderColor = c.borderColor.applyTo(borderColor),
        .borderWidth = c.borderWidth.applyTo(borderWidth),
        .tileShape = c.tileShape.applyTo(tileShape),
        .tileAction = applyOr(c.tileAction, tileAction),
        .navigationBoardId = c.navigationBoardId.applyTo(navigationBoardId),
        .actionTarget = c.actionTarget.applyTo(actionTarget),
        .textScale = c.textScale.applyTo(textScale),
        .imageScale = c.imageScale.applyTo(imageScale),
        .displayMode = c.displayMode.applyTo(displayMode),
        .speakOnNavigate = applyOr(c.speakOnNavigate, speakOnNavigate),
        .isAnchored = applyOr(c.isAnchored, isAnchored),
        .isCorePack = isCorePack,
        .isDynamicRow = applyOr(c.isDynamicRow, isDynamicRow),
        .nikudText = c.nikudText.applyTo(nikudText),
        .animationPlayMode = c.animationPlayMode.applyTo(animationPlayMode),
        .animationLineMode = c.animationLineMode.applyTo(animationLineMode),
        .animationShowBackground = c.animationShowBackground.applyTo(animationShowBackground),
        .gridColumn = applyOr(c.gridColumn, gridColumn),
        .gridRow = applyOr(c.gridRow, gridRow),
        .gridColumnSpan = applyOr(c.gridColumnSpan, gridColumnSpan),
        .gridRowSpan = applyOr(c.gridRowSpan, gridRowSpan),
        .sortOrder = sortOrder,
        .createdAt = applyOr(c.createdAt, createdAt),
        .updatedAt = applyOr(c.updatedAt, updatedAt),
        .deletedAt = deletedAt,
    };
}

} // namespace kivoru
