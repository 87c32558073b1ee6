/*
 * Turns a location into a stack of widget pages and keeps that stack in step with later
 * navigations. Patterns are compiled once in the constructor; after that a location is parsed,
 * matched against the route tree, passed through the redirects until none applies, and its levels
 * are built into pages. go, the pushes and the pops go through runNavigation, which lets one
 * change the stack at a time and queues the rest. A pushed page shares a PendingResult with the
 * task that waits for it, and a pop, a removal or the destructor completes it.
 */
#include "presentation/router/router.h"

#include "core/unhandled_error.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <exception>
#include <stdexcept>

namespace kivoru {

namespace {

// Gives the full pattern without doubling the slash: "/" and "settings" make "/settings",
// "/board/:boardId" and "edit" make "/board/:boardId/edit".
QString joinPatterns(const QString &parent, const QString &child)
{
    if (parent.isEmpty())
        return child;
    return parent.endsWith(u'/') ? parent + child : parent + u'/' + child;
}

// Whether a kept page would show the same thing: the same place and the same query.
bool sameArguments(const RouteState &a, const RouteState &b)
{
    // The query is compared in order, so "a=1&b=2" and "b=2&a=1" count as different and the page
    // is built anew.
    return a.matchedLocation == b.matchedLocation && a.queryParameters == b.queryParameters;
}

// Whether `target` names the location `uri` (a parsed location with its query).
bool leadsTo(const QString &target, const QString &uri)
{
    // Parsing and re-encoding brings the target to the same spelling as `uri`: "/a/" loses its
    // slash and so names "/a". A target that is no location leads nowhere and gives false.
    const auto parsed = parseLocation(target);
    return parsed && locationWithQuery(parsed->path, parsed->query) == uri;
}

} // namespace

// ---- RouterView ----

RouterView::RouterView(Router *router) : m_router(router), m_stack(new QStackedLayout(this))
{
    m_stack->setContentsMargins(0, 0, 0, 0);
}

QWidget *RouterView::currentPage() const
{
    return m_stack->currentWidget();
}

void RouterView::addPage(QWidget *page)
{
    m_stack->addWidget(page);
}

void RouterView::removePage(QWidget *page)
{
    // Leaving the layout does not change the parent, so the page is still a child of the view and
    // has to be hidden until it is deleted.
    m_stack->removeWidget(page);
    page->hide();
}

void RouterView::showPage(QWidget *page)
{
    m_stack->setCurrentWidget(page);
}

// ---- RouterErrorPage ----

RouterErrorPage::RouterErrorPage(const RouteState &state, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("RouterErrorPage"));
    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
    auto *title = new QLabel(QStringLiteral("Page Not Found"), this);
    QFont titleFont = title->font();
    // The application font may be set in pixels (then its point size reads -1).
    if (titleFont.pixelSize() > 0)
        titleFont.setPixelSize(qRound(titleFont.pixelSize() * 1.6));
    else
        titleFont.setPointSizeF(titleFont.pointSizeF() * 1.6);
    titleFont.setBold(true);
    title->setFont(titleFont);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    auto *error = new QLabel(state.error, this);
    error->setObjectName(QStringLiteral("error"));
    error->setAlignment(Qt::AlignCenter);
    error->setWordWrap(true);
    // The text can quote the location, which the label's format detection might otherwise take for
    // rich text.
    error->setTextFormat(Qt::PlainText);
    layout->addWidget(error);
    auto *home = new QPushButton(QStringLiteral("Home"), this);
    // The router is looked up at the click because the page has no parent chain to the view while
    // it is being constructed.
    connect(home, &QPushButton::clicked, this, [this] {
        if (Router *router = Router::of(this))
            router->go(QStringLiteral("/"));
    });
    layout->addWidget(home, 0, Qt::AlignHCenter);
    layout->addStretch();
}

// ---- PendingResult ----

void detail::PendingResult::complete(std::any result)
{
    // The first completion wins; a later one leaves the stored value alone.
    if (done)
        return;
    // Set even when nobody waits yet: a task that awaits afterwards finds the slot ready and takes
    // the value without suspending.
    done = true;
    value = std::move(result);
    // Taking the handle out of the slot ensures that the coroutine is resumed no more than once.
    const std::coroutine_handle<> handle = std::exchange(waiter, {});
    if (!handle)
        return;
    // The pusher goes on once the navigation that ended its page is complete. Without an
    // application object nothing can run it any more.
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [handle] { handle.resume(); }, Qt::QueuedConnection);
}

