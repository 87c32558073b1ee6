/*
 * Drives the real home screen with mouse and keyboard events and checks what it shows, where the
 * router goes and what the providers hold. The fixture supplies window, container, router and fake
 * services; start() builds the screen, so whatever must be there from the outset, such as
 * patients, a sign-in or a broadcast answer, is set before it. Later changes go through the store
 * or the providers and reach the widgets through the event loop, hence the waiting between steps.
 * A second group of tests sends boards to patients and follows the dialogs and messages, and a
 * last one saves pictures.
 */
#include "presentation/home/home_screen.h"

#include "home_screen_fixture.h"
#include "platform/asset_bundle.h"
#include "presentation/board_settings/board_settings_panel.h"
#include "presentation/home/board_card.h"
#include "presentation/home/board_card_menus.h"
#include "presentation/home/board_folder_card.h"
#include "presentation/home/board_propagation.h"
#include "presentation/home/header_text_button.h"
#include "presentation/home/home_board_sections.h"
#include "presentation/home/home_logic.h"
#include "presentation/home/home_providers.h"
#include "presentation/home/lock_button.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/widgets/end_side_panel.h"
#include "presentation/widgets/help_bubble.h"
#include "presentation/widgets/scaled_down_label.h"
#include "presentation/widgets/snack_bar.h"
#include "support/manual_ui_clock.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <algorithm>

