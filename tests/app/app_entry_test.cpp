/*
 * Tests the start of the app from analytics set-up through mounting to the exit code of the
 * program. The fixture registers a fake analytics client for the whole process, collects console
 * lines and runs the start coroutine to its end, so a test can look at the mounted tree, the
 * recorded calls and the readiness flag afterwards. Storage failures are provoked with a data
 * directory that cannot be created. The tests of the exit code run a real event loop instead,
 * which a polling helper ends once a condition holds.
 */
#include "app/app_entry.h"

#include "core/l10n/app_localizations.h"
#include "data/providers/service_providers.h"
#include "data/providers/settings_providers.h"
#include "data/services/analytics_ready.h"
#include "data/services/analytics_service.h"
#include "data/services/debug_log_service.h"
#include "presentation/app_lifecycle_sync_host.h"
#include "presentation/root_view.h"
#include "presentation/router/router.h"
#include "support/event_loop.h"
#include "support/fake_analytics_client.h"
#include "support/fake_user_settings_repository.h"
#include "support/run_task.h"
#include "support/scoped_data_directory.h"

#include "core/unhandled_error.h"
#include "platform/plugin_registry.h"

#include <QCoreApplication>
#include <QCoro/QCoroTimer>
#include <QDeadlineTimer>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace kivoru {
namespace {

using test::FakeAnalyticsClient;

// A one-page route table, so that mounting shows something without the start-up screens.
std::unique_ptr<Router> makeRouter()
{
    RouterConfig config;
    config.routes = {{.path = "/", .builder = [](const RouteState &) { return new QLabel(QStringLiteral("first")); }}};
    return std::make_unique<Router>(std::move(config));
}

bool isInside(const QWidget *widget, const QWidget *ancestor)
{
    // The walk begins at the widget itself, so a widget counts as inside itself; a null widget is
    // inside nothing.
    for (const QWidget *w = widget; w; w = w->parentWidget())
        if (w == ancestor)
            return true;
    return false;
}

using test::ScopedDataDirectory;

// A data directory below a plain file in `dir`: it can never be made.
QString unmakeableDataDirectory(const QTemporaryDir &dir)
{
    const QString blocker = dir.filePath(QStringLiteral("blocker"));
    QFile file(blocker);
    // Without the blocking file the directory could be created after all and the storage failure
    // would not happen, so the test stops here.
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot make the blocking file");
    file.close();
    return blocker + QStringLiteral("/data");
}

// Holds what a start needs and what it leaves behind. GoogleTest builds a new fixture for each
// test, so the counter and the console lines begin empty; tests that loop over cases have to reset
// the state themselves.
class AppEntryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The registered client is process-wide, so the earlier one is kept here and put back in
        // TearDown.
        m_previousClient = AnalyticsClient::instance();
        AnalyticsClient::setInstance(client);
    }
    void TearDown() override { AnalyticsClient::setInstance(m_previousClient); }

    // Runs startApp to completion and returns the widget it mounted, or null if it mounted none.
    QWidget *start(QWidget &view)
    {
        QWidget *mounted = nullptr;
        // The lambda takes its state as parameters rather than captures: parameters are copied
        // into the coroutine frame, while captures live in the lambda object and end with it.
        test::runTask([](AppEntryTest *self, QWidget *target, QWidget **result) -> QCoro::Task<> {
            *result = co_await startApp(
                *target, self->container,
                [self]() -> Router & {
                    // Counting the requests lets a test show that a failed start never got as far
                    // as asking for the router.
                    ++self->routerRequests;
                    return *self->router;
                },
                self->console);
        }(this, &view, &mounted));
        return mounted;
    }

    // analyticsReady is process-wide: every test starts with it false and leaves it as found.
    test::ScopedAnalyticsReady ready{false};
    std::shared_ptr<FakeAnalyticsClient> client = std::make_shared<FakeAnalyticsClient>();
    std::shared_ptr<test::FakeUserSettingsRepository> settings = std::make_shared<test::FakeUserSettingsRepository>();
    // Must stay below settings: members are initialised in order of declaration, and this
    // initialiser reads that pointer.
    ProviderContainer container{{userSettingsRepositoryProvider.overrideWithValue(settings)}};
    std::unique_ptr<Router> router = makeRouter();
    int routerRequests = 0;
    QStringList lines;
    ConsoleWriter console = [this](const QString &line) { lines << line; };

private:
    std::shared_ptr<AnalyticsClient> m_previousClient;
};

