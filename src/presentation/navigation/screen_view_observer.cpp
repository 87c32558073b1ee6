#include "presentation/navigation/screen_view_observer.h"

#include "platform/analytics_client.h"

#include <QCoro/QCoroTask>

namespace kivoru {

namespace {

// Screen views are sent without waiting; a failure loses the one view.
QCoro::Task<> sendScreenView(QString screenName)
{
    const auto client = AnalyticsClient::instance();
    if (!client)
        co_return;
    try {
        AnalyticsProperties properties;
        properties.emplace_back(QStringLiteral("$screen_name"), AnalyticsValue(screenName));
        co_await client->capture(QStringLiteral("$screen"), std::move(properties));
    } catch (...) {
    }
}

} // namespace

ScreenViewObserver::ScreenViewObserver(Report report) : m_report(std::move(report))
{
    if (!m_report)
        m_report = [](const QString &screenName) { sendScreenView(screenName); };
}

std::optional<QString> ScreenViewObserver::screenName(const RouteState &page)
{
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
