/*
 * Drives a ReadingLine with mouse events and a clock moved by hand, then checks the signals,
 * geometry and painted pixels that follow. The fixture puts the strip in a window and counts its
 * signals in `calls`; `show` gives it inputs and a size before the window appears. A test then
 * alters its own copy of the inputs and passes it to `setInputs` again, as a host does after a
 * change. Timed effects need `clock.advance` between an action and the check of its result. One
 * test stands apart from the fixture and compares the colours of a button rendered to an image.
 */
#include "presentation/widgets/reading_line.h"

#include "presentation/theme/app_style.h"
#include "presentation/widgets/grid_tiles.h"
#include "support/event_loop.h"
#include "support/manual_ui_clock.h"

#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace kivoru {
namespace {

using namespace std::chrono_literals;
using test::gridTile;
using test::ManualUiClock;
using test::processPendingEvents;

// Ids come from the position, so {"I", "want"} gives the tiles t0 and t1, and a repeated word
// still gets an id of its own.
std::vector<TileEntityPtr> wordTiles(const QStringList &list)
{
    std::vector<TileEntityPtr> tiles;
    for (int i = 0; i < list.size(); ++i)
        tiles.push_back(gridTile(QStringLiteral("t%1").arg(i), list[i]));
    return tiles;
}

// Counts the signals the strip emits.
struct Calls {
    int speak = 0, clear = 0, del = 0, home = 0, letter = 0, magnifier = 0, editTap = 0, editPress = 0, editCancel = 0;
    // Indexes in order of arrival. Comparing with a one-element vector checks both the index and
    // that no second tap was reported.
    std::vector<int> chips;
};

class ReadingLineViewTest : public ::testing::Test {
protected:
    void SetUp() override { remake(); }

    // The strip at the bottom of a window whose size decides the screen class.
    void remake()
    {
        // Assigning the new window deletes the old one and, through Qt parenting, the strip inside
        // it, so `line` must be set again at once. `calls` is not reset, so counts carry on across
        // a remake.
        window = std::make_unique<QWidget>();
        line = new ReadingLine(window.get());
        QObject::connect(line, &ReadingLine::speakRequested, [this] { ++calls.speak; });
        QObject::connect(line, &ReadingLine::clearRequested, [this] { ++calls.clear; });
        QObject::connect(line, &ReadingLine::deleteRequested, [this] { ++calls.del; });
        QObject::connect(line, &ReadingLine::backspaceLetterRequested, [this] { ++calls.letter; });
        QObject::connect(line, &ReadingLine::chipTapped, [this](int i) { calls.chips.push_back(i); });
        QObject::connect(line, &ReadingLine::backOrHomeRequested, [this] { ++calls.home; });
        QObject::connect(line, &ReadingLine::editTapped, [this] { ++calls.editTap; });
        QObject::connect(line, &ReadingLine::editPressed, [this] { ++calls.editPress; });
        QObject::connect(line, &ReadingLine::editCancelled, [this] { ++calls.editCancel; });
        QObject::connect(line, &ReadingLine::magnifierToggleRequested, [this] { ++calls.magnifier; });
    }

    ReadingLineInputs inputs(std::vector<TileEntityPtr> entries)
    {
        // Fields not named here keep the defaults of ReadingLineInputs; a test sets the others on
        // the returned value.
        return {.entries = std::move(entries), .editButton = true};
    }

    // The inputs go in before the height is asked for, because the height depends on them: at
    // 390x844, with the buttons at the bottom and a safe area of 20, the strip is 182 high and
    // starts at y = 662. The window is resized first, since its size picks the screen class.
    void show(ReadingLineInputs in, QSize size = {1280, 800})
    {
        window->resize(size);
        line->setInputs(std::move(in));
        const int height = line->heightForWidth(size.width());
        line->setGeometry(0, size.height() - height, size.width(), height);
        window->show();
        // Handling one event may post another, such as a further layout request, so a single pass
        // could leave the geometry unsettled.
        for (int i = 0; i < 4; ++i)
            processPendingEvents();
    }

