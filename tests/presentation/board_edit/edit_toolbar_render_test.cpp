// The editor's toolbar as it is drawn, in its three forms, three languages, on a light and a
// dark board, in high contrast and in a narrow window; writes pictures to
// <build>/tests/edit_toolbar/.
#include "presentation/board_edit/edit_toolbar.h"
#include "presentation/widgets/horizontal_overflow_scroller.h"

#include "core/theme/app_palette.h"
#include "presentation/board_edit/edit_toolbar_buttons.h"
#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"
#include "support/event_loop.h"
#include "support/manual_ui_clock.h"

#include <QCoreApplication>
#include <QDir>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <cstdio>

namespace kivoru {
namespace {

using namespace std::chrono_literals;
using C = EditToolbarCommand;

// A picture is named "light" only when its board equals this constant, so a third board added to
// the loop would be saved as "dark" and overwrite that picture.
constexpr Argb kRenderLightBoard = 0xFFFAF8F5;
constexpr Argb kRenderDarkBoard = 0xFF1E3A5F;

void saveToolbarPicture(const QImage &image, const QString &name)
{
    // QImage::save does not create folders, so the directory beside the test program is made
    // first; mkpath also succeeds when it already exists. A failed write is reported without
    // stopping the test, and its pixel checks still run.
    const QString directory = QCoreApplication::applicationDirPath() + QStringLiteral("/edit_toolbar");
    QDir().mkpath(directory);
    const QString path = QStringLiteral("%1/%2.png").arg(directory, name);
    EXPECT_TRUE(image.save(path)) << path.toStdString();
    std::printf("edit toolbar: %s\n", qPrintable(path));
}

// The green channel of the leftmost and the rightmost fully covered, strongly coloured pixel:
// the ink of a button whose box is white or grey.
std::pair<int, int> inkGreenAtEnds(const QImage &image)
{
    // Both results stay -1 when no pixel qualifies, which the caller must rule out before
    // comparing. The columns start beyond the opposite edges, so the first qualifying pixel sets
    // both ends.
    int left = -1;
    int right = -1;
    int leftX = image.width();
    int rightX = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            // White and grey have no saturation, and an edge pixel mixed with its background loses
            // saturation or brightness. The inks asked about pass: #FF8E53 has saturation 172 and
            // value 255, #FECA57 168 and 254, #FFEB3B 196 and 255. Half #FF8E53 over white drops
            // to about 86 and is skipped.
            if (colour.hsvSaturation() < 150 || colour.value() < 245)
                continue;
            if (x < leftX) {
                leftX = x;
                left = colour.green();
            }
            if (x > rightX) {
                rightX = x;
                right = colour.green();
            }
        }
    }
    return {left, right};
}

class EditToolbarRender : public testing::Test {
protected:
    EditToolbarRender()
    {
        // Without margins the toolbar reaches the window's corner, so a pixel near the corner of
        // the picture belongs to its surface.
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        toolbar = new EditToolbar(&window);
        column->addWidget(toolbar);
    }

    // Language and inputs go in before the height is asked for, because the size hint can depend
    // on both. The clock then runs past the animations, and the window takes the hint again before
    // the grab, in case the event rounds changed it.
    QImage render(const QString &language, int width, const EditToolbarInputs &inputs)
    {
        setLocalizationScope(&window, QLocale(language));
        toolbar->setInputs(inputs);
        window.resize(width, toolbar->sizeHint().height());
        window.show();
        for (int i = 0; i < 3; ++i)
            test::processPendingEvents();
        clock.advance(200ms);
        window.resize(width, toolbar->sizeHint().height());
        test::processPendingEvents();
        return window.grab().toImage();
    }

    // Declared before the window, so it exists when the toolbar is built and is destroyed after
    // it.
    test::ManualUiClock clock;
    QWidget window;
    EditToolbar *toolbar = nullptr;
};

