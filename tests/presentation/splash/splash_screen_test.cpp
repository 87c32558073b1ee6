#include "presentation/splash/splash_screen.h"

#include "support/scoped_data_directory.h"
#include "data/providers/service_providers.h"
#include "data/providers/session_providers.h"
#include "platform/provider_container.h"
#include "presentation/navigation/app_initialized.h"
#include "presentation/navigation/app_router.h"
#include "presentation/splash/startup_fakes.h"
#include "presentation/theme/localization_scope.h"
#include "support/event_loop.h"
#include "support/in_memory_preferences.h"

#include <QImage>
#include <QPointer>
#include <gtest/gtest.h>

#include <memory>

namespace kivoru {
namespace {

using namespace test;

TEST(SplashScreenTest, TheProductNameAndItsFaceFollowTheLanguage)
{
    struct Case {
        const char *locale;
        QString name;
        QString family;
    };
    const Case cases[] = {
        {"he", QStringLiteral("קִיבוֹרוּ"), QStringLiteral("SuezOne")},
        {"ar", QStringLiteral("كيفورو"), QStringLiteral("Lalezar")},
        {"en", QStringLiteral("Kivoru"), QStringLiteral("SuezOne")},
    };
    ProviderContainer container;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.locale);
        QWidget scope;
        setLocalizationScope(&scope, QLocale(QString::fromLatin1(c.locale)));
        auto *splash = new SplashScreen(container, &scope);
        EXPECT_EQ(splash->productName(), c.name);
        const QFont font = splash->productFont();
        ASSERT_FALSE(font.families().isEmpty());
        EXPECT_EQ(font.families().first(), c.family);
        EXPECT_TRUE(font.families().contains(QStringLiteral("NotoSansArabic")));
        EXPECT_EQ(font.pixelSize(), 64);
        EXPECT_EQ(font.weight(), QFont::Normal);
    }
}

TEST(SplashScreenTest, TheNamePulsesInTheBrandColourOnTheWarmBackground)
{
    ProviderContainer container;
    QWidget scope;
    setLocalizationScope(&scope, QLocale(QStringLiteral("en")));
    auto *splash = new SplashScreen(container, &scope);
    splash->resize(600, 400);
    EXPECT_TRUE(splash->isPulsing());

    double low = splash->scale();
    double high = splash->scale();
    waitUntil([&] {
        low = std::min(low, splash->scale());
        high = std::max(high, splash->scale());
        return high > 1.0;
    }, 3000);
    EXPECT_GE(low, SplashScreen::kMinScale - 1e-9);
    EXPECT_LE(high, SplashScreen::kMaxScale + 1e-9);
    EXPECT_GT(high - low, 0.1) << "the name grows while the page shows";

    const QImage image = splash->grab().toImage();
    EXPECT_EQ(image.pixel(2, 2), 0xFFFAF8F5u);
    int brandPixels = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            brandPixels += image.pixel(x, y) == 0xFF7CB67Cu ? 1 : 0;
    EXPECT_GT(brandPixels, 100) << "the name is drawn in the brand colour";
}

class SplashInRouterTest : public ::testing::Test {
protected:
    void SetUp() override { appInitialized = false; }
    void TearDown() override
    {
        router.reset();
        container.reset();
        appInitialized = false;
    }

    ScopedDataDirectory dataDirectory;
    ScopedPreferences preferences{std::make_shared<InMemoryPreferences>()};
    DebugLogService log;
    std::shared_ptr<StoredSessionAuthService> auth = std::make_shared<StoredSessionAuthService>();
    std::unique_ptr<ProviderContainer> container = std::make_unique<ProviderContainer>(
        std::vector<Override>{debugLogServiceProvider.overrideWithValue(&log), authServiceProvider.overrideWithValue(auth)});
    std::unique_ptr<Router> router = createAppRouter(*container);
};

TEST_F(SplashInRouterTest, ShowingTheSplashRunsTheSequenceOnceToTheFirstPage)
{
    auto *splash = qobject_cast<SplashScreen *>(router->currentPage());
    ASSERT_TRUE(splash);
    EXPECT_FALSE(splash->hasStartedSequence());
    router->view()->resize(400, 300);
    router->view()->show();
    EXPECT_TRUE(splash->hasStartedSequence());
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
    auth->gate = std::make_shared<Gate>();
    QPointer<QWidget> splash = router->currentPage();
    router->view()->show();
    ASSERT_TRUE(waitUntil([&] { return auth->gate->hasWaiters(); }));

    router->go(QStringLiteral("/register"));
    processPendingEvents();
    EXPECT_TRUE(splash.isNull()) << "the page was destroyed when it left the stack";
    auth->gate->open();
    ASSERT_TRUE(waitUntil([] { return appInitialized; }));
    processPendingEvents();
    EXPECT_EQ(router->location(), "/register");
}

} // namespace
} // namespace kivoru
