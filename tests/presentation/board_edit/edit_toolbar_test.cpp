/*
 * Drives a real toolbar and checks its form, buttons, colours, labels, height and the commands it
 * sends. Inputs go in through show(), which also drains events and moves the manual clock past the
 * animations; a test that looks at an animation midway calls setInputs() and advances the clock
 * itself. Mouse events are sent straight to a button, and the resulting commands collect in one
 * vector, which has to be cleared before a case acts. One toolbar serves all cases of a test, so
 * every case states its inputs anew and the fields it omits return to their defaults.
 */
#include "presentation/board_edit/edit_toolbar.h"

#include "core/theme/app_palette.h"
#include "presentation/board_edit/edit_toolbar_buttons.h"
#include "presentation/board_edit/selection_toolbar.h"
#include "presentation/theme/localization_scope.h"
#include "support/event_loop.h"
#include "support/manual_ui_clock.h"

#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <vector>

namespace kivoru {
namespace {

using namespace std::chrono_literals;
using C = EditToolbarCommand;
using test::processPendingEvents;

// The toolbar alone in a window, in English unless a case says otherwise; every command it
// sends is written down.
class EditToolbarTest : public testing::Test {
protected:
    EditToolbarTest()
    {
        setLocalizationScope(&window, QLocale(QStringLiteral("en")));
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        toolbar = new EditToolbar(&window);
        column->addWidget(toolbar);
        // The stretch takes up what is left of the window's 200 pixels, so the toolbar keeps its
        // own height, which the height cases compare exactly.
        column->addStretch(1);
        QObject::connect(toolbar, &EditToolbar::commandTriggered,
                         [this](EditToolbarCommand command) { commands.push_back(command); });
        window.resize(1280, 200);
        window.show();
    }

    void show(const EditToolbarInputs &inputs)
    {
        toolbar->setInputs(inputs);
        settle();
    }

    void settle()
    {
        // Events handled in one round may post others, such as layout requests, hence several
        // rounds. The 200 ms outlast the 150 ms dimming, so a case does not start in the middle of
        // the previous one's fade.
        for (int i = 0; i < 3; ++i)
            processPendingEvents();
        clock.advance(200ms);
    }

    // A mouse event on `button` at `at`, in its own coordinates.
    static void mouse(QWidget *button, QEvent::Type type, QPoint at)
    {
        // Qt's convention: a move has no changed button but still reports the held one, while a
        // release names the left button as changed and no longer as held.
        const Qt::MouseButton changed = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, QPointF(at), button->mapToGlobal(QPointF(at)), changed, held, {});
        // sendEvent delivers at once and does no hit testing, so a release outside the button
        // still reaches it, as it would while a pressed button holds the mouse. A disabled widget
        // ignores the event.
        QCoreApplication::sendEvent(button, &event);
    }
    static void tap(QWidget *button)
    {
        mouse(button, QEvent::MouseButtonPress, button->rect().center());
        mouse(button, QEvent::MouseButtonRelease, button->rect().center());
    }