namespace kivoru {
namespace {

using namespace std::chrono_literals;
using test::HomeScreenFixture;
using test::processPendingEvents;
using test::runTask;
using test::waitUntil;

using HomeScreenTest = HomeScreenFixture;

// The same click is made in both lock states, and the router's location tells the two outcomes
// apart.
TEST_F(HomeScreenTest, LockedTapOpensTheBoardUnlockedTapOpensTheMenu)
{
    start();
    add(test::namedBoard(QStringLiteral("b1"), QStringLiteral("Food")));
    BoardCard *card = waitForCard(QStringLiteral("b1"));
    ASSERT_TRUE(card);

    setLocked(false);
    // Looked up again because changing the lock can rebuild the sections, and the earlier pointer
    // may then belong to a card that is gone.
    card = waitForCard(QStringLiteral("b1"));
    QTest::mouseClick(card, Qt::LeftButton);
    processPendingEvents();
    DialogBarrier *sheet = home()->boardActions()->openSheet();
    ASSERT_TRUE(sheet);
    // The sheet is a general barrier; its content shows that it is the board menu and not some
    // other sheet.
    EXPECT_TRUE(qobject_cast<BoardMenuSheet *>(sheet->content()));
    EXPECT_EQ(router->location(), QStringLiteral("/home"));
    // Closed before the next click, which would otherwise land on the barrier instead of the card.
    sheet->finish();

    setLocked(true);
    card = waitForCard(QStringLiteral("b1"));
    QTest::mouseClick(card, Qt::LeftButton);
    processPendingEvents();
    EXPECT_EQ(router->location(), QStringLiteral("/board/b1"));
    // After the move to the board page the home may no longer exist, so it is asked for a sheet
    // only if it does.
    EXPECT_EQ(home() ? home()->boardActions()->openSheet() : nullptr, nullptr);
}

TEST_F(HomeScreenTest, SelectionModeTogglesCardsAndLockingEndsIt)
{
    start();
    add(test::namedBoard(QStringLiteral("b1"), QStringLiteral("Food")));
    setLocked(false);
    ASSERT_TRUE(waitForCard(QStringLiteral("b1")));
    // Needs the unlocked state set above; a locked home would refuse to select.
    home()->enterSelectionMode();
    processPendingEvents();
    BoardCard *card = waitForCard(QStringLiteral("b1"));
    QTest::mouseClick(card, Qt::LeftButton);
    processPendingEvents();
    EXPECT_EQ(container->read(homeSelectedBoardIdsProvider), (std::vector<QString>{QStringLiteral("b1")}));
    // The provider changes at once but the card is redrawn later, and perhaps replaced, so each
    // try looks the card up anew.
    EXPECT_TRUE(waitUntil([&] {
        BoardCard *now = home()->sections()->cardFor(QStringLiteral("b1"));
        return now && now->isSelected();
    }));

    // Unlocked, a tap on the lock button locks; locking leaves selection mode.
    QTest::mouseClick(home()->lockButton(), Qt::LeftButton);
    processPendingEvents();
    EXPECT_TRUE(container->read(homeLockProvider));
    EXPECT_FALSE(container->read(homeSelectionModeProvider));
    // Ending the mode has to clear the ids as well, or the next selection would start with old
    // boards in it.
    EXPECT_TRUE(container->read(homeSelectedBoardIdsProvider).empty());
}

TEST_F(HomeScreenTest, HoldingTheLockUnlocksAndAShortPressOnlyHelps)
{
    // Holding is measured on this clock, so the test decides how long a press lasts without really
    // waiting.
    test::ManualUiClock clock;
    start();
    // The PIN setting loads on its own time; the presses begin once its value is known, so that
    // the outcome does not depend on the loading.
    ASSERT_TRUE(waitUntil([&] { return container->read(pinLockProvider).hasValue(); }));
    LockButton *lock = home()->lockButton();
    EXPECT_FALSE(home()->isSettingsShown());

    QTest::mousePress(lock, Qt::LeftButton);
    // Still too short to unlock: 2000 ms ends in the help bubble, while the 2300 ms press further
    // down goes through.
    clock.advance(2000ms);
    QTest::mouseRelease(lock, Qt::LeftButton);
    processPendingEvents();
    EXPECT_TRUE(container->read(homeLockProvider));
    EXPECT_TRUE(lock->isHelpShowing());
    // An interrupted hold leaves no progress behind for the next press to continue from.
    EXPECT_EQ(lock->holdProgress(), 0.0);

    // This press closes the bubble; held through, it unlocks and its release keeps it open.
    QTest::mousePress(lock, Qt::LeftButton);
    EXPECT_FALSE(lock->isHelpShowing());
    clock.advance(2300ms);
    // The unlock happens while the button is still down; the release comes afterwards and must not
    // be taken for a tap that locks again.
    ASSERT_TRUE(waitUntil([&] { return !container->read(homeLockProvider); }));
    QTest::mouseRelease(lock, Qt::LeftButton);
    processPendingEvents();
    EXPECT_FALSE(container->read(homeLockProvider));
    EXPECT_FALSE(lock->isHelpShowing());
    EXPECT_TRUE(home()->isSettingsShown());
    EXPECT_FALSE(home()->isPatientsShown());
}

// The product name keeps its full size where the header has room and shrinks as a whole, never
// pushing the buttons off, where it has not.
TEST_F(HomeScreenTest, TheTitleScalesDownToFitACrowdedHeader)
{
    // Wide enough for the name at full size, which gives the reference for the crowded case.
    start(AppLanguage::en, QSize(1200, 800));
    ScaledDownLabel *title = home()->titleLabel();
    setLocked(false);
    container->read(devModeProvider.notifier())->setState(true);
    processPendingEvents();
    EXPECT_DOUBLE_EQ(title->scale(), 1.0);

    // The header's least width leaves the name nothing; half its width more gives it about half.
    const int crowded = home()->header()->minimumSizeHint().width() + int(title->naturalSize().width() / 2);
    // With a name 200 pixels wide by nature, for example, the window becomes 100 pixels wider than
    // the header's minimum, which leaves the name a scale of about 0.5.
    window->resize(crowded, 800);
    processPendingEvents();
    // A layout may refuse to shrink as far as asked, so the width is confirmed before the scale is
    // judged by it.
    ASSERT_EQ(home()->header()->width(), crowded);
    EXPECT_LT(title->scale(), 1.0);
    EXPECT_GT(title->scale(), 0.0);
    // Title and lock button are both mapped to the home's coordinates, since their own positions
    // are relative to their parents and cannot be compared.
    const QRect titleBox(title->mapTo(home(), QPoint(0, 0)), title->size());
    EXPECT_GE(titleBox.left(), 0);
    EXPECT_LE(titleBox.right(), home()->lockButton()->mapTo(home(), QPoint(0, 0)).x());
}

// "Board settings" of a card menu records the board; the home shows its settings at the end
// edge until the person closes them, which lets go of the board.
TEST_F(HomeScreenTest, BoardSettingsOpenInTheEndSidePanelUntilClosed)
{
    start();
    add(test::namedBoard(QStringLiteral("b1"), QStringLiteral("Food")));
    // Writes the chosen board where the card menu would, so the test needs no menu, then lets the
    // screen react.
    const auto chosen = [&](std::optional<QString> boardId) {
        container->read(homeBoardSettingsProvider.notifier())->setState(std::move(boardId));
        processPendingEvents();
    };

    chosen(QStringLiteral("b1"));
    EndSidePanel *panel = home()->boardSettingsPanel();
    // Stops here when there is no panel, as the following lines go through the pointer.
    ASSERT_TRUE(panel);
    auto *settings = qobject_cast<BoardSettingsPanel *>(panel->content());
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->boardId(), QStringLiteral("b1"));
    EXPECT_TRUE(settings->openingBoardOnly());
    EXPECT_EQ(panel->surfaceRect().width(), EndSidePanel::kMaxWidth);
    // QRect::right() is the last column inside the rectangle, hence the minus one: in a home 1200
    // pixels wide it is 1199.
    EXPECT_EQ(panel->surfaceRect().right(), home()->width() - 1) << "the end edge of a left-to-right screen";

