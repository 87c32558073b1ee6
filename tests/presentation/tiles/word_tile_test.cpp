/*
 * Presses a word tile with simulated mouse events and follows its ring, its press scale and its
 * two signals over time. Time comes from a manually advanced clock, so the 100 ms animation and
 * the 200 ms ring can be checked to the millisecond without waiting. The fixture builds container,
 * tile and signal counters, and tests that need a new tile have to connect the counters again. A
 * tap counts only on release, and edit mode sends a different signal and shows no ring.
 */
#include "presentation/tiles/word_tile.h"

#include "data/providers/settings_providers.h"
#include "platform/provider_container.h"
#include "support/event_loop.h"
#include "support/fake_user_settings_repository.h"
#include "support/manual_ui_clock.h"

#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace kivoru {
namespace {

using namespace std::chrono_literals;
using test::ManualUiClock;

TileEntity wordTileValue(TileShape shape = TileShape::rounded)
{
    return TileEntity{.id = QStringLiteral("t1"),
                      .boardId = QStringLiteral("b"),
                      .wordHebrew = QStringLiteral("שלום"),
                      .wordCategory = WordCategory::noun,
                      .imageSource = ImageSource::custom,
                      .tileShape = shape,
                      .displayMode = TileDisplayMode::wordOnly,
                      .createdAt = DateTime::fromSecondsSinceEpoch(1),
                      .updatedAt = DateTime::fromSecondsSinceEpoch(1)};
}

class WordTileTaps : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings = std::make_shared<test::FakeUserSettingsRepository>();
        // The provider is overridden with the interface type, hence the cast; the fixture keeps
        // the fake alive through its own pointer.
        container =
            std::make_unique<ProviderContainer>(std::vector<Override>{userSettingsRepositoryProvider.overrideWithValue(
                std::static_pointer_cast<UserSettingsRepository>(settings))});
        tile = std::make_unique<WordTile>(*container, wordTileValue());
        tile->resize(132, 132);
        countSignals();
        tile->show();
        test::processPendingEvents();
    }
    void TearDown() override
    {
        // The tile was built on a reference to the container, so it has to go first.
        tile.reset();
        container.reset();
    }

    // The connections belong to the current tile and end with it. Call this again after replacing
    // the tile, and reset the counters separately, as they live in the fixture.
    void countSignals()
    {
        QObject::connect(tile.get(), &WordTile::tapped, tile.get(), [this] { ++taps; });
        QObject::connect(tile.get(), &WordTile::editRequested, tile.get(), [this] { ++edits; });
    }
    // The middle of the 132 by 132 widget.
    void press() { QTest::mousePress(tile.get(), Qt::LeftButton, {}, QPoint(66, 66)); }
    void release(QPoint at = QPoint(66, 66)) { QTest::mouseRelease(tile.get(), Qt::LeftButton, {}, at); }

    ManualUiClock clock;
    std::shared_ptr<test::FakeUserSettingsRepository> settings;
    std::unique_ptr<ProviderContainer> container;
    std::unique_ptr<WordTile> tile;
    int taps = 0;
    int edits = 0;
};

TEST_F(WordTileTaps, UseModeTapShowsTheRingFor200msAfterTapUp)
{
    press();
    EXPECT_TRUE(tile->isPressed());
    EXPECT_EQ(taps, 0);
    // Halfway through the 100 ms animation the scale lies strictly between 1.0 and its final
    // value; 60 ms more takes it past the end, where it has to stay.
    clock.advance(50ms);
    EXPECT_LT(tile->pressScale(), 1.0);
    EXPECT_GT(tile->pressScale(), WordTile::kPressedScale);
    clock.advance(60ms);
    EXPECT_DOUBLE_EQ(tile->pressScale(), WordTile::kPressedScale);

    release();
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(tile->tapCount(), 1);
    EXPECT_TRUE(tile->isPressed());
    // The ring outlasts the scale: the tile is back at full size after 100 ms, while the ring
    // stays until exactly 200 ms after the release.
    clock.advance(199ms);
    EXPECT_TRUE(tile->isPressed());
    EXPECT_DOUBLE_EQ(tile->pressScale(), 1.0);
    clock.advance(1ms);
    EXPECT_FALSE(tile->isPressed());
}

TEST_F(WordTileTaps, ACancelledTapClearsTheRingAtOnceAndCallsNothing)
{
    // Released outside the tile.
    press();
    release(QPoint(400, 400));
    EXPECT_FALSE(tile->isPressed());
    EXPECT_EQ(taps, 0);
    EXPECT_EQ(tile->tapCount(), 0);

    // Dragged away.
    press();
    // A move of 34 pixels cancels the press although the pointer is still on the tile. The ring
    // goes at the move itself, and the later release inside the tile must not count as a tap.
    QTest::mouseMove(tile.get(), QPoint(100, 66));
    EXPECT_FALSE(tile->isPressed());
    release(QPoint(100, 66));
    EXPECT_EQ(taps, 0);
}

