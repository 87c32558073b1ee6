/*
 * Checks the two hosts of the board settings, a side drawer and a full screen, which show the same
 * kind of pages widget. The tests cover which page appears, how the host closes or leaves, and
 * whether the board is then pushed to sync. Each test opens a host and waits for the pages to
 * report ready or missing before it touches what is on them. Pushed ids, closed drawers and
 * visited locations are recorded, so the effects of leaving can be compared exactly.
 */
#include "presentation/board_settings/board_settings_panel.h"
#include "presentation/board_settings/board_settings_screen.h"

#include "board_settings_fixture.h"
#include "presentation/board_settings/board_settings_form.h"
#include "presentation/board_settings/default_board_section.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/widgets/back_guard.h"
#include "presentation/widgets/end_side_panel.h"
#include "presentation/widgets/live_sliders.h"
#include "presentation/widgets/settings_row.h"
#include "presentation/widgets/toggle_switch.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace kivoru {
namespace {

using test::runWithin;
using test::valueWithin;
using test::waitUntil;
using State = BoardSettingsPages::State;

class BoardSettingsHostsTest : public test::BoardSettingsFixture {
protected:
    // Fixes the language, so the English texts compared below do not depend on the locale of the
    // machine.
    BoardSettingsHostsTest() { setLocalizationScope(&window, QLocale(QStringLiteral("en"))); }

    // The flag chooses between the drawer with the opening-board section alone and the one with
    // the full form. The window is shown first because the tests read isVisible(), which is false
    // under a hidden parent. The closed signal is connected before the drawer is handed out, so a
    // closing cannot be missed.
    EndSidePanel *openDrawer(const QString &id, bool openingBoardOnly)
    {
        window.show();
        auto *drawer = new EndSidePanel(&window, new BoardSettingsPanel(container, id, openingBoardOnly, &window));
        QObject::connect(drawer, &EndSidePanel::closed, &window, [this] { ++drawersClosed; });
        return drawer;
    }
    // The cast gives null for other content, so this is meant for drawers made by openDrawer,
    // whose content is a BoardSettingsPanel.
    static BoardSettingsPanel *panelOf(EndSidePanel *drawer)
    {
        return qobject_cast<BoardSettingsPanel *>(drawer->content());
    }

