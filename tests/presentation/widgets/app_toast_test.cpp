#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/widgets/app_toast.h"
#include "support/event_loop.h"

#include <QCoreApplication>
#include <QImage>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdio>

namespace kivoru {
namespace {

using test::waitUntil;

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
        test::processPendingEvents();
        ASSERT_TRUE(AppToast::active().isEmpty());
    }

    static bool allShown()
    {
        for (AppToastView *view : AppToast::active())
            if (view->visibility() < 1)
                return false;
        return true;
    }
    int bottomGap(const AppToastView *view) const { return window->height() - view->geometry().bottom() - 1; }
    int endGap(const AppToastView *view) const
    {
        return view->layoutDirection() == Qt::RightToLeft ? view->geometry().left()
                                                          : window->width() - view->geometry().right() - 1;
    }
    void tap(AppToastView *view) { QTest::mouseClick(view, Qt::LeftButton, {}, view->rect().center()); }

    std::unique_ptr<QWidget> window;
};

TEST_F(AppToastFixture, ToastsStackUpwardsAndDropWhenTheLowestGoes)
{
    AppToast::show(window.get(), QStringLiteral("Board saved"), ToastType::success);
    AppToast::show(window.get(), QStringLiteral("Could not reach the server"), ToastType::error);
    AppToast::show(window.get(), QStringLiteral("Synced"));
    ASSERT_TRUE(waitUntil(allShown));
    QList<AppToastView *> toasts = AppToast::active();
    ASSERT_EQ(toasts.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(toasts[i]->stackIndex(), i);
        EXPECT_EQ(bottomGap(toasts[i]), 24 + 72 * i) << i;
        EXPECT_EQ(endGap(toasts[i]), 24) << i;
    }

    tap(toasts[0]);
    ASSERT_TRUE(waitUntil([] { return AppToast::active().size() == 2; }));
    toasts = AppToast::active();
    EXPECT_EQ(toasts[0]->message(), QStringLiteral("Could not reach the server"));
    EXPECT_EQ(bottomGap(toasts[0]), 24);
    EXPECT_EQ(bottomGap(toasts[1]), 96);
}

TEST_F(AppToastFixture, RightToLeftToastsStandAtTheLeftEdge)
{
    setLocalizationScope(window.get(), QLocale(QStringLiteral("he")));
    AppToast::show(window.get(), QStringLiteral("הלוח נשמר"), ToastType::success);
    ASSERT_TRUE(waitUntil(allShown));
    AppToastView *toast = AppToast::active().constFirst();
    EXPECT_EQ(toast->geometry().left(), 24);
    EXPECT_EQ(bottomGap(toast), 24);
}

TEST_F(AppToastFixture, AToastWithoutATypeIsInformationForFourSeconds)
{
    AppToast::show(window.get(), QStringLiteral("Hello"));
    AppToastView *toast = AppToast::active().constFirst();
    EXPECT_EQ(toast->type(), ToastType::info);
    EXPECT_EQ(toast->dismissTimer()->interval(), 4000);
    EXPECT_TRUE(toast->dismissTimer()->isActive());

    AppToast::show(window.get(), QStringLiteral("Quota"), ToastType::error, std::chrono::seconds(6));
    EXPECT_EQ(AppToast::active().constLast()->dismissTimer()->interval(), 6000);
}

TEST_F(AppToastFixture, TheTimerDismissesTheToast)
{
    AppToast::show(window.get(), QStringLiteral("Brief"), ToastType::info, std::chrono::milliseconds(350));
    ASSERT_EQ(AppToast::active().size(), 1);
    // 350 ms on screen, then 300 ms out.
    EXPECT_TRUE(waitUntil([] { return AppToast::active().isEmpty(); }, 3000));
}

// A second tap during the exit neither restarts the exit nor removes the toast twice.
TEST_F(AppToastFixture, ATapDuringTheExitIsIgnored)
{
    AppToast::show(window.get(), QStringLiteral("First"));
    AppToast::show(window.get(), QStringLiteral("Second"));
    AppToast::show(window.get(), QStringLiteral("Third"));
    ASSERT_TRUE(waitUntil(allShown));
    AppToastView *second = AppToast::active().at(1);
    tap(second);
    EXPECT_TRUE(second->isDismissing());
    ASSERT_TRUE(waitUntil([&] { return second->visibility() < 0.7; }));
    const double before = second->visibility();
    tap(second);
    QCoreApplication::processEvents();
    EXPECT_LE(second->visibility(), before) << "the exit went back to its start";
    ASSERT_TRUE(waitUntil([] { return AppToast::active().size() == 2; }));
    test::processPendingEvents();
    waitUntil([] { return false; }, 400);
    ASSERT_EQ(AppToast::active().size(), 2);
    EXPECT_EQ(bottomGap(AppToast::active().at(1)), 96);
}

TEST_F(AppToastFixture, ALongMessageWrapsWithin400)
{
    AppToast::show(window.get(), QStringLiteral("Short"));
    const QString longText = QStringLiteral(
        "This message is far too long to fit on one line of a toast, so it wraps onto several "
        "lines and the coloured stripe at its start grows to the full height of the toast.");
    AppToast::show(window.get(), longText, ToastType::error);
    ASSERT_TRUE(waitUntil(allShown));
    AppToastView *shortToast = AppToast::active().at(0);
    AppToastView *longToast = AppToast::active().at(1);
    EXPECT_LT(shortToast->width(), 200);
    EXPECT_EQ(longToast->width(), 400);
    EXPECT_GT(longToast->height(), 2 * shortToast->height());
    // The stripe runs from top to bottom.
    const QImage image = longToast->grab().toImage();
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
        window = std::make_unique<QWidget>();
        AppStyle::applyTheme(window.get(), c.theme);
        window->resize(900, 640);
        window->show();
        AppToast::show(window.get(), QStringLiteral("Look"));
        ASSERT_TRUE(waitUntil(allShown));
        AppToastView *toast = AppToast::active().constLast();
        const QImage box = toast->grab().toImage();
        const QColor edge = box.pixelColor(box.width() / 2, 0);
        if (c.border)
            EXPECT_EQ(edge.rgb(), toQColor(c.theme.palette().border).rgb());
        else
            EXPECT_NE(edge.rgb(), toQColor(c.theme.palette().border).rgb());
        // The shadow is a widget of its own beneath the toast, and only in the light look.
        const QImage around = window->grab(toast->geometry().adjusted(0, 0, 0, 6)).toImage();
        const QColor below = around.pixelColor(around.width() / 2, around.height() - 2);
        const QColor background = toQColor(c.theme.scaffoldBackground);
        if (c.border)
            EXPECT_EQ(below.rgb(), background.rgb());
        else
            EXPECT_NE(below.rgb(), background.rgb());
        tap(toast);
        ASSERT_TRUE(waitUntil([] { return AppToast::active().isEmpty(); }));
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
        AppToast::show(&host, he ? QStringLiteral("אין חיבור לאינטרנט — נדרש חיבור לשחזור הקוד")
                                 : QStringLiteral("No internet connection — recovering the code requires a connection"),
                       ToastType::error);
        AppToast::show(&host, he ? QStringLiteral("הלוחות סונכרנו") : QStringLiteral("Boards synced"));
        ASSERT_TRUE(waitUntil(allShown));
        const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/toast_stack_")
            + QString::fromLatin1(locale) + QStringLiteral(".png");
        ASSERT_TRUE(host.grab().save(path));
        std::printf("toast stack: %s\n", qPrintable(path));
        for (AppToastView *view : AppToast::active())
            delete view;
    }
}

} // namespace
} // namespace kivoru
