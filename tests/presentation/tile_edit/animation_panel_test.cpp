/*
 * Drives the clip panel with a small list of known words and checks what it shows, reports and
 * plays. The tests open a panel through the fixture, act on it with keys and clicks, and compare
 * its cells and options with what the fixture recorded. A reported pick or option is stored there
 * and handed back through setInputs() while the signal is still being handled, so the panel can be
 * checked right after a click. The list comes through a provider, so changes to it are made before
 * the panel that should see them is opened.
 */
#include "presentation/tile_edit/animation_panel_fixture.h"

#include "presentation/tile_edit/clip_rules.h"
#include "presentation/tiles/tile_image.h"
#include "presentation/widgets/progress_ring.h"
#include "presentation/widgets/segmented_choice.h"

#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace kivoru {
namespace {

using test::kDrinkClip;
using test::kEatClip;
using test::kJumpClip;
using test::kNoPosterClip;
using test::kRunClip;
using test::kSleepClip;
using test::processPendingEvents;
using test::waitUntil;

// Stands in the order of the fixture's list, so comparing with it checks the order of the cells as
// well as their presence. The tests also rely on it when they pick cells by index: 2 is kSleepClip
// and 5 is kNoPosterClip.
const std::vector<int> kAllPanelClips{kEatClip, kDrinkClip, kSleepClip, kRunClip, kJumpClip, kNoPosterClip};

class AnimationPanelTest : public test::AnimationPanelFixture {};

TEST_F(AnimationPanelTest, ShowsOnlyProgressWhileTheListLoadsAndNothingWhenItFails)
{
    // Set before the panel is opened, because the read it holds back is started by the panel.
    listRead.holding = true;
    open(kEatClip);
    EXPECT_TRUE(shows(panel->progress()));
    EXPECT_FALSE(shows(panel->filterField()));
    EXPECT_FALSE(shows(panel->clipScroll()));
    EXPECT_FALSE(shows(panel->settings()));
    EXPECT_TRUE(panel->clipCells().empty());

    listRead.release();
    // The list arrives through the event loop after the release, so the cells are waited for
    // rather than expected at once.
    ASSERT_TRUE(waitUntil([&] { return !panel->clipCells().empty(); }));
    EXPECT_FALSE(shows(panel->progress()));
    EXPECT_TRUE(shows(panel->filterField()));
    EXPECT_TRUE(shows(panel->clipScroll()));
    EXPECT_TRUE(shows(panel->settings()));
    EXPECT_EQ(shownIds(), kAllPanelClips);

    // Another tile editor whose clip list cannot be read.
    delete panel;
    // With no list, the next read throws. The provider must also be invalidated, or the new panel
    // could be given the list that was already loaded.
    clips.reset();
    container.invalidate(animatedPictogramsProvider);
    // The same clip as before is selected, so the settings are hidden because of the failed list
    // and not for want of a selection.
    open(kEatClip);
    processPendingEvents();
    // The casts give the differing pointer types one common type, which the braced list needs.
    for (QWidget *part :
         {static_cast<QWidget *>(panel->progress()), static_cast<QWidget *>(panel->filterField()),
          static_cast<QWidget *>(panel->clipScroll()), static_cast<QWidget *>(panel->emptyLabel()), panel->settings()})
        EXPECT_FALSE(shows(part)) << part->objectName().toStdString();
}

// The settings depend on whether the tile's identifier is found in the list. So 12345 marks
// nothing and shows no settings, just like no clip, while a clip that lacks only its poster counts
// in full.
TEST_F(AnimationPanelTest, MarksTheTilesClipAndShowsItsSettingsOnlyForAClipOfTheList)
{
    struct Case {
        const char *name;
        std::optional<int> selected;
        std::vector<int> marked;
        bool settings;
    };
    const Case cases[] = {
        {"no clip", std::nullopt, {}, false},
        {"a clip of the list", kSleepClip, {kSleepClip}, true},
        {"a clip without poster", kNoPosterClip, {kNoPosterClip}, true},
        {"an identifier that is no clip", 12345, {}, false},
    };
    for (const Case &c : cases) {
        open(c.selected);
        EXPECT_EQ(shownIds(), kAllPanelClips) << c.name;
        EXPECT_EQ(selectedIds(), c.marked) << c.name;
        EXPECT_EQ(shows(panel->settings()), c.settings) << c.name;
    }
}

// A missing option shows as onTap or onActivate, but the tile still stores nothing; the last two
// checks guard that opening a tile does not alter it.
TEST_F(AnimationPanelTest, EmptyOptionsShowTheirDefaultsAndStoredOnesShowThemselves)
{
    struct Case {
        std::optional<QString> play;
        std::optional<QString> line;
        QString shownPlay;
        QString shownLine;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, QStringLiteral("onTap"), QStringLiteral("onActivate")},
        {QStringLiteral("loop"), QStringLiteral("static"), QStringLiteral("loop"), QStringLiteral("static")},
        {QStringLiteral("onTap"), QStringLiteral("loop"), QStringLiteral("onTap"), QStringLiteral("loop")},
    };
    for (const Case &c : cases) {
        open(kEatClip, c.play, c.line);
        // The choice knows only a segment number, and the mode list turns it into the stored name:
        // in the play modes, 0 is onTap and 1 is loop.
        EXPECT_EQ(clipPlayModes().at(panel->playModeChoice()->selected()), c.shownPlay);
        EXPECT_EQ(clipLineModes().at(panel->lineModeChoice()->selected()), c.shownLine);
        EXPECT_EQ(panel->playModeChoice()->segment(panel->playModeChoice()->selected())->text(),
                  c.shownPlay == QStringLiteral("loop") ? QStringLiteral("Loop") : QStringLiteral("On tap"));
    }
    // Opening showed the defaults without reporting them.
    EXPECT_TRUE(playModes.isEmpty());
    EXPECT_TRUE(lineModes.isEmpty());
}

