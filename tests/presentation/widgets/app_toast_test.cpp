/*
 * Checks how toasts are stacked, placed, timed, dismissed and drawn. The fixture supplies a themed
 * window of 900 by 640 and a clock moved by hand, so entrances, stays and exits pass without real
 * waiting. A test shows toasts through AppToast, lets the entrance finish, then reads
 * AppToast::active(), which lists the lowest toast first. That list is static, so a test has to
 * leave it empty for the next one. Positions are compared with the window, pixels with the theme's
 * colours.
 */
#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/widgets/app_toast.h"
#include "support/event_loop.h"
#include "support/manual_ui_clock.h"

#include <QCoreApplication>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>

namespace kivoru {
namespace {

using namespace std::chrono_literals;

// SetUp gives a shown host and TearDown checks that no toast is left over. An ASSERT inside one of
// the helpers ends that helper, not the test that called it.
class AppToastFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        AppStyle::applyTheme(window.get(), AppTheme::light());
        window->resize(900, 640);
        window->show();
        QCoreApplication::processEvents();
    }
    // Toasts left by a test go with the window.
    void TearDown() override
    {
        window.reset();
        // Runs after the window is deleted, so that clean-up still queued is done before the list
        // is checked.
        test::processPendingEvents();
        ASSERT_TRUE(AppToast::active().isEmpty());
    }

    // Also true for an empty list, so the number of toasts needs a check of its own.
    static bool allShown()
    {
        for (AppToastView *view : AppToast::active())
            if (view->visibility() < 1)
                return false;
        return true;
    }
    // QRect::bottom() is the last row inside the rectangle, hence the extra 1: in a window 640
    // high, a toast whose last row is 615 has a gap of 640 - 615 - 1 = 24.
    int bottomGap(const AppToastView *view) const { return window->height() - view->geometry().bottom() - 1; }
    // The end is where a line of text ends: the left edge in a right-to-left layout, where left()
    // already is the gap, otherwise the right edge, corrected by 1 as in bottomGap.
    int endGap(const AppToastView *view) const
    {
        return view->layoutDirection() == Qt::RightToLeft ? view->geometry().left()
                                                          : window->width() - view->geometry().right() - 1;
    }
    void tap(AppToastView *view) { QTest::mouseClick(view, Qt::LeftButton, {}, view->rect().center()); }

    // Lets the entrance of every toast shown so far run to its end.
    void letThemIn()
    {
        // One advance covers several toasts because they were shown at the same clock time. It
        // also uses up 300 ms of their stay.
        clock.advance(std::chrono::milliseconds(AppToast::kAnimationMs));
        ASSERT_TRUE(allShown());
    }

    test::ManualUiClock clock;
    std::unique_ptr<QWidget> window;
};

TEST_F(AppToastFixture, ToastsStackUpwardsAndDropWhenTheLowestGoes)
{
    AppToast::show(window.get(), QStringLiteral("Board saved"), ToastType::success);
    AppToast::show(window.get(), QStringLiteral("Could not reach the server"), ToastType::error);
    AppToast::show(window.get(), QStringLiteral("Synced"));
    letThemIn();
    QList<AppToastView *> toasts = AppToast::active();
    ASSERT_EQ(toasts.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(toasts[i]->stackIndex(), i);
        EXPECT_EQ(bottomGap(toasts[i]), 24 + 72 * i) << i;
        EXPECT_EQ(endGap(toasts[i]), 24) << i;
    }

    tap(toasts[0]);
    clock.advance(280ms);
    EXPECT_EQ(AppToast::active().size(), 3) << "the exit takes 300 ms";
    clock.advance(20ms);
    ASSERT_EQ(AppToast::active().size(), 2);
    // Read again because the earlier copy still holds the pointer of the removed toast. The second
    // toast has dropped from 96 to 24 and the third from 168 to 96, without a further advance of
    // the clock.
    toasts = AppToast::active();
    EXPECT_EQ(toasts[0]->message(), QStringLiteral("Could not reach the server"));
    EXPECT_EQ(bottomGap(toasts[0]), 24);
    EXPECT_EQ(bottomGap(toasts[1]), 96);
}

TEST_F(AppToastFixture, RightToLeftToastsStandAtTheLeftEdge)
{
    setLocalizationScope(window.get(), QLocale(QStringLiteral("he")));
    AppToast::show(window.get(), QStringLiteral("הלוח נשמר"), ToastType::success);
    letThemIn();
    AppToastView *toast = AppToast::active().constFirst();
    EXPECT_EQ(toast->geometry().left(), 24);
    EXPECT_EQ(bottomGap(toast), 24);
}