    // Sent to the panel itself, so the close begins in the view and has to find its way back to
    // the provider.
    QTest::keyClick(panel, Qt::Key_Escape);
    processPendingEvents();
    // Closing must empty the provider too, or it would name a board whose settings are no longer
    // on screen.
    EXPECT_EQ(container->read(homeBoardSettingsProvider), std::nullopt);
    EXPECT_EQ(home()->boardSettingsPanel(), nullptr);

    // Cleared from elsewhere, the panel goes too.
    chosen(QStringLiteral("b1"));
    ASSERT_TRUE(home()->boardSettingsPanel());
    chosen(std::nullopt);
    EXPECT_EQ(home()->boardSettingsPanel(), nullptr);
    // The accessor may already give null while a closed panel still sits in the widget tree, so
    // the tree is searched as well.
    EXPECT_TRUE(home()->findChildren<EndSidePanel *>().isEmpty());
}

// A bubble that closed by itself is forgotten: the next short press explains again instead of
// being spent on closing a bubble that is no longer there.
TEST_F(HomeScreenTest, AfterTheLockHelpClosesByItselfTheNextPressHelpsAgain)
{
    test::ManualUiClock clock;
    start();
    ASSERT_TRUE(waitUntil([&] { return container->read(pinLockProvider).hasValue(); }));
    LockButton *lock = home()->lockButton();
    // One tap of 100 ms, far below the time that unlocks.
    const auto shortPress = [&] {
        QTest::mousePress(lock, Qt::LeftButton);
        clock.advance(100ms);
        QTest::mouseRelease(lock, Qt::LeftButton);
        processPendingEvents();
    };
    // Counts the bubbles in the window itself, apart from what the button believes, so a forgotten
    // one that is still alive would be noticed.
    const auto openOverlays = [&] { return lock->window()->findChildren<HelpOverlay *>().size(); };

    shortPress();
    ASSERT_TRUE(lock->isHelpShowing());
    // Covers the time the bubble takes to appear as well as the time it then stays open.
    clock.advance(std::chrono::milliseconds(HelpOverlay::kAutoCloseMs + HelpOverlay::kAppearMs));
    processPendingEvents();
    EXPECT_FALSE(lock->isHelpShowing());
    EXPECT_EQ(openOverlays(), 0);

    shortPress();
    EXPECT_TRUE(lock->isHelpShowing());
    // One bubble, not two: the second press made a new one and nothing of the first remains.
    EXPECT_EQ(openOverlays(), 1);
    EXPECT_TRUE(container->read(homeLockProvider));
}

TEST_F(HomeScreenTest, PatientsShowOnlyUnlockedSignedInWithPatients)
{
    // A built-in patient alone is enough for the button to show.
    patients = {Patient{.recipientId = QStringLiteral("builtin-he"), .isBuiltin = true}};
    auth->signIn(QStringLiteral("t@example.com"));
    // At 650 pixels the header has to use the compact form of its buttons, which is checked
    // further down.
    start(AppLanguage::en, QSize(650, 800));
    // Waiting for the patients first makes the next check meaningful: the button is hidden because
    // of the lock, not because the list has yet to load.
    ASSERT_TRUE(waitUntil([&] { return container->read(patientsProvider).hasValue(); }));
    EXPECT_FALSE(home()->isPatientsShown());
    setLocked(false);
    EXPECT_TRUE(waitUntil([&] { return home()->isPatientsShown(); }));
    // Narrow: icon buttons whose tooltips are the labels.
    auto *patientsButton = home()->findChild<HeaderTextButton *>(QStringLiteral("home-patients"));
    ASSERT_TRUE(patientsButton);
    EXPECT_TRUE(patientsButton->isIconOnly());
    EXPECT_EQ(patientsButton->toolTip(), QStringLiteral("Patients"));
    QTest::mouseClick(patientsButton, Qt::LeftButton);
    processPendingEvents();
    EXPECT_EQ(router->location(), QStringLiteral("/manage-patients"));
}

TEST_F(HomeScreenTest, BroadcastIsStoredAndAFailedFetchKeepsTheOldOne)
{
    // Set before start(), because the home fetches the message by itself when it opens.
    client->answer = Json::parse(R"({"enabled": true, "text": "Maintenance tonight"})");
    start();
    ASSERT_TRUE(waitUntil([&] { return container->read(broadcastMessageProvider).has_value(); }));
    EXPECT_TRUE(home()->isBroadcastShown());

    // Made after the first fetch has arrived, so the counts 1 and 2 belong to the two refreshes
    // requested below.
    QSignalSpy refreshed(home()->model(), &HomeScreenModel::broadcastRefreshed);
    client->answer = std::nullopt;
    home()->model()->refreshBroadcast();
    ASSERT_TRUE(waitUntil([&] { return refreshed.count() == 1; }));
    // The wait above is for the signal and not for the message: a failed fetch leaves the provider
    // unchanged, so there would be nothing else to wait for.
    EXPECT_EQ(container->read(broadcastMessageProvider),
              (BroadcastMessage{true, QStringLiteral("Maintenance tonight")}));

    client->answer = Json::parse(R"({"enabled": true})");
    home()->model()->refreshBroadcast();
    ASSERT_TRUE(waitUntil([&] { return refreshed.count() == 2; }));
    // An answer without a text is still a good answer. It replaces the old message with an empty
    // one, and that hides the button.
    EXPECT_EQ(container->read(broadcastMessageProvider), (BroadcastMessage{true, QString()}));
    processPendingEvents();
    EXPECT_FALSE(home()->isBroadcastShown());
}

// A click on a section's header closes and opens the section and keeps the choice.
TEST_F(HomeScreenTest, ASectionHeaderClosesAndOpensItsSection)
{
    // Comes before start(), so that the sections read and write their state in the store this test
    // inspects.
    test::ScopedPreferences scoped(preferences);
    start();
    add(test::namedBoard(QStringLiteral("b1"), QStringLiteral("Food")));
    ASSERT_TRUE(waitForCard(QStringLiteral("b1")));
    // Finds the header again at each use, since toggling may rebuild the section. It gives null
    // when the section is not there, which the waits below allow for.
    const auto header = [&] {
        auto *box = home()->sections()->findChild<QWidget *>(QStringLiteral("home-section-") +
                                                             SectionExpandNotifier::kMyBoards);
        return box ? box->findChild<HomeSectionHeader *>() : nullptr;
    };
    ASSERT_TRUE(header());
    EXPECT_TRUE(header()->isExpanded());

    QTest::mouseClick(header(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return header() && !header()->isExpanded(); }));
    // A closed section has no card for its board at all, not merely a hidden one.
    EXPECT_EQ(home()->sections()->cardFor(QStringLiteral("b1")), nullptr);
    EXPECT_EQ(preferences->getBool(SectionExpandNotifier::kKeyPrefix + SectionExpandNotifier::kMyBoards), false);

