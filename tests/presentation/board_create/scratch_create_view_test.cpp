/*
 * Drives the widgets for making a board from scratch in real windows: the grid sliders, the colour
 * picker and the view that holds them together with the name field and the reading line settings.
 * The view tests build a window around a BoardCreateState, send it key and mouse events, and then
 * compare the state with what the widgets show. The state is held outside the window and outlives
 * it, which is how a second view can pick up where the first one stopped. Geometry is read only
 * after pending events have run, since layouts settle there, and the fade is stepped by a manual
 * clock instead of real time.
 */
#include "presentation/board_create/scratch_create_view.h"

#include "presentation/board_create/board_create_state.h"
#include "presentation/board_create/grid_config_row.h"
#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/widgets/background_color_picker.h"
#include "presentation/widgets/board_name_field.h"
#include "presentation/widgets/horizontal_overflow_scroller.h"
#include "presentation/widgets/section_fades.h"
#include "presentation/widgets/segmented_choice.h"
#include "presentation/widgets/slider_gestures.h"
#include "presentation/widgets/toggle_switch.h"
#include "support/event_loop.h"
#include "support/manual_ui_clock.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace kivoru {
namespace {

using namespace std::chrono_literals;
using test::processPendingEvents;

// A themed window of `size` in `locale` holding one scratch view built from `state`.
struct ScratchViewWindow {
    QWidget window;
    // Owned by the window as its child, so the pointer is good only as long as this struct lives.
    ScratchCreateView *view = nullptr;