// ---- Router ----

Router::Router(RouterConfig config, QObject *parent) : QObject(parent), m_config(std::move(config))
{
    // Compiles the member rather than the argument, since the maps are keyed by the addresses of
    // its routes. It runs before the view exists, so a malformed table throws with no view to
    // clean up.
    compile(m_config.routes, QString(), {});
    m_view = new RouterView(this);
    // Called directly, not through runNavigation, so the first stack is in place when the
    // constructor returns and pagesChanged is not emitted for it.
    goNow(m_config.initialLocation);
}

Router::~Router()
{
    // Whatever the pages do as they go, no navigation runs any more.
    m_navigating = true;
    // The pages are taken out first, so code that runs while they are destroyed finds an empty
    // stack and currentPage() gives null.
    std::vector<Page> pages = std::exchange(m_pages, {});
    for (Page &page : pages) {
        if (page.result)
            page.result->complete(std::any());
    }
    // Deleting the view deletes the pages too, as they are its children. If its placer has already
    // deleted it, the page pointers are null and the loop in the other branch has nothing to
    // delete.
    if (m_view && !m_view->parent()) {
        delete m_view.data();
    } else {
        // The view stays in its placer's hands; the pages are still the router's.
        for (Page &page : pages)
            delete page.widget.data();
    }
    // A queued navigation can no longer run, but its pusher must still go on.
    while (!m_queued.empty()) {
        // Taken off the queue before it is cancelled, so the loop moves on whatever the callback
        // does.
        QueuedNavigation queued = std::move(m_queued.front());
        m_queued.pop_front();
        if (queued.cancel)
            queued.cancel();
    }
}

Router *Router::of(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (const auto *view = qobject_cast<const RouterView *>(w))
            return view->router();
    }
    return nullptr;
}

// Checks and compiles the table depth first, passing down the parent's full pattern and the
// parameter names used so far. An empty parent path marks the top level; this works because a
// top-level path must begin with "/" and so is never empty. The maps hold route addresses, so
// m_config.routes must not be changed afterwards.
void Router::compile(const std::vector<Route> &routes, const QString &parentPath, const QStringList &parameters)
{
    const bool topLevel = parentPath.isEmpty();
    for (const Route &route : routes) {
        const std::string where = route.path.toStdString();
        if (topLevel && !route.path.startsWith(u'/'))
            throw std::invalid_argument("a top-level route path must begin with /: " + where);
        if (!topLevel && (route.path.isEmpty() || route.path.startsWith(u'/')))
            throw std::invalid_argument("a sub-route path must be non-empty and relative: " + where);
        if (!route.builder && !route.redirect)
            throw std::invalid_argument("a route needs a builder or a redirect: " + where);
        RoutePattern pattern(route.path);
        QStringList allParameters = parameters;
        for (const QString &name : pattern.parameterNames()) {
            if (allParameters.contains(name))
                throw std::invalid_argument("path parameter used twice: " + name.toStdString());
            allParameters.append(name);
        }
        const QString fullPath = joinPatterns(parentPath, route.path);
        m_patterns.emplace(&route, std::move(pattern));
        m_fullPaths.emplace(&route, fullPath);
        compile(route.routes, fullPath, allParameters);
    }
}

// Matches depth first in table order and fills `levels` from parent to child. For "/board/a/edit",
// the route "/board/:boardId" takes two segments and its sub-route "edit" the third, which ends
// the search with two levels. A route that matches only a beginning, with no sub-route for the
// rest, is dropped again and the next sibling is tried, so earlier routes take precedence.
bool Router::matchRoutes(const std::vector<Route> &routes, const QStringList &segments, qsizetype first,
                         const RouteState &parent, std::vector<Level> &levels) const
{
    for (const Route &route : routes) {
        const auto match = m_patterns.at(&route).matchPrefix(segments, first);
        if (!match)
            continue;
        const qsizetype consumed = first + match->consumed;
        RouteState state = parent;
        state.fullPath = m_fullPaths.at(&route);
        // With no segment consumed the join is empty and the result is "/".
        state.matchedLocation = u'/' + segments.mid(0, consumed).join(u'/');
        for (const auto &[name, value] : match->parameters)
            state.pathParameters[name] = value;
        state.name = route.name;
        // Computed last, because a route's own key function may read the parameters, the matched
        // location and the name. The default key is the pattern, so "/board/a" and "/board/b"
        // share a key and are told apart by sameArguments.
        state.pageKey = route.pageKey ? route.pageKey(state) : state.fullPath;
        levels.push_back({&route, state});
        if (consumed == segments.size())
            return true;
        if (matchRoutes(route.routes, segments, consumed, state, levels))
            return true;
        levels.pop_back();
    }
    return false;
}

