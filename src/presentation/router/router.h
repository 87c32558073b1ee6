#pragma once

// A small URL router for widget screens.
//
// - A route table (Route) maps path patterns with ":name" parameters to page builders; a
//   location's query parameters reach the page as they are. Sub-routes stack their pages over
//   their parent's, so the page stack of a location holds one page per matched route level.
// - go(location) replaces the page stack with the location's pages. A page stays (keeps its
//   widget and state) while its key and its arguments (matched location and query) stay the
//   same; any other page is built anew.
// - Before every navigation the router's redirect runs, then the redirects of the matched
//   routes; at most redirectLimit redirects follow each other before the navigation ends on
//   the error page.
// - push<T>(location) and pushPage<T>(widget) put one page on top and give a task that ends
//   with the value handed to pop(value): none when the page is popped without a value of type
//   T or leaves the stack by another navigation.
// - A location that matches no route, or that cannot be shown, shows the error page.
// - Navigation observers hear of every push, pop and removal.
// - Everything runs on the UI thread. A navigation started while another one runs (from a
//   builder or an observer) runs after it, from the event loop.
// - Destroying the router deletes its pages and ends every push, shown or still queued, with
//   none; queued navigations never run.

#include "presentation/router/navigation_observer.h"
#include "presentation/router/route.h"
#include "presentation/router/route_pattern.h"
#include "presentation/router/route_state.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <any>
#include <coroutine>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

class QStackedLayout;

namespace kivoru {

class Router;

struct RouterConfig {
    std::vector<Route> routes;
    QString initialLocation = QStringLiteral("/");
    // The router's own redirect, run before the routes' redirects for every navigation. It
    // sees the state of the deepest matched route, or for a location that matches nothing a
    // state whose matched location is the path.
    RedirectFunction redirect;
    int redirectLimit = 5;
    // Builds the error page from a state whose error says what went wrong; RouterErrorPage
    // when unset.
    PageBuilder errorBuilder;
    std::vector<std::shared_ptr<NavigationObserver>> observers;
};

// Where a location leads, without going there.
struct RouteResolution {
    // The location after the redirects.
    QString location;
    // One state per page, parents first; for a location that cannot be shown, one error state.
    std::vector<RouteState> pages;
    int redirects = 0;

    bool isError() const { return pages.size() == 1 && pages.front().isError(); }
};

// The widget that shows the router's top page; the other pages stay in it, hidden.
class RouterView : public QWidget {
    Q_OBJECT
public:
    Router *router() const { return m_router; }
    QWidget *currentPage() const;

private:
    friend class Router;
    explicit RouterView(Router *router);
    void addPage(QWidget *page);
    void removePage(QWidget *page);
    void showPage(QWidget *page);

    QPointer<Router> m_router;
    QStackedLayout *m_stack;
};

// The built-in error page: what went wrong, and a way back to "/".
class RouterErrorPage : public QWidget {
    Q_OBJECT
public:
    explicit RouterErrorPage(const RouteState &state, QWidget *parent = nullptr);
};

namespace detail {

// The result slot of one pushed page.
struct PendingResult {
    bool done = false;
    std::any value;
    std::coroutine_handle<> waiter;

    // Stores the value (empty: no result) and resumes the waiting task from the event loop.
    void complete(std::any result);
};

struct PendingResultAwaiter {
    std::shared_ptr<PendingResult> pending;
    bool await_ready() const noexcept { return pending->done; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { pending->waiter = handle; }
    std::any await_resume() const { return pending->value; }
};

template <typename T> std::optional<T> resultAs(const std::any &value)
{
    if (const T *typed = std::any_cast<T>(&value))
        return *typed;
    return std::nullopt;
}

} // namespace detail

class Router : public QObject {
    Q_OBJECT
public:
    // Shows the initial location at once. Throws std::invalid_argument for a malformed table:
    // a top-level path without a leading "/", a sub-route path with one or empty, a route with
    // neither builder nor redirect, a parameter name used twice in one path.
    explicit Router(RouterConfig config, QObject *parent = nullptr);
    ~Router() override;

    // The router whose view holds the widget, or null.
    static Router *of(const QWidget *widget);

