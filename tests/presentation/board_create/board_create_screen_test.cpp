// The board creation screen over a real store: the picker's cards and layouts in real windows,
// the slide to the scratch way and back with the visit's values kept, the board it stores and
// where it goes afterwards, a failed write, and leaving.

#include "presentation/board_create/board_create_screen.h"
#include "presentation/board_create/scratch_create_view.h"
#include "presentation/home/home_tools_fixture.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/widgets/app_toast.h"
#include "presentation/widgets/background_color_picker.h"
#include "support/manual_ui_clock.h"

#include "data/database/app_database.h"
#include "data/providers/database_providers.h"

#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace kivoru {
namespace {

using namespace std::chrono_literals;
using test::processPendingEvents;
using test::waitUntil;

// Drives a real BoardCreateScreen inside the fixture's window and checks what it shows, stores,
// reports and navigates to. open() builds a fresh screen whose go callback only records locations
// in went, and toScratch() takes it from the picker to the scratch form. Animations move when a
// test advances clock, while database work finishes through real event turns awaited with
// waitUntil. Clock, container, went and the sync and analytics fakes outlive a single open(), so
// tests that loop over cases must reset whatever they count per case. The closing test saves
// pictures rather than comparing them.
class BoardCreateScreenTest : public test::HomeToolsFixture {
protected:
    BoardCreateScreenTest()
    {
        // The toast and default-name checks compare English text, so the locale is fixed before
        // any screen is built.
        setLocalizationScope(&window, QLocale(QStringLiteral("en")));
        auto *layout = new QVBoxLayout(&window);
        // Without margins the screen fills the window, so the sizes given to open() are the sizes
        // the picker lays itself out in.
        layout->setContentsMargins(0, 0, 0, 0);
    }
    ~BoardCreateScreenTest() override
    {
        // deleteLater() only posts the deletion, so the list is not changed while it is walked;
        // the event turn afterwards lets the toasts go while the window and clock still exist.
        for (AppToastView *toast : AppToast::active())
            toast->deleteLater();
        processPendingEvents();
    }

    // Replaces any earlier screen, so a test may call it once per case. Event turns run but the
    // clock is not advanced, so the screen is returned with its entrance still unfinished.
    BoardCreateScreen *open(BoardCreateScreenArguments arguments = {}, QSize size = QSize(1200, 800))
    {
        // On the first call the pointer is null and the delete does nothing. Later it removes the
        // old screen from the window and its layout, so two screens never share the space.
        delete screen;
        screen =
            new BoardCreateScreen(container, std::move(arguments),
                                  {.go = [this](QWidget *, const QString &location) { went.push_back(location); }});
        // Adding the screen to the layout makes the window its parent, and so its owner from here
        // on.
        window.layout()->addWidget(screen);
        window.resize(size);
        window.show();
        // The window's new size lays the picker out again on the next turns.
        for (int turn = 0; turn < 3; ++turn)
            processPendingEvents();
        return screen;
    }
    // Gives null when the picker does not offer that kind. Callers hand the result straight to
    // QTest, so arguments and developer mode must be set up for the card to exist.
    CreateTypeCard *card(CreateCard kind) const
    {
        for (CreateTypeCard *found : screen->cards())
            if (found->kind() == kind)
                return found;
        return nullptr;
    }
    // Keeps the order of cards(), so comparisons check the sequence as well as the choice of
    // cards.
    std::vector<CreateCard> kinds() const
    {
        std::vector<CreateCard> found;
        for (CreateTypeCard *c : screen->cards())
            found.push_back(c->kind());
        return found;
    }
    // Chooses the scratch way and lets it slide in.
    ScratchCreateView *toScratch()
    {
        QTest::mouseClick(card(CreateCard::scratch), Qt::LeftButton);
        // Goes 50ms past the slide's length so that it has ended, and not merely come close, when
        // the form is returned.
        clock.advance(BoardCreateScreen::kSlide + 50ms);
        processPendingEvents();
        return screen->scratchView();
    }
    // Skips toasts already on their way out, so a message being dismissed does not count as shown.
    std::vector<QString> toastTexts() const
    {
        std::vector<QString> texts;
        for (AppToastView *toast : AppToast::active())
            if (!toast->isDismissing())
                texts.push_back(toast->message());
        return texts;
    }
    // What analytics was told of board creations: the grid sizes.
    std::vector<QString> createdGridSizes() const
    {
        std::vector<QString> sizes;
        for (const test::FakeAnalyticsClient::Call &call : analytics->calls)
            if (call.kind == test::FakeAnalyticsClient::Kind::capture && call.name == u"board_created")
                for (const auto &[key, value] : call.properties)
                    if (key == u"gridSize")
                        sizes.push_back(std::get<QString>(value));
        return sizes;
    }

