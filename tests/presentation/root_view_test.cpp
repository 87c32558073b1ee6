/*
 * Exercises the root view in a shown window: how a settings record becomes theme, language,
 * direction and category colours, how the language cover hides a switch, and how an ended session
 * leads to sign-in. The fixture puts a fake settings repository and auth service into a provider
 * container and uses a small router whose pages hold one counting button. A test calls mount
 * first, then delivers records, changes the session or raises the cover, and reads the effect from
 * the view, its page and application-wide values. Parameterised suites repeat the same steps over
 * looks, languages and session changes.
 */
#include "data/providers/service_providers.h"
#include "data/providers/session_providers.h"
#include "data/providers/settings_providers.h"
#include "domain/colors/category_colors.h"
#include "domain/script_detector.h"
#include "presentation/language_cover.h"
#include "presentation/navigation/app_initialized.h"
#include "presentation/root_view.h"
#include "presentation/router/router.h"
#include "presentation/switch_app_language.h"
#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"
#include "support/application_state_guard.h"
#include "support/event_loop.h"
#include "support/fake_auth_service.h"
#include "support/fake_user_settings_repository.h"
#include "support/run_task.h"

#include <QApplication>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kivoru {
namespace {

using test::ApplicationStateGuard;
using test::FakeAuthService;
using test::FakeUserSettingsRepository;

// A page with one button that counts its clicks.
class ButtonPage : public QWidget {
public:
    explicit ButtonPage(const QString &name)
    {
        setObjectName(name);
        auto *layout = new QVBoxLayout(this);
        button = new QPushButton(QStringLiteral("press"), this);
        // The key tests need the button to take keyboard focus whatever the platform's default for
        // buttons is. It also takes focus when clicked.
        button->setFocusPolicy(Qt::StrongFocus);
        layout->addWidget(button);
        QObject::connect(button, &QPushButton::clicked, button, [this] { ++clicks; });
    }
    QPushButton *button;
    int clicks = 0;
};

std::unique_ptr<Router> makeRouter()
{
    RouterConfig config;
    for (const char *path : {"/", "/home", "/login"}) {
        const QString name = QString::fromLatin1(path);
        // The builder runs later, when a page is needed, so it captures the name by value; the
        // loop's string is gone by then.
        config.routes.push_back(Route{name, [name](const RouteState &) { return new ButtonPage(name); }});
    }
    // Starting at `/home` lets the session tests tell staying put from a move to `/login`.
    config.initialLocation = QStringLiteral("/home");
    return std::make_unique<Router>(std::move(config));
}

// Records how opaque the cover was when the record was written.
class CoverWatchingRepository : public FakeUserSettingsRepository {
public:
    // Set by a test once a cover exists. While it is empty, writes pass through unrecorded.
    std::function<double()> coverOpacity;
    std::vector<double> opacityAtWrite;

    QCoro::Task<> updateSettings(UserSettings settings) override
    {
        // Sampled before the base class stores the record, so the value is the cover's opacity
        // just before the change can reach the view.
        if (coverOpacity)
            opacityAtWrite.push_back(coverOpacity());
        return FakeUserSettingsRepository::updateSettings(std::move(settings));
    }
};

class RootViewTest : public ::testing::Test {
protected:
    // Deletes the window, and the root view it owns, while the subscription, router and container
    // still exist. `root` is a plain pointer into that window, so it is cleared as well.
    void TearDown() override
    {
        window.reset();
        root = nullptr;
    }

