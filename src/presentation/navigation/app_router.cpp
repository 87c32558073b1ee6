/*
 * Builds the application's route table and its global redirect, and keeps one router for the whole
 * process. Each entry pairs a path pattern with a builder that makes a new page from the
 * RouteState, a redirect, or both kinds of extras such as a page key and nested routes. The
 * redirect looks at appInitialized first and at the session second. Builders and redirect hold the
 * provider container by reference, so it is read when a page opens and not when the table is made.
 * appRouter(container) has to run before appRouter(), as both go through the same static slot.
 */
#include "presentation/navigation/app_router.h"

#include "data/providers/session_providers.h"
#include "data/services/debug_log_service.h"
#include "platform/provider_container.h"
#include "presentation/auth/forgot_password_screen.h"
#include "presentation/auth/login_screen.h"
#include "presentation/auth/register_screen.h"
#include "presentation/auth/update_required_screen.h"
#include "presentation/board/board_screen.h"
#include "presentation/board_create/board_create_screen.h"
#include "presentation/board_edit/board_edit_screen.h"
#include "presentation/board_settings/board_settings_screen.h"
#include "presentation/home/home_screen.h"
#include "presentation/navigation/app_initialized.h"
#include "presentation/navigation/interim_page.h"
#include "presentation/navigation/route_arguments.h"
#include "presentation/navigation/screen_view_observer.h"
#include "presentation/splash/splash_screen.h"

#include <QCoreApplication>
#include <QPointer>

#include <stdexcept>