TEST_F(EditToolbarRender, TheThreeFormsInEachLanguageOnLightAndDarkBoards)
{
    struct Form {
        const char *name;
        EditToolbarInputs inputs;
    };
    const Form forms[] = {
        {"normal", {.canUndo = true, .dynamicRowEnabled = true, .preview = true}},
        {"selection", {.multiSelect = true, .selectionCount = 3}},
        {"protected", {.isProtected = true, .preview = true}},
    };
    for (const char *language : {"he", "ar", "en"}) {
        for (const Argb board : {kRenderLightBoard, kRenderDarkBoard}) {
            for (const Form &form : forms) {
                EditToolbarInputs inputs = form.inputs;
                inputs.boardBackground = board;
                const QImage picture = render(QString::fromLatin1(language), 1280, inputs);
                saveToolbarPicture(
                    picture, QStringLiteral("%1-%2-%3")
                                 .arg(QString::fromLatin1(form.name), QString::fromLatin1(language),
                                      board == kRenderLightBoard ? QStringLiteral("light") : QStringLiteral("dark")));
                // One pixel in from the corner shows the bare surface, so it must equal the
                // computed colour exactly in each of the 18 pictures (3 languages, 2 boards, 3
                // forms).
                EXPECT_EQ(picture.pixel(1, 1), editToolbarSurfaceColor(board, false));
            }
        }
    }
}

TEST_F(EditToolbarRender, TheAssistantIsDrawnInItsGradientExceptInHighContrast)
{
    for (const bool highContrast : {false, true}) {
        SCOPED_TRACE(highContrast ? "high contrast" : "normal");
        const QImage picture = render(QStringLiteral("he"), 1280, {.highContrast = highContrast});
        saveToolbarPicture(picture, highContrast ? QStringLiteral("normal-he-high-contrast")
                                                 : QStringLiteral("normal-he-plain"));
        auto *ai = static_cast<AiToolbarButton *>(toolbar->button(C::aiAssistant));
        EXPECT_EQ(ai->paintsGradient(), !highContrast);
        // Grabbing the button alone keeps coloured pixels of its neighbours out of the scan.
        const auto [left, right] = inkGreenAtEnds(ai->grab().toImage());
        ASSERT_GE(left, 0) << "the ink is coloured";
        if (highContrast) {
            // One colour, the palette's primary (#FFEB3B) at both ends.
            EXPECT_NEAR(left, 0xEB, 12);
            EXPECT_NEAR(right, 0xEB, 12);
        } else {
            // #FF8E53 at the left end turning into #FECA57 at the right end.
            EXPECT_LT(left, 0xB0);
            // 0xB0 (176) lies between the greens of the two gradient ends, 0x8E (142) and 0xCA
            // (202). The wide margin is needed because the ink need not reach either end of the
            // gradient.
            EXPECT_GT(right, 0xB0);
        }
    }
    for (const char *form : {"selection", "protected"}) {
        // These pictures are only saved, for looking at; the first letter of the name picks the
        // form.
        const QImage picture = render(QStringLiteral("he"), 1280,
                                      {.multiSelect = form[0] == 's',
                                       .selectionCount = 2,
                                       .isProtected = form[0] == 'p',
                                       .preview = true,
                                       .highContrast = true});
        saveToolbarPicture(picture, QStringLiteral("%1-he-high-contrast").arg(QString::fromLatin1(form)));
    }
}

TEST_F(EditToolbarRender, ANarrowWindowScrollsTheCommandsAndKeepsBoardSettingsInView)
{
    for (const char *language : {"he", "en"}) {
        SCOPED_TRACE(language);
        const QImage normal = render(QString::fromLatin1(language), 520, {.canUndo = true, .preview = true});
        saveToolbarPicture(normal, QStringLiteral("normal-%1-narrow").arg(QString::fromLatin1(language)));
        // Either end may hide commands, depending on where the strip rests; one of the two must,
        // or 520 pixels would not be narrow enough to test scrolling.
        EXPECT_TRUE(toolbar->strip()->edges().afterEnd || toolbar->strip()->edges().beforeStart);
        QAbstractButton *settings = toolbar->button(C::boardSettings);
        const QRect shown = QRect(settings->mapTo(&window, QPoint(0, 0)), settings->size());
        EXPECT_TRUE(window.rect().contains(shown)) << "Board settings stays whole in view";

        const QImage selection =
            render(QString::fromLatin1(language), 520, {.multiSelect = true, .selectionCount = 12});
        saveToolbarPicture(selection, QStringLiteral("selection-%1-narrow").arg(QString::fromLatin1(language)));
        // Unlike the normal form, where commands may scroll out of view, the selection commands
        // must all lie within the same 520 pixels, even with a two-digit count.
        for (C command : {C::cancelSelection, C::toggleSelectAll, C::batchEdit, C::deleteSelection}) {
            QAbstractButton *button = toolbar->button(command);
            const QRect at = QRect(button->mapTo(&window, QPoint(0, 0)), button->size());
            EXPECT_TRUE(window.rect().contains(at)) << static_cast<int>(command);
        }
    }
}

} // namespace
} // namespace kivoru
