/*
 * Copies a board field by field between its stored row and the entity the program works with, one
 * function for each direction. Integers narrow from 64 bits to int on reading and widen again on
 * writing; enumerations are text in the row and typed values in the entity. The two functions
 * share no state and can run in any order, but they must stay in step: a field handled in only one
 * of them is lost on a round trip.
 */
#include "data/models/board_mapper.h"

namespace kivoru {

namespace {

// Narrows without a range check, so the column is expected to hold values that fit an int. With a
// 32-bit int, a stored 4294967297 would come out as 1.
int boardInt(std::int64_t value)
{
    return static_cast<int>(value);
}

} // namespace

BoardEntity BoardMapper::toEntity(const Board &row)
{
    // Designated initialisers have to follow the order in which BoardEntity declares its members.
    // A member left out here still compiles if it can be default-initialised, and then silently
    // ignores its column.
    return BoardEntity{
        .id = row.id,
        .name = row.name,
        .description = row.description,
        .gridColumns = boardInt(row.gridColumns),
        .gridRows = boardInt(row.gridRows),
        .backgroundColor = row.backgroundColor,
        .keepBackgroundOnNavigation = row.keepBackgroundOnNavigation,
        .showReadingLine = row.showReadingLine,
        .readingLinePosition = enumFromName<ReadingLinePosition>(row.readingLinePosition),
        .readingLineDisplayMode = enumFromName<ReadingLineDisplayMode>(row.readingLineDisplayMode),
        .defaultTileShape = enumFromName<TileShape>(row.defaultTileShape),
        .defaultTextScale = row.defaultTextScale,
        .defaultImageScale = row.defaultImageScale,
        .tileDisplayMode = enumFromName<TileDisplayMode>(row.tileDisplayMode),
        .visibleColumns = boardInt(row.visibleColumns),
        .corePackColumns = boardInt(row.corePackColumns),
        .dynamicRowEnabled = row.dynamicRowEnabled,
        .dynamicRowColor = row.dynamicRowColor,
        .creationMethod = row.creationMethod,
        .isTemplate = row.isTemplate,
        .isLocked = row.isLocked,
        .sortOrder = boardInt(row.sortOrder),
        .isFolder = row.isFolder,
        .folderId = row.folderId,
        .folderColor = row.folderColor,
        .cardBorderColor = row.cardBorderColor,
        .syncMode = boardSyncModeFromName(row.syncMode),
        .createdAt = row.createdAt,
        .updatedAt = row.updatedAt,
        .deletedAt = row.deletedAt,
        .lastSyncedAt = row.lastSyncedAt,
        .remoteRole = row.remoteRole,
        .remoteCounterpartUserId = row.remoteCounterpartUserId,
        .remoteCounterpartEmail = row.remoteCounterpartEmail,
        .accountUserId = row.accountUserId,
        .serverRevisionUs = row.serverRevisionUs,
    };
}

BoardsCompanion BoardEntityMapper::toCompanion(const BoardEntity &entity)
{
    // Starts with nothing assigned. An update writes only the members that are present, so a new
    // column needs its own line below or edits to it are not saved.
    BoardsCompanion record;
    record.id = entity.id;
    record.name = entity.name;
    record.description = entity.description;
    // Braces allow only a widening conversion; the compiler rejects the line if the entity's type
    // ever stops fitting 64 bits.
    record.gridColumns = std::int64_t{entity.gridColumns};
    record.gridRows = std::int64_t{entity.gridRows};
    record.backgroundColor = entity.backgroundColor;
    record.keepBackgroundOnNavigation = entity.keepBackgroundOnNavigation;
    record.showReadingLine = entity.showReadingLine;
    record.readingLinePosition = enumName(entity.readingLinePosition);
    record.defaultTileShape = enumName(entity.defaultTileShape);
    record.corePackColumns = std::int64_t{entity.corePackColumns};
    record.readingLineDisplayMode = enumName(entity.readingLineDisplayMode);
    record.creationMethod = entity.creationMethod;
    record.isTemplate = entity.isTemplate;
    record.defaultTextScale = entity.defaultTextScale;
    record.defaultImageScale = entity.defaultImageScale;
    record.tileDisplayMode = enumName(entity.tileDisplayMode);
    record.visibleColumns = std::int64_t{entity.visibleColumns};
    record.isLocked = entity.isLocked;
    record.dynamicRowEnabled = entity.dynamicRowEnabled;
    record.dynamicRowColor = entity.dynamicRowColor;
    record.sortOrder = std::int64_t{entity.sortOrder};
    record.isFolder = entity.isFolder;
    record.folderId = entity.folderId;
    record.folderColor = entity.folderColor;
    record.cardBorderColor = entity.cardBorderColor;
    record.createdAt = entity.createdAt;
    // The entity's own time is written and no clock is read here, so a caller that wants a new
    // time puts it in the entity first.
    record.updatedAt = entity.updatedAt;
    record.deletedAt = entity.deletedAt;
    record.lastSyncedAt = entity.lastSyncedAt;
    record.remoteRole = entity.remoteRole;
    record.remoteCounterpartUserId = entity.remoteCounterpartUserId;
    record.remoteCounterpartEmail = entity.remoteCounterpartEmail;
    record.serverRevisionUs = entity.serverRevisionUs;
    record.accountUserId = entity.accountUserId;
    // Written with the general enumName but read back through boardSyncModeFromName, so that
    // function has to recognise each name produced here.
    record.syncMode = enumName(entity.syncMode);
    return record;
}

} // namespace kivoru