    test::ManualUiClock clock;
    // Turns null by itself when the screen is destroyed, whether by open() or by the window that
    // owns it.
    QPointer<BoardCreateScreen> screen;
    std::vector<QString> went;
};

TEST_F(BoardCreateScreenTest, ThePickerShowsItsCardsInTheShapeOfTheWindow)
{
    using C = CreateCard;
    using L = CreatePickerLayout;
    struct Case {
        const char *name;
        BoardCreateScreenArguments arguments;
        bool developerMode;
        QSize size;
        std::vector<CreateCard> cards;
        CreatePickerLayout layout;
    };
    // Developer mode adds the import card, but not for a workspace, where copy also takes the
    // place of templateBoard. A template offers just two cards, so the 820x420 window that pairs
    // three cards puts these two in a single row.
    const Case cases[] = {
        {"three, wide", {}, false, {1200, 800}, {C::ai, C::scratch, C::templateBoard}, L::row},
        {"four, wide", {}, true, {1200, 800}, {C::ai, C::import, C::scratch, C::templateBoard}, L::row},
        {"three, tall", {}, false, {700, 1000}, {C::ai, C::scratch, C::templateBoard}, L::column},
        {"workspace, tall",
         {false, QString("p"), std::nullopt},
         true,
         {700, 1000},
         {C::ai, C::scratch, C::copy},
         L::column},
        {"three, phone landscape", {}, false, {820, 420}, {C::ai, C::scratch, C::templateBoard}, L::pairs},
        {"template, phone landscape",
         {true, std::nullopt, std::nullopt},
         false,
         {820, 420},
         {C::ai, C::scratch},
         L::row},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The container is shared by all cases, so the mode is written each time, even when false;
        // otherwise the second case's true would leak into the third.
        container.read(devModeProvider.notifier())->setState(c.developerMode);
        open(c.arguments, c.size);
        EXPECT_EQ(kinds(), c.cards);
        EXPECT_EQ(screen->pickerLayout(), c.layout);
        const std::vector<CreateTypeCard *> cards = screen->cards();
        // Stops the test here if cards are missing, because the lines below index the first two.
        ASSERT_GE(cards.size(), 2u);
        // Positions are mapped to the screen so that they compare correctly whatever containers
        // the cards sit in.
        const QPoint first = cards[0]->mapTo(screen, QPoint(0, 0));
        const QPoint second = cards[1]->mapTo(screen, QPoint(0, 0));
        // Every card is tall enough for its wrapped description.
        for (CreateTypeCard *shown : cards)
            EXPECT_GE(shown->height(), shown->heightForWidth(shown->width()));
        if (c.layout == L::column) {
            EXPECT_GT(second.y(), first.y());
        } else {
            EXPECT_EQ(second.y(), first.y());
            // One pixel of slack covers a row whose width does not divide evenly between the
            // cards.
            EXPECT_NEAR(cards[0]->width(), cards[1]->width(), 1);
            EXPECT_EQ(cards[0]->height(), cards[1]->height());
        }
        // Reads cards[2], so a case expecting pairs must list at least three cards.
        if (c.layout == L::pairs) {
            // The odd third card starts the second row under the first.
            const QPoint third = cards[2]->mapTo(screen, QPoint(0, 0));
            EXPECT_GT(third.y(), first.y());
            EXPECT_EQ(third.x(), first.x());
            EXPECT_NEAR(cards[2]->width(), cards[0]->width(), 1);
        }
    }
}

// A press shrinks a card and its release grows it back and acts; the page comes in faded and
// slightly small.
TEST_F(BoardCreateScreenTest, TheCardsAndThePageMove)
{
    open();
    // No clock time has passed since open(), so the entrance cannot have finished.
    EXPECT_LT(screen->entranceShown(), 1.0);
    clock.advance(BoardCreateScreen::kEntrance + 20ms);
    EXPECT_EQ(screen->entranceShown(), 1.0);

    CreateTypeCard *scratch = card(CreateCard::scratch);
    QTest::mousePress(scratch, Qt::LeftButton);
    clock.advance(CreateTypeCard::kPress + 20ms);
    EXPECT_DOUBLE_EQ(scratch->scale(), CreateTypeCard::kPressedScale);
    EXPECT_EQ(screen->detail(), nullptr) << "a press alone does nothing";
    QTest::mouseRelease(scratch, Qt::LeftButton);
    clock.advance(CreateTypeCard::kPress + 20ms);
    EXPECT_DOUBLE_EQ(scratch->scale(), 1.0);
    EXPECT_TRUE(screen->detail());
}

// The ways without their services yet say so and stay on the picker.
TEST_F(BoardCreateScreenTest, TheWaysNotYetOfferedSaySoAndStay)
{
    // Needed for the import card to exist; without it card() would give null for that kind.
    container.read(devModeProvider.notifier())->setState(true);
    open();
    for (const CreateCard kind : {CreateCard::ai, CreateCard::import, CreateCard::templateBoard}) {
        QTest::mouseClick(card(kind), Qt::LeftButton);
        // Allows a full slide to pass, so a step wrongly taken would show in the checks below.
        clock.advance(BoardCreateScreen::kSlide);
        EXPECT_EQ(screen->state().step, 0);
        EXPECT_EQ(screen->detail(), nullptr);
    }
    EXPECT_FALSE(toastTexts().empty());
    EXPECT_EQ(toastTexts().front(), QString("The service is unavailable right now"));
}

TEST_F(BoardCreateScreenTest, WhatIsChosenSurvivesAReturnToThePicker)
{
    open();
    ScratchCreateView *view = toScratch();
    ASSERT_TRUE(view);
    EXPECT_EQ(screen->state().step, 1);
    EXPECT_DOUBLE_EQ(screen->slideProgress(), 1.0);
    auto *name = view->findChild<QLineEdit *>();
    ASSERT_TRUE(name);
    QTest::keyClicks(name, QStringLiteral("Breakfast"));
    // Index 6 relies on the palette's order: that swatch is the one giving #E8EAF6 below.
    view->colorPicker()->swatches()[6]->click();
    // The state follows each edit as it is made; the create button has not been pressed.
    EXPECT_EQ(screen->state().name, QString("Breakfast"));
    EXPECT_EQ(screen->state().backgroundColor, QString("#E8EAF6"));

    QTest::mouseClick(screen->backButton(), Qt::LeftButton);
    clock.advance(BoardCreateScreen::kSlide + 50ms);
    processPendingEvents();
    EXPECT_EQ(screen->state().step, 0);
    // Going back clears the chosen way but not the name or colour, which is what lets the second
    // visit restore them.
    EXPECT_FALSE(screen->state().selectedType);
    EXPECT_EQ(screen->detail(), nullptr);
    EXPECT_TRUE(went.empty()) << "back in a detail view returns to the picker";

    // The form is fetched again because the detail view was dropped on the way back; the old
    // pointer must not be used.
    view = toScratch();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->findChild<QLineEdit *>()->text(), QString("Breakfast"));
    EXPECT_EQ(view->colorPicker()->currentColor(), QString("#E8EAF6"));
}