    static void click(QWidget *widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center()); }

    // Declared before the window and so destroyed after it: the widgets do not outlive the clock.
    ManualUiClock clock;
    std::unique_ptr<QWidget> window;
    // Owned by `window` as its child, so it must not be deleted here.
    ReadingLine *line = nullptr;
    Calls calls;
};

TEST_F(ReadingLineViewTest, AnEmptyLineDimsItsSentenceButtonsAndIgnoresThem)
{
    show(inputs({}));
    for (ReadingLineButton *button : {line->speakButton(), line->clearButton(), line->backspaceButton()}) {
        EXPECT_FALSE(button->isActionEnabled());
        // Press and release are sent apart so that the scale can be read while the button is held
        // down.
        QTest::mousePress(button, Qt::LeftButton, {}, button->rect().center());
        clock.advance(100ms);
        EXPECT_DOUBLE_EQ(button->pressScale(), 1.0) << "a disabled button does not shrink";
        QTest::mouseRelease(button, Qt::LeftButton, {}, button->rect().center());
    }
    // The counters only go up, so a sum of zero means that none of the three signals came.
    EXPECT_EQ(calls.speak + calls.clear + calls.del, 0);
    // Going home does not depend on there being a sentence, so this button still acts on an empty
    // line.
    click(line->homeButton());
    EXPECT_EQ(calls.home, 1);
    EXPECT_FALSE(line->chips()->isVisible());
}

TEST_F(ReadingLineViewTest, ButtonsShrinkWhilePressedAndActOnRelease)
{
    show(inputs(wordTiles({QStringLiteral("אני"), QStringLiteral("רוצה")})));
    ReadingLineButton *speak = line->speakButton();
    QTest::mousePress(speak, Qt::LeftButton, {}, speak->rect().center());
    clock.advance(100ms);
    EXPECT_NEAR(speak->pressScale(), 0.85, 1e-9);
    // The press has already shrunk the button, but the signal waits for the release.
    EXPECT_EQ(calls.speak, 0);
    QTest::mouseRelease(speak, Qt::LeftButton, {}, speak->rect().center());
    EXPECT_EQ(calls.speak, 1);
    clock.advance(100ms);
    EXPECT_NEAR(speak->pressScale(), 1.0, 1e-9);
    click(line->clearButton());
    EXPECT_EQ(calls.clear, 1);
}