    QTest::mouseClick(header(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return header() && header()->isExpanded(); }));
    EXPECT_TRUE(waitForCard(QStringLiteral("b1")));
}

TEST_F(HomeScreenTest, FolderOpensItsBandAndBackClosesIt)
{
    start();
    add(test::namedBoard(QStringLiteral("f1"), QStringLiteral("Food folder"),
                         {.folderColor = QStringLiteral("#1E88E5")}));
    // Folders are boards with the folder flag; the flag is part of the record.
    BoardEntity folder = test::namedBoard(QStringLiteral("f2"), QStringLiteral("Games"));
    folder.isFolder = true;
    add(folder);
    add(test::namedBoard(QStringLiteral("m1"), QStringLiteral("Cards"), {.folderId = QStringLiteral("f2")}));
    add(test::namedBoard(QStringLiteral("m2"), QStringLiteral("Dice"), {.folderId = QStringLiteral("f2")}));
    BoardFolderCard *folderCard = nullptr;
    // The assignment inside the condition is intended: the wait ends when the lookup gives a card,
    // and that pointer is kept for the click.
    ASSERT_TRUE(waitUntil([&] { return (folderCard = home()->sections()->folderCardFor(QStringLiteral("f2"))); }));
    // Boards inside a closed folder have no card of their own, which makes the appearance of m1
    // the sign that the folder opened.
    EXPECT_EQ(home()->sections()->cardFor(QStringLiteral("m1")), nullptr);

    QTest::mouseClick(folderCard, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return home()->sections()->cardFor(QStringLiteral("m1")) != nullptr; }));
    const OpenFolders open = container->read(openCollectionFoldersProvider);
    ASSERT_EQ(open.size(), 1u);
    // Entries pair a collection key with a folder id, so second is the folder.
    EXPECT_EQ(open[0].second, QStringLiteral("f2"));
    EXPECT_TRUE(home()->sections()->folderCardFor(QStringLiteral("f2"))->isExpanded());

    // The first back is used up by the open folder, and the location is not touched until nothing
    // is left to close.
    home()->handleBack();
    processPendingEvents();
    EXPECT_TRUE(container->read(openCollectionFoldersProvider).empty());
    EXPECT_TRUE(waitUntil([&] { return home()->sections()->cardFor(QStringLiteral("m1")) == nullptr; }));
    // With nothing open, back asks to leave instead.
    home()->handleBack();
    processPendingEvents();
    EXPECT_NE(openDialog(), nullptr);
}

