/*
 * Converts tiles between the stored row and the entity, using small helpers for the values that
 * need more than a copy. The helpers keep "no value" distinct from a default in both directions,
 * because a tile may leave its shape, display mode or picture numbers unset. Word categories have
 * a reader of their own that also accepts older names; writing uses current names only, so a tile
 * that is read and saved again moves to the current name.
 */
#include "data/models/tile_mapper.h"

namespace kivoru {

namespace {

// For columns that always hold a number. There is no range check, so the value is expected to fit
// an int.
int tileInt(std::int64_t value)
{
    return static_cast<int>(value);
}

// Absent and zero stay different: NULL gives no value, while a stored 0 gives 0. The number itself
// is narrowed unchecked, as in tileInt.
std::optional<int> toOptionalInt(const std::optional<std::int64_t> &value)
{
    if (!value)
        return std::nullopt;
    return static_cast<int>(*value);
}

// The reverse of toOptionalInt; widening cannot lose anything, so a value read from a row is
// written back unchanged if it fitted an int.
std::optional<std::int64_t> toOptionalInt64(const std::optional<int> &value)
{
    if (!value)
        return std::nullopt;
    return std::int64_t{*value};
}

// Absent stays absent; an unrecognised name takes the enumeration's fallback.
template <typename E> std::optional<E> optionalEnum(const std::optional<QString> &name)
{
    // Tested before the lookup so that an absent name is not turned into a member of the
    // enumeration; the tile would then seem to have a setting of its own.
    if (!name)
        return std::nullopt;
    return enumFromName<E>(name);
}

// The reverse of optionalEnum. A name that was not recognised on reading is written back as the
// fallback's name, so the original text does not survive a save.
template <typename E> std::optional<QString> optionalEnumName(const std::optional<E> &value)
{
    if (!value)
        return std::nullopt;
    return enumName(*value);
}

} // namespace

WordCategory TileMapper::parseWordCategory(const QString &stored)
{
    // An older name whose category is now adjective. The comparison is case-sensitive:
    // "Descriptor" does not match here and ends up as functionWord.
    if (stored == QLatin1String("descriptor"))
        return WordCategory::adjective;
    // Settled before the enumeration is consulted, so these three read as functionWord whatever
    // names the lookup knows.
    if (stored == QLatin1String("social") || stored == QLatin1String("question") || stored == QLatin1String("misc"))
        return WordCategory::functionWord;
    // The exact lookup gives no value for an unknown name, which lets the fallback be chosen here.
    return enumFromExactName<WordCategory>(stored).value_or(WordCategory::functionWord);
}

TileEntity TileMapper::toEntity(const Tile &row)
{
    // Shape and display mode go through optionalEnum and may stay absent; image source, sound
    // source and action use enumFromName directly and end up with a value. The initialisers must
    // keep the member order of TileEntity.
    return TileEntity{
        .id = row.id,
        .boardId = row.boardId,
        .wordHebrew = row.wordHebrew,
        .wordCategory = parseWordCategory(row.wordCategory),
        .imageSource = enumFromName<ImageSource>(row.imageSource),
        .imagePath = row.imagePath,
        .kivoruId = toOptionalInt(row.kivoruId),
        .conceptId = row.conceptId,
        .imagePinned = row.imagePinned,
        .arasaacId = toOptionalInt(row.arasaacId),
        .source = row.source,
        .soundSource = enumFromName<SoundSource>(row.soundSource),
        .soundPath = row.soundPath,
        .backgroundColor = row.backgroundColor,
        .textColor = row.textColor,
        .borderColor = row.borderColor,
        .borderWidth = row.borderWidth,
        .tileShape = optionalEnum<TileShape>(row.tileShape),
        .tileAction = enumFromName<TileAction>(row.tileAction),
        .navigationBoardId = row.navigationBoardId,
        .actionTarget = row.actionTarget,
        .textScale = row.textScale,
        .imageScale = row.imageScale,
        .displayMode = optionalEnum<TileDisplayMode>(row.displayMode),
        .speakOnNavigate = row.speakOnNavigate,
        .isAnchored = row.isAnchored,
        .isCorePack = row.isCorePack,
        .isDynamicRow = row.isDynamicRow,
        .nikudText = row.nikudText,
        .animationPlayMode = row.animationPlayMode,
        .animationLineMode = row.animationLineMode,
        .animationShowBackground = row.animationShowBackground,
        .gridColumn = tileInt(row.gridColumn),
        .gridRow = tileInt(row.gridRow),
        .gridColumnSpan = tileInt(row.gridColumnSpan),
        .gridRowSpan = tileInt(row.gridRowSpan),
        .sortOrder = tileInt(row.sortOrder),
        .createdAt = row.createdAt,
        .updatedAt = row.updatedAt,
        .deletedAt = row.deletedAt,
    };
}

TilesCompanion TileEntityMapper::toCompanion(const TileEntity &entity)
{
    // Each column is assigned below, because one that is left out would keep its old value in an
    // updated row.
    TilesCompanion record;
    record.id = entity.id;
    record.boardId = entity.boardId;
    record.wordHebrew = entity.wordHebrew;
    // Gives the current name only: a row that held "descriptor" is saved with the name of
    // adjective.
    record.wordCategory = enumName(entity.wordCategory);
    record.imageSource = enumName(entity.imageSource);
    record.imagePath = entity.imagePath;
    record.kivoruId = toOptionalInt64(entity.kivoruId);
    record.conceptId = entity.conceptId;
    record.imagePinned = entity.imagePinned;
    record.arasaacId = toOptionalInt64(entity.arasaacId);
    record.source = entity.source;
    record.soundSource = enumName(entity.soundSource);
    record.soundPath = entity.soundPath;
    record.backgroundColor = entity.backgroundColor;
    record.textColor = entity.textColor;
    record.borderColor = entity.borderColor;
    record.borderWidth = entity.borderWidth;
    // An absent shape is still assigned, as NULL, so that removing a tile's own shape also removes
    // it from the row.
    record.tileShape = optionalEnumName(entity.tileShape);
    record.tileAction = enumName(entity.tileAction);
    record.navigationBoardId = entity.navigationBoardId;
    record.actionTarget = entity.actionTarget;
    record.nikudText = entity.nikudText;
    record.animationPlayMode = entity.animationPlayMode;
    record.animationLineMode = entity.animationLineMode;
    record.animationShowBackground = entity.animationShowBackground;
    record.gridColumn = std::int64_t{entity.gridColumn};
    record.gridRow = std::int64_t{entity.gridRow};
    record.gridColumnSpan = std::int64_t{entity.gridColumnSpan};
    record.gridRowSpan = std::int64_t{entity.gridRowSpan};
    record.textScale = entity.textScale;
    record.imageScale = entity.imageScale;
    record.displayMode = optionalEnumName(entity.displayMode);
    record.speakOnNavigate = entity.speakOnNavigate;
    record.isAnchored = entity.isAnchored;
    record.isCorePack = entity.isCorePack;
    record.isDynamicRow = entity.isDynamicRow;
    record.sortOrder = std::int64_t{entity.sortOrder};
    record.createdAt = entity.createdAt;
    // Taken from the entity as it stands; saving does not by itself advance the time.
    record.updatedAt = entity.updatedAt;
    record.deletedAt = entity.deletedAt;
    return record;
}

} // namespace kivoru