// Each kind of button paints its fill and ring in its own colours, faded while disabled and
// stronger in high contrast.
TEST(ReadingLineButtonLook, EachKindPaintsItsFillAndRing)
{
    using Kind = ReadingLineButton::Kind;
    constexpr Argb ink = 0xFF2D3436;
    constexpr Argb filledColour = 0xFF1565C0;
    // Source-over blending of a colour at the given alpha on an opaque base. The red of `ink`, 45,
    // at alpha 120 on white gives 45 * 0.47 + 255 * 0.53, about 156.
    const auto over = [](Argb colour, int alpha, QColor base) {
        const double a = alpha / 255.0;
        return QColor::fromRgbF(float(toQColor(colour).redF() * a + base.redF() * (1 - a)),
                                float(toQColor(colour).greenF() * a + base.greenF() * (1 - a)),
                                float(toQColor(colour).blueF() * a + base.blueF() * (1 - a)));
    };
    struct Case {
        const char *name;
        Kind kind;
        bool enabled;
        bool highContrast;
        QColor fill;
        QColor ring;
        // Picks the depth at which the ring is sampled and is not measured itself: 4 samples at y
        // = 2, while 2 and 2.5 sample at y = 1. A width of 0 also samples y = 1, where the fill
        // colour is expected because there is no ring.
        double ringWidth;
    };
    const Case cases[] = {
        {"outlined", Kind::outlined, true, false, Qt::white, over(ink, 120, Qt::white), 2},
        {"outlined, disabled", Kind::outlined, false, false, Qt::white, over(ink, 40, Qt::white), 2},
        {"outlined, high contrast", Kind::outlined, true, true, Qt::black, toQColor(ink), 2.5},
        {"filled", Kind::filled, true, false, toQColor(filledColour), toQColor(filledColour), 0},
        {"filled, high contrast", Kind::filled, true, true, toQColor(filledColour), Qt::white, 2},
        {"speak", Kind::speak, true, false, Qt::white, over(0xFF388E3C, 200, Qt::white), 4},
        {"speak, disabled", Kind::speak, false, false, Qt::white, over(0xFF388E3C, 80, Qt::white), 4},
        {"speak, high contrast", Kind::speak, true, true, Qt::black, toQColor(0xFF66BB6A), 4},
    };
    // Three steps per channel leave room for rounding between the blend computed here and the
    // painted one.
    const auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 &&
               std::abs(a.blue() - b.blue()) <= 3;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ReadingLineButton button(c.kind);
        button.resize(60, 60);
        // The speak cases are given `ink` too, yet expect a green ring, which shows that this kind
        // does not take its ring from the colour set here.
        button.setColours(c.kind == Kind::filled ? filledColour : ink);
        button.setActionEnabled(c.enabled);
        button.setHighContrast(c.highContrast);
        // `grab` renders the widget into a pixmap, so the button need not be shown.
        const QImage image = button.grab().toImage();
        // Down the middle from the top: the ring, then the fill above the icon.
        const QColor ring = image.pixelColor(30, std::max(1, int(c.ringWidth / 2)));
        const QColor fill = image.pixelColor(30, 9);
        EXPECT_TRUE(near(fill, c.fill)) << fill.name().toStdString() << " for " << c.fill.name().toStdString();
        EXPECT_TRUE(near(ring, c.ring)) << ring.name().toStdString() << " for " << c.ring.name().toStdString();
    }
}

TEST_F(ReadingLineViewTest, BackspaceRemovesTheSelectedChipOrTheLastOrTypesBack)
{
    ReadingLineInputs in = inputs(wordTiles({QStringLiteral("אני"), QStringLiteral("רוצה"), QStringLiteral("מים")}));
    show(in);
    // With nothing selected the button asks for a plain delete, which carries no index.
    click(line->backspaceButton());
    EXPECT_EQ(calls.del, 1);

    // With a chip selected the same button reports that chip through chipTapped instead, so `del`
    // stays at 1.
    in.selectedIndex = 1;
    line->setInputs(in);
    click(line->backspaceButton());
    EXPECT_EQ(calls.del, 1);
    EXPECT_EQ(calls.chips, std::vector<int>{1});

    // The selection from the step above is still set, so this also shows that typing back a letter
    // comes before the selected chip on a locked board.
    in.locked = true;
    in.editable = false;
    in.letterBackspace = true;
    line->setInputs(in);
    click(line->backspaceButton());
    EXPECT_EQ(calls.letter, 1);

    // Locked and with no letter to take back, the button has nothing left to do, although the line
    // still holds three words.
    in.letterBackspace = false;
    line->setInputs(in);
    EXPECT_FALSE(line->backspaceButton()->isActionEnabled());
}

TEST_F(ReadingLineViewTest, TappingAChipReportsItsIndex)
{
    // Set against the direction of the English words, so that the order checked below can come
    // only from the content.
    window->setLayoutDirection(Qt::RightToLeft);
    show(inputs(wordTiles({QStringLiteral("I"), QStringLiteral("want"), QStringLiteral("water")})));
    // The rectangles are in the coordinates of the chips widget, which is why the click below goes
    // to that widget and not to the strip.
    const std::vector<QRectF> rects = line->chips()->chipRects();
    ASSERT_EQ(rects.size(), 3u);
    // An English sentence lies left to right, also in a right-to-left interface.
    EXPECT_LT(rects[0].left(), rects[1].left());
    QTest::mouseClick(line->chips(), Qt::LeftButton, {}, rects[2].center().toPoint());
    EXPECT_EQ(calls.chips, std::vector<int>{2});
}

