/*
 * Turns changes of the router's page stack into screen-view reports: a push reports the new page,
 * a pop the page it uncovers. Both go through one Report callback, which the analytics constructor
 * fills with a call to the service.
 */
#include "presentation/navigation/screen_view_observer.h"

namespace kivoru {

ScreenViewObserver::ScreenViewObserver(std::shared_ptr<AnalyticsService> analytics)
    : ScreenViewObserver(Report([analytics = std::move(analytics)](const QString &screenName) {
          // Not awaited: the service absorbs the client's failures.
          if (analytics)
              analytics->screen(screenName);
      }))
{
}

ScreenViewObserver::ScreenViewObserver(Report report) : m_report(std::move(report)) {}

std::optional<QString> ScreenViewObserver::screenName(const RouteState &page)
{
    // Trimming serves only the blank test: a name with outer spaces is reported with them.
    if (!page.name || page.name->trimmed().isEmpty())
        return std::nullopt;
    if (*page.name == u"/")
        return QStringLiteral("root ('/')");
    return *page.name;
}

void ScreenViewObserver::didPush(const RouteState &page, const RouteState *)
{
    report(page);
}

void ScreenViewObserver::didPop(const RouteState &, const RouteState *next)
{
    if (next)
        report(*next);
}

void ScreenViewObserver::report(const RouteState &page)
{
    if (const auto name = screenName(page))
        m_report(*name);
}

} // namespace kivoru