TEST_F(HomeScreenTest, AHomeMadeInsideTheWindowsScopeTakesItsLanguage)
{
    start(AppLanguage::ar);
    // Away and back: the second home is made while the window's scope is already set, so no
    // language change reaches it.
    router->go(QStringLiteral("/settings"));
    processPendingEvents();
    router->go(QStringLiteral("/home"));
    // Between the two pages home() can be null, and afterwards it is a different object from the
    // one start() made.
    ASSERT_TRUE(waitUntil([&] { return home() && home()->isVisible(); }));
    const AppLocalizations &arabic = l10nFor(AppLanguage::ar);
    // One text from each region: the title, the heading, a section header and the hint shown while
    // there are no boards.
    const QStringList expected{arabic.brandName(), arabic.homeCommunicationBoards(), arabic.homeMyBoards(),
                               arabic.homeCreateFirstBoard()};
    // Declared outside the wait so that, on failure, the message lists what was visible at the
    // last try.
    QStringList shown;
    const bool allShown = waitUntil([&] {
        shown.clear();
        for (const QLabel *label : home()->findChildren<QLabel *>())
            if (label->isVisible())
                shown << label->text();
        // The title is drawn by a ScaledDownLabel, which is asked for its text separately from the
        // plain labels.
        if (home()->titleLabel()->isVisible())
            shown << home()->titleLabel()->text();
        return std::all_of(expected.begin(), expected.end(), [&](const QString &text) { return shown.contains(text); });
    });
    EXPECT_TRUE(allShown) << shown.join(u'|').toStdString();
}

// Adds to the home fixture a fixed group of patients and a look at the message bar, both used by
// the sending tests.
class PropagationTest : public HomeScreenFixture {
protected:
    // Builds new values at each call, so a test can pick or compare patients without changing them
    // for others. The second has no e-mail address.
    std::vector<Patient> three() const
    {
        return {Patient{.recipientId = QStringLiteral("p1"), .recipientEmail = QStringLiteral("a@x")},
                Patient{.recipientId = QStringLiteral("p2")},
                Patient{.recipientId = QStringLiteral("p3"), .recipientEmail = QStringLiteral("c@x")}};
    }
    // Empty when no bar is showing, so a comparison fails readably instead of following a null
    // pointer.
    QString snack() const
    {
        SnackBar *bar = SnackBar::current(window.get());
        return bar ? bar->message() : QString();
    }
};

TEST_F(PropagationTest, ResultTextsForAllSentAndSomeFailed)
{
    start();
    bool done = false;
    bool result = false;
    // Runs one sending to its end. The assertion inside returns from this lambda alone, which is
    // also why the lambda must return nothing; the lines after a failed run still execute.
    const auto run = [&](QStringList ids, std::vector<Patient> to) {
        done = false;
        // The coroutine captures nothing, because the lambda object is gone at the end of the
        // statement while the coroutine may still be suspended. Ids and patients are copied into
        // its frame; the two references stay valid because the caller waits for the end.
        [](QWidget *context, ProviderContainer &c, QStringList boardIds, std::vector<Patient> list, bool &out,
           bool &finished) -> QCoro::Task<> {
            out = co_await runPropagation(context, c, boardIds, list);
            finished = true;
        }(home(), *container, ids, to, result, done);
        ASSERT_TRUE(waitUntil([&] { return done; }));
    };
    run({QStringLiteral("b1")}, {three()[0], three()[1]});
    EXPECT_TRUE(result);
    EXPECT_EQ(snack(), QStringLiteral("Sent one board to 2 patients"));
    EXPECT_EQ(openDialog(), nullptr);

    // One of three patients fails, so the text says 2 of 3 and 1 failed. The result is still true,
    // since some patients did receive the boards.
    sync->failingIds = {QStringLiteral("p2")};
    run({QStringLiteral("b1"), QStringLiteral("b2")}, three());
    EXPECT_TRUE(result);
    EXPECT_EQ(snack(), QStringLiteral("Boards were sent to 2 of 3 patients. Sending failed for 1."));

    // Empty lists send nothing.
    run({}, three());
    EXPECT_FALSE(result);
    // Still the two sendings from above: the record grows once per sending, not per patient, and
    // an empty list adds nothing.
    EXPECT_EQ(sync->sent.size(), 2u);
}