TEST_F(ReadingLineViewTest, HebrewChipsRunRightToLeftFromTheStartSide)
{
    show(inputs(wordTiles({QStringLiteral("אני"), QStringLiteral("רוצה")})));
    ReadingLineChips *chips = line->chips();
    // No direction is set on the window here; the Hebrew words decide it.
    EXPECT_EQ(chips->contentDirection(), Qt::RightToLeft);
    const std::vector<QRectF> rects = chips->chipRects();
    EXPECT_GT(rects[0].left(), rects[1].left());
    // The first chip touches the right edge, so a short sentence begins at its start side and is
    // not centred.
    EXPECT_NEAR(rects[0].right(), chips->width(), 1e-6);
}

TEST_F(ReadingLineViewTest, TheChipsScrollToTheEndOnlyWhenTheLineGrows)
{
    QStringList list;
    for (int i = 0; i < 30; ++i)
        list << QStringLiteral("word%1").arg(i);
    ReadingLineInputs in = inputs(wordTiles(list));
    show(in, {700, 700});
    ReadingLineChips *chips = line->chips();
    ASSERT_GT(chips->maxOffset(), 0);
    // The first fill does not count as growth: thirty chips that overflow the strip are shown from
    // their start.
    EXPECT_DOUBLE_EQ(chips->offset(), 0);

    // Going from 30 to 31 entries starts an animated scroll, and 300 ms is enough for it to reach
    // the end.
    in.entries.push_back(gridTile(QStringLiteral("new"), QStringLiteral("more")));
    line->setInputs(in);
    clock.advance(300ms);
    EXPECT_NEAR(chips->offset(), chips->maxOffset(), 1e-6);

    // A position away from both ends makes an unwanted scroll visible. Dropping from 31 to 29
    // entries must leave it at 100.
    chips->setOffset(100);
    in.entries.pop_back();
    in.entries.pop_back();
    line->setInputs(in);
    clock.advance(300ms);
    EXPECT_DOUBLE_EQ(chips->offset(), 100);
    EXPECT_FALSE(chips->isScrolling());
}

TEST_F(ReadingLineViewTest, ButtonSizesFollowTheScaleAndTheScreenClass)
{
    ReadingLineInputs in = inputs(wordTiles({QStringLiteral("אני")}));
    in.buttonScale = 2;
    show(in, {800, 380}); // a phone in landscape: one row, phone sizes
    EXPECT_FALSE(line->layoutNow().twoRows);
    EXPECT_EQ(line->homeButton()->width(), 64);
    EXPECT_TRUE(line->magnifierButton()->isVisible());

    // The same inputs, scale included, go to a fresh strip, so the change from 64 to 156 comes
    // from the window size.
    remake();
    show(in, {1280, 800});
    EXPECT_EQ(line->homeButton()->width(), 156);
    EXPECT_FALSE(line->magnifierButton()->isVisible());
}

TEST_F(ReadingLineViewTest, APhoneInPortraitStacksTheButtonsNextToTheScreenEdge)
{
    // `onTop` changes the order of the rows inside the strip; `show` places the strip at the
    // bottom of the window in both rounds.
    for (bool onTop : {true, false}) {
        remake();
        ReadingLineInputs in = inputs(wordTiles({QStringLiteral("אני")}));
        in.onTop = onTop;
        in.safeAreaBottom = 20;
        show(in, {390, 844});
        ASSERT_TRUE(line->layoutNow().twoRows);
        const int buttonsTop = line->homeButton()->y();
        const int chipsTop = line->chips()->y();
        if (onTop)
            EXPECT_LT(buttonsTop, chipsTop);
        else
            EXPECT_GT(buttonsTop, chipsTop);
        // The safe area counts only for a strip at the bottom: 162 with `onTop`, 182 without it.
        EXPECT_EQ(line->height(), 8 + 90 + 4 + 52 + 8 + (onTop ? 0 : 20));
    }
}

