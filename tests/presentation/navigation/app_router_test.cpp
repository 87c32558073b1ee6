/*
 * Pins down how the app's route table behaves: where a location lands, which pages stack under it,
 * when a redirect replaces it and which typed arguments a screen gets from the URL. The base
 * fixture replaces the auth service with one whose session the test assigns, sets the global
 * start-up flag and builds routers with createAppRouter. Its tests drive a router with go and pop,
 * then compare location, page stack and page keys. The derived fixture signs in an administrator,
 * resolves locations and feeds the deepest route state to the argument functions. The start-up
 * flag is process-wide, so a scope object restores it when the fixture goes away.
 */
#include "data/providers/session_providers.h"
#include "platform/provider_container.h"
#include "presentation/board/board_screen.h"
#include "presentation/board_create/board_create_screen.h"
#include "presentation/board_edit/board_edit_screen.h"
#include "presentation/navigation/app_initialized.h"
#include "presentation/navigation/app_router.h"
#include "presentation/navigation/interim_page.h"
#include "presentation/navigation/route_arguments.h"
#include "presentation/splash/splash_screen.h"
#include "support/event_loop.h"

#include <QPointer>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace kivoru {
namespace {

// A session service whose current session the test sets.
class FixedSessionAuthService : public AuthService {
public:
    // Empty means signed out, which is where a test begins unless it assigns a session. The tests
    // assign it before they navigate, because the administrator redirect depends on it.
    std::optional<AuthSession> current;

    std::optional<AuthSession> session() const override { return current; }
    // Emits the session held at the moment of the call. Assigning `current` later sends nothing
    // through a stream made earlier.
    Stream<std::optional<AuthSession>> sessionStream() const override
    {
        return Stream<std::optional<AuthSession>>::fromValues({current});
    }
    QCoro::Task<> bootstrap() override { co_return; }
    // Ignores the credentials and hands back the session the test set, so `current` must hold a
    // value before this runs.
    QCoro::Task<AuthSession> login(QString, QString) override { co_return *current; }
    QCoro::Task<> logout() override { co_return; }
    QCoro::Task<Registration> registerAccount(QString, QString) override { co_return Registration::verificationSent; }
    bool sessionExpired() const override { return false; }
    void setSessionExpired(bool) override {}
};

// Builds sessions that differ in nothing but their role. A nullopt role is a signed-in user
// without a role, which the administrator cases check separately from having no session.
AuthSession sessionWithRole(std::optional<QString> role)
{
    return AuthSession{QStringLiteral("jwt"), QStringLiteral("a@b.c"), QStringLiteral("u1"), std::move(role)};
}

// Holds the global start-up flag at a value for its own lifetime and then puts the old value back,
// so that one test's setting does not leak into the next. It cannot be copied, because a copy
// would restore the flag a second time, at some later moment.
class ScopedAppInitialized {
public:
    // std::exchange writes the new flag and yields the old one in a single step, so m_previous is
    // the value from before this scope.
    explicit ScopedAppInitialized(bool value) : m_previous(std::exchange(appInitialized, value)) {}
    ~ScopedAppInitialized() { appInitialized = m_previous; }
    ScopedAppInitialized(const ScopedAppInitialized &) = delete;
    ScopedAppInitialized &operator=(const ScopedAppInitialized &) = delete;

private:
    bool m_previous;
};

class AppRouterTest : public ::testing::Test {
protected:
    std::unique_ptr<Router> makeRouter(bool initialized)
    {
        // The flag is set before the router is created, so the router starts out under the right
        // rule. On a second call in the same test, emplace first destroys the old scope, which
        // restores the flag, and then saves that restored value again; the value put back at the
        // end is therefore still the one from before the test.
        initializedScope.emplace(initialized);
        return createAppRouter(container);
    }

    // Lists the pages from the bottom of the stack to the top, so one expectation can compare the
    // whole stack and its order.
    static QStringList screens(const Router &router)
    {
        QStringList names;
        for (QWidget *page : router.pages())
            names << page->objectName();
        return names;
    }