    // The widget that shows the pages. Parentless until someone places it; the router deletes
    // it only while it is parentless.
    RouterView *view() const { return m_view; }

    // The location of the top page (a pushed widget shows the location under it).
    QString location() const;
    // The state of the top page.
    const RouteState &state() const;

    void go(const QString &location);
    // Pushes the location's page (its deepest route's) over the current pages.
    template <typename T = std::monostate> QCoro::Task<std::optional<T>> push(QString location)
    {
        // A named awaiter: g++ 12 destroys a temporary one twice.
        detail::PendingResultAwaiter awaiter{startPush(location)};
        const std::any result = co_await awaiter;
        co_return detail::resultAs<T>(result);
    }
    // Pushes a page that no route describes (a picker, a step of a flow); the router owns it.
    template <typename T = std::monostate>
    QCoro::Task<std::optional<T>> pushPage(QWidget *page, std::optional<QString> name = std::nullopt)
    {
        detail::PendingResultAwaiter awaiter{startPushPage(page, std::move(name))};
        const std::any result = co_await awaiter;
        co_return detail::resultAs<T>(result);
    }

    bool canPop() const { return m_pages.size() > 1; }
    // Pops the top page without a result. False, and nothing happens, on the last page.
    bool pop() { return popWith(std::any()); }
    // Pops the top page and hands `result` to the task of its push.
    template <typename T> bool pop(T result) { return popWith(std::any(std::move(result))); }

    // The pages, bottom first.
    std::vector<QWidget *> pages() const;
    std::vector<RouteState> pageStates() const;
    QWidget *currentPage() const;

    // Follows the location's redirects and matches it, without navigating.
    RouteResolution resolve(const QString &location) const;

signals:
    // The page stack changed.
    void pagesChanged();

private:
    struct Page {
        RouteState state;
        QPointer<QWidget> widget;
        bool pushed = false;
        std::shared_ptr<detail::PendingResult> result;
    };
    struct Level {
        const Route *route = nullptr; // null for the error page
        RouteState state;
    };
    struct Resolved {
        QString location;
        std::vector<Level> levels;
        int redirects = 0;
    };
    struct QueuedNavigation {
        std::function<void()> run;
        std::function<void()> cancel;
    };

    void compile(const std::vector<Route> &routes, const QString &parentPath, const QStringList &parameters);
    Resolved resolveLevels(const QString &location) const;
    // The redirect the router asks for at a location, then the first of its matched routes'
    // (top-level first); none when they all let it be. Their exceptions pass through.
    std::optional<QString> redirectTarget(const RouteState &base, const std::vector<Level> &levels) const;
    // The matched levels that build pages, or the error level when no route or no page matched.
    Resolved pageLevels(const QString &uri, const QString &path, std::vector<Level> levels, int redirects) const;
    bool matchRoutes(const std::vector<Route> &routes, const QStringList &segments, qsizetype first,
                     const RouteState &parent, std::vector<Level> &levels) const;
    Level errorLevel(const QString &location, const QString &error) const;
    QWidget *build(const Level &level) const;
    // Builds the levels' pages from `first` on; an error page in place of all of them when a
    // builder fails.
    std::vector<Page> buildPages(std::vector<Level> levels, std::size_t first) const;

    // `cancel` settles what a navigation owes (a result, a page) when it never runs.
    void runNavigation(std::function<void()> navigation, std::function<void()> cancel = {});
    void runQueuedNavigation();
    void goNow(const QString &location);
    std::shared_ptr<detail::PendingResult> startPush(const QString &location);
    std::shared_ptr<detail::PendingResult> startPushPage(QWidget *page, std::optional<QString> name);
    void pushNow(Page page);
    bool popWith(std::any result);
    void removeTop(bool notifyRemoval);
    void showTop();

    RouterConfig m_config;
    std::map<const Route *, RoutePattern> m_patterns;
    std::map<const Route *, QString> m_fullPaths;
    std::vector<Page> m_pages;
    QPointer<RouterView> m_view;
    bool m_navigating = false;
    std::deque<QueuedNavigation> m_queued;
    quint64 m_pushCount = 0;
};

} // namespace kivoru
