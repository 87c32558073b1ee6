/*
 * Checks which page names the navigation observer reports and where those reports end up. Two
 * tests give the observer a callback and compare the names it collects. The last one uses the
 * default constructor, whose reports arrive as `$screen` events at a fake analytics client; it
 * replaces a process-wide client and clears a shared log, so it works on a fresh fake for each
 * case and restores the old client on exit.
 */
#include "presentation/navigation/screen_view_observer.h"

#include "data/services/debug_log_service.h"
#include "support/event_loop.h"
#include "support/fake_analytics_client.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <memory>

namespace kivoru {
namespace {

RouteState named(std::optional<QString> name)
{
    RouteState state;
    state.name = std::move(name);
    return state;
}

TEST(ScreenViewObserver, ReportsOnlyPagesWithANonBlankName)
{
    struct Case {
        std::optional<QString> name;
        std::optional<QString> reported;
    };
    // White space counts as blank, so two spaces report nothing. The root path is reported under a
    // readable label, and `settings` passes unchanged.
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {QString(""), std::nullopt},
        {QString("  "), std::nullopt},
        {QString("/"), QString("root ('/')")},
        {QString("settings"), QString("settings")},
    };
    for (const Case &c : cases) {
        QStringList reports;
        ScreenViewObserver observer([&](const QString &name) { reports << name; });
        observer.didPush(named(c.name), nullptr);
        EXPECT_EQ(reports, c.reported ? QStringList{*c.reported} : QStringList{});
    }
}

TEST(ScreenViewObserver, APopReportsThePageThatComesBack)
{
    QStringList reports;
    ScreenViewObserver observer([&](const QString &name) { reports << name; });
    const RouteState below = named(QString("home"));
    // The second state is the page uncovered by the pop, and its name is the one reported. The
    // removal after it reports nothing, so `home` stays the only entry.
    observer.didPop(named(QString("picker")), &below);
    observer.didRemove(named(QString("gone")));
    EXPECT_EQ(reports, QStringList({"home"}));
}

// The observer the route table uses sends through the analytics service over the registered
// client, so a screen view waits for the set-up like every other event.
TEST(ScreenViewObserver, ScreenViewsGoThroughTheAnalyticsService)
{
    struct Case {
        const char *name;
        bool ready;
        bool clientFails;
        // Counts calls that reach the client, not successes: the failing client is still called
        // once.
        std::size_t sent;
        bool logged;
    };
    const Case cases[] = {
        {"before the set-up", false, false, 0, false},
        {"after the set-up", true, false, 1, false},
        {"failing client", true, true, 1, true},
    };
    // Puts the registered client back however the test ends.
    const std::shared_ptr<AnalyticsClient> previous = AnalyticsClient::instance();
    // A shared_ptr made from nullptr with a deleter still runs that deleter when it is destroyed,
    // so the client is restored even when an ASSERT returns early.
    const std::shared_ptr<void> restore(nullptr, [previous](void *) { AnalyticsClient::setInstance(previous); });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        test::ScopedAnalyticsReady ready(c.ready);
        auto client = std::make_shared<test::FakeAnalyticsClient>();
        client->failCalls = c.clientFails;
        AnalyticsClient::setInstance(client);
        // Emptied for each case, so that an entry left by an earlier one cannot pass for this
        // one's failure.
        DebugLogService::shared().clear();

        ScreenViewObserver observer;
        EXPECT_NO_THROW(observer.didPush(named(QString("settings")), nullptr));
        // Lets queued work run before the calls are counted; otherwise a late send could go
        // unnoticed in the case that expects none.
        test::processPendingEvents();

        ASSERT_EQ(client->calls.size(), c.sent);
        if (c.sent) {
            EXPECT_EQ(client->calls.front().kind, test::FakeAnalyticsClient::Kind::capture);
            EXPECT_EQ(client->calls.front().name, "$screen");
            ASSERT_EQ(client->calls.front().properties.size(), 1u);
            EXPECT_EQ(client->calls.front().properties.front().first, "$screen_name");
            EXPECT_EQ(client->calls.front().properties.front().second, AnalyticsValue(QString("settings")));
        }
        const auto entries = DebugLogService::shared().entries();
        // A client failure must appear in the log and must not throw into navigation. The
        // emptiness check comes first because front() needs an entry.
        EXPECT_EQ(!entries.isEmpty() && entries.front().message.contains(u"$screen"), c.logged);
    }
}

} // namespace
} // namespace kivoru
