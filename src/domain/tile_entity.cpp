#include "domain/tile_entity.h"

#include "domain/entity_json.h"

namespace kivoru {

using namespace entity_json;

namespace {

TileAction readTileAction(const Json &o)
{
    if (o.contains("tileAction"))
        return enumOr<TileAction>(o, "tileAction");
    // Exports from before tile actions marked folder links this way.
    const auto legacy = o.find("isCategory");
    if (legacy != o.end() && legacy->is_boolean() && legacy->get<bool>())
        return TileAction::navigate;
    return TileAction::addWord;
}

} // namespace

Json TileEntity::toJson() const
{
    Json j = Json::object();
    j["id"] = text(id);
    j["boardId"] = text(boardId);
    j["wordHebrew"] = text(wordHebrew);
    j["wordCategory"] = enumToJson(wordCategory);
    j["imageSource"] = enumToJson(imageSource);
    j["imagePath"] = text(imagePath);
    j["kivoruId"] = optionalInt(kivoruId);
    j["conceptId"] = json::fromOptional(conceptId);
    j["imagePinned"] = imagePinned;
    j["arasaacId"] = optionalInt(arasaacId);
    j["source"] = text(source);
    j["soundSource"] = enumToJson(soundSource);
    j["soundPath"] = json::fromOptional(soundPath);
    j["backgroundColor"] = json::fromOptional(backgroundColor);
    j["textColor"] = json::fromOptional(textColor);
    j["borderColor"] = json::fromOptional(borderColor);
    j["borderWidth"] = json::fromOptional(borderWidth);
    j["tileShape"] = optionalEnum(tileShape);
    j["tileAction"] = enumToJson(tileAction);
    j["navigationBoardId"] = json::fromOptional(navigationBoardId);
    if (actionTarget)
        j["actionTarget"] = text(*actionTarget);
    j["textScale"] = json::fromOptional(textScale);
    j["imageScale"] = json::fromOptional(imageScale);
    j["displayMode"] = optionalEnum(displayMode);
    j["speakOnNavigate"] = speakOnNavigate;
    j["isAnchored"] = isAnchored;
    j["isCorePack"] = isCorePack;
    j["isDynamicRow"] = isDynamicRow;
    j["nikudText"] = json::fromOptional(nikudText);
    j["animationPlayMode"] = json::fromOptional(animationPlayMode);
    j["animationLineMode"] = json::fromOptional(animationLineMode);
    j["animationShowBackground"] = json::fromOptional(animationShowBackground);
    j["gridColumn"] = gridColumn;
    j["gridRow"] = gridRow;
    j["gridColumnSpan"] = gridColumnSpan;
    j["gridRowSpan"] = gridRowSpan;
    j["sortOrder"] = sortOrder;
    j["createdAt"] = text(createdAt.toIso8601());
    j["updatedAt"] = text(updatedAt.toIso8601());
    j["deletedAt"] = json::fromOptional(deletedAt);
    return j;
}

TileEntity TileEntity::fromJson(const Json &o)
{
    json::requireObject(o, "tile");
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

TileEntity TileEntity::copyWith(const TileEntityChanges &c) const
{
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