// A toast stays for its duration counted from show, its 300 ms entrance included, then
// leaves over 300 ms; without a type it is an information toast of 4 s.
TEST_F(AppToastFixture, TheTimerDismissesTheToastAfterItsDuration)
{
    struct Case {
        const char *name;
        std::optional<std::chrono::milliseconds> duration;
        std::chrono::milliseconds stays;
    };
    const Case cases[] = {
        {"default", std::nullopt, 4000ms},
        {"quota message", 6s, 6000ms},
        {"brief", 350ms, 350ms},
    };
    // A case has to end with an empty list, which the next one relies on. The brief toast, for
    // example, is not leaving at 349 ms, starts to leave at 350, is still listed at 630 and is
    // gone at 650.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.duration)
            AppToast::show(window.get(), QStringLiteral("Quota"), ToastType::error, *c.duration);
        else
            AppToast::show(window.get(), QStringLiteral("Hello"));
        ASSERT_EQ(AppToast::active().size(), 1);
        AppToastView *toast = AppToast::active().constFirst();
        EXPECT_EQ(toast->type(), c.duration ? ToastType::error : ToastType::info);
        clock.advance(c.stays - 1ms);
        EXPECT_FALSE(toast->isDismissing());
        clock.advance(1ms);
        EXPECT_TRUE(toast->isDismissing());
        clock.advance(280ms);
        EXPECT_EQ(AppToast::active().size(), 1) << "on its way out";
        clock.advance(20ms);
        EXPECT_TRUE(AppToast::active().isEmpty());
    }
}

// A second tap during the exit neither restarts the exit nor removes the toast twice.
TEST_F(AppToastFixture, ATapDuringTheExitIsIgnored)
{
    AppToast::show(window.get(), QStringLiteral("First"));
    AppToast::show(window.get(), QStringLiteral("Second"));
    AppToast::show(window.get(), QStringLiteral("Third"));
    letThemIn();
    AppToastView *second = AppToast::active().at(1);
    tap(second);
    EXPECT_TRUE(second->isDismissing());
    clock.advance(150ms);
    const double before = second->visibility();
    EXPECT_LT(before, 0.7);
    tap(second);
    // No time passes here, so the visibility may not rise; an exit begun anew would jump back
    // towards 1.
    clock.advance(0ms);
    EXPECT_LE(second->visibility(), before) << "the exit went back to its start";
    clock.advance(150ms);
    ASSERT_EQ(AppToast::active().size(), 2);
    // An exit restarted at 150 ms would end at 450 ms, well inside this advance. The clock then
    // stands 1200 ms after show, still short of the 4000 ms at which the other two toasts would
    // leave by themselves.
    clock.advance(600ms);
    ASSERT_EQ(AppToast::active().size(), 2) << "a toast went with the second exit";
    EXPECT_EQ(bottomGap(AppToast::active().at(1)), 96);
}

TEST_F(AppToastFixture, ALongMessageWrapsWithin400)
{
    AppToast::show(window.get(), QStringLiteral("Short"));
    const QString longText =
        QStringLiteral("This message is far too long to fit on one line of a toast, so it wraps onto several "
                       "lines and the coloured stripe at its start grows to the full height of the toast.");
    AppToast::show(window.get(), longText, ToastType::error);
    letThemIn();
    AppToastView *shortToast = AppToast::active().at(0);
    AppToastView *longToast = AppToast::active().at(1);
    EXPECT_LT(shortToast->width(), 200);
    EXPECT_EQ(longToast->width(), 400);
    EXPECT_GT(longToast->height(), 2 * shortToast->height());
    // The stripe runs from top to bottom.
    const QImage image = longToast->grab().toImage();
    // Both samples lie in the second pixel column with 16 rows between them and the nearer end:
    // rows 0 to 15 above the first, and as many below row height - 17.
    const QColor stripeTop = image.pixelColor(1, 16);
    const QColor stripeBottom = image.pixelColor(1, image.height() - 17);
    EXPECT_EQ(stripeTop.rgb(), toQColor(AppPalette::light.error).rgb());
    EXPECT_EQ(stripeBottom.rgb(), toQColor(AppPalette::light.error).rgb());
}

