#pragma once

// The sign-in screens on a router of their own routes, under a root view bound to a settings
// record, in a shown window: the screens get their language, direction and look as in the
// program. "/" is a plain page, so a successful sign-in lands there without a start-up.

#include "data/providers/service_providers.h"
#include "data/providers/session_providers.h"
#include "data/providers/settings_providers.h"
#include "presentation/auth/auth_fields.h"
#include "presentation/auth/auth_scaffold.h"
#include "presentation/auth/forgot_password_screen.h"
#include "presentation/auth/inline_error_text.h"
#include "presentation/auth/login_screen.h"
#include "presentation/auth/primary_button.h"
#include "presentation/auth/register_screen.h"
#include "presentation/auth/update_required_screen.h"
#include "presentation/navigation/route_arguments.h"
#include "presentation/root_view.h"
#include "presentation/router/router.h"
#include "presentation/widgets/progress_ring.h"
#include "support/application_state_guard.h"
#include "support/event_loop.h"
#include "support/fake_kivoru_api_client.h"
#include "support/fake_user_settings_repository.h"
#include "support/scripted_auth_service.h"

#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <exception>
#include <memory>

namespace kivoru::test {

// Answers the password-reset request as the test says.
class ResetLinkClient : public UnreachableApiClient {
public:
    std::exception_ptr failure;
    HeldCalls held;
    QStringList requests;

    QCoro::Task<> forgotPassword(QString email) override
    {
        requests.append(email);
        co_await held.pass();
        if (failure)
            std::rethrow_exception(failure);
    }
};

class AuthScreenFixture : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Calls still held end first, with the screens they belong to.
        auth->held.release();
        client->held.release();
        window.reset();
        router.reset();
        settingsSub = {};
        container.reset();
        processPendingEvents();
    }

    // Builds the container, the router at `location` and the window in `language`.
    void start(AppLanguage language, const QString &location = QStringLiteral("/login"),
               std::vector<Override> extra = {})
    {
        std::vector<Override> overrides{authServiceProvider.overrideWithValue(auth),
                                        kivoruApiClientProvider.overrideWithValue(client),
                                        userSettingsRepositoryProvider.overrideWithValue(settings)};
        for (Override &o : extra)
            overrides.push_back(std::move(o));
        container = std::make_unique<ProviderContainer>(std::move(overrides));
        // The record is there before the root view binds to it; the repository hands it only
        // to a watcher that is already there.
        settingsSub = container->listen(userSettingsProvider, [](const auto &, const auto &) {});
        settings->deliver(UserSettings::newRecord(language));
        ASSERT_TRUE(waitUntil([&] { return container->read(userSettingsProvider).hasValue(); }));
        router = std::make_unique<Router>(config(location));
        window = std::make_unique<QMainWindow>();
        window->setCentralWidget(new RootView(*container, *router));
        window->resize(1024, 800);
        window->show();
        processPendingEvents();
    }

    template <typename Screen> Screen *page() const { return qobject_cast<Screen *>(router->currentPage()); }

    void go(const QString &location)
    {
        router->go(location);
        processPendingEvents();
    }

    static void type(QLineEdit *edit, const QString &text)
    {
        edit->clear();
        QTest::keyClicks(edit, text);
    }
    static void click(QAbstractButton *button)
    {
        ASSERT_TRUE(button);
        QTest::mouseClick(button, Qt::LeftButton);
        processPendingEvents();
    }

    std::shared_ptr<ScriptedAuthService> auth = std::make_shared<ScriptedAuthService>();
    std::shared_ptr<ResetLinkClient> client = std::make_shared<ResetLinkClient>();
    std::shared_ptr<FakeUserSettingsRepository> settings = std::make_shared<FakeUserSettingsRepository>();
    ApplicationStateGuard appState;
    std::unique_ptr<ProviderContainer> container;
    std::unique_ptr<Router> router;
    std::unique_ptr<QMainWindow> window;
    ProviderSubscription settingsSub;

private:
    RouterConfig config(const QString &location)
    {
        ProviderContainer &c = *container;
        RouterConfig config;
        config.routes = {
            {.path = "/",
             .builder =
                 [](const RouteState &) {
                     auto *start = new QLabel(QStringLiteral("start"));
                     start->setObjectName(QStringLiteral("StartPage"));
                     return start;
                 }},
            {.path = "/login",
             .builder = [&c](const RouteState &s) { return new LoginScreen(c, loginScreenArguments(s)); }},
            {.path = "/register",
             .builder = [&c](const RouteState &s) { return new RegisterScreen(c, registerScreenArguments(s)); }},
            {.path = "/forgot-password", .builder = [&c](const RouteState &) { return new ForgotPasswordScreen(c); }},
            {.path = "/update-required", .builder = [&c](const RouteState &) { return new UpdateRequiredScreen(c); }},
        };
        config.initialLocation = location;
        return config;
    }
};

} // namespace kivoru::test
