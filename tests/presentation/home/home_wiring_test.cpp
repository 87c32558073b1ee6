// The home screen with its tools built in: card menus, multi-select with its bar, sending to
// patients and developer mode, each reached the way a person reaches them on "/home".

#include "presentation/home/home_screen.h"

#include "home_screen_fixture.h"
#include "presentation/home/board_card.h"
#include "presentation/home/board_card_menus.h"
#include "presentation/home/developer_tools.h"
#include "presentation/home/home_board_sections.h"
#include "presentation/home/home_providers.h"
#include "presentation/home/home_selection.h"
#include "presentation/widgets/end_side_panel.h"
#include "support/manual_ui_clock.h"

#include <QAction>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDir>
#include <QPushButton>
#include <QTest>

namespace kivoru {
namespace {

using namespace std::chrono_literals;
using test::HomeScreenFixture;
using test::processPendingEvents;
using test::waitUntil;

class HomeWiringTest : public HomeScreenFixture {
protected:
    void TearDown() override
    {
        // A menu left open would take the next test's clicks.
        if (router && home() && home()->boardActions()->openSheet())
            home()->boardActions()->openSheet()->finish();
        HomeScreenFixture::TearDown();
    }

    // A right click on the card, as the platform delivers it.
    void rightClick(BoardCard *card)
    {
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10), card->mapToGlobal(QPoint(10, 10)));
        QApplication::sendEvent(card, &event);
        processPendingEvents();
    }
    // The card menu open now: the sheet on the window's bottom edge.
    BoardMenuSheet *openMenu() const
    {
        DialogBarrier *sheet = home() ? home()->boardActions()->openSheet() : nullptr;
        if (!sheet || sheet->isFinished())
            return nullptr;
        auto *menu = qobject_cast<BoardMenuSheet *>(sheet->content());
        if (menu) {
            // It stands on the bottom edge of the window.
            EXPECT_EQ(sheet->panel()->geometry().bottom(), window->rect().bottom());
        }
        return menu;
    }
    static std::vector<QString> texts(BoardMenuSheet *menu)
    {
        std::vector<QString> found;
        for (QAction *action : menu->actions())
            if (!action->isSeparator())
                found.push_back(action->text());
        return found;
    }
    // Ticks every patient of the open chooser and presses its send button.
    void sendToAllListed()
    {
        DialogBarrier *sheet = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            sheet = openDialog();
            return sheet && sheet->findChild<QWidget *>(QStringLiteral("patient-multi-select"));
        }));
        QTest::mouseClick(sheet->findChild<QPushButton *>(QStringLiteral("selection-sheet-select-all")),
                          Qt::LeftButton);
        QTest::mouseClick(sheet->findChild<QPushButton *>(QStringLiteral("selection-sheet-confirm")), Qt::LeftButton);
    }
    QPushButton *multiSelectPill() const
    {
        return home()->sections()->findChild<QPushButton *>(QStringLiteral("home-multi-select"));
    }

    const std::vector<Patient> twoPatients{
        Patient{.recipientId = QStringLiteral("builtin-he"), .isBuiltin = true},
        Patient{.recipientId = QStringLiteral("p1"), .recipientEmail = QStringLiteral("a@x")}};
};

