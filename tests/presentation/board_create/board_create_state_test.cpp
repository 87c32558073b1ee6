// The creation screen's rules without a window: the picker's cards and layout, the patient's
// e-mail, the workspace markers and locations, and the board that "Start from scratch" stores.

#include "presentation/board_create/board_create_state.h"

#include <gtest/gtest.h>

namespace kivoru {
namespace {

// The table runs through all eight combinations of the three flags. Import shows up only for a
// developer outside a workspace; a workspace puts copy in place of the template card, even when a
// template is being made; and outside a workspace a new template is not offered the template card.
TEST(BoardCreateRulesTest, ThePickerOffersTheWaysThatFitTheVisit)
{
    using C = CreateCard;
    struct Case {
        bool developerMode;
        bool workspace;
        bool isTemplate;
        std::vector<CreateCard> cards;
    };
    const Case cases[] = {
        {false, false, false, {C::ai, C::scratch, C::templateBoard}},
        {true, false, false, {C::ai, C::import, C::scratch, C::templateBoard}},
        {false, true, false, {C::ai, C::scratch, C::copy}},
        {true, true, false, {C::ai, C::scratch, C::copy}},
        {false, false, true, {C::ai, C::scratch}},
        {true, false, true, {C::ai, C::import, C::scratch}},
        {false, true, true, {C::ai, C::scratch, C::copy}},
        {true, true, true, {C::ai, C::scratch, C::copy}},
    };
    // The vectors are compared whole, so the order of the cards counts as much as which ones are
    // there.
    for (const Case &c : cases)
        EXPECT_EQ(createCardsFor(c.developerMode, c.workspace, c.isTemplate), c.cards)
            << "developer " << c.developerMode << " workspace " << c.workspace << " template " << c.isTemplate;
}

TEST(BoardCreateRulesTest, ThePickerLaysOutByTheShapeOfItsSpace)
{
    using L = CreatePickerLayout;
    struct Case {
        const char *name;
        QSize space;
        bool phone;
        int cards;
        CreatePickerLayout layout;
    };
    // Off the phone the shape alone decides: wider than tall gives a row, and a square such as 800
    // by 800 counts as tall. On a phone held sideways the number of cards matters too: two still
    // fit in a row, while three or more go into pairs.
    const Case cases[] = {
        {"wide, three", {1200, 700}, false, 3, L::row},
        {"wide, four", {1200, 700}, false, 4, L::row},
        {"wide, five", {1200, 700}, false, 5, L::row},
        {"tall, three", {700, 1000}, false, 3, L::column},
        {"tall, five", {700, 1000}, false, 5, L::column},
        {"square", {800, 800}, false, 3, L::column},
        {"phone landscape, three", {800, 400}, true, 3, L::pairs},
        {"phone landscape, four", {800, 400}, true, 4, L::pairs},
        {"phone landscape, five", {800, 400}, true, 5, L::pairs},
        {"phone landscape, two", {800, 400}, true, 2, L::row},
        {"phone portrait, three", {400, 800}, true, 3, L::column},
    };
    for (const Case &c : cases)
        EXPECT_EQ(createPickerLayoutFor(c.space, c.phone, c.cards), c.layout) << c.name;
}

TEST(BoardCreateRulesTest, LeavingAndTheEditorCarryTheWorkspaceAndItsEmail)
{
    const std::vector<Patient> patients{{.recipientId = QStringLiteral("other"), .recipientEmail = "o@z.co"},
                                        {.recipientId = QStringLiteral("a b/c"), .recipientEmail = "list@z.co"}};
    struct Case {
        const char *name;
        BoardCreateScreenArguments arguments;
        std::optional<std::vector<Patient>> patients;
        const char *leave;
        const char *editor;
    };
    const Case cases[] = {
        {"own boards", {}, patients, "/home", "/board/b%201/edit"},
        {"workspace with e-mail",
         {false, QString("a b/c"), QString("x+y@z.co")},
         patients,
         "/manage-patients/a%20b%2Fc?email=x%2By%40z.co",
         "/board/b%201/edit?workspace=a%20b%2Fc&email=x%2By%40z.co"},
        {"empty e-mail, loaded list",
         {false, QString("a b/c"), QString("")},
         patients,
         "/manage-patients/a%20b%2Fc?email=list%40z.co",
         "/board/b%201/edit?workspace=a%20b%2Fc&email=list%40z.co"},
        {"empty e-mail, list not loaded",
         {false, QString("a b/c"), QString("")},
         std::nullopt,
         "/manage-patients/a%20b%2Fc",
         "/board/b%201/edit?workspace=a%20b%2Fc"},
        {"no e-mail, patient not listed",
         {false, QString("gone"), std::nullopt},
         patients,
         "/manage-patients/gone",
         "/board/b%201/edit?workspace=gone"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The address is worked out once and handed to both builders, so leaving and opening the
        // editor carry the same one.
        const std::optional<QString> email = createWorkspaceEmail(c.arguments, c.patients);
        EXPECT_EQ(createLeaveLocation(c.arguments, email), QString::fromUtf8(c.leave));
        EXPECT_EQ(createEditorLocation(QStringLiteral("b 1"), c.arguments, email), QString::fromUtf8(c.editor));
    }
}

TEST(BoardCreateRulesTest, ABoardMadeInAWorkspaceIsManagedForThePatient)
{
    BoardEntity board;
    board.id = QStringLiteral("b");
    // An e-mail is passed here although there is no workspace. The workspace alone decides whether
    // markers are set, so a stray address must not mark the user's own board.
    const BoardEntity own = applyWorkspaceMarkers(board, {}, QString("x@z.co"));
    EXPECT_EQ(own.id, board.id);
    EXPECT_FALSE(own.remoteRole);
    EXPECT_FALSE(own.remoteCounterpartUserId);
    EXPECT_FALSE(own.remoteCounterpartEmail);
    const BoardEntity managed =
        applyWorkspaceMarkers(board, {false, QString("p1"), std::nullopt}, std::optional<QString>("x@z.co"));
    EXPECT_EQ(managed.remoteRole, QString("managed"));
    EXPECT_EQ(managed.remoteCounterpartUserId, QString("p1"));
    EXPECT_EQ(managed.remoteCounterpartEmail, QString("x@z.co"));
    // The role and the patient's id do not depend on the address: a missing e-mail leaves only
    // that one field unset.
    const BoardEntity withoutEmail = applyWorkspaceMarkers(board, {false, QString("p1"), std::nullopt}, std::nullopt);
    EXPECT_EQ(withoutEmail.remoteRole, QString("managed"));
    EXPECT_EQ(withoutEmail.remoteCounterpartEmail, std::nullopt);
}

TEST(BoardCreateRulesTest, TheScratchBoardTakesTheVisitsValues)
{
    // The time is handed in, not read from a clock, so both stamps can be compared exactly.
    const DateTime now = DateTime::fromSecondsSinceEpoch(1'714'546'800);
    // A default state shows the values a visit starts from: 6 by 5 cells and the reading line on,
    // at the top, with picture and word. The name is empty there, so the fallback is stored.
    const BoardEntity plain = scratchBoard(BoardCreateState{}, false, QStringLiteral("New board"), "id-1", now);
    EXPECT_EQ(plain.id, QString("id-1"));
    EXPECT_EQ(plain.name, QString("New board"));
    EXPECT_EQ(plain.gridColumns, 6);
    EXPECT_EQ(plain.gridRows, 5);
    EXPECT_EQ(plain.backgroundColor, QString("#FAF8F5"));
    EXPECT_TRUE(plain.showReadingLine);
    EXPECT_EQ(plain.readingLinePosition, ReadingLinePosition::top);
    EXPECT_EQ(plain.readingLineDisplayMode, ReadingLineDisplayMode::pictureAndWord);
    EXPECT_EQ(plain.creationMethod, QString("scratch"));
    EXPECT_FALSE(plain.isTemplate);
    EXPECT_FALSE(plain.isFolder);
    EXPECT_FALSE(plain.remoteRole);
    EXPECT_EQ(plain.createdAt, now);
    EXPECT_EQ(plain.updatedAt, now);

    struct Case {
        const char *typed;
        bool isTemplate;
        const char *stored;
    };
    // Names are trimmed before the test for emptiness: three spaces end up as "New board", and "
    // Breakfast " loses its outer spaces. The caller picks the fallback text to match the template
    // flag, because the two are separate arguments.
    const Case names[] = {
        {"   ", false, "New board"}, {"  Breakfast ", false, "Breakfast"}, {"", true, "New template"}};
    for (const Case &c : names) {
        BoardCreateState state;
        state.name = QString::fromUtf8(c.typed);
        const BoardEntity board =
            scratchBoard(state, c.isTemplate,
                         c.isTemplate ? QStringLiteral("New template") : QStringLiteral("New board"), "id", now);
        EXPECT_EQ(board.name, QString::fromUtf8(c.stored)) << '"' << c.typed << '"';
        EXPECT_EQ(board.isTemplate, c.isTemplate);
    }

    // Each value set here differs from its default, so a field that was not copied to the board
    // would show up as the default.
    BoardCreateState chosen;
    chosen.gridColumns = 4;
    chosen.gridRows = 3;
    chosen.backgroundColor = QStringLiteral("#E8EAF6");
    chosen.showReadingLine = false;
    chosen.readingLinePosition = ReadingLinePosition::bottom;
    chosen.readingLineDisplayMode = ReadingLineDisplayMode::wordOnly;
    const BoardEntity board = scratchBoard(chosen, false, QStringLiteral("New board"), "id", now);
    EXPECT_EQ(board.gridColumns, 4);
    EXPECT_EQ(board.gridRows, 3);
    EXPECT_EQ(board.backgroundColor, QString("#E8EAF6"));
    EXPECT_FALSE(board.showReadingLine);
    EXPECT_EQ(board.readingLinePosition, ReadingLinePosition::bottom);
    EXPECT_EQ(board.readingLineDisplayMode, ReadingLineDisplayMode::wordOnly);
}

} // namespace
} // namespace kivoru