    // Counts over the whole test and not per drawer: after a second drawer closes, the value to
    // wait for is 2.
    int drawersClosed = 0;
};

TEST_F(BoardSettingsHostsTest, TheHomeDrawerHoldsOnlyTheOpeningBoardAndPushesNothing)
{
    add(test::namedBoard(QStringLiteral("b1"), QStringLiteral("Food")));
    EndSidePanel *drawer = openDrawer(QStringLiteral("b1"), true);
    BoardSettingsPanel *panel = panelOf(drawer);
    ASSERT_TRUE(waitUntil([&] { return panel->pages()->state() == State::ready; }));
    EXPECT_EQ(panel->titleLabel()->text(), QStringLiteral("Board settings"));
    // In this mode there is no form, so the section has to be reached through the pages and not
    // through form().
    EXPECT_EQ(panel->pages()->form(), nullptr);
    ASSERT_NE(panel->pages()->openingBoardSection(), nullptr);
    EXPECT_TRUE(panel->pages()->openingBoardSection()->isVisible());
    EXPECT_FALSE(panel->pages()->openingBoardSection()->toggle()->isChecked());
    // A choice made elsewhere (the application settings) shows in the switch.
    setOpeningBoard(QStringLiteral("b1"));
    EXPECT_TRUE(panel->pages()->openingBoardSection()->toggle()->isChecked());

    // Closing this drawer with its button pushes nothing, unlike the drawer with the full form.
    // The close is awaited first, since an empty list read earlier would prove little.
    panel->closeButton()->click();
    ASSERT_TRUE(waitUntil([&] { return drawersClosed == 1; }));
    EXPECT_TRUE(sync->pushed.empty());
}

TEST_F(BoardSettingsHostsTest, TheEditorDrawerPushesOnlyThroughItsCloseButton)
{
    add(test::namedBoard(QStringLiteral("b1"), QStringLiteral("Food")));
    EndSidePanel *byScrim = openDrawer(QStringLiteral("b1"), false);
    ASSERT_TRUE(waitUntil([&] { return panelOf(byScrim)->pages()->state() == State::ready; }));
    ASSERT_NE(panelOf(byScrim)->pages()->form(), nullptr);
    // Closes the drawer without going through the panel's close button. This case runs first,
    // while the list is still empty, so a push found later can be tied to the button.
    byScrim->dismiss();
    ASSERT_TRUE(waitUntil([&] { return drawersClosed == 1; }));
    EXPECT_TRUE(sync->pushed.empty());

    EndSidePanel *byButton = openDrawer(QStringLiteral("b1"), false);
    ASSERT_TRUE(waitUntil([&] { return panelOf(byButton)->pages()->state() == State::ready; }));
    panelOf(byButton)->closeButton()->click();
    ASSERT_TRUE(waitUntil([&] { return drawersClosed == 2; }));
    // Comparing the whole list asks for exactly one push, which also rules out a late one from the
    // drawer dismissed before.
    EXPECT_EQ(sync->pushed, std::vector<QString>{QStringLiteral("b1")});
}

TEST_F(BoardSettingsHostsTest, ABoardMissingOrDeletedMeanwhileIsNotFound)
{
    EndSidePanel *missing = openDrawer(QStringLiteral("nowhere"), false);
    ASSERT_TRUE(waitUntil([&] { return panelOf(missing)->pages()->state() == State::missing; }));
    EXPECT_EQ(panelOf(missing)->pages()->plainText(), QStringLiteral("Board not found"));
    // No header on the plain page.
    EXPECT_FALSE(panelOf(missing)->closeButton()->isVisible());

    // The same plain page is now reached the other way: the board exists and the form is ready
    // before the delete. The pages therefore have to follow the store while they are open, and not
    // just look the board up once.
    add(test::namedBoard(QStringLiteral("b1"), QStringLiteral("Food")));
    EndSidePanel *open = openDrawer(QStringLiteral("b1"), false);
    ASSERT_TRUE(waitUntil([&] { return panelOf(open)->pages()->state() == State::ready; }));
    runWithin(boards()->deleteBoard(QStringLiteral("b1")));
    ASSERT_TRUE(waitUntil([&] { return panelOf(open)->pages()->state() == State::missing; }));
    EXPECT_EQ(panelOf(open)->pages()->plainText(), QStringLiteral("Board not found"));
}

TEST_F(BoardSettingsHostsTest, TheScrollBarStandsOnTheEndSide)
{
    add(test::namedBoard(QStringLiteral("b1"), QStringLiteral("Food")));
    for (const char *language : {"en", "he", "ar"}) {
        // Set before the drawer is opened, so the drawer is laid out in this language's direction
        // from the start.
        setLocalizationScope(&window, QLocale(QString::fromLatin1(language)));
        EndSidePanel *drawer = openDrawer(QStringLiteral("b1"), false);
        BoardSettingsPages *pages = panelOf(drawer)->pages();
        ASSERT_TRUE(waitUntil([&] { return pages->state() == State::ready; })) << language;
        QScrollBar *bar = pages->scrollArea()->verticalScrollBar();
        ASSERT_TRUE(waitUntil([&] { return bar->isVisible(); })) << language;
        EXPECT_EQ(bar->width(), BoardSettingsPages::kScrollBarThickness) << language;
        // The bar's own position is relative to its parent inside the scroll area, so its left
        // edge is mapped to the area first. Right to left, that edge must be 0. Left to right,
        // edge plus width must equal the area's width: a bar 10 wide in an area of 400 would start
        // at 390.
        const int barX = bar->mapTo(pages->scrollArea(), QPoint(0, 0)).x();
        // One side is a std::string so that the characters are compared; two plain pointers would
        // compare addresses.
        const bool rightToLeft = language != std::string("en");
        if (rightToLeft)
            EXPECT_EQ(barX, 0) << language;
        else
            EXPECT_EQ(barX + bar->width(), pages->scrollArea()->width()) << language;
        drawer->dismiss();
    }
}

TEST_F(BoardSettingsHostsTest, ALanguageChangeRemakesTheRowsInTheNewLanguage)
{
    // The choice and the column count are set before opening, so the end of the test can tell
    // remade rows that read the board from rows that lost its values.
    setOpeningBoard(QStringLiteral("b1"));
    add(test::namedBoard(QStringLiteral("b1"), QStringLiteral("Food"), {.gridColumns = 4}));
    EndSidePanel *drawer = openDrawer(QStringLiteral("b1"), false);
    BoardSettingsPages *pages = panelOf(drawer)->pages();
    ASSERT_TRUE(waitUntil([&] { return pages->state() == State::ready; }));
    ASSERT_EQ(pages->form()->columnsRow()->label()->text(), QStringLiteral("Number of columns: 4"));

    setLocalizationScope(&window, QLocale(QStringLiteral("ar")));
    // The expected texts come from the Arabic localizations themselves, so rewording a translation
    // does not break the test.
    const AppLocalizations &arabic = l10nFor(AppLanguage::ar);
    // Headings and row labels are made anew.
    ASSERT_TRUE(waitUntil([&] {
        // The path to the label is walked again on each poll. A label pointer kept from before the
        // language change could point to a row that has since been replaced.
        return pages->openingBoardSection()->row()->label()->text() == arabic.boardSettingsOpenAutomatically();
    }));
    EXPECT_EQ(pages->form()->columnsRow()->label()->text(), arabic.boardSettingsColumns("4"));
    EXPECT_EQ(pages->form()->keepBackgroundRow()->label()->text(), arabic.boardSettingsKeepBackground());
    EXPECT_EQ(panelOf(drawer)->titleLabel()->text(), arabic.homeMenuBoardSettings());
    // The remade rows show the stored board.
    EXPECT_EQ(pages->form()->columnsSlider()->value(), 4);
    EXPECT_TRUE(pages->openingBoardSection()->toggle()->isChecked());
}

class BoardSettingsScreenTest : public test::BoardSettingsFixture {
protected:
    BoardSettingsScreenTest() { setLocalizationScope(&window, QLocale(QStringLiteral("en"))); }

