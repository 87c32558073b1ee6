/*
 * Checks the conversion between stored board rows and board entities in both directions.
 * BoardMapper reads a row and replaces enumeration names it does not know by fallbacks, while
 * BoardEntityMapper builds the record that is written. The read tests start from a row of defaults
 * and change single columns; the write tests start from an entity with unusual values. The last
 * test joins both directions through a real in-memory table, so the column types and the SQL take
 * part as well.
 */
#include "data/models/board_mapper.h"

#include "row_round_trip.h"
#include "support/seconds.h"

#include <gtest/gtest.h>

namespace kivoru {
namespace {

using test::atSecond;

// A row as the store gives it for a board created with its defaults.
Board storedBoardRow()
{
    // Designated initialisers have to follow the order in which Board declares its members, so a
    // new column must be inserted at its place. Members left out keep their own defaults;
    // remoteCounterpartEmail is one of them, and a later test expects it to be absent.
    return Board{
        .id = "b1",
        .name = "Home",
        .gridColumns = 4,
        .gridRows = 4,
        .backgroundColor = "#FAF8F5",
        .showReadingLine = true,
        .readingLinePosition = "top",
        .defaultTileShape = "rounded",
        .readingLineDisplayMode = "pictureAndWord",
        .creationMethod = "unknown",
        .defaultTextScale = 1.0,
        .defaultImageScale = 1.0,
        .tileDisplayMode = "pictureAndWord",
        .createdAt = atSecond(1'700'000'000),
        .updatedAt = atSecond(1'700'000'100),
        .syncMode = "synced",
    };
}

TEST(BoardMapper, StoredEnumerationNamesAreLookedUpWithTheirFallbacks)
{
    // Each case pairs a writer for one column with a reader for the matching entity field. The
    // lambdas capture nothing, which is what lets them convert to plain function pointers. Names
    // match exactly, including letter case: "bottom" is read as bottom, but "Bottom" gives the
    // fallback top, and "localonly" gives synced.
    const struct {
        const char *label;
        void (*store)(Board &, const QString &);
        QString (*read)(const BoardEntity &);
        const char *stored;
        const char *expected;
    } cases[] = {
        {"reading line position", [](Board &r, const QString &v) { r.readingLinePosition = v; },
         [](const BoardEntity &e) { return enumName(e.readingLinePosition); }, "bottom", "bottom"},
        {"reading line position", [](Board &r, const QString &v) { r.readingLinePosition = v; },
         [](const BoardEntity &e) { return enumName(e.readingLinePosition); }, "Bottom", "top"},
        {"reading line mode", [](Board &r, const QString &v) { r.readingLineDisplayMode = v; },
         [](const BoardEntity &e) { return enumName(e.readingLineDisplayMode); }, "wordOnly", "wordOnly"},
        {"reading line mode", [](Board &r, const QString &v) { r.readingLineDisplayMode = v; },
         [](const BoardEntity &e) { return enumName(e.readingLineDisplayMode); }, "", "pictureAndWord"},
        {"tile shape", [](Board &r, const QString &v) { r.defaultTileShape = v; },
         [](const BoardEntity &e) { return enumName(e.defaultTileShape); }, "circle", "circle"},
        {"tile shape", [](Board &r, const QString &v) { r.defaultTileShape = v; },
         [](const BoardEntity &e) { return enumName(e.defaultTileShape); }, "hexagon", "rounded"},
        {"tile display mode", [](Board &r, const QString &v) { r.tileDisplayMode = v; },
         [](const BoardEntity &e) { return enumName(e.tileDisplayMode); }, "pictureOnly", "pictureOnly"},
        {"tile display mode", [](Board &r, const QString &v) { r.tileDisplayMode = v; },
         [](const BoardEntity &e) { return enumName(e.tileDisplayMode); }, "picture", "pictureAndWord"},
        {"sync mode", [](Board &r, const QString &v) { r.syncMode = v; },
         [](const BoardEntity &e) { return enumName(e.syncMode); }, "localOnly", "localOnly"},
        {"sync mode", [](Board &r, const QString &v) { r.syncMode = v; },
         [](const BoardEntity &e) { return enumName(e.syncMode); }, "localonly", "synced"},
        {"sync mode", [](Board &r, const QString &v) { r.syncMode = v; },
         [](const BoardEntity &e) { return enumName(e.syncMode); }, "offline", "synced"},
    };
    for (const auto &c : cases) {
        // A fresh row for each case keeps one case's value out of the next.
        Board row = storedBoardRow();
        c.store(row, QString::fromLatin1(c.stored));
        // The enumeration is compared by its name, so one loop serves fields of different types.
        // The message names the column and the stored text, as the line number would be the same
        // for each failing case.
        EXPECT_EQ(c.read(BoardMapper::toEntity(row)), QLatin1String(c.expected))
            << c.label << " stored as \"" << c.stored << "\"";
    }
}

TEST(BoardMapper, PlainFieldsPassUnchanged)
{
    // The columns set here get values that differ from the base row, and the four times differ
    // from one another, so that mixing up two of them would be noticed.
    Board row = storedBoardRow();
    row.description = "kivoru_pack";
    row.visibleColumns = 3;
    row.corePackColumns = 2;
    row.sortOrder = 17;
    row.isFolder = true;
    row.folderId = "f1";
    row.remoteRole = "managed";
    row.remoteCounterpartUserId = "patient";
    row.accountUserId = "acct";
    // This number needs more than 32 bits, so a narrowing on the way would change it.
    row.serverRevisionUs = 1'700'000'000'123'456;
    row.deletedAt = atSecond(1'700'000'200);
    row.lastSyncedAt = atSecond(1'700'000'150);

    const BoardEntity entity = BoardMapper::toEntity(row);
    EXPECT_EQ(entity.description, "kivoru_pack");
    EXPECT_EQ(entity.visibleColumns, 3);
    EXPECT_EQ(entity.corePackColumns, 2);
    EXPECT_EQ(entity.sortOrder, 17);
    EXPECT_TRUE(entity.isFolder);
    EXPECT_EQ(entity.folderId, "f1");
    EXPECT_EQ(entity.remoteRole, "managed");
    EXPECT_EQ(entity.remoteCounterpartUserId, "patient");
    // Left unset although the two fields before it are filled: an absent value must stay absent
    // and not become an empty text.
    EXPECT_FALSE(entity.remoteCounterpartEmail);
    EXPECT_EQ(entity.accountUserId, "acct");
    EXPECT_EQ(entity.serverRevisionUs, 1'700'000'000'123'456);
    EXPECT_EQ(entity.createdAt, atSecond(1'700'000'000));
    EXPECT_EQ(entity.updatedAt, atSecond(1'700'000'100));
    EXPECT_EQ(entity.deletedAt, atSecond(1'700'000'200));
    EXPECT_EQ(entity.lastSyncedAt, atSecond(1'700'000'150));
}

// Every field away from its default, so that a field lost or swapped on the way shows.
BoardEntity unusualBoard()
{
    // Fields that could be mistaken for each other differ as well: 7 columns by 5 rows, text scale
    // 1.25 against image scale 0.75, and four separate times. A field added to BoardEntity needs a
    // value here, or the round trip below only sees its default.
    return BoardEntity{
        .id = "b-9",
        .name = "Kitchen",
        .description = "snacks",
        .gridColumns = 7,
        .gridRows = 5,
        .backgroundColor = "#112233",
        .keepBackgroundOnNavigation = true,
        .showReadingLine = false,
        .readingLinePosition = ReadingLinePosition::bottom,
        .readingLineDisplayMode = ReadingLineDisplayMode::pictureOnly,
        .defaultTileShape = TileShape::ellipse,
        .defaultTextScale = 1.25,
        .defaultImageScale = 0.75,
        .tileDisplayMode = TileDisplayMode::wordOnly,
        .visibleColumns = 6,
        .corePackColumns = 2,
        .dynamicRowEnabled = true,
        .dynamicRowColor = "#445566",
        .creationMethod = "ai",
        .isTemplate = true,
        .isLocked = true,
        .sortOrder = 42,
        .isFolder = true,
        .folderId = "folder-1",
        .folderColor = "#778899",
        .cardBorderColor = "#AABBCC",
        .syncMode = BoardSyncMode::localOnly,
        .createdAt = atSecond(1'600'000'000),
        .updatedAt = atSecond(1'600'000'500),
        .deletedAt = atSecond(1'600'000'900),
        .lastSyncedAt = atSecond(1'600'000'700),
        .remoteRole = "received",
        .remoteCounterpartUserId = "u-2",
        .remoteCounterpartEmail = "a@b.c",
        .accountUserId = "u-1",
        .serverRevisionUs = 99,
    };
}

TEST(BoardEntityMapper, RecordHoldsEveryColumnAndAbsentFieldsAsNull)
{
    const BoardsCompanion full = BoardEntityMapper::toCompanion(unusualBoard());
    // Present means that the record carries the column, even if the value it carries is null.
    EXPECT_TRUE(test::everyMemberPresent(full));

    // Only the id, the name and two times are given. The optional fields must still be present in
    // the record and hold null, while enumerations hold the names of their defaults, such as "top"
    // and "synced".
    const BoardsCompanion sparse = BoardEntityMapper::toCompanion(
        BoardEntity{.id = "b", .name = "n", .createdAt = atSecond(1), .updatedAt = atSecond(2)});
    EXPECT_TRUE(test::everyMemberPresent(sparse));
    EXPECT_FALSE(sparse.description.value());
    EXPECT_FALSE(sparse.deletedAt.value());
    EXPECT_FALSE(sparse.accountUserId.value());
    EXPECT_EQ(sparse.readingLinePosition.value(), "top");
    EXPECT_EQ(sparse.syncMode.value(), "synced");
}

TEST(BoardEntityMapper, StoredAndReadBackGivesTheSameBoard)
{
    const BoardEntity original = unusualBoard();
    const Board row = test::storeAndReadBack<BoardsTable>(BoardEntityMapper::toCompanion(original));
    // The raw row is checked before it is mapped back. Otherwise a wrong name that is written and
    // read in the same wrong way would cancel out in the comparison below.
    EXPECT_EQ(row.syncMode, "localOnly");
    EXPECT_EQ(row.defaultTileShape, "ellipse");

    const BoardEntity back = BoardMapper::toEntity(row);
    // Comparing the JSON forms covers many fields at once, but only those that the form contains;
    // a field outside it needs a check of its own.
    EXPECT_EQ(back.toJson(), original.toJson());
    EXPECT_EQ(back.syncMode, BoardSyncMode::localOnly); // not part of the JSON form
}

} // namespace
} // namespace kivoru