namespace kivoru {

namespace {

// A route whose screen is not built yet shows an interim page with the screen's name and the
// arguments it will get.
PageBuilder interim(const QString &screenName, std::function<ArgumentList(const RouteState &)> arguments = {})
{
    // Both values are captured by copy, since the builder runs long after the references passed to
    // interim() have ended. An empty `arguments` is tested before the call because calling an
    // empty std::function throws.
    return [screenName, arguments](const RouteState &state) {
        return new InterimPage(screenName, state.fullPath, state.pageLocation(),
                               arguments ? arguments(state) : ArgumentList{});
    };
}

// Turns a typed argument parser into the untyped form that interim() takes: the route state is
// parsed into its struct, then argumentList() flattens that struct for display. The struct type is
// deduced from the function pointer, so an entry only names its parser.
template <typename Arguments>
std::function<ArgumentList(const RouteState &)> shown(Arguments (*parse)(const RouteState &))
{
    return [parse](const RouteState &state) { return argumentList(parse(state)); };
}

// Compares whole locations, so "/login" passes but "/login/x" does not. "/update-required" is not
// among them and leads to "/" like the other pages until start-up is done.
bool openBeforeStart(const QString &matchedLocation)
{
    return matchedLocation == u"/" || matchedLocation == u"/login" || matchedLocation == u"/register" ||
           matchedLocation == u"/forgot-password";
}

// The slash added to the prefix keeps the match on a segment border: with the prefix "/a/:id",
// "/a/:id" and "/a/:id/edit" match, while "/a/:identity" does not.
bool isUnder(const QString &fullPath, const QString &prefix)
{
    return fullPath == prefix || fullPath.startsWith(prefix + u'/');
}

// Tests the route pattern, in which ":uid" and ":boardId" stand unreplaced, so one comparison
// covers every id. Routes nested below these two are covered as well; an administrator's route
// elsewhere has to be added here.
bool adminOnly(const RouteState &state)
{
    return isUnder(state.fullPath, QStringLiteral("/admin-users/:uid")) ||
           isUnder(state.fullPath, QStringLiteral("/inspect-board/:boardId"));
}

// A null service, a missing session and an exception while reading all give false, so the redirect
// treats each of them like an ordinary user.
bool signedInAsAdmin(ProviderContainer &container)
{
    try {
        const auto auth = container.read(authServiceProvider);
        const auto session = auth ? auth->session() : std::nullopt;
        return session && session->isAdmin();
    } catch (const std::exception &) {
        // Without a readable session nobody is an administrator.
        DebugLogService::shared().log(
            QStringLiteral("[Router] The session could not be read for an administrator's page"),
            std::current_exception(), QStringLiteral("warn"));
        return false;
    }
}

// Nested paths are relative to their parent: "edit" below "/board/:boardId" stands for
// "/board/:boardId/edit". The lambdas capture `container` by reference and are kept in the
// router's configuration.
std::vector<Route> appRoutes(ProviderContainer &container)
{
    return {
        {.path = "/", .builder = [&container](const RouteState &) { return new SplashScreen(container); }},
        {.path = "/home", .builder = [&container](const RouteState &) { return new HomeScreen(container); }},
        {.path = "/board/:boardId",
         .builder = [&container](const RouteState &s) { return new BoardScreen(container, boardScreenArguments(s)); },
         .pageKey = [](const RouteState &s) { return QStringLiteral("board-") + boardScreenArguments(s).boardId; },
         .routes = {{.path = "edit",
                     .builder =
                         [&container](const RouteState &s) {
                             return new BoardEditScreen(container, boardEditScreenArguments(s));
                         }},
                    {.path = "settings",
                     .builder =
                         [&container](const RouteState &s) {
                             return new BoardSettingsScreen(container, boardSettingsScreenArguments(s));
                         }}}},
        {.path = "/settings", .builder = interim("AppSettingsScreen")},
        {.path = "/settings/image-packs", .redirect = [](const RouteState &) { return QStringLiteral("/settings"); }},
        {.path = "/login",
         .builder = [&container](const RouteState &s) { return new LoginScreen(container, loginScreenArguments(s)); }},
        {.path = "/register",
         .builder =
             [&container](const RouteState &s) { return new RegisterScreen(container, registerScreenArguments(s)); }},
        {.path = "/forgot-password",
         .builder = [&container](const RouteState &) { return new ForgotPasswordScreen(container); }},
        {.path = "/update-required",
         .builder = [&container](const RouteState &) { return new UpdateRequiredScreen(container); }},
        {.path = "/create",
         .builder =
             [&container](const RouteState &s) {
                 return new BoardCreateScreen(container, boardCreateScreenArguments(s));
             }},
        {.path = "/manage-patients",
         .builder = interim("ManagePatientsScreen"),
         .routes = {{.path = ":rid",
                     .builder = interim("PatientWorkspaceScreen", shown(&patientWorkspaceScreenArguments))}}},
        {.path = "/admin-users/:uid",
         .builder = interim("AdminUserBoardsScreen", shown(&adminUserBoardsScreenArguments))},
        {.path = "/inspect-board/:boardId",
         .builder =
             [&container](const RouteState &s) { return new BoardScreen(container, inspectBoardScreenArguments(s)); },
         .pageKey =
             [](const RouteState &s) {
                 // Its own prefix keeps this page apart from the ordinary board page of the same
                 // id: board 7 has the key "inspect-board-7" here and "board-7" there, although
                 // both are a BoardScreen.
                 return QStringLiteral("inspect-board-") + inspectBoardScreenArguments(s).boardId;
             }},
    };
}

} // namespace

std::unique_ptr<Router> createAppRouter(ProviderContainer &container)
{
    RouterConfig config;
    config.routes = appRoutes(container);
    config.initialLocation = QStringLiteral("/");
    config.redirectLimit = 5;
    // The start-up test comes first, so no session is read before the app is ready:
    // "/admin-users/7" gives "/" until then, and afterwards "/home" for anyone but an
    // administrator. The targets do not redirect again here: "/" passes both tests, and "/home"
    // passes once appInitialized is set.
    config.redirect = [&container](const RouteState &state) -> std::optional<QString> {
        if (!appInitialized && !openBeforeStart(state.matchedLocation))
            return QStringLiteral("/");
        // The path is tested first, so the session is read for administrators' pages only.
        if (adminOnly(state) && !signedInAsAdmin(container))
            return QStringLiteral("/home");
        return std::nullopt;
    };
    config.observers = {std::make_shared<ScreenViewObserver>()};
    return std::make_unique<Router>(std::move(config));
}

namespace {

// The two fields together tell three states apart: both null means never made, both set means in
// use, and a null router with a container set means the router was made and has been destroyed.
// QPointer clears itself on destruction, while the container pointer stays.
struct AppRouterSlot {
    QPointer<Router> router;
    ProviderContainer *container = nullptr;
};

AppRouterSlot &appRouterSlot()
{
    static AppRouterSlot slot;
    return slot;
}

} // namespace

// The application object should exist before the first call, since it becomes the router's parent
// and thereby its owner.
Router &appRouter(ProviderContainer &container)
{
    AppRouterSlot &slot = appRouterSlot();
    if (slot.container && slot.container != &container)
        throw std::logic_error("the application router belongs to another provider container");
    if (!slot.router) {
        if (slot.container)
            throw std::logic_error("the application router is gone");
        // Lives as long as the application object.
        Router *router = createAppRouter(container).release();
        router->setParent(QCoreApplication::instance());
        // The slot is filled only after createAppRouter() has succeeded, so an exception there
        // leaves it empty and a later call can try again.
        slot.router = router;
        slot.container = &container;
    }
    return *slot.router;
}

// Also throws after the router has been destroyed along with the application object, because the
// QPointer is null again by then.
Router &appRouter()
{
    AppRouterSlot &slot = appRouterSlot();
    if (!slot.router)
        throw std::logic_error("the application router is not made yet");
    return *slot.router;
}

} // namespace kivoru