Router::Level Router::errorLevel(const QString &location, const QString &error) const
{
    RouteState state;
    state.uri = location;
    // A location that cannot be parsed leaves the path and the query empty; only `uri` still tells
    // what was asked for.
    if (const auto parsed = parseLocation(location)) {
        state.path = parsed->path;
        state.matchedLocation = parsed->path;
        state.queryParameters = parsed->query;
    }
    state.pageKey = QStringLiteral("error:") + location;
    state.error = error;
    return {nullptr, state};
}

std::optional<QString> Router::redirectTarget(const RouteState &base, const std::vector<Level> &levels) const
{
    if (m_config.redirect) {
        // Without a match the redirect sees the whole path as matched.
        RouteState seen = levels.empty() ? base : levels.back().state;
        if (levels.empty())
            seen.matchedLocation = base.path;
        if (std::optional<QString> target = m_config.redirect(seen))
            return target;
    }
    // Parents come before children, and the first target ends the search, so a parent's redirect
    // prevents those below it from running.
    for (const Level &level : levels) {
        if (level.route->redirect) {
            if (std::optional<QString> target = level.route->redirect(level.state))
                return target;
        }
    }
    return std::nullopt;
}

Router::Resolved Router::pageLevels(const QString &uri, const QString &path, std::vector<Level> levels,
                                    int redirects) const
{
    if (levels.empty())
        return {uri, {errorLevel(uri, QStringLiteral("no route for ") + path)}, redirects};
    // Routes that only redirect take part in matching but have no page. They are dropped here,
    // after their redirects have let the location be.
    std::erase_if(levels, [](const Level &level) { return !level.route->builder; });
    if (levels.empty())
        return {uri, {errorLevel(uri, QStringLiteral("no page for ") + path)}, redirects};
    return {uri, std::move(levels), redirects};
}

Router::Resolved Router::resolveLevels(const QString &start) const
{
    QString location = start;
    int redirects = 0;
    for (;;) {
        const auto parsed = parseLocation(location);
        if (!parsed)
            return {location, {errorLevel(location, QStringLiteral("not a location: ") + location)}, redirects};
        // The normalised form is what the states carry and what leadsTo compares with, so a
        // redirect that merely spells the same location differently does not loop.
        const QString uri = locationWithQuery(parsed->path, parsed->query);

        RouteState base;
        base.uri = uri;
        base.path = parsed->path;
        base.queryParameters = parsed->query;
        // Left empty when no route matches.
        std::vector<Level> levels;
        matchRoutes(m_config.routes, pathSegments(parsed->path), 0, base, levels);

        std::optional<QString> target;
        try {
            target = redirectTarget(base, levels);
        } catch (...) {
            return {uri,
                    {errorLevel(uri, QStringLiteral("redirect failed: ") + errorText(std::current_exception()))},
                    redirects};
        }
        // A redirect to the location itself is no redirect.
        if (!target || leadsTo(*target, uri))
            return pageLevels(uri, parsed->path, std::move(levels), redirects);
        // With a limit of 5, five redirects are followed and the sixth ends on the error page,
        // with a count of 6.
        if (++redirects > m_config.redirectLimit)
            return {uri, {errorLevel(uri, QStringLiteral("too many redirects, the last to ") + *target)}, redirects};
        location = *target;
    }
}