// Each case types a name, creates the board, then follows its id from the sync push to the route
// and the stored row.
TEST_F(BoardCreateScreenTest, StartingFromScratchStoresTheBoardAndOpensItsEditor)
{
    struct Case {
        const char *name;
        BoardCreateScreenArguments arguments;
        const char *typed;
        const char *storedName;
        const char *editorQuery;
    };
    const Case cases[] = {
        {"own board, untouched", {}, "", "New board", ""},
        {"template, spaces", {true, std::nullopt, std::nullopt}, "   ", "New template", ""},
        {"workspace",
         {false, QString("p 1"), QString("x+y@z.co")},
         "  Breakfast ",
         "Breakfast",
         "?workspace=p%201&email=x%2By%40z.co"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        went.clear();
        // Cleared per case so that front() is the id of the board just created. The analytics
        // calls are left to pile up for the check after the loop.
        sync->pushed.clear();
        open(c.arguments);
        ScratchCreateView *view = toScratch();
        ASSERT_TRUE(view);
        QTest::keyClicks(view->findChild<QLineEdit *>(), QString::fromUtf8(c.typed));
        QTest::mouseClick(view->createButton(), Qt::LeftButton);
        // Creation finishes asynchronously and navigation is the signal awaited, so the push must
        // already be recorded by then.
        ASSERT_TRUE(waitUntil([&] { return !went.empty(); }));
        ASSERT_EQ(sync->pushed.size(), 1u);
        const QString id = sync->pushed.front();
        EXPECT_EQ(went.back(),
                  QStringLiteral("/board/") + id + QStringLiteral("/edit") + QString::fromUtf8(c.editorQuery));
        const BoardEntityPtr board = stored(id);
        ASSERT_TRUE(board);
        EXPECT_EQ(board->name, QString::fromUtf8(c.storedName));
        EXPECT_EQ(board->gridColumns, 6);
        EXPECT_EQ(board->gridRows, 5);
        EXPECT_EQ(board->backgroundColor, QString("#FAF8F5"));
        EXPECT_TRUE(board->showReadingLine);
        EXPECT_EQ(board->readingLinePosition, ReadingLinePosition::top);
        EXPECT_EQ(board->readingLineDisplayMode, ReadingLineDisplayMode::pictureAndWord);
        EXPECT_EQ(board->creationMethod, QString("scratch"));
        EXPECT_EQ(board->isTemplate, c.arguments.isTemplate);
        // A workspace marks the board as managed and names the counterpart user; without one both
        // fields stay empty.
        EXPECT_EQ(board->remoteRole, c.arguments.workspace ? std::optional<QString>("managed") : std::nullopt);
        EXPECT_EQ(board->remoteCounterpartUserId, c.arguments.workspace);
    }
    // One event per case, gathered over the whole loop, with text matching the 6 columns and 5
    // rows stored.
    EXPECT_EQ(createdGridSizes(), (std::vector<QString>{"6x5", "6x5", "6x5"}));
}

// A board that cannot be stored says so; the screen stays with every value, nothing is
// reported and nothing navigates.
TEST_F(BoardCreateScreenTest, AFailedWriteKeepsTheScreenAsItWas)
{
    open();
    ScratchCreateView *view = toScratch();
    ASSERT_TRUE(view);
    // The database handle is a parameter rather than a capture, so it is copied into the
    // coroutine's own frame and lives as long as the coroutine does.
    test::runTask([](std::shared_ptr<AppDatabase> db) -> QCoro::Task<> {
        // The trigger aborts inserts into boards alone, so reads still work and allBoards() can
        // confirm below that nothing was stored.
        co_await db->execute(QStringLiteral("CREATE TRIGGER fail_boards BEFORE INSERT ON boards "
                                            "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END"));
    }(container.read(databaseProvider)));
    QTest::keyClicks(view->findChild<QLineEdit *>(), QStringLiteral("Breakfast"));
    QTest::mouseClick(view->createButton(), Qt::LeftButton);
    // A failure never navigates, so the toast is the signal to wait for.
    ASSERT_TRUE(waitUntil([&] { return !toastTexts().empty(); }));
    EXPECT_EQ(toastTexts().front(), QString("The change could not be saved. Please try again."));
    EXPECT_TRUE(went.empty());
    EXPECT_TRUE(sync->pushed.empty());
    EXPECT_TRUE(createdGridSizes().empty());
    EXPECT_TRUE(allBoards().empty());
    EXPECT_EQ(screen->state().step, 1);
    // The same pointer shows that the form was kept, not rebuilt from the state.
    EXPECT_EQ(screen->scratchView(), view);
    EXPECT_EQ(screen->state().name, QString("Breakfast"));
}

// Back on the picker leaves once the page has faded: home, or the patient's workspace.
TEST_F(BoardCreateScreenTest, BackOnThePickerLeaves)
{
    struct Case {
        BoardCreateScreenArguments arguments;
        const char *lands;
    };
    // The workspace id is a path segment here, so its slash must be encoded: "a b/c" becomes
    // a%20b%2Fc, where a raw slash would split it in two.
    const Case cases[] = {
        {{}, "/home"},
        {{false, QString("a b/c"), QString("x+y@z.co")}, "/manage-patients/a%20b%2Fc?email=x%2By%40z.co"},
    };
    for (const Case &c : cases) {
        went.clear();
        open(c.arguments);
        // Completes the entrance first, so the value below 1.0 seen later comes from the fade out.
        clock.advance(BoardCreateScreen::kEntrance);
        QTest::mouseClick(screen->backButton(), Qt::LeftButton);
        // Stops halfway through the fade, when nothing may have navigated yet; the next advance
        // carries it well past the end.
        clock.advance(BoardCreateScreen::kEntrance / 2);
        EXPECT_TRUE(went.empty()) << "the page fades first";
        EXPECT_LT(screen->entranceShown(), 1.0);
        clock.advance(BoardCreateScreen::kEntrance);
        // Comparing the whole list also proves that leaving navigates exactly once.
        EXPECT_EQ(went, std::vector<QString>{QString::fromUtf8(c.lands)});
    }
}

} // namespace
} // namespace kivoru