// Spaces around the typed text are dropped, but those inside it count. "  e" searches for "e" and
// finds eat, sleep well and drink water, whereas "sleep w" needs its space to match. Case matters:
// "drink" finds drink water but not Drink. Three spaces leave nothing to search for, so the whole
// list returns.
TEST_F(AnimationPanelTest, FiltersByAPlainCaseSensitiveSubstringAndKeepsTheSettings)
{
    open(kDrinkClip, QStringLiteral("loop"));
    struct Case {
        QString typed;
        std::vector<int> shown;
    };
    const Case cases[] = {
        {QStringLiteral("drink"), {kNoPosterClip}},
        {QStringLiteral("Drink"), {kDrinkClip}},
        {QStringLiteral("  e"), {kEatClip, kSleepClip, kNoPosterClip}},
        {QStringLiteral("sleep w"), {kSleepClip}},
        {QStringLiteral("swim"), {}},
        {QStringLiteral("   "), kAllPanelClips},
    };
    for (const Case &c : cases) {
        // Key clicks add to what is in the field, so the text of the previous case has to go
        // first.
        panel->filterField()->clear();
        QTest::keyClicks(panel->filterField(), c.typed);
        processPendingEvents();
        const std::string name = c.typed.toStdString();
        EXPECT_EQ(shownIds(), c.shown) << name;
        EXPECT_EQ(shows(panel->emptyLabel()), c.shown.empty()) << name;
        EXPECT_EQ(shows(panel->clipScroll()), !c.shown.empty()) << name;
        // The tile's clip keeps its settings while the filter hides it.
        EXPECT_TRUE(shows(panel->settings())) << name;
        EXPECT_EQ(clipPlayModes().at(panel->playModeChoice()->selected()), QStringLiteral("loop")) << name;
    }
    EXPECT_EQ(panel->emptyLabel()->text(), QStringLiteral("No videos found"));
    EXPECT_TRUE(picked.empty()) << "filtering picks nothing";
}

// Starts without a clip, so the settings appear only after the first pick. The checks look at both
// ends: what the panel reported, and what it shows once the fixture has handed the new values
// back.
TEST_F(AnimationPanelTest, ReportsTapsAndFollowsTheValuesHandedBack)
{
    open();
    ASSERT_FALSE(shows(panel->settings()));

    // Cell 3 is kRunClip in the list order.
    QTest::mouseClick(panel->clipCells().at(3), Qt::LeftButton);
    EXPECT_EQ(picked, std::vector<int>{kRunClip});
    EXPECT_EQ(selectedIds(), std::vector<int>{kRunClip});
    ASSERT_TRUE(shows(panel->settings()));

    struct Tap {
        SegmentedChoice *choice;
        int segment;
    };
    const Tap taps[] = {
        {panel->playModeChoice(), 1},
        {panel->lineModeChoice(), 2},
        {panel->lineModeChoice(), 0},
        // The segments already chosen report nothing.
        {panel->lineModeChoice(), 0},
        {panel->playModeChoice(), 1},
        {panel->playModeChoice(), 0},
    };
    for (const Tap &tap : taps)
        tap.choice->segment(tap.segment)->click();
    // Six taps give four reports. The play choice goes to loop, is tapped there again in silence,
    // then goes to onTap; the line choice goes to static and loop, and its repeated tap is silent
    // too.
    EXPECT_EQ(playModes, (QStringList{QStringLiteral("loop"), QStringLiteral("onTap")}));
    EXPECT_EQ(lineModes, (QStringList{QStringLiteral("static"), QStringLiteral("loop")}));

    // Another clip keeps the options the owner holds.
    panel->playModeChoice()->segment(1)->click();
    QTest::mouseClick(panel->clipCells().at(0), Qt::LeftButton);
    EXPECT_EQ(picked, (std::vector<int>{kRunClip, kEatClip}));
    EXPECT_EQ(selectedIds(), std::vector<int>{kEatClip});
    // The pick changed only the clip. The fixture still holds loop for both options and hands them
    // back with the new identifier, so they must not fall to their defaults.
    EXPECT_EQ(clipPlayModes().at(panel->playModeChoice()->selected()), QStringLiteral("loop"));
    EXPECT_EQ(clipLineModes().at(panel->lineModeChoice()->selected()), QStringLiteral("loop"));
}