TEST_F(PropagationTest, AWholeFailureClosesTheDialogAndSaysSo)
{
    start();
    sync->failWhole = true;
    // Holds the sending open so that the progress dialog can be seen before the failure arrives.
    sync->held.holding = true;
    bool done = false;
    // Starts as true, so the false expected at the end must have come from runPropagation().
    bool result = true;
    [](QWidget *context, ProviderContainer &c, std::vector<Patient> list, bool &out, bool &finished) -> QCoro::Task<> {
        // A local of the coroutine, so it lives in the coroutine's frame for as long as the
        // sending is suspended.
        const QStringList ids{QStringLiteral("b1")};
        out = co_await runPropagation(context, c, ids, list);
        finished = true;
    }(home(), *container, three(), result, done);
    processPendingEvents();
    ASSERT_NE(openDialog(), nullptr);
    sync->held.release();
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_FALSE(result);
    processPendingEvents();
    // The dialog has to go on failure too; left open, its barrier would cover the screen and the
    // message.
    EXPECT_EQ(openDialog(), nullptr);
    EXPECT_EQ(snack(), QStringLiteral("The boards could not be sent. Please try again later."));
}

TEST_F(PropagationTest, LongSendingOffersCloseAndStillReportsWithTheWarning)
{
    // Created before the screen so that the dialog's delay is counted on it from the start.
    test::ManualUiClock clock;
    start();
    add(test::namedBoard(QStringLiteral("b1"), QStringLiteral("Food")));
    // Three links to boards that were not sent along: a named tile and an unnamed one on a known
    // board, and one on a board the store does not have.
    sync->dangling.addDangling(QStringLiteral("b1"), QStringLiteral("Home"));
    sync->dangling.addDangling(QStringLiteral("b1"), QString());
    sync->dangling.addDangling(QStringLiteral("gone"), QStringLiteral("Park"));
    sync->held.holding = true;
    bool done = false;
    bool result = false;
    [](QWidget *context, ProviderContainer &c, std::vector<Patient> list, bool &out, bool &finished) -> QCoro::Task<> {
        const QStringList ids{QStringLiteral("b1")};
        out = co_await runPropagation(context, c, ids, list);
        finished = true;
    }(home(), *container, three(), result, done);
    processPendingEvents();
    auto *progress = window->findChild<PropagationProgressDialog *>();
    ASSERT_TRUE(progress);
    EXPECT_EQ(progress->progressText(), QStringLiteral("Sending… (0/3)"));
    // The close button is absent at 9000 ms and present at 10100 ms, so the delay lies between the
    // two.
    clock.advance(9000ms);
    EXPECT_FALSE(progress->isCloseShown());
    clock.advance(1100ms);
    ASSERT_TRUE(progress->isCloseShown());
    // Closing takes away the dialog, not the sending: the work is still held and reports its
    // result below.
    QTest::mouseClick(progress->closeButton(), Qt::LeftButton);
    processPendingEvents();
    EXPECT_EQ(openDialog(), nullptr);

    sync->held.release();
    DialogBarrier *warning = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // Nothing timed moves unless this clock does, so each try pushes it on by 16 ms, about one
        // frame.
        clock.advance(16ms);
        return (warning = openDialog()) != nullptr;
    }));
    EXPECT_EQ(snack(), QStringLiteral("Sent one board to 3 patients"));
    QStringList lines;
    for (QLabel *line : warning->findChildren<QLabel *>(QStringLiteral("dangling-line")))
        lines << line->text();
    // Links are gathered in one line per board. The tile without a name gets a substitute text,
    // and the board that cannot be found is left out of its line, which then lists the tile alone.
    EXPECT_EQ(lines, (QStringList{QStringLiteral("• Food: ״Home״, Unnamed tile"), QStringLiteral("• ״Park״")}));
    // The warning is part of the sending's course, so it is answered before the test waits for the
    // end.
    warning->finish(true);
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_TRUE(result);
}