TEST_F(HomeWiringTest, ARightClickOnAnUnlockedHomeOpensTheOwnMenuWhoseSendReachesThePatients)
{
    patients = twoPatients;
    start();
    add(test::namedBoard(QStringLiteral("b1"), QStringLiteral("Food")));
    ASSERT_TRUE(waitUntil([&] { return container->read(patientsProvider).hasValue(); }));

    // Locked: a right click opens no menu.
    rightClick(waitForCard(QStringLiteral("b1")));
    EXPECT_EQ(openMenu(), nullptr);

    setLocked(false);
    rightClick(waitForCard(QStringLiteral("b1")));
    BoardMenuSheet *menu = openMenu();
    ASSERT_TRUE(menu);
    // The section's folder and border entries stand among them.
    EXPECT_EQ(texts(menu), (std::vector<QString>{"Open board", "Rename", "Set as opening board", "Move to folder",
                                                 "Board border", "Duplicate", "Send to patients", "Delete"}));
    QAction *send = nullptr;
    for (QAction *action : menu->actions())
        if (action->text() == u"Send to patients")
            send = action;
    ASSERT_TRUE(send);
    // The entry closes the sheet first, then acts.
    QTest::mouseClick(menu->rowOf(send), Qt::LeftButton);
    EXPECT_EQ(openMenu(), nullptr);
    sendToAllListed();
    ASSERT_TRUE(waitUntil([&] { return !sync->sent.empty(); }));
    EXPECT_EQ(sync->sent.front(), QStringList{QStringLiteral("b1")});

    // Locking closes a menu that is still open.
    rightClick(waitForCard(QStringLiteral("b1")));
    ASSERT_TRUE(openMenu());
    setLocked(true);
    EXPECT_EQ(openMenu(), nullptr);
}

TEST_F(HomeWiringTest, ThePillCardTapsAndTheBarSelectAndSendSeveralBoards)
{
    patients = twoPatients;
    start();
    add(test::namedBoard(QStringLiteral("b1"), QStringLiteral("Food")));
    add(test::namedBoard(QStringLiteral("b2"), QStringLiteral("Play")));
    ASSERT_TRUE(waitForCard(QStringLiteral("b2")));
    // No pill while locked.
    EXPECT_EQ(multiSelectPill(), nullptr);
    setLocked(false);
    ASSERT_TRUE(waitUntil([&] { return multiSelectPill() && multiSelectPill()->isVisible(); }));
    HomeSelectionBar *bar = home()->selectionBar();
    ASSERT_TRUE(bar);
    EXPECT_FALSE(bar->isVisible());

    QTest::mouseClick(multiSelectPill(), Qt::LeftButton);
    processPendingEvents();
    EXPECT_TRUE(container->read(homeSelectionModeProvider));
    EXPECT_TRUE(bar->isVisible());
    auto *label = bar->findChild<QLabel *>(QStringLiteral("label"));
    EXPECT_EQ(label->text(), QStringLiteral("Select boards"));

    // Taps select in the order made; no menu opens for a selectable card.
    QTest::mouseClick(waitForCard(QStringLiteral("b2")), Qt::LeftButton);
    processPendingEvents();
    QTest::mouseClick(waitForCard(QStringLiteral("b1")), Qt::LeftButton);
    processPendingEvents();
    EXPECT_EQ(openMenu(), nullptr);
    EXPECT_EQ(container->read(homeSelectedBoardIdsProvider),
              (std::vector<QString>{QStringLiteral("b2"), QStringLiteral("b1")}));
    EXPECT_EQ(label->text(), QStringLiteral("2 selected"));
    EXPECT_TRUE(waitUntil([&] { return waitForCard(QStringLiteral("b1"))->isSelected(); }));

    // The pill again: off, and the selection goes with it.
    QTest::mouseClick(multiSelectPill(), Qt::LeftButton);
    processPendingEvents();
    EXPECT_FALSE(container->read(homeSelectionModeProvider));
    EXPECT_TRUE(container->read(homeSelectedBoardIdsProvider).empty());
    EXPECT_FALSE(bar->isVisible());

    // Selected again and sent from the bar: both boards go, and selection mode ends.
    QTest::mouseClick(multiSelectPill(), Qt::LeftButton);
    processPendingEvents();
    QTest::mouseClick(waitForCard(QStringLiteral("b1")), Qt::LeftButton);
    QTest::mouseClick(waitForCard(QStringLiteral("b2")), Qt::LeftButton);
    processPendingEvents();
    auto *sendButton = bar->findChild<QPushButton *>(QStringLiteral("send"));
    ASSERT_TRUE(sendButton->isVisible());
    ASSERT_TRUE(sendButton->isEnabled());
    QTest::mouseClick(sendButton, Qt::LeftButton);
    sendToAllListed();
    ASSERT_TRUE(waitUntil([&] { return !container->read(homeSelectionModeProvider); }));
    ASSERT_EQ(sync->sent.size(), 1u);
    EXPECT_EQ(sync->sent.front(), (QStringList{QStringLiteral("b1"), QStringLiteral("b2")}));
    EXPECT_TRUE(container->read(homeSelectedBoardIdsProvider).empty());
    EXPECT_FALSE(bar->isVisible());
}

