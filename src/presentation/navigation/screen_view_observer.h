#pragma once

#include "data/services/analytics_service.h"
#include "presentation/router/navigation_observer.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace kivoru {

// Reports the page that comes to the top as a screen view, when the page carries a
// non-blank route name. Pages without a name are not reported.
class ScreenViewObserver : public NavigationObserver {
public:
    using Report = std::function<void(const QString &screenName)>;
    // Screen views go through the analytics service, so they wait for analyticsReady like
    // every other event and their failures never reach the router.
    explicit ScreenViewObserver(std::shared_ptr<AnalyticsService> analytics = std::make_shared<AnalyticsService>());
    explicit ScreenViewObserver(Report report);

    // The name a page is reported under: its route name, "/" written as "root ('/')"; none
    // for a page without a non-blank name.
    static std::optional<QString> screenName(const RouteState &page);

    void didPush(const RouteState &page, const RouteState *previous) override;
    void didPop(const RouteState &page, const RouteState *next) override;

private:
    void report(const RouteState &page);

    Report m_report;
};

} // namespace kivoru