    // Constructed before the window and destroyed after it, so it is there for the toolbar's whole
    // life.
    test::ManualUiClock clock;
    QWidget window;
    EditToolbar *toolbar = nullptr;
    std::vector<EditToolbarCommand> commands;
};

TEST_F(EditToolbarTest, TheFormFollowsProtectionBeforeMultiSelectAndPreviewOnlyInAWorkspace)
{
    struct Case {
        const char *name;
        bool isProtected;
        bool multiSelect;
        bool preview;
        EditToolbarForm form;
        std::vector<C> shown;
    };
    const std::vector<C> normal{C::undo, C::redo, C::aiAssistant, C::organize, C::print, C::multiAdd, C::dynamicRow};
    // Copied before board settings is appended, because preview belongs in front of it; board
    // settings then ends both lists.
    std::vector<C> normalWithPreview = normal;
    normalWithPreview.push_back(C::preview);
    std::vector<C> normalAlone = normal;
    normalAlone.push_back(C::boardSettings);
    normalWithPreview.push_back(C::boardSettings);
    const std::vector<C> selection{C::cancelSelection, C::toggleSelectAll, C::batchEdit, C::deleteSelection};
    // The overlapping flags settle the precedence: protected and multi-select together give the
    // protected form, and multi-select in a workspace shows no preview button.
    const Case cases[] = {
        {"normal", false, false, false, EditToolbarForm::normal, normalAlone},
        {"normal in a workspace", false, false, true, EditToolbarForm::normal, normalWithPreview},
        {"multi-select", false, true, true, EditToolbarForm::selection, selection},
        {"protected", true, false, false, EditToolbarForm::protectedBoard, {C::dynamicRow, C::print}},
        {"protected in a workspace",
         true,
         false,
         true,
         EditToolbarForm::protectedBoard,
         {C::dynamicRow, C::print, C::preview}},
        {"protected while multi-selecting",
         true,
         true,
         false,
         EditToolbarForm::protectedBoard,
         {C::dynamicRow, C::print}},
    };
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        setLocalizationScope(&window,
                             QLocale(direction == Qt::LeftToRight ? QStringLiteral("en") : QStringLiteral("he")));
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (direction == Qt::LeftToRight ? " (ltr)" : " (rtl)"));
            EXPECT_EQ(editToolbarFormFor(c.isProtected, c.multiSelect), c.form);
            show({.multiSelect = c.multiSelect,
                  .selectionCount = 1,
                  .isProtected = c.isProtected,
                  .preview = c.preview});
            EXPECT_EQ(toolbar->form(), c.form);
            // The order counts as well as the content. A mismatch ends the test here, since the
            // walk below takes its buttons from this list.
            ASSERT_EQ(toolbar->shownCommands(), c.shown);
            // Every shown command has a visible button, placed in the reading direction.
            double previous = direction == Qt::LeftToRight ? -1 : 1e9;
            for (const C command : c.shown) {
                QAbstractButton *button = toolbar->button(command);
                ASSERT_NE(button, nullptr) << static_cast<int>(command);
                EXPECT_TRUE(button->isVisible()) << static_cast<int>(command);
                // Centres are compared in window coordinates, as the buttons may sit in different
                // parent widgets. The starting values, -1 and 1e9, lie outside the 1280 pixel
                // window, so the first button passes either way, and two centres at the same x
                // fail.
                const double x = button->mapTo(&window, QPointF(button->rect().center())).x();
                if (direction == Qt::LeftToRight)
                    EXPECT_GT(x, previous) << static_cast<int>(command);
                else
                    EXPECT_LT(x, previous) << static_cast<int>(command);
                previous = x;
            }
            if (!c.preview) {
                EXPECT_EQ(toolbar->button(C::preview), nullptr);
            }
        }
    }
}

TEST_F(EditToolbarTest, UndoAndRedoFollowTheHistoryAndADisabledOneFadesAndIgnoresTaps)
{
    struct Case {
        bool canUndo;
        bool canRedo;
    };
    for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
        SCOPED_TRACE(testing::Message() << "undo " << c.canUndo << ", redo " << c.canRedo);
        // Each case starts from two enabled, fully opaque buttons; otherwise one left dim by the
        // case before would have no fade to measure.
        show({.canUndo = true, .canRedo = true});
        commands.clear();
        // Not show(), which would settle the toolbar and finish the fade before it could be looked
        // at.
        toolbar->setInputs({.canUndo = c.canUndo, .canRedo = c.canRedo});
        auto *undo = static_cast<ToolbarIconButton *>(toolbar->button(C::undo));
        auto *redo = static_cast<ToolbarIconButton *>(toolbar->button(C::redo));
        EXPECT_EQ(undo->isEnabled(), c.canUndo);
        EXPECT_EQ(redo->isEnabled(), c.canRedo);
        // Dimming takes 150 ms: halfway it is between the two opacities.
        clock.advance(64ms);
        for (ToolbarIconButton *button : {undo, redo}) {
            if (!button->isEnabled()) {
                EXPECT_GT(button->opacity(), kToolbarDisabledOpacity);
                EXPECT_LT(button->opacity(), 1.0);
            }
        }
        clock.advance(150ms);
        EXPECT_DOUBLE_EQ(undo->opacity(), c.canUndo ? 1.0 : kToolbarDisabledOpacity);
        EXPECT_DOUBLE_EQ(redo->opacity(), c.canRedo ? 1.0 : kToolbarDisabledOpacity);

        // Both are tapped in every case; with only redo available the undo tap leaves nothing
        // behind and the list is just redo.
        tap(undo);
        tap(redo);
        std::vector<C> expected;
        if (c.canUndo)
            expected.push_back(C::undo);
        if (c.canRedo)
            expected.push_back(C::redo);
        EXPECT_EQ(commands, expected);
    }
}