    // The root view in a shown window; the settings stream has delivered `settings` (when
    // given) before the view is made.
    void mount(std::optional<UserSettings> settings = std::nullopt)
    {
        // The listener does nothing itself. Holding the subscription keeps the settings provider
        // listened to from before the first delivery until the fixture ends.
        m_settingsSub = container.listen(userSettingsProvider, [](const auto &, const auto &) {});
        if (settings) {
            repository->deliver(*settings);
            // Waiting here makes the view's first build start from the record and not from the
            // unloaded state. A failed ASSERT returns from this helper only, so callers wrap mount
            // and deliver in ASSERT_NO_FATAL_FAILURE.
            ASSERT_TRUE(test::waitUntil([&] { return container.read(userSettingsProvider).hasValue(); }));
        }
        window = std::make_unique<QMainWindow>();
        root = new RootView(container, *router);
        window->setCentralWidget(root);
        window->resize(800, 600);
        window->show();
        // Input is later sent to the native window, so it has to be on screen before a test goes
        // on.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    // Delivers a record and waits until the settings provider holds it.
    void deliver(const UserSettings &settings)
    {
        repository->deliver(settings);
        // Read after the delivery, so the wait below is for this record and not for an earlier one
        // that the provider still holds.
        const UserSettingsPtr delivered = repository->current;
        ASSERT_TRUE(test::waitUntil([&] { return container.read(userSettingsProvider).value() == delivered; }));
        test::processPendingEvents();
    }

    static UserSettings settingsWith(AppLanguage language, bool highContrast)
    {
        UserSettings settings = UserSettings::newRecord(language);
        settings.highContrastMode = highContrast;
        return settings;
    }

    // The cast is unchecked. It holds because each route in makeRouter builds a ButtonPage, so it
    // must not be used while another kind of page is on top.
    ButtonPage *page() const { return static_cast<ButtonPage *>(router->currentPage()); }

    // Clicks the page's button through the window, where a real press lands.
    void clickButton() const
    {
        QPushButton *button = page()->button;
        const QPoint at = button->mapTo(window.get(), button->rect().center());
        // Sent to the window and not to the button, so the usual hit test picks the receiver and a
        // cover lying on top can take the press.
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, at);
        test::processPendingEvents();
    }

    // Returns once the change has been handled, when the fade has begun but need not be over.
    // Tests that need the end of the fade wait on opacity or visibility.
    void setCovering(bool covering)
    {
        container.read(languageSwitchFadeProvider.notifier())->setState(covering);
        test::processPendingEvents();
    }

    // Declared first, so it is built before, and destroyed after, the members that touch
    // application-wide state.
    ApplicationStateGuard appState;
    std::shared_ptr<CoverWatchingRepository> repository = std::make_shared<CoverWatchingRepository>();
    std::shared_ptr<FakeAuthService> auth = std::make_shared<FakeAuthService>();
    DebugLogService log;
    // Built from the three members above. The log is passed as a plain pointer, so it must be
    // declared earlier and thereby outlive the container.
    ProviderContainer container{{userSettingsRepositoryProvider.overrideWithValue(repository),
                                 authServiceProvider.overrideWithValue(auth),
                                 debugLogServiceProvider.overrideWithValue(&log)}};
    // Declared before the window, because the root view inside the window refers to it.
    std::unique_ptr<Router> router = makeRouter();
    std::unique_ptr<QMainWindow> window;
    RootView *root = nullptr;

private:
    ProviderSubscription m_settingsSub;
};

// `background` is a literal colour, so the view is also measured against a fixed value and not
// just against the theme's own constants.
struct ThemeCase {
    const char *name;
    bool highContrast;
    AppTheme theme;
    QColor background;
};

class RootViewThemeTest : public RootViewTest, public ::testing::WithParamInterface<ThemeCase> {};

TEST_P(RootViewThemeTest, TheLookFollowsHighContrastMode)
{
    const ThemeCase &c = GetParam();
    ASSERT_NO_FATAL_FAILURE(mount(settingsWith(AppLanguage::he, c.highContrast)));

    EXPECT_EQ(root->isHighContrast(), c.highContrast);
    EXPECT_EQ(themeOf(page()).isDark(), c.theme.isDark());
    // The palette belongs to the whole application, so this covers widgets that do not take their
    // look from the page's theme.
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), toQColor(c.theme.scaffoldBackground));
    EXPECT_EQ(root->backgroundColor(), c.background);
    EXPECT_EQ(root->languageCover()->color(), c.theme.scaffoldBackground);
    // The full-window colour shows where no page paints.
    router->view()->hide();
    const QImage picture = root->grab().toImage();
    EXPECT_EQ(picture.pixelColor(picture.width() / 2, picture.height() / 2), c.background);
    router->view()->show();
}

// The case names become part of the test names, so they must be unique and keep to letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Looks, RootViewThemeTest,
                         ::testing::Values(ThemeCase{"light", false, AppTheme::light(), QColor(0xFA, 0xF8, 0xF5)},
                                           ThemeCase{"high_contrast", true, AppTheme::darkHighContrast(),
                                                     QColor(0, 0, 0)}),
                         [](const ::testing::TestParamInfo<ThemeCase> &info) { return std::string(info.param.name); });