    // The view writes its edits into the caller's state, so the state must be declared before this
    // window and outlive it.
    ScratchViewWindow(BoardCreateState &state, QSize size, const char *locale = "en", bool isTemplate = false,
                      const AppTheme &theme = AppTheme::light())
    {
        // Theme and locale go on the window before the view is created inside it, so the view
        // finds both already in place while it builds its texts and colours.
        AppStyle::applyTheme(&window, theme);
        setLocalizationScope(&window, QLocale(QString::fromLatin1(locale)));
        window.setAutoFillBackground(true);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(16, 16, 16, 16);
        // The window keeps the size it is given, however tall the view would like to be.
        layout->setSizeConstraint(QLayout::SetNoConstraint);
        view = new ScratchCreateView(state, isTemplate, &window);
        layout->addWidget(view);
        window.resize(size);
        window.show();
        // Lets the show and resize events and the layout run, so that callers can measure the
        // widgets straight away.
        processPendingEvents();
    }
};

// Types `text` a letter at a time, as a keyboard of any script would.
void scratchType(QWidget *field, const QString &text)
{
    for (const QChar letter : text) {
        // The letter travels as the event's text while the key code stays unknown. This is what
        // lets Hebrew be typed without a matching key code or a keyboard layout on the machine.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(letter));
        QApplication::sendEvent(field, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(letter));
        QApplication::sendEvent(field, &release);
    }
}

// Returns the index of the selected swatch, or -1 when none is selected. The whole list is walked
// without stopping at the first hit, so that a second selected swatch is reported as a failure.
int scratchSelectedSwatch(const BackgroundColorPicker *picker)
{
    int found = -1;
    for (const BackgroundSwatchButton *swatch : picker->swatches())
        if (swatch->isSelected()) {
            EXPECT_EQ(found, -1) << "two swatches selected";
            found = swatch->index();
        }
    return found;
}

// The distinct tops of the swatches in the window: one per line they stand on.
std::set<int> scratchSwatchLines(const BackgroundColorPicker *picker)
{
    // Tops are measured in window coordinates, which keeps them comparable even if the swatches
    // sit in different parents.
    std::set<int> tops;
    for (const BackgroundSwatchButton *swatch : picker->swatches())
        tops.insert(swatch->mapTo(picker->window(), QPoint(0, 0)).y());
    return tops;
}

TEST(GridConfigRow, SliderPositionsBecomeWholeNumbersWithinTheGrid)
{
    struct Case {
        double position;
        int columns;
        int rows;
    };
    // Halves round up, odd or even: 1.5 gives 2 and 2.5 gives 3, which rounding to even would turn
    // into 2. The result is then held between 1 and the maximum, so 8.5 becomes 9 columns but
    // stays at 8 rows, and 100 stops at 16 and 8.
    const Case cases[] = {
        {-3.0, 1, 1}, {0.0, 1, 1}, {0.49, 1, 1},  {1.5, 2, 2},   {2.5, 3, 3},    {2.49, 2, 2},
        {7.5, 8, 8},  {8.5, 9, 8}, {15.5, 16, 8}, {16.5, 16, 8}, {100.0, 16, 8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(gridSliderValue(c.position, GridConfigRow::kMinColumns, GridConfigRow::kMaxColumns), c.columns);
        EXPECT_EQ(gridSliderValue(c.position, GridConfigRow::kMinRows, GridConfigRow::kMaxRows), c.rows);
    }

    // Dragged past either end of the track and driven by keys, every reported value stays in range,
    // and each movement is reported on its way.
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    // No localization scope is set on this window, which is why the label further down is expected
    // in Hebrew.
    auto *row = new GridConfigRow(6, 5, &window);
    layout->addWidget(row);
    window.resize(900, 600);
    window.show();
    processPendingEvents();
    QSignalSpy columns(row, &GridConfigRow::columnsChanged);
    QSignalSpy rows(row, &GridConfigRow::rowsChanged);
    GestureSlider *columnsSlider = row->columnsSlider();
    // The drag starts in the middle, overshoots the end of the track by 40 percent and then the
    // start by as much. The reports must therefore include 16 and finish at 1.
    test::drag(columnsSlider, test::trackPoint(columnsSlider, 0.5),
               {test::trackPoint(columnsSlider, 1.4), test::trackPoint(columnsSlider, -0.4)});
    // Rows start at 5, so twelve presses to the right run into 8 and twelve to the left then run
    // into 1. The way down from 8 to 1 alone takes seven steps, the least number of reports
    // accepted below.
    test::holdKey(row->rowsSlider(), Qt::Key_Right, 12);
    test::holdKey(row->rowsSlider(), Qt::Key_Left, 12);
    ASSERT_GE(columns.count(), 3);
    ASSERT_GE(rows.count(), 7) << "one report per step";
    for (const QList<QVariant> &report : columns)
        EXPECT_TRUE(report[0].toInt() >= 1 && report[0].toInt() <= 16) << report[0].toInt();
    for (const QList<QVariant> &report : rows)
        EXPECT_TRUE(report[0].toInt() >= 1 && report[0].toInt() <= 8) << report[0].toInt();
    // Taking the last report off the list checks where the movement ended; the remaining reports
    // are then searched for the far end, which was passed on the way.
    EXPECT_EQ(columns.takeLast()[0].toInt(), 1);
    EXPECT_TRUE(columns.contains(QList<QVariant>{16}));
    EXPECT_EQ(rows.takeLast()[0].toInt(), 1);
    EXPECT_TRUE(rows.contains(QList<QVariant>{8}));

    // The row shows what it is given and reports nothing for it.
    columns.clear();
    rows.clear();
    row->setColumns(12);
    row->setRows(3);
    EXPECT_EQ(row->columnsSlider()->value(), 12);
    EXPECT_EQ(row->columnsLabel()->text(), QStringLiteral("עמודות: 12")) << "outside every scope: Hebrew";
    EXPECT_EQ(row->rowsSlider()->value(), 3);
    EXPECT_EQ(columns.count() + rows.count(), 0);
}

TEST(GridConfigRow, LinesStackOnAPhoneAndShareTheWidthOtherwise)
{
    QWidget window;
    setLocalizationScope(&window, QLocale(QStringLiteral("en")));
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *row = new GridConfigRow(6, 5, &window);
    layout->addWidget(row);
    window.resize(1000, 700);
    window.show();
    processPendingEvents();
    EXPECT_FALSE(row->isStacked());
    EXPECT_EQ(row->columnsLabel()->text(), QStringLiteral("Columns: 6"));
    // Each slider shares a parent with its label, and that parent is the line whose place and
    // width are measured.
    const QRect columnsLine = row->columnsSlider()->parentWidget()->geometry();
    const QRect rowsLine = row->rowsSlider()->parentWidget()->geometry();
    EXPECT_EQ(columnsLine.top(), rowsLine.top());
    EXPECT_NEAR(columnsLine.width(), rowsLine.width(), 1);
    // The two lines split the 1000 pixels evenly; the tolerance of 16 leaves room for a gap
    // between them.
    EXPECT_NEAR(columnsLine.width(), 1000 / 2, 16);
    // Within a line: three quarters for the slider.
    EXPECT_NEAR(double(row->columnsSlider()->width()) / columnsLine.width(), 0.75, 0.03);
    EXPECT_LT(row->columnsLabel()->x(), row->columnsSlider()->x()) << "the label at the start";

    window.resize(390, 800);
    processPendingEvents();
    EXPECT_TRUE(row->isStacked());
    EXPECT_GT(row->rowsSlider()->parentWidget()->y(), row->columnsSlider()->parentWidget()->y());
    // With the layout's margins at zero, a stacked line gets the full 390 pixels of the window.
    EXPECT_NEAR(row->columnsSlider()->parentWidget()->width(), 390, 1);
}

TEST(BackgroundColorPicker, OneSidewaysLineInAWideWindowAndWrappingRowsInATallOne)
{
    BoardCreateState state;
    // Margins of 16 on both sides leave 668 of the 700 pixels, while 15 swatches of 52 need 780.
    // The line therefore has to scroll, and its scroll bar must have a range above zero.
    ScratchViewWindow host(state, QSize(700, 500));
    BackgroundColorPicker *picker = host.view->colorPicker();
    ASSERT_TRUE(picker->isSingleLine());
    EXPECT_EQ(scratchSwatchLines(picker).size(), 1U);
    EXPECT_EQ(picker->lineScroller()->height(), 52);
    EXPECT_EQ(picker->height(), 52);
    EXPECT_GT(picker->lineScroller()->scrollBar()->maximum(), 0) << "15 swatches of 52 do not fit in 668";

    // The same picker is resized, not rebuilt, so this also covers the switch from one line to
    // wrapping rows while the window is open.
    host.window.resize(500, 700);
    processPendingEvents();
    EXPECT_FALSE(picker->isSingleLine());
    EXPECT_GT(scratchSwatchLines(picker).size(), 1U);
    EXPECT_FALSE(picker->lineScroller()->isVisible());
    EXPECT_EQ(picker->swatches()[3]->square().width(), 44);

    // The board settings' picker keeps wrapping in any window.
    QWidget wide;
    auto *layout = new QVBoxLayout(&wide);
    // Made on its own, without the scratch view around it. The window is wider than tall, yet the
    // swatches wrap into two lines, so the single line is not what the picker does by default.
    auto *plain = new BackgroundColorPicker(QStringLiteral("#FAF8F5"), &wide);
    layout->addWidget(plain);
    wide.resize(700, 300);
    wide.show();
    processPendingEvents();
    EXPECT_FALSE(plain->isSingleLine());
    EXPECT_EQ(scratchSwatchLines(plain).size(), 2U);
    EXPECT_EQ(plain->swatches()[3]->square().width(), BackgroundSwatchButton::kSide);
}

TEST(ScratchCreateView, EveryEditIsWrittenToTheStateAndComesBackInANewView)
{
    BoardCreateState state;
    // Held by pointer so that the window can be destroyed halfway through the test while the state
    // lives on.
    auto host = std::make_unique<ScratchViewWindow>(state, QSize(1000, 1100));
    ScratchCreateView *view = host->view;
    QSignalSpy changed(view, &ScratchCreateView::stateChanged);
    QSignalSpy create(view, &ScratchCreateView::createRequested);

    EXPECT_EQ(view->nameField()->placeholderText(), QStringLiteral("New board"));
    // Four letters, typed one by one, make four changes in the total checked further down.
    scratchType(view->nameField(), QStringLiteral("שלום"));
    EXPECT_EQ(state.name, QStringLiteral("שלום"));
    EXPECT_EQ(view->nameField()->layoutDirection(), Qt::RightToLeft) << "follows the typed script";
    // The state starts at 6 columns and 5 rows, so three steps up give 9 and two steps down give
    // 3.
    test::holdKey(view->gridRow()->columnsSlider(), Qt::Key_Right, 3);
    test::holdKey(view->gridRow()->rowsSlider(), Qt::Key_Left, 2);
    EXPECT_EQ(state.gridColumns, 9);
    EXPECT_EQ(state.gridRows, 3);
    EXPECT_EQ(view->gridRow()->columnsLabel()->text(), QStringLiteral("Columns: 9"));
    QTest::mouseClick(view->colorPicker()->swatches()[12], Qt::LeftButton);
    EXPECT_EQ(state.backgroundColor, QStringLiteral("#37474F"));
    EXPECT_EQ(scratchSelectedSwatch(view->colorPicker()), 12);

    // Behind "More settings": the line off, at the bottom, words only; the choices stay open
    // while the line is off.
    EXPECT_FALSE(view->readingLineSection()->isVisible());
    QTest::mouseClick(view->moreSettingsButton(), Qt::LeftButton);
    EXPECT_TRUE(state.moreSettingsExpanded);
    processPendingEvents();
    ASSERT_TRUE(view->readingLineSection()->isVisible());
    EXPECT_EQ(view->showReadingLineSwitch()->onThumbColor(), std::optional<Argb>(0xFF66BB6A));
    // The reading line is on by default, so a single click turns it off.
    QTest::mouseClick(view->showReadingLineSwitch(), Qt::LeftButton);
    EXPECT_FALSE(state.showReadingLine);
    EXPECT_TRUE(view->positionChoice()->isEnabled());
    EXPECT_TRUE(view->displayChoice()->isEnabled());
    // Segment 0 is the default in both choices, top and picture with word, so picking segment 1 is
    // a real change in each.
    QTest::mouseClick(view->positionChoice()->segment(1), Qt::LeftButton);
    QTest::mouseClick(view->displayChoice()->segment(1), Qt::LeftButton);
    EXPECT_EQ(state.readingLinePosition, ReadingLinePosition::bottom);
    EXPECT_EQ(state.readingLineDisplayMode, ReadingLineDisplayMode::wordOnly);
    EXPECT_EQ(view->displayChoice()->selected(), 1);
    // Closing the section keeps what was chosen in it.
    QTest::mouseClick(view->moreSettingsButton(), Qt::LeftButton);
    EXPECT_FALSE(state.moreSettingsExpanded);
    EXPECT_FALSE(state.showReadingLine);
    EXPECT_EQ(state.readingLinePosition, ReadingLinePosition::bottom);
    EXPECT_EQ(state.readingLineDisplayMode, ReadingLineDisplayMode::wordOnly);
    // The sum is 15: 4 letters, 3 column steps, 2 row steps, 1 colour, then one each for opening
    // the section, the switch, the position, the display mode and closing the section. Opening and
    // closing count because the state remembers them as well.
    EXPECT_EQ(changed.count(), 4 + 3 + 2 + 1 + 1 + 1 + 1 + 1 + 1) << "name letters, steps, colour, toggles, choices";

    QTest::mouseClick(view->createButton(), Qt::LeftButton);
    EXPECT_EQ(create.count(), 1);

    // Back to the picker and into the scratch way again: a new view from the same state.
    host.reset();
    // Copied before the new view is built, to notice if filling the name field were to write back
    // into the state.
    const BoardCreateState kept = state;
    ScratchViewWindow again(state, QSize(1000, 1100));
    ScratchCreateView *rebuilt = again.view;
    EXPECT_EQ(rebuilt->nameField()->text(), QStringLiteral("שלום"));
    EXPECT_EQ(rebuilt->nameField()->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(rebuilt->gridRow()->columnsSlider()->value(), 9);
    EXPECT_EQ(rebuilt->gridRow()->rowsSlider()->value(), 3);
    EXPECT_EQ(rebuilt->gridRow()->rowsLabel()->text(), QStringLiteral("Rows: 3"));
    EXPECT_EQ(scratchSelectedSwatch(rebuilt->colorPicker()), 12);
    EXPECT_FALSE(rebuilt->readingLineSection()->isVisible()) << "closed as left";
    EXPECT_FALSE(rebuilt->showReadingLineSwitch()->isChecked());
    EXPECT_EQ(rebuilt->positionChoice()->selected(), 1);
    EXPECT_EQ(rebuilt->displayChoice()->selected(), 1);
    EXPECT_EQ(state.name, kept.name) << "building writes nothing";

    // A section that was left open must stand fully shown from the start, with no fade; hence the
    // exact 1.0 right after the window is built.
    state.moreSettingsExpanded = true;
    ScratchViewWindow open(state, QSize(1000, 1100));
    EXPECT_TRUE(open.view->readingLineSection()->isVisible()) << "open as left";
    EXPECT_EQ(open.view->readingLineSection()->shown(), 1.0);
}

TEST(ScratchCreateView, LowerCaseColoursSelectTheirSwatchesAndTemplatesTheirHint)
{
    struct Case {
        const char *color;
        int swatch;
    };
    // The state may hold a colour in lower case, so the match with a swatch must ignore case;
    // otherwise no swatch would be selected and the helper would return -1. The window is built as
    // a template, which changes the hint in the name field.
    for (const Case c : {Case{"#faf8f5", 0}, Case{"#e8eaf6", 6}}) {
        SCOPED_TRACE(c.color);
        BoardCreateState state;
        state.backgroundColor = QString::fromLatin1(c.color);
        ScratchViewWindow host(state, QSize(700, 900), "en", true);
        EXPECT_EQ(scratchSelectedSwatch(host.view->colorPicker()), c.swatch);
        EXPECT_EQ(host.view->nameField()->placeholderText(), QStringLiteral("New template"));
    }
}

TEST(ScratchCreateView, ReadingLineSectionCrossFadesOverTwoHundredMilliseconds)
{
    // Created before the view and its animation, so that time moves only through the advance calls
    // below.
    test::ManualUiClock clock;
    BoardCreateState state;
    ScratchViewWindow host(state, QSize(1000, 1100));
    SectionBody *section = host.view->readingLineSection();
    QTest::mouseClick(host.view->moreSettingsButton(), Qt::LeftButton);
    EXPECT_TRUE(section->isVisible());
    EXPECT_LT(section->shown(), 0.05);
    // Half of the 200 milliseconds. The wide bounds of 0.2 and 0.8 hold for an eased curve as well
    // as a straight one.
    clock.advance(100ms);
    EXPECT_GT(section->shown(), 0.2);
    EXPECT_LT(section->shown(), 0.8);
    // 100 and 120 make 220 milliseconds, just past the end, so the value must have arrived at
    // exactly 1.0.
    clock.advance(120ms);
    EXPECT_EQ(section->shown(), 1.0);
    const int createTopWhileOpen = host.view->createButton()->y();

    QTest::mouseClick(host.view->moreSettingsButton(), Qt::LeftButton);
    // While closing, the section stays visible until its fade is over; hiding it at the click
    // would cut the animation off.
    clock.advance(100ms);
    EXPECT_TRUE(section->isVisible()) << "fading out";
    EXPECT_GT(section->shown(), 0.2);
    EXPECT_LT(section->shown(), 0.8);
    clock.advance(120ms);
    EXPECT_FALSE(section->isVisible());
    // The section is hidden by now, but the layout closes the gap only when its events run. The
    // button's new place can be read after that.
    processPendingEvents();
    EXPECT_LT(host.view->createButton()->y(), createTopWhileOpen - 100) << "no room left for it";
}

TEST(ScratchCreateView, HighContrastKeepsTheThemesThumb)
{
    BoardCreateState state;
    state.moreSettingsExpanded = true;
    // The light theme gives the switch a fixed thumb colour of its own; here that override must be
    // absent, so the theme's colour applies.
    ScratchViewWindow host(state, QSize(1000, 1100), "en", false, AppTheme::darkHighContrast());
    EXPECT_EQ(host.view->showReadingLineSwitch()->onThumbColor(), std::nullopt);
}

// The view in both reading directions with "More settings" open, in a wide and a tall window,
// saved next to the test binary (scratch_shots/scratch_*.png) for a person to look at.
TEST(ScratchCreateView, ScreenshotsInBothReadingDirections)
{
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/scratch_shots");
    // Creates the folder if needed, since saving an image does not create missing folders.
    QDir().mkpath(dir);
    struct Shot {
        const char *locale;
        const char *name;
        QSize size;
        const char *file;
    };
    // Shots with an empty name show the hint in the name field, the others a typed name.
    const Shot shots[] = {
        {"en", "Morning routine", {1100, 900}, "en_wide"},
        {"he", "שגרת בוקר", {1100, 900}, "he_wide"},
        {"en", "", {600, 1150}, "en_tall"},
        {"he", "", {600, 1150}, "he_tall"},
        {"he", "", {390, 1000}, "he_phone"},
    };
    for (const Shot &shot : shots) {
        SCOPED_TRACE(shot.file);
        BoardCreateState state;
        state.name = QString::fromUtf8(shot.name);
        state.moreSettingsExpanded = true;
        state.backgroundColor = QStringLiteral("#e8eaf6");
        ScratchViewWindow host(state, shot.size, shot.locale);
        EXPECT_EQ(host.view->layoutDirection(), QLatin1String(shot.locale) == "he" ? Qt::RightToLeft : Qt::LeftToRight);
        const QString path = dir + QStringLiteral("/scratch_") + shot.file + QStringLiteral(".png");
        // Saving reports failure through its result, and the assertion ends the test at the first
        // picture that cannot be written.
        ASSERT_TRUE(host.window.grab().toImage().save(path)) << path.toStdString();
    }
}

} // namespace
} // namespace kivoru
