/*
 * Feeds an AppLifecycleSyncHost with application state changes and checks when it starts a board
 * sync. The host gets its session and sync service from a ProviderContainer overridden with fakes,
 * and learns of state changes from qGuiApp's signal, which the tests emit themselves. A
 * parameterized suite replays timed steps against a settable clock, then checks the number of
 * starts and the recorded last start. Two further tests cover a sync that fails to start and a
 * session that cannot be read.
 */
#include "data/providers/board_sync_providers.h"
#include "data/providers/service_providers.h"
#include "data/providers/session_providers.h"
#include "presentation/app_lifecycle_sync_host.h"
#include "support/event_loop.h"
#include "support/fake_auth_service.h"
#include "support/fake_board_sync_service.h"
#include "support/run_task.h"

#include <QGuiApplication>
#include <QLabel>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace kivoru {
namespace {

using test::FakeAuthService;
using test::FakeBoardSyncService;

constexpr std::int64_t kSecond = 1'000'000;
const DateTime kStart = DateTime::fromSecondsSinceEpoch(1'750'000'000);

struct LifecycleStep {
    Qt::ApplicationState state;
    std::int64_t atUs; // after kStart
    // Applied before the state is announced. away() leaves it at true, so an away step after a
    // signed-out return signs in again.
    bool signedIn = true;
};

struct LifecycleCase {
    const char *name;
    std::vector<LifecycleStep> steps;
    int expectedSyncs;
    // Empty when no start may be recorded. A value of 0 is a real start at kStart itself, so the
    // test asks whether a value is present, not whether it is zero.
    std::optional<std::int64_t> expectedLastStartUs;
};

class AppLifecycleSyncHostTest : public ::testing::TestWithParam<LifecycleCase> {
protected:
    // Acts only on a change, so steps that repeat a state neither sign in twice nor log out
    // without a session.
    void setSignedIn(bool signedIn)
    {
        if (signedIn && !auth->session())
            auth->signIn(QStringLiteral("therapist@example.com"));
        else if (!signedIn && auth->session())
            test::runTask(auth->logout());
    }

    // Emitting the signal by hand reaches its listeners without changing the state qGuiApp itself
    // reports, so the signal's argument is what counts.
    static void announce(Qt::ApplicationState state) { Q_EMIT qGuiApp->applicationStateChanged(state); }

    std::shared_ptr<FakeAuthService> auth = std::make_shared<FakeAuthService>();
    std::shared_ptr<FakeBoardSyncService> sync = std::make_shared<FakeBoardSyncService>();
    DebugLogService log;
    // Declared after the fakes and the log so that it is destroyed before them; the log is handed
    // over as a plain pointer and must outlive it.
    ProviderContainer container{{authServiceProvider.overrideWithValue(auth),
                                 boardSyncServiceProvider.overrideWithValue(sync),
                                 debugLogServiceProvider.overrideWithValue(&log)}};
    DateTime now = kStart;
};

TEST_P(AppLifecycleSyncHostTest, StartsASyncOnReturnAtMostOnceEveryThirtySeconds)
{
    const LifecycleCase &c = GetParam();
    AppLifecycleSyncHost host(container, new QLabel);
    host.setClock([this] { return now; });

    for (const LifecycleStep &step : c.steps) {
        // Session and clock are set before the announcement because the host reacts while the
        // signal is being emitted; the counts are checked without running the event loop first.
        setSignedIn(step.signedIn);
        now = kStart.addMicroseconds(step.atUs);
        announce(step.state);
    }

    EXPECT_EQ(sync->started, c.expectedSyncs);
    if (c.expectedLastStartUs) {
        ASSERT_TRUE(host.lastSyncStart().has_value());
        EXPECT_EQ(*host.lastSyncStart(), kStart.addMicroseconds(*c.expectedLastStartUs));
    } else {
        EXPECT_FALSE(host.lastSyncStart().has_value());
    }
}

// Leaving the foreground, and coming back to it.
LifecycleStep away(std::int64_t atUs, Qt::ApplicationState state = Qt::ApplicationInactive)
{
    return {state, atUs};
}
LifecycleStep back(std::int64_t atUs, bool signedIn = true)
{
    return {Qt::ApplicationActive, atUs, signedIn};
}

// After a start at 0, a return at 29,999,999 µs is skipped and one at 30,000,000 µs syncs, so the
// limit itself counts as elapsed. In the skipped-return case the last return is 31 s after the
// start but only 11 s after the skipped return at 20 s, so the second sync shows which of them is
// measured.
INSTANTIATE_TEST_SUITE_P(
    Cases, AppLifecycleSyncHostTest,
    ::testing::Values(
        // The window's first activation after start is not a return.
        LifecycleCase{"first_activation_after_start", {back(0)}, 0, std::nullopt},
        LifecycleCase{"activations_without_leaving", {back(0), back(40 * kSecond)}, 0, std::nullopt},
        LifecycleCase{"first_return", {back(0), away(kSecond), back(2 * kSecond)}, 1, 2 * kSecond},
        LifecycleCase{"return_from_hidden", {away(0, Qt::ApplicationHidden), back(kSecond)}, 1, kSecond},
        LifecycleCase{"return_from_suspended", {away(0, Qt::ApplicationSuspended), back(kSecond)}, 1, kSecond},
        LifecycleCase{"twice_within_thirty_seconds", {away(0), back(0), away(kSecond), back(30 * kSecond - 1)}, 1, 0},
        LifecycleCase{
            "again_thirty_seconds_later", {away(0), back(0), away(kSecond), back(30 * kSecond)}, 2, 30 * kSecond},
        // The interval runs from the recorded start, not from the skipped return.
        LifecycleCase{"skipped_return_does_not_restart_the_interval",
                      {away(0), back(0), away(kSecond), back(20 * kSecond), away(21 * kSecond), back(31 * kSecond)},
                      2,
                      31 * kSecond},
        LifecycleCase{"other_states_do_nothing",
                      {away(0), away(kSecond, Qt::ApplicationHidden), away(2 * kSecond, Qt::ApplicationSuspended)},
                      0,
                      std::nullopt},
        LifecycleCase{"no_session_starts_nothing_and_records_nothing", {away(0), back(0, false)}, 0, std::nullopt},
        // Nothing was recorded while signed out, so the first return after sign-in syncs.
        LifecycleCase{"signed_in_after_a_return_without_session",
                      {away(0), back(0, false), away(kSecond), back(5 * kSecond)},
                      1,
                      5 * kSecond}),
    [](const ::testing::TestParamInfo<LifecycleCase> &info) { return std::string(info.param.name); });

// No clock is set here: the two returns follow each other at once, so the second falls within the
// 30 seconds.
TEST(AppLifecycleSyncHost, HoldsItsChildAndIgnoresASyncThatCannotStart)
{
    auto auth = std::make_shared<FakeAuthService>();
    auth->signIn(QStringLiteral("therapist@example.com"));
    auto sync = std::make_shared<FakeBoardSyncService>();
    sync->failToStart = true;
    DebugLogService log;
    ProviderContainer container{{authServiceProvider.overrideWithValue(auth),
                                 boardSyncServiceProvider.overrideWithValue(sync),
                                 debugLogServiceProvider.overrideWithValue(&log)}};
    auto *child = new QLabel(QStringLiteral("root"));
    AppLifecycleSyncHost host(container, child);
    EXPECT_EQ(host.child(), child);
    EXPECT_EQ(child->parentWidget(), &host);

    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    test::processPendingEvents();

    EXPECT_EQ(sync->started, 1);
    // The attempt counts as the start: the next return within 30 s does not try again.
    EXPECT_TRUE(host.lastSyncStart().has_value());
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(sync->started, 1);
}

TEST(AppLifecycleSyncHost, LogsAReturnWhoseSessionCannotBeReadAndStartsNothing)
{
    auto sync = std::make_shared<FakeBoardSyncService>();
    DebugLogService log;
    ProviderContainer container{{authServiceProvider.overrideWith([](Ref &) -> std::shared_ptr<AuthService> {
                                     throw std::runtime_error("session store unreadable");
                                 }),
                                 boardSyncServiceProvider.overrideWithValue(sync),
                                 debugLogServiceProvider.overrideWithValue(&log)}};
    AppLifecycleSyncHost host(container, new QLabel);
    // The shared log is process-wide, so an entry left by an earlier test could satisfy the search
    // below. Clearing it after the host is built leaves only what follows construction.
    DebugLogService::shared().clear();

    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    test::processPendingEvents();

    EXPECT_EQ(sync->started, 0);
    EXPECT_FALSE(host.lastSyncStart().has_value());
    // The list is kept in a local so that begin(), end() and the iterator found all belong to one
    // container.
    const QList<DebugLogEntry> entries = DebugLogService::shared().entries();
    const auto logged = std::find_if(entries.begin(), entries.end(), [](const DebugLogEntry &entry) {
        return entry.message.contains(QStringLiteral("session store unreadable"));
    });
    ASSERT_NE(logged, entries.end());
    EXPECT_EQ(logged->level, QStringLiteral("warn"));
}

} // namespace
} // namespace kivoru