TEST_F(EditToolbarTest, APressShrinksTheButtonAndOnlyAReleaseOverItActs)
{
    struct Case {
        const char *name;
        // Where the pointer goes between the press and the release, in the button's
        // coordinates; the release is at the last point.
        std::vector<QPoint> path;
        bool acts;
    };
    // One labelled and one icon button, to check the press behaviour both share through
    // ToolbarPressButton. Undo is enabled first, as a disabled button would ignore the press.
    for (const C command : {C::aiAssistant, C::undo}) {
        show({.canUndo = true});
        auto *button = static_cast<ToolbarPressButton *>(toolbar->button(command));
        const QPoint centre = button->rect().center();
        const QPoint outside(button->width() + 30, centre.y());
        const Case cases[] = {
            {"released over it", {centre}, true},
            {"slid off and released outside", {outside, outside}, false},
            {"slid off and back before the release", {outside, centre, centre}, false},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (command == C::undo ? " (icon)" : " (labelled)"));
            commands.clear();
            mouse(button, QEvent::MouseButtonPress, centre);
            clock.advance(std::chrono::milliseconds(kToolbarPressMs));
            EXPECT_DOUBLE_EQ(button->pressScale(), kToolbarPressedScale);
            EXPECT_TRUE(commands.empty()) << "nothing runs on the press";
            // All points but the last are moves. Comparing i + 1 with the size keeps the last
            // point for the release, and a path of one point gives no moves.
            for (std::size_t i = 0; i + 1 < c.path.size(); ++i)
                mouse(button, QEvent::MouseMove, c.path[i]);
            if (c.path.size() > 1) {
                clock.advance(std::chrono::milliseconds(kToolbarPressMs));
                // In the case that slides back, both moves come before the clock runs, and the
                // scale is still expected at 1.0: returning does not shrink the button again,
                // though the release then acts.
                EXPECT_DOUBLE_EQ(button->pressScale(), 1.0) << "sliding off scales it back";
            }
            mouse(button, QEvent::MouseButtonRelease, c.path.back());
            clock.advance(std::chrono::milliseconds(kToolbarPressMs));
            EXPECT_DOUBLE_EQ(button->pressScale(), 1.0);
            EXPECT_EQ(commands, c.acts ? std::vector<C>{command} : std::vector<C>{});
        }
    }
}

TEST_F(EditToolbarTest, TheSelectionToolbarCountsAndItsBatchAndDeleteAreInertWithoutASelection)
{
    struct Case {
        int count;
        bool allSelected;
        const char *countText;
        const char *selectAllText;
    };
    const Case cases[] = {
        {0, false, "0 selected", "Select all"},
        {2, false, "2 selected", "Select all"},
        {5, true, "5 selected", "Deselect all"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.count);
        show({.multiSelect = true, .selectionCount = c.count, .allSelected = c.allSelected});
        commands.clear();
        SelectionToolbar *selection = toolbar->selectionToolbar();
        EXPECT_EQ(selection->countLabel()->text(), QString::fromUtf8(c.countText));
        EXPECT_EQ(selection->selectAllButton()->text(), QString::fromUtf8(c.selectAllText));
        EXPECT_EQ(selection->selectAllButton()->symbol(),
                  c.allSelected ? ToolbarSymbol::deselect : ToolbarSymbol::selectAll);
        // The toolbar reports a command without acting on it: after the cancel tap it still shows
        // the selection form, as the inputs have not changed, so the other three can be tapped
        // too.
        for (C command : {C::cancelSelection, C::toggleSelectAll, C::batchEdit, C::deleteSelection})
            tap(toolbar->button(command));
        if (c.count == 0) {
            EXPECT_EQ(commands, (std::vector<C>{C::cancelSelection, C::toggleSelectAll}));
        } else {
            EXPECT_EQ(commands,
                      (std::vector<C>{C::cancelSelection, C::toggleSelectAll, C::batchEdit, C::deleteSelection}));
        }
    }
}

TEST_F(EditToolbarTest, InertBatchEditAndDeleteLookTheSameAsActiveOnes)
{
    const auto pictures = [this](int count) {
        show({.multiSelect = true, .selectionCount = count});
        SelectionToolbar *selection = toolbar->selectionToolbar();
        return std::pair{selection->batchEditButton()->grab().toImage(), selection->deleteButton()->grab().toImage()};
    };
    const auto active = pictures(1);
    const auto inert = pictures(0);
    // Without this the comparison could pass on two pictures of an active button and prove
    // nothing.
    ASSERT_FALSE(toolbar->selectionToolbar()->deleteButton()->isEnabled());
    EXPECT_EQ(active.first, inert.first);
    EXPECT_EQ(active.second, inert.second);
    // "Delete" is drawn in the error colour on its tint.
    EXPECT_EQ(toolbar->selectionToolbar()->deleteButton()->foregroundColor(), AppPalette::light.error);
}

