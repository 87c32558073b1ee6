#pragma once

#include "core/clearable.h"
#include "core/date_time.h"
#include "core/json.h"
#include "domain/enums.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace kivoru {

struct BoardEntityChanges;

// One board, or one folder of boards. Immutable once made; shared as BoardEntityPtr.
// Build with designated initialisers; id, name, createdAt and updatedAt must be given.
struct BoardEntity {
    QString id;
    QString name;
    std::optional<QString> description;
    int gridColumns = 4;
    int gridRows = 4;
    QString backgroundColor = QStringLiteral("#FAF8F5");
    bool keepBackgroundOnNavigation = false;
    bool showReadingLine = true;
    ReadingLinePosition readingLinePosition = ReadingLinePosition::top;
    ReadingLineDisplayMode readingLineDisplayMode = ReadingLineDisplayMode::pictureAndWord;
    TileShape defaultTileShape = TileShape::rounded;
    double defaultTextScale = 1.0;
    double defaultImageScale = 1.0;
    TileDisplayMode tileDisplayMode = TileDisplayMode::pictureAndWord;
    // Below 1, or not below gridColumns, shows every column.
    int visibleColumns = 0;
    int corePackColumns = 0;
    bool dynamicRowEnabled = false;
    std::optional<QString> dynamicRowColor;
    QString creationMethod = QStringLiteral("unknown");
    bool isTemplate = false;
    bool isLocked = false;
    int sortOrder = 0;
    bool isFolder = false;
    std::optional<QString> folderId;
    std::optional<QString> folderColor;
    std::optional<QString> cardBorderColor;
    BoardSyncMode syncMode = BoardSyncMode::synced;
    DateTime createdAt;
    DateTime updatedAt;
    std::optional<DateTime> deletedAt;
    std::optional<DateTime> lastSyncedAt;
    std::optional<QString> remoteRole;
    std::optional<QString> remoteCounterpartUserId;
    std::optional<QString> remoteCounterpartEmail;
    std::optional<QString> accountUserId;
    std::optional<std::int64_t> serverRevisionUs;

    // Every field but syncMode, dates exactly as held (local without offset, UTC with "Z").
    Json toJson() const;
    // The board half of a sync push: toJson with its own three dates in UTC and without the
    // mirror and account keys.
    Json toSyncJson() const;
    // Strict: throws a JsonReadError for a missing required key, a wrong JSON type or a bad
    // date. The JSON form carries no sync mode, so the result is always synced.
    static BoardEntity fromJson(const Json &object);

    // corePackColumns, isFolder and deletedAt are always copied.
    BoardEntity copyWith(const BoardEntityChanges &changes) const;
};

using BoardEntityPtr = std::shared_ptr<const BoardEntity>;

// copyWith arguments: an empty optional keeps a field that is never absent; a Clearable
// keeps, clears or sets a field that may be absent.
struct BoardEntityChanges {
    std::optional<QString> id;
    std::optional<QString> name;
    Clearable<QString> description;
    std::optional<int> gridColumns;
    std::optional<int> gridRows;
    std::optional<QString> backgroundColor;
    std::optional<bool> keepBackgroundOnNavigation;
    std::optional<bool> showReadingLine;
    std::optional<ReadingLinePosition> readingLinePosition;
    std::optional<ReadingLineDisplayMode> readingLineDisplayMode;
    std::optional<TileShape> defaultTileShape;
    std::optional<double> defaultTextScale;
    std::optional<double> defaultImageScale;
    std::optional<TileDisplayMode> tileDisplayMode;
    std::optional<int> visibleColumns;
    std::optional<bool> dynamicRowEnabled;
    Clearable<QString> dynamicRowColor;
    std::optional<QString> creationMethod;
    std::optional<bool> isTemplate;
    std::optional<bool> isLocked;
    std::optional<int> sortOrder;
    Clearable<QString> folderId;
    Clearable<QString> folderColor;
    Clearable<QString> cardBorderColor;
    std::optional<BoardSyncMode> syncMode;
    std::optional<DateTime> createdAt;
    std::optional<DateTime> updatedAt;
    Clearable<DateTime> lastSyncedAt;
    Clearable<QString> remoteRole;
    Clearable<QString> remoteCounterpartUserId;
    Clearable<QString> remoteCounterpartEmail;
    Clearable<QString> accountUserId;
    Clearable<std::int64_t> serverRevisionUs;
};

} // namespace kivoru