// Builds no page and leaves the stack alone, but the redirect functions do run, just as in a
// navigation.
RouteResolution Router::resolve(const QString &location) const
{
    Resolved resolved = resolveLevels(location);
    RouteResolution resolution{resolved.location, {}, resolved.redirects};
    for (Level &level : resolved.levels)
        resolution.pages.push_back(std::move(level.state));
    return resolution;
}

QWidget *Router::build(const Level &level) const
{
    if (!level.route) {
        if (m_config.errorBuilder)
            return m_config.errorBuilder(level.state);
        return new RouterErrorPage(level.state);
    }
    // A builder that returns null is turned into an exception, so buildPages handles both failures
    // in the same way.
    QWidget *page = level.route->builder(level.state);
    if (!page)
        throw std::runtime_error("the route built no page: " + level.state.fullPath.toStdString());
    return page;
}

std::vector<Router::Page> Router::buildPages(std::vector<Level> levels, std::size_t first) const
{
    std::vector<Page> built;
    try {
        for (std::size_t i = first; i < levels.size(); ++i)
            built.push_back({levels[i].state, build(levels[i]), false, nullptr});
    } catch (...) {
        // These pages have not been handed to the view yet, so nobody else would delete them.
        for (Page &page : built)
            delete page.widget.data();
        // Each finished level added one entry, so this index is the level that failed: with
        // `first` 1 and one page built, it is level 2.
        const RouteState &failed = levels[first + built.size()].state;
        const Level error = errorLevel(failed.uri, errorText(std::current_exception()));
        return {{error.state, build(error), false, nullptr}};
    }
    return built;
}

// Runs the navigation at once, or queues it when another is under way, as when a builder or an
// observer navigates. Each queued entry posts one event, which takes one entry from the front.
void Router::runNavigation(std::function<void()> navigation, std::function<void()> cancel)
{
    if (m_navigating) {
        // Kept here rather than only in the event, so that the destructor can settle it.
        m_queued.push_back({std::move(navigation), std::move(cancel)});
        QMetaObject::invokeMethod(this, &Router::runQueuedNavigation, Qt::QueuedConnection);
        return;
    }
    m_navigating = true;
    try {
        navigation();
    } catch (...) {
        m_navigating = false;
        throw;
    }
    // Cleared before the signal, so a slot that navigates from pagesChanged runs at once instead
    // of being queued. A navigation that throws clears it as well but emits nothing.
    m_navigating = false;
    emit pagesChanged();
}

void Router::runQueuedNavigation()
{
    if (m_queued.empty())
        return;
    QueuedNavigation next = std::move(m_queued.front());
    m_queued.pop_front();
    runNavigation(std::move(next.run), std::move(next.cancel));
}

void Router::go(const QString &location)
{
    runNavigation([this, location] { goNow(location); });
}

// Keeps the longest run of unchanged pages from the bottom, then replaces the rest. Going from
// "/board/a/edit" to "/board/a" keeps the board page and removes the editor. A changed query
// rebuilds every page, parents included, since each level's state carries it.
void Router::goNow(const QString &location)
{
    Resolved resolved = resolveLevels(location);
    std::size_t keep = 0;
    while (keep < m_pages.size() && keep < resolved.levels.size()) {
        const Page &old = m_pages[keep];
        const RouteState &next = resolved.levels[keep].state;
        if (old.pushed || !old.widget || old.state.pageKey != next.pageKey || !sameArguments(old.state, next))
            break;
        ++keep;
    }
    // Built before anything is removed, so an exception from the error builder leaves the old
    // stack as it was.
    std::vector<Page> built = buildPages(resolved.levels, keep);
    if (built.size() == 1 && built.front().state.isError())
        keep = 0; // the error page stands alone
    // A kept page still needs its new state: its `uri` and `path` describe the whole location,
    // which may have changed above it.
    for (std::size_t i = 0; i < keep; ++i)
        m_pages[i].state = resolved.levels[i].state;
    while (m_pages.size() > keep)
        removeTop(true);
    for (Page &page : built)
        pushNow(std::move(page));
    showTop();
}