TEST_F(EditToolbarTest, TheCountIsTheAccessibleNameOfItsLabelSoThatChangesAreReadOut)
{
    // Setting the accessible name is what tells assistive technology that the name changed.
    for (const int count : {1, 3, 4, 0}) {
        SCOPED_TRACE(count);
        show({.multiSelect = true, .selectionCount = count});
        QLabel *label = toolbar->selectionToolbar()->countLabel();
        EXPECT_EQ(label->accessibleName(), QStringLiteral("%1 selected").arg(count));
        // In English the shown text and the accessible name are the same; the Arabic case below
        // adds marks to the text alone.
        EXPECT_EQ(label->text(), label->accessibleName());
    }
    // The language changes on a toolbar that already exists, so the label has to pick up the new
    // wording and not just keep what it was built with.
    setLocalizationScope(&window, QLocale(QStringLiteral("ar")));
    show({.multiSelect = true, .selectionCount = 2});
    const QString arabic = QStringLiteral("\u062A\u0645 \u062A\u062D\u062F\u064A\u062F 2");
    EXPECT_EQ(toolbar->selectionToolbar()->countLabel()->accessibleName(), arabic);
    // Shown between right-to-left marks, so that the count ends the line on the left.
    EXPECT_EQ(toolbar->selectionToolbar()->countLabel()->text(),
              QStringLiteral("\u200F") + arabic + QStringLiteral("\u200F"));
}

TEST_F(EditToolbarTest, AnOnDynamicRowStandsOutInBothFormsThatShowIt)
{
    for (const bool highContrast : {false, true}) {
        // Expected colours come from the palette of the same contrast, so a button that kept the
        // light palette in high contrast would fail.
        const AppPalette &palette = highContrast ? AppPalette::highContrast : AppPalette::light;
        for (const bool isProtected : {false, true}) {
            for (const bool on : {false, true}) {
                SCOPED_TRACE(testing::Message()
                             << "protected " << isProtected << ", on " << on << ", contrast " << highContrast);
                show({.dynamicRowEnabled = on, .isProtected = isProtected, .highContrast = highContrast});
                auto *row = static_cast<EditorToolbarButton *>(toolbar->button(C::dynamicRow));
                auto *print = static_cast<EditorToolbarButton *>(toolbar->button(C::print));
                EXPECT_EQ(row->foregroundColor(), on ? palette.primary : palette.textPrimary);
                EXPECT_EQ(row->backgroundColor(), on ? withAlpha(palette.primary, 30) : palette.surfaceRaised);
                EXPECT_EQ(print->foregroundColor(), palette.textPrimary) << "only the dynamic row stands out";
            }
        }
    }
}

TEST_F(EditToolbarTest, TheSurfaceAndHeightFollowTheBoardAndTheReadingLine)
{
    struct Case {
        const char *name;
        Argb background;
        bool highContrast;
        bool dark;
        Argb surface;
    };
    // 255 × 0.95 = 242.25 gives 0xF2, and 255 × 0.08 = 20.4 gives 0x14. High contrast counts as
    // dark even on a white board, and its surface is the palette's own colour, not one derived
    // from the board.
    const Case cases[] = {
        {"white board", 0xFFFFFFFF, false, false, 0xFFF2F2F2}, // 5 % toward black
        {"black board", 0xFF000000, false, true, 0xFF141414},  // 8 % toward white
        {"high contrast", 0xFFFFFFFF, true, true, AppPalette::highContrast.surfaceRaised},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(editToolbarOnDark(c.background, c.highContrast), c.dark);
        EXPECT_EQ(editToolbarSurfaceColor(c.background, c.highContrast), c.surface);
        // Multi-select is on because the count label read below belongs to the selection form.
        show({.boardBackground = c.background, .multiSelect = true, .highContrast = c.highContrast});
        EXPECT_EQ(toolbar->grab().toImage().pixel(2, 2), c.surface);
        // The count stands in white on a dark surface.
        const QColor ink = toolbar->selectionToolbar()->countLabel()->palette().color(QPalette::WindowText);
        EXPECT_EQ(ink.rgba(), c.dark ? 0xFFFFFFFFu : AppPalette::light.textPrimary);
    }

    struct Height {
        bool phone;
        ReadingLineDisplayMode mode;
        int minimum;
    };
    for (const Height h :
         {Height{false, ReadingLineDisplayMode::pictureAndWord, 120},
          Height{false, ReadingLineDisplayMode::wordOnly, 76}, Height{false, ReadingLineDisplayMode::pictureOnly, 120},
          Height{true, ReadingLineDisplayMode::wordOnly, 0}}) {
        SCOPED_TRACE(testing::Message() << "phone " << h.phone << ", mode " << static_cast<int>(h.mode));
        EXPECT_EQ(editToolbarMinimumHeight(h.phone, h.mode), h.minimum);
        // Traced: a picture line asks for 120, more than 76, so the toolbar is 120 high; word only
        // gives exactly 76; on a phone the minimum is 0 and the buttons' 64 decides.
        show({.readingLineDisplayMode = h.mode, .phone = h.phone});
        // The buttons and the insets need 76 (64 on phones); the reading line's height wins.
        EXPECT_EQ(toolbar->height(), std::max(h.minimum, h.phone ? 64 : 76));
    }
}

} // namespace
} // namespace kivoru