TEST_F(RootViewTest, ChangingTheLookCrossFadesFromTheOldOne)
{
    ASSERT_NO_FATAL_FAILURE(mount(settingsWith(AppLanguage::he, false)));
    // Found by object name, so renaming that widget in the view breaks this lookup.
    QWidget *fade = root->findChild<QWidget *>(QStringLiteral("themeFade"));
    ASSERT_TRUE(fade);
    EXPECT_FALSE(fade->isVisible()) << "the first look is not faded in";

    // The new look is in force as soon as the record is handled. What fades is a picture of the
    // old look lying on top.
    ASSERT_NO_FATAL_FAILURE(deliver(settingsWith(AppLanguage::he, true)));
    EXPECT_TRUE(root->isHighContrast());
    EXPECT_TRUE(themeOf(page()).isDark());
    // The old background (250, 248, 245) has a lightness of about 247 and the new black one 0, so
    // the limit of 200 below tells which look the fade is showing.
    EXPECT_TRUE(fade->isVisible());
    EXPECT_EQ(fade->geometry(), root->rect());
    // The old, light picture lies over the new look until it has faded out.
    EXPECT_GT(fade->grab().toImage().pixelColor(2, 2).lightness(), 200);
    EXPECT_TRUE(test::waitUntil([&] { return !fade->isVisible(); }));
    EXPECT_EQ(root->languageCover()->color(), AppTheme::darkHighContrast().scaffoldBackground);
}

// `neutral` is the script that letterless text falls back to. `code` is compared with both the
// scope's language and the start of the locale name.
struct LanguageCase {
    const char *name;
    AppLanguage language;
    Qt::LayoutDirection direction;
    TextScript neutral;
    const char *code;
};

class RootViewLanguageTest : public RootViewTest, public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(RootViewLanguageTest, LocaleDirectionAndNeutralScriptFollowTheLanguage)
{
    const LanguageCase &c = GetParam();
    // Start from a language of the other direction, so that every value has to change.
    const AppLanguage other = c.direction == Qt::LeftToRight ? AppLanguage::he : AppLanguage::en;
    // So `en` starts from Hebrew, while `he` and `ar` start from English. Mounting first and
    // delivering afterwards tests a change in a living view, not just its first build.
    ASSERT_NO_FATAL_FAILURE(mount(settingsWith(other, false)));
    ASSERT_NO_FATAL_FAILURE(deliver(settingsWith(c.language, false)));

    EXPECT_EQ(QGuiApplication::layoutDirection(), c.direction);
    EXPECT_EQ(root->layoutDirection(), c.direction);
    // Checked on a nested widget too, because a widget with a direction set of its own would no
    // longer inherit the root's.
    EXPECT_EQ(page()->button->layoutDirection(), c.direction);
    EXPECT_EQ(scopeLanguageOf(page()->button), QString::fromLatin1(c.code));
    // A locale name also carries a territory, as in `en_US`, so only its first two letters are
    // compared.
    EXPECT_EQ(page()->locale().name().left(2), QString::fromLatin1(c.code));
    EXPECT_EQ(neutralScript(), c.neutral);
    // Letterless text runs in the neutral script's direction.
    EXPECT_EQ(scriptDirectionOf(u"12:30"), c.direction);
    EXPECT_EQ(window->windowTitle(), "Kivoru");
}

INSTANTIATE_TEST_SUITE_P(
    Languages, RootViewLanguageTest,
    ::testing::Values(LanguageCase{"en", AppLanguage::en, Qt::LeftToRight, TextScript::latinOrOther, "en"},
                      LanguageCase{"he", AppLanguage::he, Qt::RightToLeft, TextScript::hebrew, "he"},
                      LanguageCase{"ar", AppLanguage::ar, Qt::RightToLeft, TextScript::arabic, "ar"}),
    [](const ::testing::TestParamInfo<LanguageCase> &info) { return std::string(info.param.name); });

