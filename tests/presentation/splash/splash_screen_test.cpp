/*
 * Checks the splash page first on its own and then inside the router. On its own, the page is
 * built under a widget that carries a locale, and its name, font and drawn pixels are examined
 * while a manual clock drives the pulse. In the router, showing the view starts the start-up
 * sequence, which ends by navigating to the first page. Those tests share a fixture that resets
 * the global appInitialized flag before and after each test, since the flag outlives the router
 * and the container.
 */
#include "presentation/splash/splash_screen.h"

#include "data/providers/service_providers.h"
#include "data/providers/session_providers.h"
#include "platform/provider_container.h"
#include "presentation/navigation/app_initialized.h"
#include "presentation/navigation/app_router.h"
#include "presentation/splash/startup_fakes.h"
#include "presentation/theme/localization_scope.h"
#include "support/event_loop.h"
#include "support/in_memory_preferences.h"
#include "support/manual_ui_clock.h"
#include "support/scoped_data_directory.h"

#include <QCoreApplication>
#include <QFontInfo>
#include <QImage>
#include <QPointer>
#include <QRawFont>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace kivoru {
namespace {

using test::Gate;
using test::InMemoryPreferences;
using test::ManualUiClock;
using test::processPendingEvents;
using test::ScopedDataDirectory;
using test::ScopedPreferences;
using test::StoredSessionAuthService;
using test::waitUntil;

TEST(SplashScreenTest, TheProductNameAndItsFaceFollowTheLanguage)
{
    struct Case {
        const char *locale;
        QString name;
        QString family;
        QString face; // the family that really draws
    };
    const Case cases[] = {
        {"he", QStringLiteral("קִיבוֹרוּ"), QStringLiteral("SuezOne"), QStringLiteral("Suez One")},
        {"ar", QStringLiteral("كيفورو"), QStringLiteral("Lalezar"), QStringLiteral("Lalezar")},
        {"en", QStringLiteral("Kivoru"), QStringLiteral("SuezOne"), QStringLiteral("Suez One")},
    };
    ProviderContainer container;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.locale);
        QWidget scope;
        // The locale is in place before the page is built under the scope, so the page can take
        // its name and font from it at once.
        setLocalizationScope(&scope, QLocale(QString::fromLatin1(c.locale)));
        auto *splash = new SplashScreen(container, &scope);
        EXPECT_EQ(splash->productName(), c.name);
        const QFont font = splash->productFont();
        ASSERT_FALSE(font.families().isEmpty());
        EXPECT_EQ(font.families().first(), c.family);
        EXPECT_TRUE(font.families().contains(QStringLiteral("NotoSansArabic")));
        EXPECT_EQ(font.pixelSize(), 64);
        // Normal weight matters together with the family: a heavier request could make Qt embolden
        // the title face artificially.
        EXPECT_EQ(font.weight(), QFont::Normal);
        // The shipped title face itself draws every letter of the name, marks included.
        const QFontInfo used(font);
        // QFontInfo reports the family that was really matched. The request says "SuezOne" while
        // the loaded face calls itself "Suez One", so the two columns of the table differ.
        EXPECT_EQ(used.family(), c.face);
        // QRawFont stands for one physical face without fallback, so a letter missing from the
        // title face fails here instead of being drawn quietly by a later family of the list.
        const QRawFont raw = QRawFont::fromFont(font);
        for (const QChar letter : c.name)
            EXPECT_TRUE(raw.supportsCharacter(letter)) << "U+" << std::hex << int(letter.unicode());
    }
}

// The width of what is drawn on the page's background: the product name.
int inkWidth(const QImage &image)
{
    // The bounds start outside the image, so the first inked pixel sets both. Ink from column 200
    // to 399 gives 399 - 200 + 1 = 200; a blank image gives a negative width, not zero.
    int left = image.width();
    int right = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != 0xFFFAF8F5u) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    return right - left + 1;
}