    std::shared_ptr<FixedSessionAuthService> auth = std::make_shared<FixedSessionAuthService>();
    // Declared after `auth`, which its initializer uses. Routers held as locals in a test are gone
    // before the fixture's members, so the container outlives them.
    ProviderContainer container{{authServiceProvider.overrideWithValue(auth)}};
    std::optional<ScopedAppInitialized> initializedScope;
};

TEST_F(AppRouterTest, StartsOnTheSplashPage)
{
    auto router = makeRouter(false);
    EXPECT_EQ(router->location(), "/");
    EXPECT_EQ(screens(*router), QStringList({"SplashScreen"}));
    auto *splash = qobject_cast<SplashScreen *>(router->currentPage());
    ASSERT_TRUE(splash);
    EXPECT_FALSE(splash->hasStartedSequence()) << "the sequence waits until the page is shown";
}

// With the flag off, the splash and sign-in locations stay as they are, query included, and the
// other locations tried fall back to `/`. The rows with the flag on show that the same locations
// open once start-up is done.
TEST_F(AppRouterTest, BeforeStartOnlyTheSplashAndSignInPagesOpen)
{
    // `lands` is the location after redirects and `screen` is the object name of the top page, so
    // a row checks both the address and what is really shown.
    struct Case {
        bool initialized;
        const char *location;
        const char *lands;
        const char *screen;
    };
    // `/login/extra` begins like an allowed path yet lands on `/`, so the allowance covers whole
    // paths and not prefixes. `/nowhere` also lands on `/`, because the start-up rule acts before
    // an unknown path can become an error page. With the flag on,
    // `/settings/image-packs?from=home` lands on `/settings` and loses its query.
    const Case cases[] = {
        {false, "/", "/", "SplashScreen"},
        {false, "/login?x=1", "/login?x=1", "LoginScreen"},
        {false, "/register?email=a%40b.c", "/register?email=a%40b.c", "RegisterScreen"},
        {false, "/forgot-password", "/forgot-password", "ForgotPasswordScreen"},
        {false, "/board/x", "/", "SplashScreen"},
        {false, "/home", "/", "SplashScreen"},
        {false, "/update-required", "/", "SplashScreen"},
        {false, "/settings/image-packs", "/", "SplashScreen"},
        {false, "/nowhere", "/", "SplashScreen"},
        {false, "/login/extra", "/", "SplashScreen"},
        {true, "/board/x", "/board/x", "BoardScreen"},
        {true, "/home", "/home", "HomeScreen"},
        {true, "/update-required", "/update-required", "UpdateRequiredScreen"},
        {true, "/settings/image-packs", "/settings", "AppSettingsScreen"},
        {true, "/settings/image-packs?from=home", "/settings", "AppSettingsScreen"},
        {true, "/create", "/create", "BoardCreateScreen"},
    };
    for (const Case &c : cases) {
        // A fresh router for each row sets the row's flag and keeps the previous row's page stack
        // out of this one.
        auto router = makeRouter(c.initialized);
        router->go(QString::fromUtf8(c.location));
        EXPECT_EQ(router->location(), QString::fromUtf8(c.lands)) << c.location << " initialized " << c.initialized;
        EXPECT_EQ(router->currentPage()->objectName(), QString::fromUtf8(c.screen)) << c.location;
    }
}

// Popping drops the sub-route's own segment but keeps the query: `/board/a/edit?workspace=p`
// returns to `/board/a?workspace=p`. On the patients route the dropped segment is the id, `42`.
TEST_F(AppRouterTest, SubRoutesStackOverTheirParent)
{
    struct Case {
        const char *location;
        QStringList screens;
        const char *afterPop;
    };
    const Case cases[] = {
        {"/board/a/edit?workspace=p", {"BoardScreen", "BoardEditScreen"}, "/board/a?workspace=p"},
        {"/board/a/settings", {"BoardScreen", "BoardSettingsScreen"}, "/board/a"},
        {"/manage-patients/42?builtin=1&email=a",
         {"ManagePatientsScreen", "PatientWorkspaceScreen"},
         "/manage-patients?builtin=1&email=a"},
    };
    for (const Case &c : cases) {
        auto router = makeRouter(true);
        router->go(QString::fromUtf8(c.location));
        EXPECT_EQ(screens(*router), c.screens) << c.location;
        // A QPointer becomes null when its widget is deleted. Had the pop rebuilt the parent, even
        // at the same address, the comparison below would fail.
        QPointer<QWidget> parent = router->pages().front();
        ASSERT_TRUE(router->pop());
        EXPECT_EQ(router->location(), QString::fromUtf8(c.afterPop));
        EXPECT_EQ(router->currentPage(), parent.data()) << "popping returns to the same parent page";
    }
}

// Whether a page widget survives a navigation follows its page key. Board keys hold the id
// (`board-a`) and inspection keys add a prefix (`inspect-board-a`), so another board, or the same
// board under inspection, gets a new screen. Moving between sub-routes of one board leaves the
// board page below in place.
TEST_F(AppRouterTest, PageKeysMakeNewScreensForOtherBoards)
{
    // The inspection routes need this role. Without it those rows would be redirected to `/home`
    // and would compare the wrong page.
    auth->current = sessionWithRole(QStringLiteral("ADMIN"));
    struct Case {
        const char *from;
        const char *to;
        bool sameScreen;
    };
    const Case cases[] = {
        {"/board/a", "/board/b", false},
        {"/board/a", "/inspect-board/a", false},
        {"/inspect-board/a", "/inspect-board/b", false},
        {"/board/a", "/board/a/edit", true},
        {"/board/a/edit", "/board/a/settings", true},
        {"/manage-patients/1", "/manage-patients/2", true}, // the patients page under both
    };
    for (const Case &c : cases) {
        auto router = makeRouter(true);
        router->go(QString::fromUtf8(c.from));
        // Taken before the second navigation. If that navigation destroys the page, the pointer
        // turns null and cannot equal a new page that happens to reuse the address.
        QPointer<QWidget> before = router->pages().front();
        router->go(QString::fromUtf8(c.to));
        EXPECT_EQ(router->pages().front() == before.data(), c.sameScreen) << c.from << " -> " << c.to;
    }

    // Reads the keys themselves, since the table above shows just their effect. The home page's
    // key is its plain path.
    auto router = makeRouter(true);
    router->go(QStringLiteral("/board/a"));
    EXPECT_EQ(router->state().pageKey, "board-a");
    router->go(QStringLiteral("/inspect-board/a"));
    EXPECT_EQ(router->state().pageKey, "inspect-board-a");
    router->go(QStringLiteral("/home"));
    EXPECT_EQ(router->state().pageKey, "/home");
}

// After start-up, an unmatched location shows the error page alone: `/board/a/unknown` does not
// leave the board page beneath it. Matching is case-sensitive (`/Home` fails) and needs the
// complete pattern, so `/board` without an id fails too. `/admin-users` gives the error page and
// not the redirect to `/home`, although nobody is signed in here, because it matches no route.
TEST_F(AppRouterTest, UnknownPathsShowTheErrorPage)
{
    for (const char *location :
         {"/nowhere", "/board", "/board/a/unknown", "/admin-users", "/Home", "/settings/other"}) {
        auto router = makeRouter(true);
        router->go(QString::fromUtf8(location));
        EXPECT_TRUE(qobject_cast<RouterErrorPage *>(router->currentPage())) << location;
        EXPECT_EQ(router->pages().size(), 1u) << location;
    }
}

// The role must be exactly `ADMIN`. No session, no role, another role and the lower-case spelling
// lead to `/home`, while an allowed location is kept with its query.
TEST_F(AppRouterTest, AdministratorRoutesNeedAnAdministratorsSession)
{
    struct Case {
        std::optional<AuthSession> session;
        bool opens;
    };
    const Case cases[] = {
        {std::nullopt, false},
        {sessionWithRole(std::nullopt), false},
        {sessionWithRole(QStringLiteral("USER")), false},
        {sessionWithRole(QStringLiteral("admin")), false},
        {sessionWithRole(QStringLiteral("ADMIN")), true},
    };
    for (const Case &c : cases) {
        auth->current = c.session;
        for (const char *location : {"/admin-users/u1?email=x", "/inspect-board/b1?uid=u1"}) {
            auto router = makeRouter(true);
            router->go(QString::fromUtf8(location));
            EXPECT_EQ(router->location(), c.opens ? QString::fromUtf8(location) : QStringLiteral("/home"))
                << location << " role " << (c.session && c.session->role ? c.session->role->toStdString() : "-");
        }
    }

    // The start-up rule comes first, whoever is signed in.
    auth->current = sessionWithRole(QStringLiteral("ADMIN"));
    // The landing place tells the two rules apart: the role rule redirects to `/home`, so `/` can
    // come only from the start-up rule.
    auto router = makeRouter(false);
    router->go(QStringLiteral("/admin-users/u1"));
    EXPECT_EQ(router->location(), "/");
}

// The state of the deepest page that a location leads to.
class RouteArgumentsTest : public AppRouterTest {
protected:
    // Resolves the location and returns a copy of the last page's state, since the resolution is a
    // local. The router is made on first use and shared by later calls in the same test. An error
    // resolution marks the test as failed but does not stop it, so the locations passed here must
    // name known routes.
    RouteState stateOf(const char *location)
    {
        if (!router)
            router = makeRouter(true);
        const RouteResolution resolution = router->resolve(QString::fromUtf8(location));
        EXPECT_FALSE(resolution.isError()) << location;
        return resolution.pages.back();
    }