// Mounting without a record leaves the settings provider without a value, and the view must still
// settle on a language, a direction and a look.
TEST_F(RootViewTest, BeforeTheSettingsLoadTheViewIsHebrewAndLight)
{
    ASSERT_NO_FATAL_FAILURE(mount());
    EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(scopeLanguageOf(page()), QStringLiteral("he"));
    EXPECT_EQ(neutralScript(), TextScript::hebrew);
    EXPECT_FALSE(root->isHighContrast());
    EXPECT_FALSE(root->languageCover()->isVisible());
}

TEST_F(RootViewTest, TheUsersCategoryColoursReplaceTheBuiltInOnes)
{
    UserSettings settings = settingsWith(AppLanguage::he, false);
    // The first string is the background and the third the text. `#102030` becomes 0xFF102030,
    // with full alpha added.
    settings.categoryColors.set(WordCategory::noun, CategoryColorOverride{"#102030", "#405060", "#708090"});
    ASSERT_NO_FATAL_FAILURE(mount(settings));
    EXPECT_EQ(CategoryColors::forCategory(WordCategory::noun).background, Argb(0xFF102030));
    EXPECT_EQ(CategoryColors::forCategory(WordCategory::noun).text, Argb(0xFF708090));

    // An empty set must bring the built-in colours back, so the overrides of the previous record
    // may not linger.
    settings.categoryColors = {};
    ASSERT_NO_FATAL_FAILURE(deliver(settings));
    EXPECT_EQ(CategoryColors::forCategory(WordCategory::noun), CategoryColors::defaultForCategory(WordCategory::noun));
}

TEST_F(RootViewTest, AChangeIsAppliedWholeWithinItsNotice)
{
    ASSERT_NO_FATAL_FAILURE(mount(settingsWith(AppLanguage::he, false)));
    // The state at every application: the language, the look and the neutral direction
    // must all come from the same settings record.
    std::vector<std::string> applied;
    // The slot reads all three values while the signal is being handled, so a change applied in
    // parts would show up as a mixed state such as `en light ltr`.
    QObject::connect(root, &RootView::rebound, root, [&] {
        applied.push_back(scopeLanguageOf(page()).value_or(QString()).toStdString() +
                          (root->isHighContrast() ? " dark " : " light ") +
                          (scriptDirectionOf(u"12:30") == Qt::LeftToRight ? "ltr" : "rtl"));
    });
    ASSERT_NO_FATAL_FAILURE(deliver(settingsWith(AppLanguage::en, true)));
    // One record may rebind the view more than once, and each time must be complete. Without at
    // least one entry the loop below would check nothing.
    ASSERT_FALSE(applied.empty());
    for (const std::string &state : applied)
        EXPECT_EQ(state, "en dark ltr");

    // No turn of the event loop between the flag and the raised cover.
    container.read(languageSwitchFadeProvider.notifier())->setState(true);
    EXPECT_TRUE(root->languageCover()->isCovering());
}

TEST_F(RootViewTest, TheRaisedCoverTakesEveryPressAndKeyUntilItIsLowered)
{
    ASSERT_NO_FATAL_FAILURE(mount(settingsWith(AppLanguage::he, false)));
    LanguageCover *cover = root->languageCover();
    clickButton();
    ASSERT_EQ(page()->clicks, 1) << "the button takes presses while no cover is up";

    // Focus is set before the cover goes up, so Space would press the button if the cover let keys
    // through.
    page()->button->setFocus();
    // The fade has only just begun when this returns, so the first press and key meet a faint
    // cover; those after the wait meet an opaque one. The count has to stay at 1 through both.
    setCovering(true);
    EXPECT_TRUE(cover->isVisible());
    EXPECT_EQ(cover->geometry(), root->rect());
    // Even while still faint, the cover holds presses and keys back.
    clickButton();
    QTest::keyClick(window->windowHandle(), Qt::Key_Space);
    test::processPendingEvents();
    EXPECT_EQ(page()->clicks, 1);
    EXPECT_TRUE(test::waitUntil([&] { return cover->opacity() == 1.0; }));
    clickButton();
    QTest::keyClick(window->windowHandle(), Qt::Key_Space);
    test::processPendingEvents();
    EXPECT_EQ(page()->clicks, 1);

    setCovering(false);
    // Presses pass again while the cover is still fading out.
    EXPECT_TRUE(cover->isVisible());
    clickButton();
    EXPECT_EQ(page()->clicks, 2);
    EXPECT_TRUE(test::waitUntil([&] { return !cover->isVisible(); }));
    EXPECT_EQ(cover->opacity(), 0.0);
    // The button takes focus from the click above at the latest, so Space must now reach it and
    // bring the count to 3.
    QTest::keyClick(window->windowHandle(), Qt::Key_Space);
    test::processPendingEvents();
    EXPECT_EQ(page()->clicks, 3);
}