TEST_F(WordTileTaps, ASecondPressKeepsItsRingWhenTheFirstTapsTimerRunsOut)
{
    press();
    release();
    clock.advance(150ms);
    press();
    // Now 250 ms after the first release, so the first tap's 200 ms have run out during the second
    // press. That old timer must not clear the ring of the press still held.
    clock.advance(100ms);
    EXPECT_TRUE(tile->isPressed());
    release();
    EXPECT_EQ(taps, 2);
    clock.advance(200ms);
    EXPECT_FALSE(tile->isPressed());
}

TEST_F(WordTileTaps, EditModeTapRequestsOnlyAnEditAndShowsNoRing)
{
    // Edit mode keeps the press animation but drops the ring, and the tap reaches editRequested
    // instead of tapped.
    tile->setEditMode(true);
    press();
    EXPECT_FALSE(tile->isPressed());
    clock.advance(100ms);
    EXPECT_DOUBLE_EQ(tile->pressScale(), WordTile::kPressedScale);
    release();
    EXPECT_EQ(edits, 1);
    EXPECT_EQ(taps, 0);
    EXPECT_EQ(tile->tapCount(), 0);
    clock.advance(100ms);
    EXPECT_DOUBLE_EQ(tile->pressScale(), 1.0);
}

// How a press ends, and what is seen at given moments after it ended.
TEST_F(WordTileTaps, RingAndPressScaleOverTimeInUseAndEditMode)
{
    enum class End { tapUp, releasedOutside, draggedAway };
    struct Case {
        const char *name;
        bool editMode;
        End end;
        int afterMs;
        bool ring;
        int taps;
        int edits;
    };
    const Case cases[] = {
        {"use mode tap: ring right after tap up", false, End::tapUp, 0, true, 1, 0},
        {"use mode tap: ring still there at 199 ms", false, End::tapUp, 199, true, 1, 0},
        {"use mode tap: ring gone at 200 ms", false, End::tapUp, 200, false, 1, 0},
        {"use mode release outside: cleared at once", false, End::releasedOutside, 0, false, 0, 0},
        {"use mode drag: cleared at once", false, End::draggedAway, 0, false, 0, 0},
        {"edit mode tap: no ring, edit only", true, End::tapUp, 0, false, 0, 1},
        {"edit mode release outside: nothing called", true, End::releasedOutside, 0, false, 0, 0},
        {"edit mode drag: nothing called", true, End::draggedAway, 0, false, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new tile per case, so no ring, timer or tap count carries over. The clock runs on,
        // which does no harm because only elapsed time matters.
        tile = std::make_unique<WordTile>(*container, wordTileValue());
        tile->resize(132, 132);
        tile->setEditMode(c.editMode);
        taps = 0;
        edits = 0;
        countSignals();
        tile->show();
        test::processPendingEvents();

        press();
        EXPECT_EQ(tile->isPressed(), !c.editMode);
        // The press animation plays in both modes: 100 ms to 0.95.
        clock.advance(100ms);
        // Checked before the press ends, so the final check of 1.0 proves a real return and not a
        // scale that never moved.
        EXPECT_DOUBLE_EQ(tile->pressScale(), WordTile::kPressedScale);
        switch (c.end) {
        case End::tapUp:
            release();
            break;
        case End::releasedOutside:
            release(QPoint(400, 400));
            break;
        case End::draggedAway:
            // 54 pixels from the press point but still inside the tile, so it is the drag that
            // cancels and not leaving the tile.
            QTest::mouseMove(tile.get(), QPoint(120, 66));
            release(QPoint(120, 66));
            break;
        }
        clock.advance(std::chrono::milliseconds(c.afterMs));
        EXPECT_EQ(tile->isPressed(), c.ring);
        EXPECT_EQ(taps, c.taps);
        // The tile's own counter has to agree with the number of signals; an edit tap raises
        // neither.
        EXPECT_EQ(tile->tapCount(), c.taps);
        EXPECT_EQ(edits, c.edits);
        // Every end runs the press animation back within 100 ms.
        clock.advance(100ms);
        EXPECT_DOUBLE_EQ(tile->pressScale(), 1.0);
    }
}

TEST_F(WordTileTaps, TheRingIsDrawnOutsideTheTileInTheAccentColour)
{
    // Takes a pixel 3 from the left edge at mid height. The ring appears there because the widget
    // is larger than the tile drawn in it and keeps a margin around it.
    const auto ringPixel = [this] { return tile->grab().toImage().pixelColor(3, 66); };
    const QColor before = ringPixel();
    press();
    const QColor pressed = ringPixel();
    EXPECT_NE(pressed, before);
    // rgb() leaves transparency out, so only the colour itself is compared.
    EXPECT_EQ(pressed.rgb(), QColor::fromRgba(AppPalette::light.accent).rgb());
    // Switched while the button is still held: the accent colour has to vanish from the margin
    // without a release.
    tile->setEditMode(true);
    EXPECT_NE(ringPixel().rgb(), QColor::fromRgba(AppPalette::light.accent).rgb());
}

} // namespace
} // namespace kivoru