TEST_F(AnimationPanelTest, LaysTheCellsOutInFourColumnsInAScrollingArea)
{
    // Three rows: more than the area's height.
    for (int i = 0; i < 3; ++i)
        clips->push_back(test::panelClipOf(980001 + i, QStringLiteral("more")));
    // The direction is set on the window before open(), so the new panel is laid out in it from
    // the start.
    for (const bool rtl : {false, true}) {
        window.setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
        open(kEatClip);
        processPendingEvents();
        const QScrollArea *scroll = panel->clipScroll();
        EXPECT_EQ(scroll->height(), AnimationPanel::kGridHeight);
        const std::vector<ClipCell *> &cells = panel->clipCells();
        // The fixture's six clips and the three added make nine, which fill rows of 4, 4 and 1.
        ASSERT_EQ(cells.size(), 9u);
        const QRect first = cells[0]->geometry();
        const int viewport = scroll->viewport()->width();
        // Four cells share the width left by three gaps: with gaps of 8, a viewport of 368 would
        // give (368 - 24) / 4 = 86. The tolerance of 1 allows for rounding to whole pixels.
        EXPECT_NEAR(first.width(), (viewport - 3 * AnimationPanel::kGridSpacing) / 4.0, 1.0) << rtl;
        EXPECT_NEAR(first.width() / double(first.height()), ClipCell::kAspectRatio, 0.01) << rtl;
        // One row of four, the next row below it 8 px further, from the start side.
        for (int i = 1; i < 4; ++i) {
            EXPECT_EQ(cells[i]->y(), first.y()) << rtl << i;
            // QRect::right() is the last pixel inside the rectangle, so 1 more is taken off. A
            // cell at 0 with width 86 ends at 85, and a neighbour at 94 gives 94 - 85 - 1 = 8.
            // From right to left the two cells swap roles.
            const int gap = rtl ? cells[i - 1]->x() - cells[i]->geometry().right() - 1
                                : cells[i]->x() - cells[i - 1]->geometry().right() - 1;
            EXPECT_NEAR(gap, AnimationPanel::kGridSpacing, 1) << rtl << i;
        }
        // bottom() is also the last pixel inside, hence the 1 added before the spacing.
        EXPECT_EQ(cells[4]->y(), first.bottom() + 1 + AnimationPanel::kGridSpacing) << rtl;
        EXPECT_EQ(cells[4]->x(), first.x()) << rtl;
        // The first cell lies to the right of the second exactly when the layout runs from right
        // to left.
        EXPECT_EQ(first.x() > cells[1]->x(), rtl);
        // The rows are taller than the area: it scrolls.
        EXPECT_GT(scroll->widget()->height(), AnimationPanel::kGridHeight) << rtl;
        EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0) << rtl;
    }
}

TEST_F(AnimationPanelTest, PlaysOnlyTheSelectedClipAndShowsAFilmIconForAMissingPoster)
{
    open(kSleepClip);
    for (const ClipCell *cell : panel->clipCells()) {
        const PictureStatus expected = cell->clip().id == kNoPosterClip ? PictureStatus::failed : PictureStatus::ready;
        // Posters load in the background, so each cell gets up to 20 seconds to reach its final
        // state; the one without a picture must end as failed, not stay loading.
        EXPECT_TRUE(waitUntil([&] { return cell->posterStatus() == expected; }, 20000)) << cell->clip().id;
        EXPECT_EQ(cell->player() != nullptr, cell->clip().id == kSleepClip) << cell->clip().id;
    }
    const TileImage *player = panel->clipCells().at(2)->player();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->tile().kivoruId, kSleepClip);
    // The tile was opened without a play mode, which the options show as onTap, yet the preview in
    // the cell is set to loop.
    EXPECT_EQ(player->tile().animationPlayMode, QStringLiteral("loop"));

    // A selected clip without a poster shows the film icon, not a player.
    panel->setInputs(kNoPosterClip, std::nullopt, std::nullopt);
    processPendingEvents();
    EXPECT_EQ(panel->clipCells().at(2)->player(), nullptr);
    EXPECT_EQ(panel->clipCells().at(5)->player(), nullptr);
}

} // namespace
} // namespace kivoru