std::shared_ptr<detail::PendingResult> Router::startPush(const QString &location)
{
    auto pending = std::make_shared<detail::PendingResult>();
    runNavigation(
        [this, location, pending] {
            Resolved resolved = resolveLevels(location);
            // Only the deepest level is pushed, without its parents. There is always one, as a
            // location that cannot be shown resolves to an error level.
            std::vector<Page> built = buildPages({resolved.levels.back()}, 0);
            Page page = std::move(built.front());
            page.pushed = true;
            page.result = pending;
            // The counter makes each push distinct, even of the same location:
            // "/board/:boardId#pushed-1", then "#pushed-2".
            page.state.pageKey += QStringLiteral("#pushed-") + QString::number(++m_pushCount);
            pushNow(std::move(page));
            showTop();
        },
        [pending] { pending->complete(std::any()); });
    return pending;
}

std::shared_ptr<detail::PendingResult> Router::startPushPage(QWidget *widget, std::optional<QString> name)
{
    auto pending = std::make_shared<detail::PendingResult>();
    // The push may wait in the queue, and the widget may be deleted meanwhile; the waiting task
    // then ends with none.
    QPointer<QWidget> guarded(widget);
    runNavigation(
        [this, guarded, name, pending] {
            if (!guarded) {
                pending->complete(std::any());
                return;
            }
            // The state is copied from the page below, so location() goes on reporting that page's
            // location.
            Page page{m_pages.empty() ? RouteState() : m_pages.back().state, guarded, true, pending};
            page.state.name = name;
            page.state.error.clear();
            page.state.pageKey = QStringLiteral("pushed-") + QString::number(++m_pushCount);
            pushNow(std::move(page));
            showTop();
        },
        [guarded, pending] {
            pending->complete(std::any());
            delete guarded.data();
        });
    return pending;
}

void Router::pushNow(Page page)
{
    m_view->addPage(page.widget);
    m_pages.push_back(std::move(page));
    // Taken after push_back, which can move the states in memory. The pointer is meant for the
    // callbacks alone and is null for the first page.
    const RouteState *previous = m_pages.size() > 1 ? &m_pages[m_pages.size() - 2].state : nullptr;
    const RouteState added = m_pages.back().state;
    for (const auto &observer : m_config.observers)
        observer->didPush(added, previous);
}

bool Router::popWith(std::any result)
{
    if (!canPop())
        return false;
    runNavigation([this, result = std::move(result)]() mutable {
        // Checked again because a queued pop can run after another navigation has shortened the
        // stack; the last page must stay.
        if (!canPop())
            return;
        Page page = std::move(m_pages.back());
        m_pages.pop_back();
        if (page.widget) {
            m_view->removePage(page.widget);
            // The pop may come from a handler of this very page, so the widget has to live until
            // control is back in the event loop.
            page.widget->deleteLater();
        }
        showTop();
        if (page.result)
            page.result->complete(std::move(result));
        // The check above left at least one page, so there is a page below to report.
        for (const auto &observer : m_config.observers)
            observer->didPop(page.state, &m_pages.back().state);
    });
    return true;
}

void Router::removeTop(bool notifyRemoval)
{
    Page page = std::move(m_pages.back());
    m_pages.pop_back();
    if (page.widget) {
        m_view->removePage(page.widget);
        // Deferred for the same reason as in popWith: the error page's Home button calls go("/"),
        // which removes the page during its own click.
        page.widget->deleteLater();
    }
    if (page.result)
        page.result->complete(std::any());
    if (notifyRemoval) {
        for (const auto &observer : m_config.observers)
            observer->didRemove(page.state);
    }
}

void Router::showTop()
{
    // The pointer is null when something other than the router has deleted the widget.
    if (!m_pages.empty() && m_pages.back().widget)
        m_view->showPage(m_pages.back().widget);
}

QString Router::location() const
{
    return state().pageLocation();
}

const RouteState &Router::state() const
{
    // Needs a page on the stack. The reference points into m_pages, so copy the state if it has to
    // outlast a navigation.
    return m_pages.back().state;
}

std::vector<QWidget *> Router::pages() const
{
    std::vector<QWidget *> widgets;
    for (const Page &page : m_pages)
        widgets.push_back(page.widget);
    return widgets;
}

std::vector<RouteState> Router::pageStates() const
{
    std::vector<RouteState> states;
    for (const Page &page : m_pages)
        states.push_back(page.state);
    return states;
}

QWidget *Router::currentPage() const
{
    return m_pages.empty() ? nullptr : m_pages.back().widget.data();
}

} // namespace kivoru
