#include "domain/models/undo_snapshot.h"

#include "domain/entity_json_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kivoru {
namespace {

using test::keysOf;
using test::local;

TileEntity snapshotTile(const QString &id)
{
    return TileEntity{.id = id,
                      .boardId = QStringLiteral("b1"),
                      .wordHebrew = QStringLiteral("w-") + id,
                      .wordCategory = WordCategory::verb,
                      .gridColumn = 2,
                      .gridRow = 3,
                      .createdAt = local(2025, 1, 2, 3, 4, 5),
                      .updatedAt = local(2025, 2, 3, 4, 5, 6),
                      .deletedAt = local(2025, 3, 4, 5, 6, 7)};
}

BoardEntity snapshotBoard()
{
    return BoardEntity{.id = QStringLiteral("b1"),
                       .name = QStringLiteral("Board"),
                       .gridColumns = 6,
                       .createdAt = local(2024, 5, 6, 7, 8, 9),
                       .updatedAt = local(2024, 6, 7, 8, 9, 10)};
}

using SnapshotTiles = std::optional<std::vector<TileEntity>>;
using SnapshotIds = std::optional<std::vector<QString>>;

TEST(UndoSnapshotTest, WritesPresentFieldsInOrderAndLeavesOutAnEmptyIdList)
{
    const struct {
        const char *name;
        UndoSnapshot snapshot;
        std::vector<std::string> keys;
    } cases[] = {
        {"nothing", {}, {}},
        {"empty tile list is written", {.tiles = SnapshotTiles(std::vector<TileEntity>{})}, {"tiles"}},
        {"empty id list is left out", {.createdBoardIds = SnapshotIds(std::vector<QString>{})}, {}},
        {"board only", {.board = snapshotBoard()}, {"board"}},
        {"ids only", {.createdBoardIds = SnapshotIds({QStringLiteral("n1")})}, {"createdBoardIds"}},
        {"all three in order",
         {.tiles = SnapshotTiles({snapshotTile(QStringLiteral("t1"))}),
          .board = snapshotBoard(),
          .createdBoardIds = SnapshotIds({QStringLiteral("n1")})},
         {"tiles", "board", "createdBoardIds"}},
        {"board and ids without tiles",
         {.board = snapshotBoard(), .createdBoardIds = SnapshotIds({QStringLiteral("n1"), QStringLiteral("n2")})},
         {"board", "createdBoardIds"}},
    };
    for (const auto &c : cases) {
        const Json written = Json::parse(c.snapshot.toJsonString().toStdString());
        EXPECT_EQ(keysOf(written), c.keys) << c.name;
        // The key order survives a round trip through the text form.
        EXPECT_EQ(keysOf(UndoSnapshot::fromJsonString(c.snapshot.toJsonString()).toJson()), c.keys) << c.name;
    }
}

TEST(UndoSnapshotTest, ReadingKeepsAbsentApartFromEmpty)
{
    const struct {
        const char *name;
        const char *text;
        std::optional<std::size_t> tiles;
        bool board;
        std::optional<std::size_t> ids;
    } cases[] = {
        {"empty object", "{}", std::nullopt, false, std::nullopt},
        {"empty tile list", R"({"tiles": []})", 0u, false, std::nullopt},
        {"null members are absent", R"({"tiles": null, "board": null, "createdBoardIds": null})", std::nullopt, false,
         std::nullopt},
        {"empty id list read as empty", R"({"createdBoardIds": []})", std::nullopt, false, 0u},
        {"two ids", R"({"createdBoardIds": ["a", "b"]})", std::nullopt, false, 2u},
        {"board", R"({"board": {"id": "b1", "name": "B", "createdAt": "2024-01-01T00:00:00.000",
                                "updatedAt": "2024-01-01T00:00:00.000"}})",
         std::nullopt, true, std::nullopt},
    };
    for (const auto &c : cases) {
        const UndoSnapshot read = UndoSnapshot::fromJsonString(QString::fromUtf8(c.text));
        EXPECT_EQ(read.tiles ? std::optional<std::size_t>(read.tiles->size()) : std::nullopt, c.tiles) << c.name;
        EXPECT_EQ(read.board.has_value(), c.board) << c.name;
        EXPECT_EQ(read.createdBoardIds ? std::optional<std::size_t>(read.createdBoardIds->size()) : std::nullopt, c.ids)
            << c.name;
    }
}