namespace kivoru {
namespace {

// The picker and the scratch form as a new user sees them, saved next to the test binary
// (create_shots/*.png) in every language and in a phone-class landscape window.
TEST_F(BoardCreateScreenTest, ScreenshotsInEveryLanguage)
{
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/create_shots");
    QDir().mkpath(dir);
    struct Shot {
        const char *locale;
        const char *name;
        BoardCreateScreenArguments arguments;
        bool developerMode;
        QSize size;
    };
    const Shot shots[] = {
        {"en", "picker_three_en", {}, false, {1200, 800}},
        {"he", "picker_four_he", {}, true, {1200, 800}},
        {"ar", "picker_workspace_ar", {false, QString("p1"), QString("p@z.co")}, false, {800, 1000}},
        {"en", "picker_phone_en", {}, false, {820, 420}},
        {"he", "picker_phone_he", {}, true, {820, 420}},
    };
    for (const Shot &shot : shots) {
        SCOPED_TRACE(shot.name);
        // Set before open() so that the new screen is built in the shot's language.
        setLocalizationScope(&window, QLocale(QString::fromLatin1(shot.locale)));
        container.read(devModeProvider.notifier())->setState(shot.developerMode);
        open(shot.arguments, shot.size);
        // Lets the entrance finish, or the picture would show a faded, slightly shrunken page.
        clock.advance(BoardCreateScreen::kEntrance + 20ms);
        EXPECT_FALSE(screen->cards().empty());
        ASSERT_TRUE(window.grab().save(dir + u'/' + QString::fromLatin1(shot.name) + QStringLiteral(".png")));
    }
    // Three languages in two sizes give six pictures. Developer mode stays as the last shot left
    // it, which does not matter because the scratch card is offered either way.
    for (const char *locale : {"en", "he", "ar"}) {
        for (const QSize size : {QSize(1200, 900), QSize(820, 420)}) {
            setLocalizationScope(&window, QLocale(QString::fromLatin1(locale)));
            open({}, size);
            clock.advance(BoardCreateScreen::kEntrance + 20ms);
            ScratchCreateView *view = toScratch();
            ASSERT_TRUE(view);
            view->moreSettingsButton()->click();
            // Gives the opening settings time to unfold before the picture is taken.
            clock.advance(300ms);
            processPendingEvents();
            EXPECT_TRUE(screen->state().moreSettingsExpanded);
            // The width picks the suffix: 1200 gives "wide" and 820 gives "phone", as in
            // scratch_he_phone.png.
            const QString name = QStringLiteral("/scratch_%1_%2.png")
                                     .arg(QString::fromLatin1(locale), size.width() > 1000 ? "wide" : "phone");
            ASSERT_TRUE(window.grab().save(dir + name));
        }
    }
}

} // namespace
} // namespace kivoru
