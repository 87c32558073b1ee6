/*
 * Drives a whole Router through go(), push(), pushPage() and pop() and checks the page stack, the
 * redirects, the observer events and the lifetime of the page widgets. The RouterTest fixture
 * supplies a route table whose builders make labels named after their route, a redirect that logs
 * the locations it is asked about, and an observer that logs events as text. Results of pushes
 * arrive through coroutines, so collected() parks them in a shared outcome and the tests run the
 * event loop until it is done. Deletion of pages is also checked after events have been processed,
 * with QPointer showing whether a widget still exists.
 */
#include "presentation/router/router.h"
#include "support/event_loop.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>

namespace kivoru {
namespace {

using test::processPendingEvents;
using test::waitUntil;

// A page that shows which route built it.
PageBuilder labelPage(const QString &tag)
{
    // The tag is captured by value because the builder outlives this call inside the route table.
    return [tag](const RouteState &state) {
        auto *page = new QLabel(tag + u' ' + state.uri);
        page->setObjectName(tag);
        return page;
    };
}

// Records what the observer hears, one line per event.
class RecordingObserver : public NavigationObserver {
public:
    // Kept as plain strings so that a test can compare the whole sequence, order included, in one
    // go.
    QStringList events;
    void didPush(const RouteState &page, const RouteState *previous) override
    {
        // A null previous means that the page has nothing beneath it and is written as "-".
        events << QStringLiteral("push ") + page.pageLocation() + QStringLiteral(" over ") +
                      (previous ? previous->pageLocation() : QStringLiteral("-"));
    }
    void didPop(const RouteState &page, const RouteState *next) override
    {
        events << QStringLiteral("pop ") + page.pageLocation() + QStringLiteral(" to ") +
                      (next ? next->pageLocation() : QStringLiteral("-"));
    }
    void didRemove(const RouteState &page) override { events << QStringLiteral("remove ") + page.pageLocation(); }
};

// The done flag tells a push that ended without a value from one that is still pending; value is
// empty in both cases.
template <typename T> struct PushOutcome {
    bool done = false;
    std::optional<T> value;
};

// The outcome is taken by value so that the coroutine frame shares ownership of it. A reference
// could dangle once the coroutine is suspended and its caller has returned.
template <typename T>
QCoro::Task<> collectPush(QCoro::Task<std::optional<T>> task, std::shared_ptr<PushOutcome<T>> outcome)
{
    outcome->value = co_await std::move(task);
    outcome->done = true;
}

// The task of collectPush() is dropped on purpose: the coroutine has started by then, waits at its
// co_await and fills the outcome when the push ends.
template <typename T> std::shared_ptr<PushOutcome<T>> collected(QCoro::Task<std::optional<T>> task)
{
    auto outcome = std::make_shared<PushOutcome<T>>();
    collectPush<T>(std::move(task), outcome);
    return outcome;
}

// Redirects "/chain/n" to "/chain/n-1" down to 0, which leads home.
std::optional<QString> chainRedirect(const RouteState &state)
{
    // The dereference relies on this redirect being used with "/chain/:n", where a match implies
    // that n is present. From "/chain/4" it leads through 3, 2, 1 and 0 to "/home", five redirects
    // in total.
    const int n = state.pathParameter(u"n")->toInt();
    return n == 0 ? QStringLiteral("/home") : QStringLiteral("/chain/") + QString::number(n - 1);
}

class RouterTest : public ::testing::Test {
protected:
    // Returns a fresh copy per call, so a test can add routes or change limits before building its
    // router. Sub-route paths are written relative to their parent, without a leading slash.
    RouterConfig config()
    {
        RouterConfig config;
        config.routes = {
            {.path = "/", .builder = labelPage("root")},
            {.path = "/home", .builder = labelPage("home")},
            {.path = "/items/:id",
             .builder = labelPage("item"),
             .pageKey = [](const RouteState &s) { return QStringLiteral("item-") + *s.pathParameter(u"id"); },
             .routes = {{.path = "edit", .builder = labelPage("edit")},
                        {.path = "notes/:noteId", .builder = labelPage("note")}}},
            {.path = "/old", .redirect = [](const RouteState &) { return QStringLiteral("/home"); }},
            {.path = "/secret", .builder = labelPage("secret")},
            {.path = "/chain/:n", .redirect = chainRedirect},
            {.path = "/broken",
             .builder = [](const RouteState &) -> QWidget * { throw std::runtime_error("cannot build"); }},
        };
        // Captures the fixture, which outlives the routers made in a test body. It logs the
        // location before deciding, so the list includes locations that are let through;
        // std::nullopt means stay.
        config.redirect = [this](const RouteState &state) -> std::optional<QString> {
            seenByRedirect << state.matchedLocation;
            if (state.matchedLocation == u"/secret")
                return QStringLiteral("/home");
            return std::nullopt;
        };
        config.observers = {observer};
        return config;
    }

