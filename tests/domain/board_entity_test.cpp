/*
 * Checks how a board travels between BoardEntity and its two JSON forms. Two sample boards, one
 * with just the required fields and one filled in, feed most checks, and the written keys are
 * compared with one shared ordered list. The plain form keeps dates as held and writes null for
 * what is absent; the sync form turns the board's own dates to UTC and drops the tail of that
 * list. Reading is lenient about optional values and enum names but strict about value types. The
 * sync mode stays outside the JSON, so it is checked on the objects themselves.
 */
#include "domain/board_entity.h"

#include "domain/entity_json_support.h"
#include "support/time_zone.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace kivoru {
namespace {

using test::keysOf;
using test::kMissing;
using test::local;

// Order matters twice: toJson must write the keys in this sequence, and the sync test cuts off the
// last six, lastSyncedAt to serverRevisionUs, to get its own list. A key added at the end would
// shift that cut.
const std::vector<std::string> kJsonKeys = {"id",
                                            "name",
                                            "description",
                                            "gridColumns",
                                            "gridRows",
                                            "backgroundColor",
                                            "keepBackgroundOnNavigation",
                                            "showReadingLine",
                                            "readingLinePosition",
                                            "readingLineDisplayMode",
                                            "defaultTileShape",
                                            "defaultTextScale",
                                            "defaultImageScale",
                                            "tileDisplayMode",
                                            "visibleColumns",
                                            "corePackColumns",
                                            "dynamicRowEnabled",
                                            "dynamicRowColor",
                                            "creationMethod",
                                            "isTemplate",
                                            "isLocked",
                                            "sortOrder",
                                            "isFolder",
                                            "folderId",
                                            "folderColor",
                                            "cardBorderColor",
                                            "createdAt",
                                            "updatedAt",
                                            "deletedAt",
                                            "lastSyncedAt",
                                            "remoteRole",
                                            "remoteCounterpartUserId",
                                            "remoteCounterpartEmail",
                                            "accountUserId",
                                            "serverRevisionUs"};

// Sets the four fields that have no default when read; the rest keep the entity's own defaults.
// The 123000 is in microseconds and comes out as .123.
BoardEntity minimalBoard()
{
    return BoardEntity{.id = "b1",
                       .name = "Food",
                       .createdAt = local(2025, 1, 31, 9, 5, 7, 123000),
                       .updatedAt = local(2025, 2, 1, 10, 0)};
}

// Holds values that differ from the reading defaults wherever the tests state one, so a field
// dropped on the way would come back changed. Designated initializers must follow the declaration
// order of BoardEntity, so reordering the struct breaks this list. lastSyncedAt is the one date
// held in UTC; the others are local.
BoardEntity fullBoard()
{
    return BoardEntity{
        .id = "b2",
        .name = "אוכל",
        .description = "pack:core",
        .gridColumns = 6,
        .gridRows = 5,
        .backgroundColor = "#112233",
        .keepBackgroundOnNavigation = true,
        .showReadingLine = false,
        .readingLinePosition = ReadingLinePosition::bottom,
        .readingLineDisplayMode = ReadingLineDisplayMode::wordOnly,
        .defaultTileShape = TileShape::circle,
        .defaultTextScale = 1.25,
        .defaultImageScale = 0.5,
        .tileDisplayMode = TileDisplayMode::pictureOnly,
        .visibleColumns = 3,
        .corePackColumns = 2,
        .dynamicRowEnabled = true,
        .dynamicRowColor = "#ABCDEF",
        .creationMethod = "ai",
        .isTemplate = true,
        .isLocked = true,
        .sortOrder = 17,
        .isFolder = true,
        .folderId = "f1",
        .folderColor = "#FF0000",
        .cardBorderColor = "#00FF00",
        .syncMode = BoardSyncMode::localOnly,
        .createdAt = local(2024, 12, 31, 23, 59, 59, 999999),
        .updatedAt = local(2025, 1, 1, 0, 0, 0, 1000),
        .deletedAt = local(2025, 1, 2, 3, 4, 5),
        .lastSyncedAt = DateTime::fromSecondsSinceEpoch(1'700'000'000, DateTime::Kind::Utc),
        .remoteRole = "received",
        .remoteCounterpartUserId = "u9",
        .remoteCounterpartEmail = "a@b.c",
        .accountUserId = "u1",
        .serverRevisionUs = 1'700'000'000'123'456LL,
    };
}

TEST(BoardEntityJson, AbsentFieldsAreWrittenAsNullInFixedOrder)
{
    const Json j = minimalBoard().toJson();
    EXPECT_EQ(keysOf(j), kJsonKeys);
    // Absent values keep their key with a null; at() throws if one is left out.
    for (const char *key :
         {"description", "dynamicRowColor", "folderId", "folderColor", "cardBorderColor", "deletedAt", "lastSyncedAt",
          "remoteRole", "remoteCounterpartUserId", "remoteCounterpartEmail", "accountUserId", "serverRevisionUs"})
        EXPECT_TRUE(j.at(key).is_null()) << key;
    EXPECT_FALSE(j.contains("syncMode"));
    // No zone suffix, because the time is local, and three fraction digits, because 123000
    // microseconds is a whole number of milliseconds.
    EXPECT_EQ(j.at("createdAt"), "2025-01-31T09:05:07.123");
    EXPECT_EQ(j.at("defaultTileShape"), "rounded");
    EXPECT_EQ(j.at("readingLineDisplayMode"), "pictureAndWord");
    // The scales stay reals in the text form, never "1".
    EXPECT_EQ(j.at("defaultTextScale").dump(), "1.0");
    EXPECT_EQ(j.at("defaultImageScale").dump(), "1.0");
    EXPECT_TRUE(j.at("gridColumns").is_number_integer());
}

TEST(BoardEntityJson, RoundTripKeepsEveryFieldButSyncMode)
{
    const BoardEntity board = fullBoard();
    const Json written = board.toJson();
    const BoardEntity read = BoardEntity::fromJson(Json::parse(written.dump()));
    // JSON equality covers the written fields at once but says nothing of syncMode, which
    // fullBoard sets to localOnly and which reads back as synced.
    EXPECT_EQ(read.toJson(), written);
    EXPECT_EQ(read.syncMode, BoardSyncMode::synced);
    EXPECT_EQ(read.createdAt, board.createdAt);
    // The kind of a date survives through its suffix alone: no Z reads as local, Z as UTC.
    EXPECT_FALSE(read.createdAt.isUtc());
    ASSERT_TRUE(read.lastSyncedAt);
    EXPECT_TRUE(read.lastSyncedAt->isUtc());
    EXPECT_EQ(read.serverRevisionUs, board.serverRevisionUs);
    EXPECT_EQ(read.corePackColumns, 2);
    EXPECT_TRUE(read.isFolder);
    EXPECT_EQ(written.at("createdAt"), "2024-12-31T23:59:59.999999");
    EXPECT_EQ(written.at("lastSyncedAt"), "2023-11-14T22:13:20.000Z");
}

TEST(BoardEntityJson, MinimalMapTakesDefaults)
{
    const Json j = {
        {"id", "b"}, {"name", "n"}, {"createdAt", "2025-01-01T10:00:00"}, {"updatedAt", "2025-01-01T10:00:00.5"}};
    const BoardEntity b = BoardEntity::fromJson(j);
    EXPECT_EQ(b.gridColumns, 4);
    EXPECT_EQ(b.gridRows, 4);
    EXPECT_EQ(b.backgroundColor, "#FAF8F5");
    EXPECT_TRUE(b.showReadingLine);
    EXPECT_EQ(b.readingLinePosition, ReadingLinePosition::top);
    EXPECT_EQ(b.defaultTileShape, TileShape::rounded);
    EXPECT_EQ(b.defaultTextScale, 1.0);
    EXPECT_EQ(b.creationMethod, "unknown");
    EXPECT_FALSE(b.keepBackgroundOnNavigation || b.dynamicRowEnabled || b.isTemplate || b.isLocked || b.isFolder);
    EXPECT_FALSE(b.description || b.deletedAt || b.lastSyncedAt || b.serverRevisionUs);
    EXPECT_EQ(b.createdAt, local(2025, 1, 1, 10, 0));
    // The fraction is read as a decimal part: .5 is 500000 microseconds, not 5.
    EXPECT_EQ(b.updatedAt, local(2025, 1, 1, 10, 0, 0, 500000));
}

TEST(BoardEntityJson, NullsTakeDefaultsAndUnknownEnumNamesTakeFallbacks)
{
    Json j = minimalBoard().toJson();
    j["gridColumns"] = nullptr;
    j["showReadingLine"] = nullptr;
    j["creationMethod"] = nullptr;
    // Enum fields fall back instead of failing: an unknown name, a number and the wrongly cased
    // Circle each give the default, where a text field such as description raises a type error for
    // a number.
    j["readingLinePosition"] = "middle";
    j["readingLineDisplayMode"] = 2;
    j["defaultTileShape"] = "Circle";
    j["tileDisplayMode"] = nullptr;
    j["defaultTextScale"] = 2;
    j["syncMode"] = "localOnly";
    const BoardEntity b = BoardEntity::fromJson(j);
    EXPECT_EQ(b.gridColumns, 4);
    EXPECT_TRUE(b.showReadingLine);
    EXPECT_EQ(b.creationMethod, "unknown");
    EXPECT_EQ(b.readingLinePosition, ReadingLinePosition::top);
    EXPECT_EQ(b.readingLineDisplayMode, ReadingLineDisplayMode::pictureAndWord);
    EXPECT_EQ(b.defaultTileShape, TileShape::rounded);
    EXPECT_EQ(b.tileDisplayMode, TileDisplayMode::pictureAndWord);
    EXPECT_EQ(b.defaultTextScale, 2.0);
    EXPECT_EQ(b.syncMode, BoardSyncMode::synced);
    EXPECT_EQ(b.toJson().at("defaultTextScale").dump(), "2.0");
}

TEST(BoardEntityJson, DatesWithZoneReadAsUtcAndStayUtc)
{
    Json j = minimalBoard().toJson();
    j["createdAt"] = "2025-03-01T08:00:00Z";
    // 10:00 at +02:00 is 08:00 UTC, the same instant as createdAt; the offset itself is not kept,
    // so the date is written back with Z.
    j["updatedAt"] = "2025-03-01T10:00:00+02:00";
    const BoardEntity b = BoardEntity::fromJson(j);
    EXPECT_TRUE(b.createdAt.isUtc());
    EXPECT_TRUE(b.updatedAt.isUtc());
    EXPECT_EQ(b.createdAt, b.updatedAt);
    EXPECT_EQ(b.toJson().at("updatedAt"), "2025-03-01T08:00:00.000Z");
}

// One way to damage a valid board: a single key is replaced or removed, so the expected error can
// have just one cause.
struct BadBoardCase {
    // Becomes the test name, so it must stay unique after spaces turn into underscores.
    const char *what;
    const char *key;
    Json value; // a discarded value removes the key
    // True when the value is text that is no valid date; a value of the wrong type, or a required
    // one that is missing or null, is a type error.
    bool formatError;
};

class BoardEntityBadJson : public testing::TestWithParam<BadBoardCase> {};

TEST_P(BoardEntityBadJson, Fails)
{
    const auto &c = GetParam();
    Json j = minimalBoard().toJson();
    if (c.value.is_discarded())
        j.erase(c.key);
    else
        j[c.key] = c.value;
    // EXPECT_THROW fails on an exception of an unrelated type as well as on none, so each branch
    // checks the kind of error too.
    if (c.formatError)
        EXPECT_THROW(BoardEntity::fromJson(j), JsonFormatError);
    else
        EXPECT_THROW(BoardEntity::fromJson(j), JsonTypeError);
}

// Near misses are refused rather than converted: 4.0 for an integer, 1 for a bool, "3" for a
// number. 1LL << 40 is 1099511627776, a valid JSON integer that does not fit a 32-bit int. Month
// 13 is a format error, not rolled over into the next year.
INSTANTIATE_TEST_SUITE_P(Cases, BoardEntityBadJson,
                         testing::Values(BadBoardCase{"missing id", "id", kMissing, false},
                                         BadBoardCase{"null name", "name", nullptr, false},
                                         BadBoardCase{"numeric id", "id", 7, false},
                                         BadBoardCase{"missing createdAt", "createdAt", kMissing, false},
                                         BadBoardCase{"null updatedAt", "updatedAt", nullptr, false},
                                         BadBoardCase{"bad date", "createdAt", "yesterday", true},
                                         BadBoardCase{"bad deletedAt", "deletedAt", "2025-13-01T00:00:00", true},
                                         BadBoardCase{"numeric date", "lastSyncedAt", 1700000000, false},
                                         BadBoardCase{"real in integer", "gridColumns", 4.0, false},
                                         BadBoardCase{"text in integer", "sortOrder", "3", false},
                                         BadBoardCase{"integer beyond int", "visibleColumns", 1LL << 40, false},
                                         BadBoardCase{"real revision", "serverRevisionUs", 1.5, false},
                                         BadBoardCase{"text scale", "defaultTextScale", "1.0", false},
                                         BadBoardCase{"number as bool", "showReadingLine", 1, false},
                                         BadBoardCase{"text as bool", "isLocked", "true", false},
                                         BadBoardCase{"number as text", "description", 5, false},
                                         BadBoardCase{"bool as colour", "backgroundColor", false, false}),
                         [](const auto &info) {
                             // GoogleTest accepts only letters, digits and underscores in such
                             // names: "missing id" becomes missing_id.
                             std::string name = info.param.what;
                             for (char &ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

TEST(BoardEntityJson, NonObjectFails)
{
    EXPECT_THROW(BoardEntity::fromJson(Json::array()), JsonTypeError);
    EXPECT_THROW(BoardEntity::fromJson(Json("board")), JsonTypeError);
}

TEST(BoardEntitySyncJson, ConvertsOwnDatesToUtcAndDropsMirrorKeys)
{
    // UTC+2 all year; in July the pinned Jerusalem zone is UTC+3, so a mix-up shows.
    test::ScopedTimeZone zone("Etc/GMT-2");
    BoardEntity board = fullBoard();
    // 10:00 at UTC+2 is expected as 08:00Z; UTC+3 would give 07:00Z.
    board.createdAt = local(2025, 7, 1, 10, 0);
    board.updatedAt = local(2025, 7, 1, 10, 30, 0, 250);
    // Already UTC, so the conversion must leave it at 08:00.
    board.deletedAt = DateTime::fromFields({2025, 3, 2, 8, 0, 0, 0}, DateTime::Kind::Utc);
    const Json sync = board.toSyncJson();

    // The last six of the 35 keys are dropped, which leaves 29.
    std::vector<std::string> expectedKeys(kJsonKeys.begin(), kJsonKeys.end() - 6);
    EXPECT_EQ(keysOf(sync), expectedKeys);
    EXPECT_EQ(sync.size(), 29u);
    EXPECT_EQ(sync.at("createdAt"), "2025-07-01T08:00:00.000Z");
    EXPECT_EQ(sync.at("updatedAt"), "2025-07-01T08:30:00.000250Z");
    EXPECT_EQ(sync.at("deletedAt"), "2025-03-02T08:00:00.000Z");
    // The plain form still writes the local times as held.
    EXPECT_EQ(board.toJson().at("createdAt"), "2025-07-01T10:00:00.000");

    // Without a deletedAt there is nothing to convert, and the key stays with a null.
    const Json minimal = minimalBoard().toSyncJson();
    EXPECT_TRUE(minimal.at("deletedAt").is_null());
}

TEST(BoardEntityCopyWith, KeepsClearsAndSets)
{
    const BoardEntity board = fullBoard();

    // An empty change set copies the board. syncMode needs its own check because toJson does not
    // write it.
    const BoardEntity same = board.copyWith({});
    EXPECT_EQ(same.toJson(), board.toJson());
    EXPECT_EQ(same.syncMode, BoardSyncMode::localOnly);

    // std::nullopt has two meanings here: for name, which a board must have, it means keep, while
    // for description and lastSyncedAt, which may be absent, it means clear. Leaving a clearable
    // field out, as with folderColor, keeps it.
    const BoardEntity changed = board.copyWith({
        .name = std::nullopt,
        .description = std::nullopt,
        .gridColumns = 8,
        .folderId = "f2",
        .syncMode = BoardSyncMode::synced,
        .lastSyncedAt = std::nullopt,
        .serverRevisionUs = 42,
    });
    EXPECT_EQ(changed.name, board.name);
    EXPECT_FALSE(changed.description);
    EXPECT_EQ(changed.gridColumns, 8);
    EXPECT_EQ(changed.folderId, "f2");
    EXPECT_EQ(changed.syncMode, BoardSyncMode::synced);
    EXPECT_FALSE(changed.lastSyncedAt);
    EXPECT_EQ(changed.serverRevisionUs, 42);
    // Untouched clearable fields keep their values.
    EXPECT_EQ(changed.folderColor, board.folderColor);
    EXPECT_EQ(changed.remoteRole, board.remoteRole);
    // Fields without a parameter are always copied.
    EXPECT_EQ(changed.corePackColumns, board.corePackColumns);
    EXPECT_EQ(changed.isFolder, board.isFolder);
    EXPECT_EQ(changed.deletedAt, board.deletedAt);
}

} // namespace
} // namespace kivoru