TEST(UndoSnapshotTest, RoundTripKeepsEntitiesWithTheirStamps)
{
    const UndoSnapshot snapshot{
        .tiles = SnapshotTiles({snapshotTile(QStringLiteral("t1")), snapshotTile(QStringLiteral("t2"))}),
        .board = snapshotBoard(),
        .createdBoardIds = SnapshotIds({QStringLiteral("n1"), QStringLiteral("n2")})};
    const UndoSnapshot read = UndoSnapshot::fromJsonString(snapshot.toJsonString());
    ASSERT_TRUE(read.tiles);
    EXPECT_EQ(*read.tiles, *snapshot.tiles);
    ASSERT_TRUE(read.board);
    EXPECT_EQ(read.board->toJson(), snapshot.board->toJson());
    EXPECT_EQ(read.createdBoardIds, snapshot.createdBoardIds);

    // An empty id list comes back absent, as it is not written.
    const UndoSnapshot withoutIds{.createdBoardIds = SnapshotIds(std::vector<QString>{})};
    EXPECT_FALSE(UndoSnapshot::fromJsonString(withoutIds.toJsonString()).createdBoardIds);
}

TEST(UndoSnapshotTest, RefusesTextThatIsNotASnapshot)
{
    const struct {
        const char *name;
        const char *text;
    } cases[] = {
        {"not JSON", "{tiles"},
        {"an array", "[]"},
        {"a text", "\"x\""},
        {"tiles not an array", R"({"tiles": {}})"},
        {"id not a text", R"({"createdBoardIds": [1]})"},
        {"ids not an array", R"({"createdBoardIds": "a"})"},
        {"tile not an object", R"({"tiles": [1]})"},
    };
    for (const auto &c : cases) {
        EXPECT_THROW(UndoSnapshot::fromJsonString(QString::fromUtf8(c.text)), JsonReadError) << c.name;
        EXPECT_THROW(UndoSnapshot::coverageFromJsonUtf8(c.text), JsonReadError) << c.name;
    }
}

TEST(UndoSnapshotTest, CoverageReadsTheTileAndCreatedIdsOnly)
{
    const UndoSnapshot snapshot{
        .tiles = SnapshotTiles({snapshotTile(QStringLiteral("t1")), snapshotTile(QStringLiteral("t2"))}),
        .board = snapshotBoard(),
        .createdBoardIds = SnapshotIds({QStringLiteral("n1")})};
    const std::string text = snapshot.toJsonString().toStdString();
    const UndoSnapshot coverage = UndoSnapshot::coverageFromJsonUtf8(text);
    ASSERT_TRUE(coverage.tiles);
    EXPECT_EQ(*coverage.tiles, (std::vector<TileEntity>{TileEntity{.id = QStringLiteral("t1")},
                                                        TileEntity{.id = QStringLiteral("t2")}}));
    EXPECT_FALSE(coverage.board);
    EXPECT_EQ(coverage.createdBoardIds, snapshot.createdBoardIds);

    // Absent stays apart from empty.
    EXPECT_FALSE(UndoSnapshot::coverageFromJsonUtf8("{}").tiles);
    const UndoSnapshot empty = UndoSnapshot::coverageFromJsonUtf8(R"({"tiles": []})");
    ASSERT_TRUE(empty.tiles);
    EXPECT_TRUE(empty.tiles->empty());
    const UndoSnapshot nulls = UndoSnapshot::coverageFromJsonUtf8(R"({"tiles": null, "createdBoardIds": null})");
    EXPECT_FALSE(nulls.tiles);
    EXPECT_FALSE(nulls.createdBoardIds);
    // A tile's nested values are skipped, whatever keys they hold.
    const UndoSnapshot nested =
        UndoSnapshot::coverageFromJsonUtf8(R"({"tiles": [{"x": {"id": 5}, "id": "t9", "y": [1, {"id": 2}]}]})");
    ASSERT_TRUE(nested.tiles);
    EXPECT_EQ(*nested.tiles, std::vector<TileEntity>{TileEntity{.id = QStringLiteral("t9")}});

    const char *refused[] = {
        R"({"tiles": [{"boardId": "b1"}]})",
        R"({"tiles": [{"id": null}]})",
        R"({"tiles": [{"id": 3}]})",
        R"({"tiles": [{"id": ["t1"]}]})",
        R"({"tiles": [null]})",
        R"({"createdBoardIds": [{}]})",
        R"({"tiles": 1})",
        "1",
    };
    for (const char *text : refused)
        EXPECT_THROW(UndoSnapshot::coverageFromJsonUtf8(text), JsonReadError) << text;
}

} // namespace
} // namespace kivoru