TEST_F(RootViewTest, SwitchingTheLanguageHidesTheChangeBehindAnOpaqueCover)
{
    ASSERT_NO_FATAL_FAILURE(mount(settingsWith(AppLanguage::he, false)));
    LanguageCover *cover = root->languageCover();
    // Set after mount, since there is no cover to ask before that. The repository calls it during
    // the language switch below.
    repository->coverOpacity = [cover] { return cover->opacity(); };

    // The default pauses: the cover must be opaque before the texts change.
    test::runTask(switchAppLanguage(container, AppLanguage::en));
    test::processPendingEvents();

    // Comparing the whole list demands exactly one write, made at full opacity; a second write or
    // one made during the fade would fail.
    EXPECT_EQ(repository->opacityAtWrite, std::vector<double>{1.0});
    // The cover stops covering as soon as it starts to lower but stays visible until it has faded
    // out, hence the separate wait at the end.
    EXPECT_FALSE(cover->isCovering());
    EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(scopeLanguageOf(page()), QStringLiteral("en"));
    EXPECT_TRUE(test::waitUntil([&] { return !cover->isVisible(); }));
}

// `startEmail` is the account signed in before the view is made, if there is one. Each entry of
// `changes` is then a sign-in, or a sign-out when it is empty.
struct SessionCase {
    const char *name;
    bool initialized;
    std::optional<QString> startEmail;
    std::vector<std::optional<QString>> changes;
    const char *expected;
};

class RootViewSessionTest : public RootViewTest, public ::testing::WithParamInterface<SessionCase> {};

TEST_P(RootViewSessionTest, AnEndedSessionAfterStartUpLeadsToSignIn)
{
    const SessionCase &c = GetParam();
    // Set before mount, so the view is created and later told of session changes under the same
    // flag.
    appInitialized = c.initialized;
    if (c.startEmail)
        auth->signIn(*c.startEmail);
    ASSERT_NO_FATAL_FAILURE(mount(settingsWith(AppLanguage::he, false)));
    // Lets the first session value arrive before any change is made; otherwise the view could take
    // the first change for its starting value.
    test::processPendingEvents();
    ASSERT_EQ(router->location(), "/home");

    for (const std::optional<QString> &email : c.changes) {
        if (email)
            auth->signIn(*email);
        else
            test::runTask(auth->logout());
        // Handling each change before the next one makes a sign-in followed by a sign-out arrive
        // as two steps and not just as the final state.
        test::processPendingEvents();
    }
    EXPECT_EQ(router->location(), QString::fromLatin1(c.expected));
}

// The move to `/login` takes a step from a session to none with start-up finished.
// `sign_in_then_out` goes none, account, none and ends there, while
// `first_value_then_repeated_none` goes none, none and stays on `/home`. Replacing one account by
// another never passes through none, and during the splash the flag is still false, so neither of
// those moves.
INSTANTIATE_TEST_SUITE_P(
    Sessions, RootViewSessionTest,
    ::testing::Values(SessionCase{"sign_out_after_start_up", true, "a@example.com", {std::nullopt}, "/login"},
                      SessionCase{"sign_out_during_the_splash", false, "a@example.com", {std::nullopt}, "/home"},
                      SessionCase{"first_value_without_session", true, std::nullopt, {}, "/home"},
                      SessionCase{"first_value_then_repeated_none", true, std::nullopt, {std::nullopt}, "/home"},
                      SessionCase{"another_account", true, "a@example.com", {"b@example.com"}, "/home"},
                      SessionCase{"sign_in", true, std::nullopt, {"a@example.com"}, "/home"},
                      SessionCase{"sign_in_then_out", true, std::nullopt, {"a@example.com", std::nullopt}, "/login"}),
    [](const ::testing::TestParamInfo<SessionCase> &info) { return std::string(info.param.name); });

} // namespace
} // namespace kivoru