    // Keeps the role rule out of the way of the `/inspect-board` and `/admin-users` locations used
    // below.
    void SetUp() override { auth->current = sessionWithRole(QStringLiteral("ADMIN")); }

    // As a member of the derived fixture, it is destroyed before the container in the base that it
    // was made from.
    std::unique_ptr<Router> router;
};

TEST_F(RouteArgumentsTest, CreationFlagIsTrueOnlyForTheExactText)
{
    struct Case {
        const char *location;
        // The initializers below give the template flag, then the workspace, then the email.
        BoardCreateScreenArguments expected;
    };
    const Case cases[] = {
        {"/create", {false, std::nullopt, std::nullopt}},
        {"/create?isTemplate=true", {true, std::nullopt, std::nullopt}},
        {"/create?isTemplate=TRUE", {false, std::nullopt, std::nullopt}},
        {"/create?isTemplate=True", {false, std::nullopt, std::nullopt}},
        {"/create?isTemplate=1", {false, std::nullopt, std::nullopt}},
        {"/create?isTemplate=", {false, std::nullopt, std::nullopt}},
        {"/create?isTemplate=true&workspace=p1&email=a%40b.c", {true, QString("p1"), QString("a@b.c")}},
        {"/create?workspace=", {false, QString(""), std::nullopt}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(boardCreateScreenArguments(stateOf(c.location)), c.expected) << c.location;
}

// This flag follows another convention than the creation flag: here `1` is the true value, while
// `true` and `01` are false. The id in the path is decoded as well, so `p%2042` becomes `p 42`.
TEST_F(RouteArgumentsTest, BuiltInPatientFlagIsTrueOnlyForOne)
{
    struct Case {
        const char *location;
        PatientWorkspaceScreenArguments expected;
    };
    const Case cases[] = {
        {"/manage-patients/42?builtin=1&email=a", {"42", QString("a"), true}},
        {"/manage-patients/42", {"42", std::nullopt, false}},
        {"/manage-patients/42?builtin=true", {"42", std::nullopt, false}},
        {"/manage-patients/42?builtin=01", {"42", std::nullopt, false}},
        {"/manage-patients/p%2042?builtin=1", {"p 42", std::nullopt, true}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(patientWorkspaceScreenArguments(stateOf(c.location)), c.expected) << c.location;
}

// Both board routes fill the same argument type but take different query values. Given both a
// workspace and a uid, `/board/x` keeps the workspace and drops the uid, while `/inspect-board/x`
// does the reverse and sets the inspection flag.
TEST_F(RouteArgumentsTest, BoardRoutesTellTheirScreensApart)
{
    struct Case {
        const char *location;
        BoardScreenArguments expected;
    };
    const Case cases[] = {
        {"/board/x", {"x", std::nullopt, false, std::nullopt}},
        {"/board/x?workspace=p&uid=u", {"x", QString("p"), false, std::nullopt}},
        {"/inspect-board/x?uid=u&workspace=p", {"x", std::nullopt, true, QString("u")}},
        {"/inspect-board/x", {"x", std::nullopt, true, std::nullopt}},
    };
    for (const Case &c : cases) {
        const RouteState state = stateOf(c.location);
        // fullPath is the route's pattern, such as `/board/:boardId`, so its prefix names the
        // route whatever the id is.
        const BoardScreenArguments actual = state.fullPath.startsWith(u"/inspect-board")
                                                ? inspectBoardScreenArguments(state)
                                                : boardScreenArguments(state);
        EXPECT_EQ(actual, c.expected) << c.location;
    }
    EXPECT_EQ(boardEditScreenArguments(stateOf("/board/x/edit?workspace=p")),
              (BoardEditScreenArguments{"x", QString("p")}));
    // The workspace in this query does not reach the settings screen's arguments, unlike those of
    // the editor above.
    EXPECT_EQ(boardSettingsScreenArguments(stateOf("/board/x/settings?workspace=p")),
              BoardSettingsScreenArguments{"x"});
    EXPECT_EQ(registerScreenArguments(stateOf("/register")), RegisterScreenArguments{});
    EXPECT_EQ(adminUserBoardsScreenArguments(stateOf("/admin-users/u%201?email=e")),
              (AdminUserBoardsScreenArguments{"u 1", QString("e")}));
}

// A round trip: the route builders must encode an id so that it stays one path segment and decodes
// to exactly the same text. The ids hold characters that mean something in a URL. `a%2Fb` must
// come back as those five characters and not as `a/b`, and `edit`, also the name of a sub-route,
// must still be read as an id.
TEST_F(RouteArgumentsTest, BoardRoutesBringAnyIdBackToTheirScreens)
{
    router = makeRouter(true);
    const QString ids[] = {QStringLiteral("b1"),  QStringLiteral("a b"),     QStringLiteral("a/b"),
                           QStringLiteral("50%"), QStringLiteral("q?x=1&y"), QStringLiteral("#top"),
                           QStringLiteral("a+b"), QStringLiteral("a%2Fb"),   QStringLiteral("edit"),
                           QStringLiteral("..."), QString::fromUtf8("לוח"),  QString::fromUtf8("ü~é")};
    for (const QString &id : ids) {
        SCOPED_TRACE(id.toStdString());
        const RouteResolution board = router->resolve(boardRoute(id));
        ASSERT_FALSE(board.isError()) << boardRoute(id).toStdString();
        // Checking the pattern catches an id that splits into segments: a raw `a/b` would give
        // `/board/a/b`, which is no longer the board route.
        EXPECT_EQ(board.pages.back().fullPath, "/board/:boardId");
        EXPECT_EQ(boardScreenArguments(board.pages.back()).boardId, id);

        const RouteResolution editor = router->resolve(boardEditRoute(id));
        ASSERT_FALSE(editor.isError()) << boardEditRoute(id).toStdString();
        EXPECT_EQ(editor.pages.back().fullPath, "/board/:boardId/edit");
        EXPECT_EQ(boardEditScreenArguments(editor.pages.back()).boardId, id);
        // The editor stacks over the page of the same board.
        EXPECT_EQ(editor.pages.front().matchedLocation, boardRoute(id));
    }
}

// Checks that the parsed arguments arrive in the widgets the router really builds. The interim
// page lists them as text with defaults filled in, so the missing `builtin` appears as `false`.
TEST_F(RouteArgumentsTest, InterimPagesShowTheirScreensArguments)
{
    router = makeRouter(true);
    router->go(QStringLiteral("/manage-patients/p%201?email=a"));
    auto *page = qobject_cast<InterimPage *>(router->currentPage());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->route(), "/manage-patients/:rid");
    EXPECT_EQ(page->arguments(), (ArgumentList{{"rid", "p 1"}, {"email", "a"}, {"builtin", "false"}}));

    // The creation screen is built from its arguments.
    router->go(QStringLiteral("/create?isTemplate=TRUE&email=a"));
    auto *create = qobject_cast<BoardCreateScreen *>(router->currentPage());
    ASSERT_TRUE(create);
    // The query said `TRUE`, so the false here shows that the screen gets the parsed value and not
    // the raw text.
    EXPECT_EQ(create->arguments(), (BoardCreateScreenArguments{false, std::nullopt, QString("a")}));

    // The board routes build the board screen itself, from the same arguments.
    router->go(QStringLiteral("/inspect-board/b?uid=u"));
    auto *board = qobject_cast<BoardScreen *>(router->currentPage());
    ASSERT_TRUE(board);
    EXPECT_EQ(board->arguments(), (BoardScreenArguments{.boardId = "b", .inspect = true, .uid = QString("u")}));

    // The editor is built over the board's page from its own arguments.
    router->go(QStringLiteral("/board/b%201/edit?workspace=p%2F2"));
    auto *editor = qobject_cast<BoardEditScreen *>(router->currentPage());
    ASSERT_TRUE(editor);
    // The encoded slash in `p%2F2` is decoded in the query, just as `%20` is in the path.
    EXPECT_EQ(editor->arguments(), (BoardEditScreenArguments{"b 1", QString("p/2")}));
    EXPECT_TRUE(qobject_cast<BoardScreen *>(router->pages().front()));
}

} // namespace
} // namespace kivoru
