/*
 * Drives the settings panel for one board against the fixture's provider container and checks both
 * what it shows and what it writes back. The tests store an opening board first, build the panel
 * for a board id, and then poll with waitUntil until the panel has caught up. Clicks go through
 * the real check box, and their effect is read from the provider and the captured events.
 */
#include "presentation/board_edit/board_settings_panel.h"

#include "presentation/board/board_providers.h"
#include "presentation/home/home_tools_fixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace kivoru {
namespace {

using test::waitUntil;

class BoardSettingsPanelTest : public test::HomeToolsFixture {};

TEST_F(BoardSettingsPanelTest, AMissingBoardSaysSoAndOffersNoSection)
{
    setOpeningBoard(QStringLiteral("other"));
    BoardSettingsPanel panel(container, QStringLiteral("missing"), true, &window);
    window.show();
    ASSERT_TRUE(waitUntil([&] { return panel.isBoardMissing(); }));
    EXPECT_EQ(panel.titleLabel()->text(), QStringLiteral("Board not found"));
    // The title shows although the panel was built with true, the flag that hides the name of a
    // board that is found.
    EXPECT_TRUE(panel.titleLabel()->isVisible());
    EXPECT_FALSE(panel.openingBoardCheck()->isVisible());
    EXPECT_FALSE(panel.openingBoardHeading()->isVisible());
}

TEST_F(BoardSettingsPanelTest, TheOpeningBoardSwitchSetsAndClearsTheStoredBoard)
{
    // The settings first: storing a board reads them.
    setOpeningBoard(QStringLiteral("other"));
    add(test::namedBoard(QStringLiteral("b1"), QStringLiteral("Food")));
    BoardSettingsPanel panel(container, QStringLiteral("b1"), true, &window);
    window.show();
    QCheckBox *check = panel.openingBoardCheck();
    ASSERT_TRUE(waitUntil([&] { return check->isVisible(); }));
    EXPECT_EQ(panel.openingBoardHeading()->text(), QStringLiteral("Opening board"));
    EXPECT_EQ(check->text(), QStringLiteral("Open automatically when the app starts"));
    // Only the section: the board's name is not shown as a heading.
    EXPECT_FALSE(panel.titleLabel()->isVisible());
    EXPECT_FALSE(check->isChecked());

    check->click();
    // The stored id is polled rather than the box, which would look checked after a click even if
    // nothing had been saved.
    ASSERT_TRUE(waitUntil([&] { return container.read(defaultBoardIdProvider) == QStringLiteral("b1"); }));
    ASSERT_TRUE(waitUntil([&] { return captured(QStringLiteral("default_board_set")) == 1; }));
    EXPECT_TRUE(check->isChecked());

    check->click();
    // Switching off leaves no opening board at all: the "other" stored at the start does not come
    // back.
    ASSERT_TRUE(waitUntil([&] { return !container.read(defaultBoardIdProvider).has_value(); }));
    ASSERT_TRUE(waitUntil([&] { return captured(QStringLiteral("default_board_cleared")) == 1; }));
    EXPECT_FALSE(check->isChecked());

    // A choice made elsewhere (the application settings) shows in the switch.
    setOpeningBoard(QStringLiteral("b1"));
    EXPECT_TRUE(check->isChecked());
}

TEST_F(BoardSettingsPanelTest, TheFullFormIsHeadedByTheBoardsName)
{
    setOpeningBoard(QStringLiteral("b1"));
    add(test::namedBoard(QStringLiteral("b1"), QStringLiteral("Food")));
    BoardSettingsPanel panel(container, QStringLiteral("b1"), false, &window);
    window.show();
    ASSERT_TRUE(waitUntil([&] { return panel.openingBoardCheck()->isVisible(); }));
    EXPECT_EQ(panel.titleLabel()->text(), QStringLiteral("Food"));
    EXPECT_TRUE(panel.titleLabel()->isVisible());
    // b1 was stored before the panel was built, so the box must start checked without a click.
    EXPECT_TRUE(panel.openingBoardCheck()->isChecked());
}

} // namespace
} // namespace kivoru