TEST_F(AppEntryTest, AnalyticsSetUpReportsOnTheConsoleAndMarksAnalyticsReadyOnlyOnSuccess)
{
    // One row per outcome, with the expected flag and the exact console lines. A replay question
    // that fails still leaves analytics ready, because the set-up itself succeeded; a failed
    // set-up yields a single line and no session ID.
    struct Case {
        const char *name;
        bool failSetup;
        bool replayActive;
        bool failReplayQuestion;
        bool ready;
        QStringList lines;
    };
    const QString ok = QStringLiteral("[PostHog] Setup OK; session replay enabled");
    const QString session = QStringLiteral("[PostHog] Session ID: fake-session");
    const Case cases[] = {
        {"replay active",
         false,
         true,
         false,
         true,
         {ok, session, QStringLiteral("[PostHog] Native session replay active: true")}},
        {"replay inactive",
         false,
         false,
         false,
         true,
         {ok, session, QStringLiteral("[PostHog] Native session replay active: false")}},
        {"replay question fails",
         false,
         true,
         true,
         true,
         {ok, session, QStringLiteral("[PostHog] isSessionReplayActive check failed: replay plug-in missing")}},
        {"set-up fails",
         true,
         true,
         false,
         false,
         {QStringLiteral("[PostHog] Setup failed (ad blocker?): set-up refused")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Earlier rows leave the flag true, which would make the last row, expecting false, fail.
        analyticsReady = false;
        lines.clear();
        // A new fake has no recorded calls, so the first call checked below belongs to this row.
        // It reaches the set-up as an argument, not through the registered instance.
        client = std::make_shared<FakeAnalyticsClient>();
        client->failSetup = c.failSetup;
        client->replayActive = c.replayActive;
        client->failReplayQuestion = c.failReplayQuestion;

        test::runTask(setUpAnalytics(client, AnalyticsConfig{}, console));

        EXPECT_EQ(analyticsReady.load(), c.ready);
        EXPECT_EQ(lines, c.lines);
        // An assertion rather than an expectation, since front() on an empty container is
        // undefined.
        ASSERT_FALSE(client->calls.empty());
        EXPECT_EQ(client->calls.front().kind, FakeAnalyticsClient::Kind::setup);
    }
}

// A null client must end in the same failure line as a refused set-up, not in a crash. Only the
// start of the line is compared, which leaves the wording of the reason open.
TEST_F(AppEntryTest, WithoutARegisteredClientTheSetUpFailsQuietly)
{
    test::runTask(setUpAnalytics(nullptr, AnalyticsConfig{}, console));
    EXPECT_FALSE(analyticsReady);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.front().startsWith(QStringLiteral("[PostHog] Setup failed (ad blocker?): ")))
        << lines.front().toStdString();
}

TEST_F(AppEntryTest, TheAppIsMountedWhetherOrNotAnalyticsCouldBeSetUp)
{
    for (const bool failSetup : {false, true}) {
        SCOPED_TRACE(failSetup ? "set-up fails" : "set-up succeeds");
        // The first pass succeeds and leaves the flag true; the second expects false.
        analyticsReady = false;
        client->failSetup = failSetup;
        client->calls.clear();
        // The previous pass deleted the tree that held the old router's view, so each pass needs a
        // new router.
        router = makeRouter();
        QWidget view;

        QWidget *mounted = start(view);

        ASSERT_NE(mounted, nullptr);
        EXPECT_TRUE(isInside(mounted, &view));
        // The lifecycle host holds the root view, which shows the router's pages.
        auto *host = qobject_cast<AppLifecycleSyncHost *>(mounted);
        ASSERT_NE(host, nullptr);
        auto *root = qobject_cast<RootView *>(host->child());
        ASSERT_NE(root, nullptr);
        EXPECT_TRUE(isInside(router->view(), root));
        EXPECT_EQ(analyticsReady.load(), !failSetup);

        // After a failed set-up the analytics service sends nothing for the rest of the run.
        client->calls.clear();
        // One event is sent as a probe: it must reach the client exactly once when analytics is
        // ready and not at all after a failed set-up.
        test::runTask(container.read(analyticsServiceProvider)->undoTriggered(QStringLiteral("b1")));
        EXPECT_EQ(client->calls.size(), failSetup ? 0u : 1u);
        // Deleting the child takes it out of the view's children, so the view's destructor does
        // not delete it again.
        delete mounted;
    }
}

TEST_F(AppEntryTest, WhenMediaStorageCannotBePreparedAMessageShowsAndNothingIsMounted)
{
    // Declared before the scoped data directory, so the folder outlives the setting that points
    // into it.
    QTemporaryDir dir;
    const ScopedDataDirectory data(unmakeableDataDirectory(dir));
    // The log is shared by the whole process; clearing it makes the first entry read below one
    // from this start.
    DebugLogService::shared().clear();
    QWidget view;

    QWidget *mounted = start(view);

    EXPECT_EQ(mounted, nullptr);
    EXPECT_EQ(routerRequests, 0) << "no view tree is made";
    EXPECT_TRUE(client->calls.empty()) << "the start stops before analytics";
    EXPECT_FALSE(analyticsReady);
    EXPECT_TRUE(lines.empty());

    const auto labels = view.findChildren<QLabel *>();
    // findChildren searches the whole tree, so a count of one also rules out the router's own
    // page, which is a label too.
    ASSERT_EQ(labels.size(), 1);
    // The test environment's locale is C, whose language the app shows in Hebrew.
    EXPECT_EQ(labels.front()->text(), lookupAppLocalizations(QStringLiteral("he"))->appStartStorageFailed());
    EXPECT_EQ(labels.front()->layoutDirection(), Qt::RightToLeft);

    const auto entries = DebugLogService::shared().entries();
    ASSERT_FALSE(entries.isEmpty());
    EXPECT_EQ(entries.front().level, "error");
    EXPECT_TRUE(entries.front().formatted().contains(QStringLiteral("media"), Qt::CaseInsensitive))
        << entries.front().formatted().toStdString();
}

// Ends the event loop with `code` once `done` holds, as a person closing the window would; the
// deadline only keeps a broken test from hanging.
class ExitWhen {
public:
    // The timer fires only while an event loop runs, so this can be set up before the loop begins.
    // A deadline exit uses the same code as a normal one, so the tests check for themselves that
    // the condition was met.
    ExitWhen(std::function<bool()> done, int code) : m_deadline(10000)
    {
        QObject::connect(&m_poll, &QTimer::timeout, [this, done = std::move(done), code] {
            if (done() || m_deadline.hasExpired()) {
                // Stopped first, so that exit is not called again on a later tick.
                m_poll.stop();
                QCoreApplication::exit(code);
            }
        });
        m_poll.start(1);
    }

private:
    QTimer m_poll;
    QDeadlineTimer m_deadline;
};

// A loop code other than zero is passed on unchanged, even after a failed start: 3 stays 3. Only a
// loop that ended with 0 is turned into EXIT_FAILURE when the start threw or mounted nothing.
TEST_F(AppEntryTest, AFailedStartEndsTheProgramWithAFailureCode)
{
    enum class Start { mounts, mountsNothing, throwsAfterTheWindowOpened };
    struct Case {
        const char *name;
        Start start;
        int loopCode;
        int exitCode;
    };
    const Case cases[] = {
        {"mounted", Start::mounts, 0, 0},
        {"mounted, loop ended with its own code", Start::mounts, 3, 3},
        {"nothing mounted", Start::mountsNothing, 0, EXIT_FAILURE},
        {"failure after the window opened", Start::throwsAfterTheWindowOpened, 0, EXIT_FAILURE},
        {"failure, loop ended with its own code", Start::throwsAfterTheWindowOpened, 3, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList reported;
        // The handler writes to a local list by reference, so the previous handler has to be back
        // before the list goes out of scope.
        const UnhandledErrorHandler previous =
            setUnhandledErrorHandler([&](std::exception_ptr error) { reported << errorText(error); });
        QWidget view;
        // Turns null when the widget is deleted. The view is still alive at the check below, so
        // null there means that the tree was removed by runEventLoop and not along with its
        // parent.
        QPointer<QWidget> tree;
        bool started = false;
        // A named lambda, because the suspended coroutine goes on using its captures until the
        // loop has ended.
        const auto start = [&]() -> QCoro::Task<QWidget *> {
            // The loop runs before the start ends, as in the program.
            QTimer tick;
            tick.setSingleShot(true);
            // Has to run before the await: waiting for an inactive timer returns at once without
            // suspending.
            tick.start(0);
            co_await qCoro(tick).waitForTimeout();
            // Nothing suspends between here and the outcome, so the exit poll, on the same thread,
            // cannot see the flag before the start has finished.
            started = true;
            switch (c.start) {
            case Start::mounts:
                tree = new QLabel(QStringLiteral("tree"), &view);
                co_return tree.data();
            case Start::mountsNothing:
                co_return nullptr;
            case Start::throwsAfterTheWindowOpened:
                throw std::runtime_error("the start broke");
            }
            co_return nullptr;
        };
        ExitWhen exit([&] { return started; }, c.loopCode);

        const int exitCode = runEventLoop(view, start);
        setUnhandledErrorHandler(previous);

        EXPECT_TRUE(started);
        EXPECT_EQ(exitCode, c.exitCode);
        EXPECT_TRUE(tree.isNull()) << "the mounted tree goes after the loop";
        // Mounting nothing fails the program without reporting an error; only the exception
        // reaches the handler.
        EXPECT_EQ(reported,
                  c.start == Start::throwsAfterTheWindowOpened ? QStringList{"the start broke"} : QStringList{});
    }
}

// Goes through runApp, the whole path of the program, instead of startApp alone. The loop is ended
// with 0, so the failure code can only come from the failed start.
TEST_F(AppEntryTest, WhenMediaStorageCannotBePreparedTheProgramEndsWithAFailureCode)
{
    QTemporaryDir dir;
    const ScopedDataDirectory data(unmakeableDataDirectory(dir));
    QWidget view;
    PluginRegistry plugins;
    // The message stays until the window is closed; closing it ends the loop with 0.
    ExitWhen exit([&] { return view.findChild<QWidget *>(QStringLiteral("appStartFailure")) != nullptr; }, 0);

    const int exitCode = runApp(view, plugins);

    // Also catches an exit by deadline, in which case the message would never have appeared.
    EXPECT_NE(view.findChild<QWidget *>(QStringLiteral("appStartFailure")), nullptr);
    EXPECT_EQ(exitCode, EXIT_FAILURE);
}

} // namespace
} // namespace kivoru