// The name grows from 0.9 to 1.1 over 1500 ms and shrinks back over the next 1500, again and
// again, drawn in the brand colour on the warm background.
TEST(SplashScreenTest, TheNamePulsesInTheBrandColourOnTheWarmBackground)
{
    // Created before the page, so that the pulse runs on the manual clock from its first frame.
    ManualUiClock clock;
    ProviderContainer container;
    QWidget scope;
    setLocalizationScope(&scope, QLocale(QStringLiteral("en")));
    auto *splash = new SplashScreen(container, &scope);
    splash->resize(600, 400);
    EXPECT_TRUE(splash->isPulsing());
    EXPECT_DOUBLE_EQ(splash->scale(), SplashScreen::kMinScale);
    const QImage smallest = splash->grab().toImage();

    // Growing all the way, then shrinking all the way. Where the animation's first step lands
    // against the clock's frames varies by a few frames with what ran before, so the check of
    // steady growth stops short of the turn.
    double previous = splash->scale();
    // With a half pulse of 1500 ms the loop ends at the last whole frame that is not past 1400 ms.
    for (int frame = 1; frame * ManualUiClock::kFrame.count() <= SplashScreen::kPulseMs - 100; ++frame) {
        clock.advance(ManualUiClock::kFrame);
        EXPECT_GT(splash->scale(), previous) << "frame " << frame;
        previous = splash->scale();
    }
    // Moves the clock to exactly the end of the first half, whatever the frames added up to: after
    // 1392 ms it would add the remaining 108.
    clock.advance(std::chrono::milliseconds(SplashScreen::kPulseMs) - clock.now());
    EXPECT_NEAR(splash->scale(), SplashScreen::kMaxScale, 0.002);
    const QImage largest = splash->grab().toImage();
    clock.advance(std::chrono::milliseconds(SplashScreen::kPulseMs));
    EXPECT_NEAR(splash->scale(), SplashScreen::kMinScale, 0.002);
    // A quarter of the full cycle later the scale must be above 0.95. That is below the midpoint
    // of 1.0, so the check asks for renewed growth without fixing the curve.
    clock.advance(std::chrono::milliseconds(SplashScreen::kPulseMs / 2));
    EXPECT_GT(splash->scale(), SplashScreen::kMinScale + 0.05) << "and grows again";
    EXPECT_TRUE(splash->isPulsing());

    largest.save(QCoreApplication::applicationDirPath() + QStringLiteral("/splash_largest.png"));
    EXPECT_EQ(largest.pixel(2, 2), 0xFFFAF8F5u);
    int brandPixels = 0;
    // The exact match counts only pixels fully covered by the letters; smoothed edge pixels have
    // blended colours and are left out.
    for (int y = 0; y < largest.height(); ++y)
        for (int x = 0; x < largest.width(); ++x)
            brandPixels += largest.pixel(x, y) == 0xFF7CB67Cu ? 1 : 0;
    EXPECT_GT(brandPixels, 100) << "the name is drawn in the brand colour";
    // The expected ratio is about 1.22, so a name 180 pixels wide at its smallest should measure
    // about 220 here. The cast keeps the division from being cut down to 1.
    EXPECT_NEAR(double(inkWidth(largest)) / inkWidth(smallest), 1.1 / 0.9, 0.05)
        << "the name itself grows, not only the number";
}

// Holds a real router over a container with a fake session service. Declaration order matters: the
// container's override points at log, and the router is built from the container. Nothing is
// stored in the session service, so an undisturbed run ends at the sign-in page.
class SplashInRouterTest : public ::testing::Test {
protected:
    void SetUp() override { appInitialized = false; }
    void TearDown() override
    {
        // The router goes before the container it was built from, and the flag is cleared once
        // both are gone.
        router.reset();
        container.reset();
        appInitialized = false;
    }

    ScopedDataDirectory dataDirectory;
    ScopedPreferences preferences{std::make_shared<InMemoryPreferences>()};
    DebugLogService log;
    std::shared_ptr<StoredSessionAuthService> auth = std::make_shared<StoredSessionAuthService>();
    std::unique_ptr<ProviderContainer> container = std::make_unique<ProviderContainer>(std::vector<Override>{
        debugLogServiceProvider.overrideWithValue(&log), authServiceProvider.overrideWithValue(auth)});
    std::unique_ptr<Router> router = createAppRouter(*container);
};

TEST_F(SplashInRouterTest, ShowingTheSplashRunsTheSequenceOnceToTheFirstPage)
{
    auto *splash = qobject_cast<SplashScreen *>(router->currentPage());
    ASSERT_TRUE(splash);
    // Being the current page is not enough to start the sequence; the page has to be shown.
    EXPECT_FALSE(splash->hasStartedSequence());
    router->view()->resize(400, 300);
    router->view()->show();
    EXPECT_TRUE(splash->hasStartedSequence());
    // A second show event reaches the same page, which must remember that its run has begun.
    router->view()->hide();
    router->view()->show();

    ASSERT_TRUE(waitUntil([&] { return router->location() == u"/login"; }));
    EXPECT_TRUE(appInitialized);
    int starts = 0;
    for (const DebugLogEntry &entry : log.entries())
        starts += entry.message == u"[Splash] Starting initialization" ? 1 : 0;
    EXPECT_EQ(starts, 1);
}

TEST_F(SplashInRouterTest, ASplashThatHasGoneSkipsTheFinalNavigation)
{
    // Set before the page is shown, because the session restore looks at the gate when it is
    // called. The run then stops there, before its final navigation.
    auth->gate = std::make_shared<Gate>();
    // QPointer becomes null when the widget is destroyed, so it can be asked about the page after
    // the router has dropped it.
    QPointer<QWidget> splash = router->currentPage();
    router->view()->show();
    ASSERT_TRUE(waitUntil([&] { return auth->gate->hasWaiters(); }));

    router->go(QStringLiteral("/register"));
    processPendingEvents();
    EXPECT_TRUE(splash.isNull()) << "the page was destroyed when it left the stack";
    auth->gate->open();
    // The flag shows that the run went on to its end without its page. Only after that does an
    // unchanged location prove that the navigation was skipped.
    ASSERT_TRUE(waitUntil([] { return appInitialized; }));
    processPendingEvents();
    EXPECT_EQ(router->location(), "/register");
}

} // namespace
} // namespace kivoru