TEST_F(HomeWiringTest, InSelectionModeATemplateCardStillOpensItsMenu)
{
    start();
    add(test::namedBoard(QStringLiteral("t1"), QStringLiteral("Base"), {.isTemplate = true}));
    setLocked(false);
    // The template section starts collapsed.
    container->read(sectionExpandProvider.notifier())->toggle(SectionExpandNotifier::kTemplateBoards);
    BoardCard *card = waitForCard(QStringLiteral("t1"));
    ASSERT_TRUE(card);
    home()->enterSelectionMode();
    processPendingEvents();
    QTest::mouseClick(waitForCard(QStringLiteral("t1")), Qt::LeftButton);
    processPendingEvents();
    EXPECT_TRUE(container->read(homeSelectedBoardIdsProvider).empty());
    BoardMenuSheet *menu = openMenu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(texts(menu), (std::vector<QString>{"Open board", "Rename", "Set as opening board", "Delete"}));
}

// "Board settings" of a locked board's menu opens the home's end drawer over the home, with
// the board's settings; no page is opened, and closing the drawer forgets the board.
TEST_F(HomeWiringTest, BoardSettingsOpensTheEndDrawerAndNoPage)
{
    start();
    add(test::namedBoard(QStringLiteral("kb"), QStringLiteral("Keys"), {.isLocked = true}));
    setLocked(false);
    container->read(sectionExpandProvider.notifier())->toggle(SectionExpandNotifier::kSpecialBoards);
    BoardCard *card = waitForCard(QStringLiteral("kb"));
    ASSERT_TRUE(card);
    QTest::mouseClick(card, Qt::LeftButton);
    BoardMenuSheet *menu = openMenu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(texts(menu), (std::vector<QString>{"Open board", "Board settings"}));
    QAction *settings = menu->actions().back();
    QTest::mouseClick(menu->rowOf(settings), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return home()->boardSettingsPanel() != nullptr; }));
    EXPECT_TRUE(home()->boardSettingsPanel()->content()->findChild<QWidget *>());
    EXPECT_EQ(container->read(homeBoardSettingsProvider), QStringLiteral("kb"));
    EXPECT_EQ(router->location(), QStringLiteral("/home"));
    EXPECT_EQ(openMenu(), nullptr);

    home()->boardSettingsPanel()->dismiss();
    ASSERT_TRUE(waitUntil([&] { return container->read(homeBoardSettingsProvider) == std::nullopt; }));
    EXPECT_EQ(router->location(), QStringLiteral("/home"));
}