    // The hook records the location instead of navigating, so leaving can be checked without a
    // router. The window is the screen's parent and owns it, so tests do not delete it.
    BoardSettingsScreen *open(const QString &id)
    {
        BoardSettingsScreenHooks hooks;
        hooks.go = [this](QWidget *, const QString &location) { locations.push_back(location); };
        auto *screen = new BoardSettingsScreen(container, {.boardId = id}, hooks, &window);
        screen->resize(800, 700);
        window.show();
        screen->show();
        return screen;
    }

    std::vector<QString> locations;
};

TEST_F(BoardSettingsScreenTest, BackLeavesForTheEditorAndRequestsAPush)
{
    add(test::namedBoard(QStringLiteral("b1"), QStringLiteral("Food")));
    BoardSettingsScreen *screen = open(QStringLiteral("b1"));
    ASSERT_TRUE(waitUntil([&] { return screen->pages()->state() == State::ready; }));
    EXPECT_EQ(screen->titleLabel()->text(), QStringLiteral("Board settings"));
    EXPECT_TRUE(screen->backButton()->isVisible());
    ASSERT_NE(screen->pages()->form(), nullptr);

    screen->backButton()->click();
    // Read without a wait, so both the navigation and the push request must have happened by the
    // time click() returns. The location is built from the id: b1 gives /board/b1/edit.
    EXPECT_EQ(locations, std::vector<QString>{QStringLiteral("/board/b1/edit")});
    EXPECT_EQ(sync->pushed, std::vector<QString>{QStringLiteral("b1")});
}

TEST_F(BoardSettingsScreenTest, APlainPageHasNoAppBarAndBackStillLeaves)
{
    BoardSettingsScreen *screen = open(QStringLiteral("gone"));
    ASSERT_TRUE(waitUntil([&] { return screen->pages()->state() == State::missing; }));
    EXPECT_EQ(screen->pages()->plainText(), QStringLiteral("Board not found"));
    // With the button hidden, the back guard is the way out that is left to test here.
    EXPECT_FALSE(screen->backButton()->isVisible());

    // The platform's back action.
    screen->backGuard()->handleBack();
    // Leaving uses the id the screen was given and not a loaded board, so even the missing board
    // gone yields its editor location and a push request.
    EXPECT_EQ(locations, std::vector<QString>{QStringLiteral("/board/gone/edit")});
    EXPECT_EQ(sync->pushed, std::vector<QString>{QStringLiteral("gone")});
}

} // namespace
} // namespace kivoru
