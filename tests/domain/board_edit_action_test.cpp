/*
 * Pins the JSON form of BoardEditAction in both directions. One fully populated action fixes the
 * written key order and survives a round trip, while sparse objects show that absent fields are
 * left out on writing and that null reads as absent. Bad input splits into two error kinds: an
 * unusable type name raises JsonFormatError, and a field value of the wrong JSON type raises
 * JsonTypeError. The error tables therefore check which kind is raised and not just that something
 * is thrown.
 */
#include "domain/board_edit_action.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kivoru {
namespace {

// Gives each key listed in the key order test a value, so a field that toJson or fromJson drops
// shows up there. A new field needs an entry here as well as in that list, or the round trip
// compares two absent values and proves nothing.
BoardEditAction fullAction()
{
    BoardEditAction a;
    a.type = BoardEditActionType::updateTile;
    a.tileId = QStringLiteral("t-1");
    a.wordHebrew = QStringLiteral("שלום");
    a.wordCategory = QStringLiteral("verb");
    a.backgroundColor = QStringLiteral("#FFEEDD");
    a.textColor = QStringLiteral("#000000");
    a.borderColor = QStringLiteral("#112233");
    a.borderWidth = 2.0;
    a.tileShape = QStringLiteral("circle");
    a.tileAction = QStringLiteral("navigate");
    a.navigationBoardId = QStringLiteral("b-nav");
    a.imagePath = QStringLiteral("pics/1.png");
    a.imageSource = QStringLiteral("custom");
    a.imageWord = QStringLiteral("dog");
    a.textScale = 1.25;
    a.imageScale = 0.5;
    // False, like the zero in gridRow, is a present value: a writer that tested the value instead
    // of its presence would lose it.
    a.isAnchored = false;
    a.gridColumn = 3;
    a.gridRow = 0;
    a.gridColumnSpan = 2;
    a.gridRowSpan = 1;
    a.targetBoardId = QStringLiteral("b-target");
    a.boardId = QStringLiteral("b-1");
    a.boardName = QStringLiteral("Food");
    a.gridColumns = 8;
    a.gridRows = 6;
    a.boardBackgroundColor = QStringLiteral("#FFFFFFFF");
    a.showReadingLine = true;
    a.readingLinePosition = QStringLiteral("bottom");
    a.readingLineDisplayMode = QStringLiteral("wordOnly");
    a.defaultTileShape = QStringLiteral("square");
    a.visibleColumns = 5;
    a.defaultTextScale = 1.0;
    a.defaultImageScale = 1.5;
    a.tileDisplayMode = QStringLiteral("pictureOnly");
    return a;
}

TEST(BoardEditActionTest, FullActionWritesKeysInFixedOrderAndReadsBack)
{
    const BoardEditAction action = fullAction();
    const Json json = action.toJson();

    // The order is the writer's own, not that of the assignments in fullAction: targetBoardId is
    // set after gridRowSpan there but stands right after navigationBoardId here.
    const std::vector<std::string> expectedKeys{"type",
                                                "tileId",
                                                "wordHebrew",
                                                "wordCategory",
                                                "backgroundColor",
                                                "textColor",
                                                "borderColor",
                                                "borderWidth",
                                                "tileShape",
                                                "tileAction",
                                                "navigationBoardId",
                                                "targetBoardId",
                                                "imagePath",
                                                "imageSource",
                                                "imageWord",
                                                "textScale",
                                                "imageScale",
                                                "isAnchored",
                                                "gridColumn",
                                                "gridRow",
                                                "gridColumnSpan",
                                                "gridRowSpan",
                                                "boardId",
                                                "boardName",
                                                "gridColumns",
                                                "gridRows",
                                                "boardBackgroundColor",
                                                "showReadingLine",
                                                "readingLinePosition",
                                                "readingLineDisplayMode",
                                                "defaultTileShape",
                                                "visibleColumns",
                                                "defaultTextScale",
                                                "defaultImageScale",
                                                "tileDisplayMode"};
    // Collecting the keys by iteration checks order as well as presence, which works only because
    // Json iterates in insertion order; a sorted object would start with backgroundColor.
    std::vector<std::string> keys;
    for (auto it = json.begin(); it != json.end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys, expectedKeys);

    EXPECT_EQ(json["type"], "updateTile");
    // 2.0 and 1.0 are whole numbers, so these checks fail if the writer ever stores a real as an
    // integer.
    EXPECT_TRUE(json["borderWidth"].is_number_float());
    EXPECT_TRUE(json["defaultTextScale"].is_number_float());
    EXPECT_TRUE(json["gridColumn"].is_number_integer());
    EXPECT_EQ(json["isAnchored"], false);

    EXPECT_EQ(BoardEditAction::fromJson(json), action);
    // Through text too, as the stream delivers it.
    EXPECT_EQ(BoardEditAction::fromJson(Json::parse(json.dump())), action);
}

TEST(BoardEditActionTest, TypeOnlyObjectRoundTripsAsOneKey)
{
    const Json input = Json::parse(R"({"type":"organizeBoard"})");
    const BoardEditAction action = BoardEditAction::fromJson(input);
    // Comparing with an otherwise default action shows that reading fills in no field the object
    // lacks.
    BoardEditAction expected;
    expected.type = BoardEditActionType::organizeBoard;
    EXPECT_EQ(action, expected);
    EXPECT_EQ(action.toJson().dump(), R"({"type":"organizeBoard"})");
}

TEST(BoardEditActionTest, EveryTypeNameRoundTrips)
{
    for (const char *name :
         {"createTile", "deleteTile", "updateTile", "moveTile", "updateBoard", "createBoard", "organizeBoard"}) {
        Json input = Json::object();
        input["type"] = name;
        const BoardEditAction action = BoardEditAction::fromJson(input);
        EXPECT_EQ(action.toJson()["type"], name);
        EXPECT_EQ(toString(action.type), QStringLiteral("BoardEditActionType.") + QLatin1String(name));
    }
}

TEST(BoardEditActionTest, NullAndUnknownKeysGiveAbsentFields)
{
    const BoardEditAction action = BoardEditAction::fromJson(
        Json::parse(R"({"type":"moveTile","tileId":null,"gridColumn":null,"extra":[1,2],"borderWidth":2})"));
    EXPECT_FALSE(action.tileId.has_value());
    EXPECT_FALSE(action.gridColumn.has_value());
    ASSERT_TRUE(action.borderWidth.has_value());
    // The integer 2 is accepted for a real field, though the reverse, 2.0 for an integer field, is
    // a type error.
    EXPECT_DOUBLE_EQ(*action.borderWidth, 2.0);
    // Writing does not reproduce the input: the null keys and extra are gone, and 2 has become
    // 2.0.
    const Json written = action.toJson();
    EXPECT_EQ(written.dump(), R"({"type":"moveTile","borderWidth":2.0})");
}

struct FormatErrorCase {
    const char *json;
    const char *message;
};

TEST(BoardEditActionTest, BadTypeIsFormatError)
{
    // Matching is case-sensitive, and a missing type reads like a null one. A numeric type is also
    // a format error with its value in the message, not a type error. The explode case carries a
    // tileId of the wrong type too, which shows that type is checked before the other fields.
    const FormatErrorCase cases[] = {
        {R"({})", "Unknown action type: null"},
        {R"({"type":null})", "Unknown action type: null"},
        {R"({"type":"OrganizeBoard"})", "Unknown action type: OrganizeBoard"},
        {R"({"type":"createtile"})", "Unknown action type: createtile"},
        {R"({"type":"explode","tileId":5})", "Unknown action type: explode"},
        {R"({"type":3})", "Unknown action type: 3"},
        {R"({"type":""})", "Unknown action type: "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.json);
        try {
            BoardEditAction::fromJson(Json::parse(c.json));
            ADD_FAILURE() << "no error";
        } catch (const JsonFormatError &e) {
            EXPECT_STREQ(e.what(), c.message);
        } catch (const std::exception &e) {
            ADD_FAILURE() << "wrong error kind: " << e.what();
        }
    }
}

TEST(BoardEditActionTest, WrongValueTypeIsTypeErrorNotFormatError)
{
    // The objects all carry a valid type, so the error must come from the other field; the last
    // case fails because the top level is an array. No value is coerced: 2.0 is refused for an
    // integer, 1 for a bool and "2" for a real.
    const char *cases[] = {
        R"({"type":"moveTile","gridColumn":2.0})",
        R"({"type":"moveTile","gridRowSpan":"2"})",
        R"({"type":"updateTile","borderWidth":"2"})",
        R"({"type":"updateTile","tileId":7})",
        R"({"type":"updateTile","isAnchored":1})",
        R"({"type":"updateBoard","showReadingLine":"true"})",
        R"({"type":"updateBoard","tileDisplayMode":["wordOnly"]})",
        R"({"type":"updateBoard","defaultImageScale":true})",
        R"(["type","updateBoard"])",
    };
    for (const char *c : cases) {
        SCOPED_TRACE(c);
        try {
            BoardEditAction::fromJson(Json::parse(c));
            ADD_FAILURE() << "no error";
        } catch (const JsonFormatError &e) {
            // This handler stands before the JsonTypeError one, whose empty body is the passing
            // outcome. An exception of some other kind leaves the test body, and GoogleTest
            // reports it as a failure.
            ADD_FAILURE() << "format error instead of type error: " << e.what();
        } catch (const JsonTypeError &) {
        }
    }
}

TEST(BoardEditActionTest, ToStringPrintsAbsentValuesAsNull)
{
    BoardEditAction deletion;
    deletion.type = BoardEditActionType::deleteTile;
    deletion.tileId = QStringLiteral("t-9");
    // The type prints without its enum prefix, and the unset wordHebrew prints as the word null.
    EXPECT_EQ(deletion.toString(), QStringLiteral("BoardEditAction(deleteTile, tileId: t-9, word: null)"));

    BoardEditAction creation;
    creation.type = BoardEditActionType::createTile;
    creation.wordHebrew = QStringLiteral("מים");
    EXPECT_EQ(creation.toString(), QStringLiteral("BoardEditAction(createTile, tileId: null, word: מים)"));
}

} // namespace
} // namespace kivoru