// A long press released without a move opens the editor of an own board; a pack board has no
// long press, and its release after the hold taps as usual.
TEST_F(HomeWiringTest, ALongPressOpensTheEditorOnlyWhereEnabled)
{
    test::ManualUiClock clock;
    start();
    add(test::namedBoard(QStringLiteral("pk"), QStringLiteral("Pack"), {.description = QStringLiteral("kivoru_pack")}));
    add(test::namedBoard(QStringLiteral("b1"), QStringLiteral("Food")));
    setLocked(false);
    struct Case {
        const char *id;
        const char *location;
        bool menu;
    };
    // The pack board first: the own board's editor leaves the home.
    const Case cases[] = {{"pk", "/home", true}, {"b1", "/board/b1/edit", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        BoardCard *card = waitForCard(QString::fromLatin1(c.id));
        ASSERT_TRUE(card);
        const QPoint centre = card->rect().center();
        QWidget *top = card->window();
        const QPoint inWindow = card->mapTo(top, centre);
        QPointer<BoardCard> held(card);
        QTest::mousePress(card, Qt::LeftButton, {}, centre);
        clock.advance(BoardCard::kLongPress + 100ms);
        // An own board's card is lifted for a drag by then; released where it was held, the
        // drag ends without a move.
        if (held && held->isVisible())
            QTest::mouseRelease(held, Qt::LeftButton, {}, centre);
        else
            QTest::mouseRelease(top, Qt::LeftButton, {}, inWindow);
        processPendingEvents();
        EXPECT_EQ(router->location(), QString::fromLatin1(c.location));
        EXPECT_EQ(openMenu() != nullptr, c.menu);
        if (openMenu())
            home()->boardActions()->openSheet()->finish();
    }
}

TEST_F(HomeWiringTest, FiveTitleTapsWithoutAPasswordKeepDeveloperModeOffAndItsButtonsFollowTheMode)
{
    if (!developerModePassword().isEmpty())
        GTEST_SKIP() << "this build has a developer password";
    start();
    QWidget *title = home()->header()->findChild<QWidget *>(QStringLiteral("home-title"));
    ASSERT_TRUE(title);
    QWidget *buttons = home()->header()->findChild<QWidget *>(QStringLiteral("developerButtons"));
    ASSERT_TRUE(buttons);
    EXPECT_FALSE(buttons->isVisible());
    for (int i = 0; i < 5; ++i)
        QTest::mouseClick(title, Qt::LeftButton);
    processPendingEvents();
    EXPECT_FALSE(container->read(devModeProvider));
    EXPECT_EQ(openDialog(), nullptr);
    EXPECT_FALSE(buttons->isVisible());

    container->read(devModeProvider.notifier())->setState(true);
    processPendingEvents();
    EXPECT_TRUE(buttons->isVisible());
    for (const char *name : {"exportAll", "builtinBoards", "log", "resetDatabase"})
        EXPECT_TRUE(buttons->findChild<QPushButton *>(QString::fromLatin1(name))) << name;
}

// The unlocked home in developer mode while selecting, in a left-to-right and a right-to-left
// language, saved in "home_shots" beside the test program for a person to look at.
TEST_F(HomeWiringTest, ScreenshotsOfTheToolsWhileSelecting)
{
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/home_shots");
    QDir().mkpath(dir);
    patients = twoPatients;
    for (const auto &[language, file] :
         std::vector<std::pair<AppLanguage, QString>>{{AppLanguage::en, QStringLiteral("home_tools_en.png")},
                                                      {AppLanguage::he, QStringLiteral("home_tools_he.png")}}) {
        TearDown();
        test::ScopedDataDirectory store;
        start(language, QSize(1200, 700));
        add(test::namedBoard(QStringLiteral("b1"), QStringLiteral("Food")));
        add(test::namedBoard(QStringLiteral("b2"), QStringLiteral("Play")));
        setLocked(false);
        container->read(devModeProvider.notifier())->setState(true);
        ASSERT_TRUE(waitUntil([&] { return multiSelectPill() && container->read(patientsProvider).hasValue(); }));
        QTest::mouseClick(multiSelectPill(), Qt::LeftButton);
        processPendingEvents();
        QTest::mouseClick(waitForCard(QStringLiteral("b2")), Qt::LeftButton);
        processPendingEvents();
        ASSERT_TRUE(waitUntil([&] { return waitForCard(QStringLiteral("b2"))->isSelected(); }));
        ASSERT_TRUE(home()->selectionBar()->isVisible());
        const QImage image = window->grab().toImage();
        ASSERT_FALSE(image.isNull());
        ASSERT_TRUE(image.save(dir + u'/' + file));
    }
}

} // namespace
} // namespace kivoru