TEST_F(ReadingLineViewTest, TheMagnifierButtonSwitchesIconAndReportsTheToggle)
{
    ReadingLineInputs in = inputs({});
    // A phone size is needed, since the magnifier button is hidden at the default 1280x800.
    show(in, {390, 844});
    EXPECT_EQ(line->magnifierButton()->icon(), ReadingLineButton::Icon::zoomIn);
    click(line->magnifierButton());
    EXPECT_EQ(calls.magnifier, 1);
    // The click only asks for the toggle. The host answers with new inputs, and the icon follows
    // those.
    in.magnifierOn = true;
    line->setInputs(in);
    EXPECT_EQ(line->magnifierButton()->icon(), ReadingLineButton::Icon::zoomOut);
}

TEST_F(ReadingLineViewTest, HoldingTheEditButtonOnAPhoneWidensIt)
{
    show(inputs({}), {390, 844});
    LockableEditButton *edit = line->editButton();
    ASSERT_TRUE(edit->isVisible());
    EXPECT_EQ(edit->width(), 44);
    // Just under the point where the button opens: 0.04 leaves it at 44 wide and 0.06 widens it to
    // 132, so a brief touch does not make it jump.
    line->setHoldProgress(0.04);
    clock.advance(200ms);
    EXPECT_EQ(edit->width(), 44);
    line->setHoldProgress(0.06);
    clock.advance(200ms);
    EXPECT_TRUE(edit->isExpanded());
    EXPECT_EQ(edit->width(), 132);
    // QRect::right() is left + width - 1, so this means flush with the strip's right edge: the
    // button grows to the left.
    EXPECT_EQ(edit->geometry().right(), line->width() - 1);
    line->setHoldProgress(0);
    clock.advance(200ms);
    EXPECT_EQ(edit->width(), 44);

    QTest::mousePress(edit, Qt::LeftButton, {}, edit->rect().center());
    EXPECT_EQ(calls.editPress, 1);
    QTest::mouseRelease(edit, Qt::LeftButton, {}, edit->rect().center());
    EXPECT_EQ(calls.editTap, 1);
    // A release inside the button gives both signals, the tap and the end of the hold, so a host
    // must expect the cancel after an ordinary tap as well.
    EXPECT_EQ(calls.editCancel, 1);
}

TEST_F(ReadingLineViewTest, TheEditButtonShowsOnlyOnEditableBoardsThatAskForIt)
{
    ReadingLineInputs in = inputs({});
    // `editButton` is still true here, so it is `editable` that hides the button, and the clear
    // button with it.
    in.editable = false;
    show(in);
    EXPECT_FALSE(line->editButton()->isVisible());
    EXPECT_FALSE(line->clearButton()->isVisible());
    in.editable = true;
    in.editButton = false;
    line->setInputs(in);
    EXPECT_FALSE(line->editButton()->isVisible());
    // Visible although the line is empty: emptiness dims this button and does not hide it.
    EXPECT_TRUE(line->clearButton()->isVisible());
}

TEST_F(ReadingLineViewTest, TheSpaceBarPulsesAfterTheLastChipOnALockedBoard)
{
    ReadingLineInputs in = inputs(wordTiles({QStringLiteral("שלום")}));
    in.locked = true;
    in.editable = false;
    in.trailingSpace = true;
    show(in);
    ReadingLineChips *chips = line->chips();
    // The rectangle is optional and has a value only while the bar is shown, so it is asserted
    // before it is read.
    ASSERT_TRUE(chips->spaceRect());
    // Hebrew runs right to left, so after the last chip means to its left.
    EXPECT_LT(chips->spaceRect()->right(), chips->chipRects()[0].left());
    EXPECT_EQ(chips->spaceRect()->size(), QSizeF(4, 44));
    // Both samples fall in the rising part of the pulse. With b greater than a, the two bounds
    // below keep both values between 0.4 and 1.
    clock.advance(400ms);
    const double a = chips->spaceOpacity();
    clock.advance(400ms);
    const double b = chips->spaceOpacity();
    EXPECT_GT(b, a);
    EXPECT_GE(a, 0.4);
    EXPECT_LE(b, 1.0);
    in.trailingSpace = false;
    line->setInputs(in);
    EXPECT_FALSE(chips->spaceRect());
}

} // namespace
} // namespace kivoru