    // Names run from the bottom page to the top one, the order of pages().
    QStringList objectNames(const Router &router)
    {
        QStringList names;
        for (QWidget *page : router.pages())
            names << page->objectName();
        return names;
    }

    // Shared by the routers a test builds from config(), so their events would end up in one list.
    std::shared_ptr<RecordingObserver> observer = std::make_shared<RecordingObserver>();
    QStringList seenByRedirect;
};

// A deep initial location also builds the parent page. Both pushes are reported during
// construction, the parent first.
TEST_F(RouterTest, StartsAtTheInitialLocationAndShowsTheTopPage)
{
    RouterConfig c = config();
    c.initialLocation = QStringLiteral("/items/1/edit");
    Router router(c);
    EXPECT_EQ(router.location(), "/items/1/edit");
    EXPECT_EQ(objectNames(router), QStringList({"item", "edit"}));
    EXPECT_EQ(router.view()->currentPage(), router.currentPage());
    EXPECT_EQ(Router::of(router.currentPage()), &router);
    EXPECT_EQ(observer->events, QStringList({"push /items/1 over -", "push /items/1/edit over /items/1"}));
}

TEST_F(RouterTest, SubRoutesStackOverTheirParentAndPopBackToIt)
{
    Router router(config());
    router.go(QStringLiteral("/items/7?tab=x"));
    // A QPointer turns null when its widget is deleted, which lets the end of the test tell a kept
    // page from a deleted one.
    QPointer<QWidget> item = router.currentPage();

    // The query "tab=x" is repeated because a page is reused only if its arguments match as well
    // as its key; without it the item page would be built anew.
    router.go(QStringLiteral("/items/7/notes/n%201?tab=x"));
    ASSERT_EQ(router.pages().size(), 2u);
    EXPECT_EQ(router.pages()[0], item) << "the parent page stays under its sub-route";
    // matchedLocation keeps the percent-encoding of "n%201", while the path parameter holds the
    // decoded "n 1".
    const RouteState note = router.state();
    EXPECT_EQ(note.fullPath, "/items/:id/notes/:noteId");
    EXPECT_EQ(note.matchedLocation, "/items/7/notes/n%201");
    EXPECT_EQ(note.pathParameters, (std::map<QString, QString>{{"id", "7"}, {"noteId", "n 1"}}));
    EXPECT_EQ(router.pageStates()[0].matchedLocation, "/items/7");
    EXPECT_EQ(router.pageStates()[0].pageKey, "item-7");

    QPointer<QWidget> notePage = router.currentPage();
    EXPECT_TRUE(router.canPop());
    EXPECT_TRUE(router.pop());
    // The location falls back to that of the uncovered page, including its query.
    EXPECT_EQ(router.location(), "/items/7?tab=x");
    EXPECT_EQ(router.currentPage(), item);
    EXPECT_EQ(router.view()->currentPage(), item.data());
    // The popped page is deleted from the event loop, so events must be processed before the
    // pointer can be expected to be null.
    processPendingEvents();
    EXPECT_TRUE(notePage.isNull()) << "a popped page is deleted";
    EXPECT_FALSE(item.isNull());
}

TEST_F(RouterTest, PageKeysAndArgumentsDecideWhetherAPageStays)
{
    struct Case {
        const char *from;
        const char *to;
        bool samePage;
    };
    const Case cases[] = {
        {"/items/1", "/items/2", false},     // the key changes with the id
        {"/items/1", "/items/1/edit", true}, // the parent page under the editor
        {"/items/1/edit", "/items/1", true},
        {"/home", "/home", true},
        {"/home", "/home?x=1", false}, // same key, other arguments: built anew
        {"/home", "/", false},
    };
    // Each case gets its own router, so no page from an earlier case can be reused. The bottom
    // page is the one compared, since "/items/1/edit" puts the item page there.
    for (const Case &c : cases) {
        Router router(config());
        router.go(QString::fromUtf8(c.from));
        QPointer<QWidget> before = router.pages().front();
        router.go(QString::fromUtf8(c.to));
        EXPECT_EQ(router.pages().front() == before.data(), c.samePage) << c.from << " -> " << c.to;
        processPendingEvents();
        EXPECT_EQ(before.isNull(), !c.samePage) << "a replaced page is deleted: " << c.from << " -> " << c.to;
    }
}

TEST_F(RouterTest, RedirectsRunBeforeEveryNavigation)
{
    struct Case {
        const char *location;
        const char *lands;
        int redirects;
    };
    // A redirect target replaces the location as a whole, which is why "/old?x=1" lands on "/home"
    // without the query.
    const Case cases[] = {
        {"/old", "/home", 1},        {"/old?x=1", "/home", 1}, {"/secret", "/home", 1},
        {"/secret?x=1", "/home", 1}, // the router's redirect sees the location without its query
        {"/chain/0", "/home", 1},    {"/chain/4", "/home", 5}, // as many redirects as allowed
    };
    Router router(config());
    for (const Case &c : cases) {
        router.go(QString::fromUtf8(c.location));
        EXPECT_EQ(router.location(), QString::fromUtf8(c.lands)) << c.location;
        // resolve() works out the destination again and reports the count, which go() does not
        // return.
        EXPECT_EQ(router.resolve(QString::fromUtf8(c.location)).redirects, c.redirects) << c.location;
    }
    // The router's redirect has been running for the cases above, in go() as well as in resolve(),
    // so the log is emptied before a single navigation is checked.
    seenByRedirect.clear();
    router.go(QStringLiteral("/secret?x=1"));
    // The target of a redirect is itself put to the redirect again, hence the second entry.
    EXPECT_EQ(seenByRedirect, QStringList({"/secret", "/home"}));
}

// "/chain/5" needs six redirects, through 4, 3, 2, 1 and 0 and then home. That is one more than
// the default limit lets through and exactly what a limit of 6 allows.
TEST_F(RouterTest, OneRedirectTooManyEndsOnTheErrorPage)
{
    Router router(config());
    router.go(QStringLiteral("/chain/5"));
    EXPECT_EQ(router.pages().size(), 1u);
    EXPECT_EQ(router.currentPage()->objectName(), "RouterErrorPage");
    EXPECT_TRUE(router.state().error.contains(u"too many redirects")) << router.state().error.toStdString();

    RouterConfig loose = config();
    loose.redirectLimit = 6;
    Router looser(loose);
    looser.go(QStringLiteral("/chain/5"));
    EXPECT_EQ(looser.location(), "/home");
}

TEST_F(RouterTest, LocationsThatCannotBeShownGiveTheErrorPage)
{
    struct Case {
        const char *location;
        const char *error;
    };
    // The comparison covers unknown paths, a parent with its parameter missing, wrong letter case,
    // a string that is no location and a builder that throws. In the last case the exception text
    // becomes the error instead of leaving go().
    const Case cases[] = {
        {"/nowhere", "no route for /nowhere"},
        {"/items", "no route for /items"},
        {"/items/1/unknown", "no route for /items/1/unknown"},
        {"/HOME", "no route for /HOME"},
        {"home", "not a location: home"},
        {"/broken", "cannot build"},
    };
    for (const Case &c : cases) {
        Router router(config());
        // Starts with two pages on the stack, so a size of one afterwards shows that the error
        // page replaced them and did not go on top.
        router.go(QStringLiteral("/items/1/edit"));
        router.go(QString::fromUtf8(c.location));
        ASSERT_EQ(router.pages().size(), 1u) << c.location;
        EXPECT_TRUE(qobject_cast<RouterErrorPage *>(router.currentPage())) << c.location;
        EXPECT_EQ(router.state().error, QString::fromUtf8(c.error));
        EXPECT_FALSE(router.canPop());
    }
}

TEST_F(RouterTest, TheUnknownLocationStillPassesTheRedirectWithItsPath)
{
    Router router(config());
    // The redirect is given the path alone, but the router's location keeps the query of the
    // unknown address.
    router.go(QStringLiteral("/nowhere?x=1"));
    EXPECT_EQ(seenByRedirect.last(), "/nowhere");
    EXPECT_EQ(router.location(), "/nowhere?x=1");
}

TEST_F(RouterTest, RouteRedirectsRunFromTheTopDownAndTheirFailuresEndOnTheErrorPage)
{
    RouterConfig c = config();
    // "/gate" has no page: it turns a closed gate away, else lets its rooms decide.
    c.routes.push_back({.path = "/gate",
                        .redirect = [](const RouteState &state) -> std::optional<QString> {
                            // Reads the query, so "closed=1" turns away a location deeper down
                            // too. Had the room's own redirect run first, "/gate/room?closed=1"
                            // would land on "/items/1".
                            if (state.queryParameter(u"closed"))
                                return QStringLiteral("/home");
                            return std::nullopt;
                        },
                        .routes = {{.path = "room",
                                    .builder = labelPage("room"),
                                    .redirect = [](const RouteState &) { return QStringLiteral("/items/1"); }},
                                   {.path = "hall", .builder = labelPage("hall")}}});
    // Always "/self": the query goes, then the redirect names the location itself.
    c.routes.push_back({.path = "/self", .builder = labelPage("self"), .redirect = [](const RouteState &) {
                            // The trailing slash is dropped when the target is parsed, giving
                            // "/self". Coming from "/self" this changes nothing and counts as no
                            // redirect; coming from "/self?x=1" it removes the query and counts as
                            // one, after which the chain ends.
                            return QStringLiteral("/self/");
                        }});
    // A throwing redirect leaves the location as it was, query included, and its message ends up
    // in the error after "redirect failed: ".
    c.routes.push_back(
        {.path = "/faulty",
         .builder = labelPage("faulty"),
         .redirect = [](const RouteState &) -> std::optional<QString> { throw std::runtime_error("no way on"); }});
    struct Case {
        const char *location;
        const char *lands;
        int redirects;
        // The full paths of the pages, or the error.
        QStringList shown;
    };
    const Case cases[] = {
        {"/gate/room?closed=1", "/home", 1, {"/home"}}, // the parent's redirect runs first
        {"/gate/room", "/items/1", 1, {"/items/:id"}},
        {"/gate/hall", "/gate/hall", 0, {"/gate/hall"}}, // a route without a page gives none
        {"/gate", "/gate", 0, {"no page for /gate"}},
        {"/self", "/self", 0, {"/self"}},
        {"/self?x=1", "/self", 1, {"/self"}},
        {"/faulty?x=1", "/faulty?x=1", 0, {"redirect failed: no way on"}},
    };
    Router router(c);
    for (const Case &k : cases) {
        // Resolving is enough here: the pages are described by their states, so nothing has to be
        // shown.
        const RouteResolution resolution = router.resolve(QString::fromUtf8(k.location));
        QStringList shown;
        // An error state is listed by its message and a normal one by its pattern, so one list can
        // check both.
        for (const RouteState &page : resolution.pages)
            shown << (page.isError() ? page.error : page.fullPath);
        EXPECT_EQ(resolution.location, QString::fromUtf8(k.lands)) << k.location;
        EXPECT_EQ(resolution.redirects, k.redirects) << k.location;
        EXPECT_EQ(shown, k.shown) << k.location;
    }
}

TEST_F(RouterTest, ErrorPageLeadsHome)
{
    Router router(config());
    router.go(QStringLiteral("/nowhere"));
    // Looks the button up by type, so the test does not depend on its label or object name.
    auto *home = router.currentPage()->findChild<QAbstractButton *>();
    ASSERT_TRUE(home);
    home->click();
    EXPECT_EQ(router.location(), "/");
}

TEST_F(RouterTest, PushedPagesHandBackTypedResults)
{
    // Ways for a pushed page to end. The pusher gets a value only if the page is popped with one
    // of the type it asked for; the other endings still complete the push, with std::nullopt.
    enum class End { popWithInt, popWithoutValue, popWithOtherType, replacedByGo };
    struct Case {
        End end;
        std::optional<int> result;
    };
    for (const Case &c : {Case{End::popWithInt, 42}, Case{End::popWithoutValue, std::nullopt},
                          Case{End::popWithOtherType, std::nullopt}, Case{End::replacedByGo, std::nullopt}}) {
        Router router(config());
        router.go(QStringLiteral("/home"));
        QWidget *home = router.currentPage();
        // Unlike go(), which stacks the item page under its editor, push() adds just the editor
        // over the home page.
        auto outcome = collected<int>(router.push<int>(QStringLiteral("/items/3/edit?x=1")));
        EXPECT_EQ(objectNames(router), QStringList({"home", "edit"})) << "only the deepest page is pushed";
        EXPECT_EQ(router.location(), "/items/3/edit?x=1");
        switch (c.end) {
        case End::popWithInt:
            router.pop(42);
            break;
        case End::popWithoutValue:
            router.pop();
            break;
        case End::popWithOtherType:
            // The string "42" is not converted to a number, so a pusher waiting for an int
            // receives nothing.
            router.pop(QStringLiteral("42"));
            break;
        case End::replacedByGo:
            // The stack already has "/home" at the bottom with the same key and arguments, so that
            // page stays and the pushed one above it is removed.
            router.go(QStringLiteral("/home"));
            break;
        }
        EXPECT_FALSE(outcome->done) << "the pusher goes on from the event loop";
        ASSERT_TRUE(waitUntil([&] { return outcome->done; }));
        EXPECT_EQ(outcome->value, c.result);
        // Compares widget pointers, so a home page rebuilt under the same name would fail here.
        EXPECT_EQ(router.pages(), std::vector<QWidget *>({home}));
    }
}

TEST_F(RouterTest, PushedWidgetKeepsTheLocationAndFindsItsRouter)
{
    Router router(config());
    router.go(QStringLiteral("/home?x=1"));
    // Created without a parent and not deleted by the test: the router takes the widget over and
    // deletes it after the pop, as the null check at the end shows.
    QPointer<QLabel> picker = new QLabel(QStringLiteral("picker"));
    auto outcome = collected<QString>(router.pushPage<QString>(picker, QStringLiteral("picker")));
    EXPECT_EQ(router.currentPage(), picker.data());
    // A pushed widget has no location of its own, so the router goes on reporting that of the page
    // below, query included.
    EXPECT_EQ(router.location(), "/home?x=1");
    EXPECT_EQ(router.state().name, QString("picker"));
    EXPECT_EQ(Router::of(picker), &router);
    // isVisibleTo() asks whether the page would show if the view did, so the test needs no window
    // on screen.
    EXPECT_TRUE(picker->isVisibleTo(router.view()));
    EXPECT_FALSE(router.pages().front()->isVisibleTo(router.view())) << "covered pages are hidden, not gone";

    router.pop(QStringLiteral("chosen"));
    ASSERT_TRUE(waitUntil([&] { return outcome->done; }));
    EXPECT_EQ(outcome->value, QString("chosen"));
    EXPECT_TRUE(picker.isNull());
}

// Popping the last page is refused with false even when a value is given, and page and location
// stay as they were.
TEST_F(RouterTest, TheLastPageCannotBePopped)
{
    Router router(config());
    QWidget *root = router.currentPage();
    EXPECT_FALSE(router.canPop());
    EXPECT_FALSE(router.pop(1));
    EXPECT_EQ(router.currentPage(), root);
    EXPECT_EQ(router.location(), "/");
}

TEST_F(RouterTest, ObserversHearPushesPopsAndRemovals)
{
    Router router(config());
    router.go(QStringLiteral("/items/1"));
    router.go(QStringLiteral("/items/1/edit"));
    router.pop();
    // The outcome is held so that the end of the test can check that a push cut off by go() still
    // completes.
    auto pushed = collected<int>(router.push<int>(QStringLiteral("/home")));
    router.go(QStringLiteral("/"));
    // Pages that go() discards are reported as removed, from the top down and before the new ones
    // are pushed; "pop" stands for pop() alone. The first two lines come from the page shown at
    // construction giving way to "/items/1".
    EXPECT_EQ(observer->events, QStringList({
                                    "push / over -",
                                    "remove /",
                                    "push /items/1 over -",
                                    "push /items/1/edit over /items/1",
                                    "pop /items/1/edit to /items/1",
                                    "push /home over /items/1",
                                    "remove /home",
                                    "remove /items/1",
                                    "push / over -",
                                }));
    EXPECT_TRUE(waitUntil([&] { return pushed->done; }));
}

TEST_F(RouterTest, NavigationFromAnObserverRunsAfterTheCurrentOne)
{
    struct Redirecting : NavigationObserver {
        Router *router = nullptr;
        void didPush(const RouteState &page, const RouteState *) override
        {
            // The pointer is still null during the push made by the constructor, hence the check.
            // This go() arrives while another navigation is under way and is put off until that
            // one has ended.
            if (router && page.matchedLocation == u"/secret")
                router->go(QStringLiteral("/items/9"));
        }
    };
    auto redirecting = std::make_shared<Redirecting>();
    RouterConfig c = config();
    // The fixture's redirect would send "/secret" to "/home", and the observer would then not
    // react.
    c.redirect = {};
    c.observers = {redirecting};
    Router router(c);
    redirecting->router = &router;
    router.go(QStringLiteral("/secret"));
    // go() has returned, yet the location is still "/secret": the queued navigation needs the
    // event loop.
    EXPECT_EQ(router.location(), "/secret");
    EXPECT_TRUE(waitUntil([&] { return router.location() == u"/items/9"; }));
}

// Starts a navigation from inside the one that shows "/secret", so that it waits behind it.
struct QueueingObserver : NavigationObserver {
    std::function<void()> onSecret;
    void didPush(const RouteState &page, const RouteState *) override
    {
        // Emptying the member before the call makes the callback run once, even if it leads to
        // "/secret" being pushed again. The exchanged-out function stays alive as a temporary
        // until the call is over.
        if (onSecret && page.matchedLocation == u"/secret")
            std::exchange(onSecret, {})();
    }
};

TEST_F(RouterTest, DestroyingTheRouterSettlesEveryPushAndDeletesItsPages)
{
    // Pushes that are unfinished when the router goes: a page built from a location or a ready
    // widget, either already shown or still waiting in the queue.
    enum class Pending { shownPush, shownWidget, queuedPush, queuedWidget };
    for (const Pending pending :
         {Pending::shownPush, Pending::shownWidget, Pending::queuedPush, Pending::queuedWidget}) {
        for (const bool viewPlaced : {false, true}) {
            const char *names[] = {"shown push", "shown widget", "queued push", "queued widget"};
            SCOPED_TRACE(testing::Message()
                         << names[int(pending)] << (viewPlaced ? ", view placed" : ", view parentless"));
            auto queueing = std::make_shared<QueueingObserver>();
            RouterConfig c = config();
            // Without this "/secret" would be redirected and the queued cases would not be set up.
            c.redirect = {};
            c.observers = {observer, queueing};
            // Counts pages built for "/later", the go() queued behind the push, to show whether
            // the queue went on after destruction.
            int laterPagesBuilt = 0;
            c.routes.push_back({.path = "/later", .builder = [&laterPagesBuilt](const RouteState &) {
                                    ++laterPagesBuilt;
                                    return new QLabel;
                                }});
            auto router = std::make_unique<Router>(c);
            QWidget window;
            // Gives the view another owner. The window then decides its lifetime, and the view
            // must survive the router.
            if (viewPlaced)
                router->view()->setParent(&window);

            std::shared_ptr<PushOutcome<int>> outcome;
            QPointer<QWidget> page;
            const auto pushPage = [&] {
                // Tracked from creation, because a widget waiting in the queue is not on the stack
                // yet but still has to be deleted with the router.
                page = new QLabel(QStringLiteral("picker"));
                outcome = collected<int>(router->pushPage<int>(page, QStringLiteral("picker")));
            };
            const auto push = [&] { outcome = collected<int>(router->push<int>(QStringLiteral("/home"))); };
            // Queued behind the navigation to "/secret": the push, then a go.
            const auto queue = [&](const std::function<void()> &start) {
                // The start function is captured by copy, since the parameter it comes from
                // belongs to a call that ends before this test does.
                queueing->onSecret = [&, start] {
                    start();
                    router->go(QStringLiteral("/later"));
                };
                router->go(QStringLiteral("/secret"));
            };
            switch (pending) {
            case Pending::shownPush:
                push();
                // For a shown push the router built the page itself, so it is picked up from the
                // top of the stack.
                page = router->currentPage();
                break;
            case Pending::shownWidget:
                pushPage();
                break;
            case Pending::queuedPush:
                queue(push);
                break;
            case Pending::queuedWidget:
                queue(pushPage);
                break;
            }
            // Also proves, for the queued cases, that the observer's callback ran and started the
            // push.
            ASSERT_TRUE(outcome);
            ASSERT_FALSE(outcome->done);
            // In the queued cases this is the "/secret" page, as the push behind it has not been
            // carried out.
            QPointer<QWidget> shown = router->currentPage();
            QPointer<RouterView> view = router->view();
            // Drops the events of the setup, so that the check at the end concerns destruction
            // alone.
            observer->events.clear();

            router.reset();

            EXPECT_FALSE(outcome->done) << "the pusher goes on from the event loop";
            ASSERT_TRUE(waitUntil([&] { return outcome->done; })) << "the pusher never went on";
            EXPECT_EQ(outcome->value, std::nullopt);
            EXPECT_TRUE(shown.isNull()) << "the router's pages go with it";
            // A queued push has no page yet: its builder has not run and the pointer was not set.
            if (pending != Pending::queuedPush) {
                EXPECT_TRUE(page.isNull()) << "the pushed page was left behind";
            }
            EXPECT_EQ(view.isNull(), !viewPlaced) << "only a parentless view goes with the router";
            // Checked after the event loop has run, which is when a leftover navigation would have
            // had its chance.
            EXPECT_EQ(laterPagesBuilt, 0) << "a queued go ran after the router was gone";
            // Pages that go down with the router are not announced to observers, either as pops or
            // as removals.
            EXPECT_TRUE(observer->events.isEmpty()) << observer->events.join(u',').toStdString();
        }
    }
}

TEST(RouterConfigTest, MalformedTablesAreRefused)
{
    // In order, the tables break these rules: a top-level path starts with a slash, a sub-route
    // path does not, a sub-route path is not empty, a route has more than a path, a parameter name
    // is not used again below its parent, and a path has no empty segment. Reusing ":id" would
    // leave two values for one key in the parameter map.
    const PageBuilder page = labelPage("p");
    const std::vector<std::vector<Route>> tables = {
        {{.path = "home", .builder = page}},
        {{.path = "/home", .builder = page, .routes = {{.path = "/edit", .builder = page}}}},
        {{.path = "/home", .builder = page, .routes = {{.path = "", .builder = page}}}},
        {{.path = "/home"}},
        {{.path = "/a/:id", .builder = page, .routes = {{.path = "b/:id", .builder = page}}}},
        {{.path = "/a//b", .builder = page}},
    };
    for (const auto &routes : tables) {
        RouterConfig config;
        config.routes = routes;
        // The table is checked in the constructor, so a malformed one is refused before any
        // navigation.
        EXPECT_THROW(Router{config}, std::invalid_argument) << routes.front().path.toStdString();
    }
}

} // namespace
} // namespace kivoru