TEST_F(PropagationTest, ThePatientChooserListsOnlyOwnPatientsAndGivesTheTickedOnes)
{
    patients = three();
    // Put in front, so that a chooser that failed to leave it out would shift the boxes as well as
    // add a fourth.
    patients.insert(patients.begin(), Patient{.recipientId = QStringLiteral("builtin-he"), .isBuiltin = true});
    start();
    ASSERT_TRUE(waitUntil([&] { return container->read(patientsProvider).hasValue(); }));
    // The outer optional says whether the chooser has answered, the inner one what it answered:
    // empty when dismissed, the ticked patients otherwise. With one level, a dismissal would look
    // like no answer yet.
    std::optional<std::optional<std::vector<Patient>>> answer;
    const auto choose = [&] {
        answer.reset();
        [](QWidget *context, ProviderContainer &c,
           std::optional<std::optional<std::vector<Patient>>> &out) -> QCoro::Task<> {
            out = co_await showPatientMultiSelectSheet(context, c);
        }(home(), *container, answer);
        processPendingEvents();
    };
    choose();
    DialogBarrier *sheet = openDialog();
    ASSERT_TRUE(sheet);
    const QList<QCheckBox *> boxes = sheet->findChildren<QCheckBox *>();
    ASSERT_EQ(boxes.size(), 3);
    // Ticked from last to first on purpose: the answer comes in the order of the list, p1 and then
    // p3, not in the order of the clicks.
    QTest::mouseClick(boxes[2], Qt::LeftButton);
    QTest::mouseClick(boxes[0], Qt::LeftButton);
    QTest::mouseClick(sheet->findChild<QPushButton *>(QStringLiteral("selection-sheet-confirm")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    ASSERT_TRUE(answer->has_value());
    EXPECT_EQ(**answer, (std::vector<Patient>{three()[0], three()[2]}));

    // Dismissed: nothing.
    choose();
    ASSERT_TRUE(openDialog());
    openDialog()->finish();
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    EXPECT_FALSE(answer->has_value());
}

// The home screen with boards, previews and an open folder in each interface language, saved
// in "home_shots" beside the test program for a person to look at.
TEST_F(HomeScreenTest, ScreenshotsInEveryLanguage)
{
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/home_shots");
    QDir().mkpath(dir);
    // One picture: the interface language, the file to save, the word list that supplies the
    // tiles, and the names for two boards, a folder and the folder's two members, in that order.
    struct Shot {
        AppLanguage language;
        const char *file;
        const char *wordList;
        QStringList names;
    };
    const std::vector<Shot> shots{
        {AppLanguage::en, "home_en.png", "words.en.json", {"Breakfast", "Feelings", "Games", "Playground", "Family"}},
        {AppLanguage::he, "home_he.png", "words.json", {"ארוחת בוקר", "רגשות", "משחקים", "גן שעשועים", "משפחה"}},
        {AppLanguage::ar, "home_ar.png", "words.ar.json", {"الفطور", "المشاعر", "ألعاب", "الملعب", "العائلة"}},
    };
    for (const Shot &shot : shots) {
        // One test starts the screen several times, so the previous one is taken down by hand;
        // googletest would do it only after the last language.
        TearDown();
        // Each language gets a store of its own.
        test::ScopedDataDirectory store;
        start(shot.language, QSize(1200, 1000));
        const QJsonArray entries =
            QJsonDocument::fromJson(
                AssetBundle::instance()->load(QStringLiteral("assets/data/") + QString::fromLatin1(shot.wordList)))
                .array();
        // Also rules out an unread or malformed asset, which would give an empty array and a
        // remainder by zero below.
        ASSERT_GT(entries.size(), 100);
        // Each language writes its own boards into the same store.
        const QString p = QString::fromLatin1(shot.file).left(7);
        // Prefixes ids with the first seven characters of the file name, so b1 becomes "home_enb1"
        // in the English run and "home_heb1" in the Hebrew one.
        const auto id = [&p](const char *name) { return p + QString::fromLatin1(name); };
        // Shared by all calls of fill(), so each board goes on in the word list where the last one
        // stopped instead of repeating its tiles.
        int entry = 0;
        const auto fill = [&](const QString &boardId, int columns, int rows, bool folderTile) {
            // The entry advances at each turn but i only when a tile is added, so words without a
            // picture leave no gap in the grid. The loop ends with a full grid or an exhausted
            // list.
            for (int i = 0; i < columns * rows && entry < entries.size(); ++entry) {
                // Steps of seven spread the tiles over the list: entries 0, 1, 2 read words 0, 7,
                // 14, and the remainder wraps the index round at the end.
                const QJsonObject word = entries[entry * 7 % entries.size()].toObject();
                const QString path = word.value(QStringLiteral("image_path")).toString();
                if (path.isEmpty())
                    continue;
                // Cells fill row by row: with 4 columns, i = 5 lands in column 1 of row 1. The
                // word goes into wordHebrew in every language; what differs is the key it is read
                // from.
                TileEntity tile{.id = boardId + QString::number(i),
                                .boardId = boardId,
                                .wordHebrew = shot.language == AppLanguage::he
                                                  ? word.value(QStringLiteral("word_hebrew")).toString()
                                                  : word.value(QStringLiteral("word")).toString(),
                                .wordCategory =
                                    enumFromName<WordCategory>(word.value(QStringLiteral("word_category")).toString()),
                                .imageSource = ImageSource::arasaac,
                                .imagePath = path,
                                .kivoruId = word.value(QStringLiteral("kivoru_id")).toInt(),
                                .gridColumn = i % columns,
                                .gridRow = i / columns,
                                .createdAt = DateTime::now(),
                                .updatedAt = DateTime::now()};
                // Gives the preview one tile of the other shape; of the four boards filled here,
                // the first alone asks for it.
                if (folderTile && i == 0)
                    tile.tileShape = TileShape::folder;
                addTile(tile);
                ++i;
            }
        };
        const QStringList &n = shot.names;
        add(test::namedBoard(id("b1"), n[0], {.gridColumns = 4, .gridRows = 3, .sortOrder = 9}));
        fill(id("b1"), 4, 3, true);
        add(test::namedBoard(
            id("b2"), n[1],
            {.gridColumns = 5, .gridRows = 3, .sortOrder = 8, .cardBorderColor = QStringLiteral("#E91E63")}));
        fill(id("b2"), 5, 3, false);
        BoardEntity folder =
            test::namedBoard(id("f1"), n[2], {.sortOrder = 7, .folderColor = QStringLiteral("#FB8C00")});
        folder.isFolder = true;
        add(folder);
        add(test::namedBoard(id("m1"), n[3], {.gridColumns = 3, .gridRows = 2, .sortOrder = 6, .folderId = id("f1")}));
        fill(id("m1"), 3, 2, false);
        add(test::namedBoard(id("m2"), n[4], {.gridColumns = 4, .gridRows = 2, .sortOrder = 5, .folderId = id("f1")}));
        fill(id("m2"), 4, 2, false);
        // A folder without members, so the picture also shows how an empty one looks.
        BoardEntity empty = test::namedBoard(id("f2"), n[4] + QStringLiteral(" 2"),
                                             {.sortOrder = 4, .folderColor = QStringLiteral("#00897B")});
        empty.isFolder = true;
        add(empty);
        // Boards added to the store reach the screen later, so the folder card must exist before
        // it can be clicked.
        ASSERT_TRUE(waitUntil([&] { return home()->sections()->folderCardFor(id("f1")) != nullptr; }));
        QTest::mouseClick(home()->sections()->folderCardFor(id("f1")), Qt::LeftButton);
        // The member's card is the sign that the folder is open and will be in the picture.
        ASSERT_TRUE(waitUntil([&] { return home()->sections()->cardFor(id("m2")) != nullptr; }));
        // Pictures decode on their own time; give them a moment before the picture is taken.
        waitUntil([] { return false; }, 1500);
        const QImage image = window->grab().toImage();
        ASSERT_FALSE(image.isNull());
        // Saving reports failure by its return value, for instance when the folder could not be
        // made, so it is asserted.
        ASSERT_TRUE(image.save(dir + u'/' + QString::fromLatin1(shot.file)));
        // A board opens from the home screen.
        BoardCard *card = home()->sections()->cardFor(id("b1"));
        ASSERT_TRUE(card);
        QTest::mouseClick(card, Qt::LeftButton);
        processPendingEvents();
        // This leaves the home, which is harmless for the next language because its turn begins by
        // taking everything down.
        EXPECT_EQ(router->location(), QStringLiteral("/board/") + id("b1"));
    }
}

} // namespace
} // namespace kivoru