TEST_F(AppToastFixture, HighContrastToastsHaveABorderAndNoShadow)
{
    struct Case {
        AppTheme theme;
        bool border;
    };
    for (const Case &c : {Case{AppTheme::light(), false}, Case{AppTheme::darkHighContrast(), true}}) {
        // The assignment deletes the window of SetUp or of the previous pass, so a theme is judged
        // in a window of its own.
        window = std::make_unique<QWidget>();
        AppStyle::applyTheme(window.get(), c.theme);
        window->resize(900, 640);
        window->show();
        AppToast::show(window.get(), QStringLiteral("Look"));
        letThemIn();
        AppToastView *toast = AppToast::active().constLast();
        const QImage box = toast->grab().toImage();
        const QColor edge = box.pixelColor(box.width() / 2, 0);
        if (c.border)
            EXPECT_EQ(edge.rgb(), toQColor(c.theme.palette().border).rgb());
        else
            EXPECT_NE(edge.rgb(), toQColor(c.theme.palette().border).rgb());
        // The shadow is a widget of its own beneath the toast, and only in the light look.
        const QImage around = window->grab(toast->geometry().adjusted(0, 0, 0, 6)).toImage();
        // The grab reaches 6 rows below the toast and height - 2 picks the fifth of them, near
        // enough for a shadow to tint it. Without a shadow the plain window background shows
        // there.
        const QColor below = around.pixelColor(around.width() / 2, around.height() - 2);
        const QColor background = toQColor(c.theme.scaffoldBackground);
        if (c.border)
            EXPECT_EQ(below.rgb(), background.rgb());
        else
            EXPECT_NE(below.rgb(), background.rgb());
        tap(toast);
        clock.advance(std::chrono::milliseconds(AppToast::kAnimationMs));
        ASSERT_TRUE(AppToast::active().isEmpty());
    }
}

// A picture of a stack of the three kinds in English and Hebrew, for a person to look at.
TEST_F(AppToastFixture, RendersAStackForAPerson)
{
    for (const char *locale : {"en", "he"}) {
        QWidget host;
        AppStyle::applyTheme(&host, AppTheme::light());
        setLocalizationScope(&host, QLocale(QString::fromLatin1(locale)));
        host.resize(760, 420);
        host.show();
        const bool he = QByteArray(locale) == "he";
        AppToast::show(&host, he ? QStringLiteral("קוד הנעילה נשמר") : QStringLiteral("Lock code saved"),
                       ToastType::success);
        AppToast::show(&host,
                       he ? QStringLiteral("אין חיבור לאינטרנט — נדרש חיבור לשחזור הקוד")
                          : QStringLiteral("No internet connection — recovering the code requires a connection"),
                       ToastType::error);
        AppToast::show(&host, he ? QStringLiteral("הלוחות סונכרנו") : QStringLiteral("Boards synced"));
        letThemIn();
        const QImage picture = host.grab().toImage();
        const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/toast_stack_") +
                             QString::fromLatin1(locale) + QStringLiteral(".png");
        ASSERT_TRUE(picture.save(path));
        std::printf("toast stack: %s\n", qPrintable(path));

        // Oldest lowest, each with its kind's stripe at the start of the reading direction
        // and the tinted box at the other end.
        const Argb accents[] = {0xFF66BB6A, AppPalette::light.error, AppPalette::light.info};
        // The list and accents follow the same order, that of the show calls: success, error,
        // information.
        const QList<AppToastView *> toasts = AppToast::active();
        ASSERT_EQ(toasts.size(), 3);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(std::string(locale) + " toast " + std::to_string(i));
            const QRect box = toasts[i]->geometry();
            const int y = box.center().y();
            // The stripe is read in the second column from its edge, the fill in the third from
            // the opposite edge. For a toast on columns 336 to 735, English reads 337 and 733,
            // Hebrew 734 and 338.
            const QPoint stripe(he ? box.right() - 1 : box.left() + 1, y);
            const QPoint otherEnd(he ? box.left() + 2 : box.right() - 2, y);
            EXPECT_EQ(picture.pixelColor(stripe).rgb(), toQColor(accents[i]).rgb());
            const QColor end = picture.pixelColor(otherEnd);
            EXPECT_NE(end.rgb(), toQColor(accents[i]).rgb());
            EXPECT_GT(end.lightness(), 200) << "the white box, lightly tinted";
            if (i > 0) {
                EXPECT_LT(box.bottom(), toasts[i - 1]->geometry().top());
            }
        }
        // Clears the stack at once, without exits, so that the next locale finds exactly its own
        // three toasts.
        for (AppToastView *view : AppToast::active())
            delete view;
    }
}

} // namespace
} // namespace kivoru
