/*
 * Runs the complete home screen for tests, which steer it through fakes they share with its
 * container. A test first sets up patients, extra overrides and fakes, then calls start(), which
 * builds the container, waits for the settings record and opens the window on /home. The
 * container, router and window are empty until then, so adding boards, locking and looking up
 * cards all come after start(). TearDown() releases a held sending first and then takes the parts
 * down in the reverse of the order they were built in.
 */
#pragma once

// A home screen in a window: a real store in a temporary data folder, a backend client that
// answers the broadcast as the test says, a sync service whose sending the test scripts, the
// lock code in memory, and a router with placeholder pages for the routes the home opens.

#include "data/providers/board_sync_providers.h"
#include "data/providers/repository_providers.h"
#include "data/providers/service_providers.h"
#include "data/providers/session_providers.h"
#include "data/providers/settings_providers.h"
#include "data/services/analytics_service.h"
#include "domain/repositories/board_repository.h"
#include "domain/repositories/tile_repository.h"
#include "domain/services/board_sync_service.h"
#include "platform/provider_container.h"
#include "presentation/edit_lock/pin_lock_notifier.h"
#include "presentation/home/board_card.h"
#include "presentation/home/home_board_sections.h"
#include "presentation/home/home_providers.h"
#include "presentation/home/home_screen.h"
#include "presentation/root_view.h"
#include "presentation/router/router.h"
#include "presentation/widgets/dialog_barrier.h"
#include "support/application_state_guard.h"
#include "support/boards.h"
#include "support/event_loop.h"
#include "support/fake_analytics_client.h"
#include "support/fake_auth_service.h"
#include "support/fake_kivoru_api_client.h"
#include "support/fake_user_settings_repository.h"
#include "support/held_calls.h"
#include "support/in_memory_preferences.h"
#include "support/in_memory_secure_storage.h"
#include "support/run_task.h"
#include "support/scoped_data_directory.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace kivoru::test {

// Without an answer the request fails as if offline; setting one, even after start(), makes later
// calls succeed.
class BroadcastClient : public UnreachableApiClient {
public:
    std::optional<Json> answer;
    int calls = 0;
    QCoro::Task<Json> getBroadcast() override
    {
        // Counted before the outcome is decided, so failed requests count too.
        ++calls;
        // Thrown inside a coroutine, so the caller meets the exception when it awaits the task,
        // not when it makes the call.
        if (!answer)
            throw std::runtime_error("offline");
        co_return *answer;
    }
};

// Sends as the test says: each recipient handled in turn (failing the listed ones), or the
// whole sending failing; optionally held until released.
class ScriptedSync : public BoardSyncService {
public:
    // Ids of recipients, not of boards.
    std::vector<QString> failingIds;
    bool failWhole = false;
    // The starting value of each outcome. The total is overwritten and failures are added on top:
    // with `failed` at 1 here and one failing recipient, the result says 2.
    PropagationOutcome dangling;
    HeldCalls held;
    std::vector<QStringList> sent;

    QCoro::Task<SyncReport> syncAll() override { co_return SyncReport{}; }
    QCoro::Task<SyncReport> syncWorkspace(QString) override { co_return SyncReport{}; }
    QCoro::Task<PropagationOutcome> propagateBoards(QStringList boardIds, PropagationProgress onProgress,
                                                    std::vector<PropagationRecipient> recipients) override
    {
        // Recorded before the hold, so a test can see what was asked for while the sending is
        // still pending.
        sent.push_back(boardIds);
        co_await held.pass();
        // Checked after the hold, so a test can still decide on failure while the sending waits.
        if (failWhole)
            throw std::runtime_error("local boards could not be read");
        PropagationOutcome outcome = dangling;
        outcome.total = static_cast<int>(recipients.size());
        int done = 0;
        for (const PropagationRecipient &recipient : recipients) {
            // A failing recipient still moves the progress on. With three recipients of which one
            // fails, the calls are 1 of 3, 2 of 3 and 3 of 3, and `failed` grows by one.
            if (std::find(failingIds.begin(), failingIds.end(), recipient.id) != failingIds.end())
                ++outcome.failed;
            onProgress(++done, outcome.total);
        }
        co_return outcome;
    }
};

class HomeScreenFixture : public testing::Test {
protected:
    void TearDown() override
    {
        // Released first, so that a sending still on hold can go on while the screen and container
        // exist. The window goes before the router and container its pages refer to, and the
        // subscription before the container it listens in. Events left over are handled last.
        sync->held.release();
        window.reset();
        router.reset();
        settingsSub = {};
        container.reset();
        processPendingEvents();
    }

    void start(AppLanguage language = AppLanguage::en, QSize size = QSize(1200, 860))
    {
        // The providers are given the fixture's own fakes, so a change made to one later reaches
        // the running screen. The lambdas run when their provider is built, which is when
        // `patients` is read.
        std::vector<Override> overrides{
            authServiceProvider.overrideWithValue(std::shared_ptr<AuthService>(auth)),
            kivoruApiClientProvider.overrideWithValue(std::shared_ptr<KivoruApiClient>(client)),
            boardSyncServiceProvider.overrideWith([this](Ref &) -> std::shared_ptr<BoardSyncService> { return sync; }),
            userSettingsRepositoryProvider.overrideWithValue(settings),
            analyticsServiceProvider.overrideWithValue(std::make_shared<AnalyticsService>(analytics)),
            pinLockProvider.overrideWith(
                [this](Ref &) { return std::make_shared<PinLockNotifier>(secrets, preferences); }),
            patientsProvider.overrideWith([this](Ref &) { return detail::readyTask<std::vector<Patient>>(patients); }),
        };
        overrides.insert(overrides.end(), extraOverrides.begin(), extraOverrides.end());
        container = std::make_unique<ProviderContainer>(std::move(overrides));
        // Listening starts before the record is delivered and lasts until TearDown(), so the
        // provider is in use when the settings arrive.
        settingsSub = container->listen(userSettingsProvider, [](const auto &, const auto &) {});
        settings->deliver(UserSettings::newRecord(language));
        // The screen is built only once settings are there. If they never come, the assertion
        // leaves start() but not the calling test, and the router and window stay empty.
        ASSERT_TRUE(waitUntil([&] { return container->read(userSettingsProvider).hasValue(); }));
        ProviderContainer &c = *container;
        RouterConfig config;
        // Makes a builder for a page that stands in for a real one. The object name tells a test
        // which page opened, and the label's text is the matched location, so the board id in the
        // path can be checked as well.
        const auto placeholder = [](const char *name) {
            return [name](const RouteState &state) {
                auto *page = new QLabel(state.matchedLocation);
                page->setObjectName(QString::fromLatin1(name));
                return page;
            };
        };
        config.routes = {
            {.path = "/home", .builder = [&c](const RouteState &) { return new HomeScreen(c); }},
            {.path = "/board/:boardId", .builder = placeholder("BoardPage")},
            {.path = "/settings", .builder = placeholder("SettingsPage")},
            {.path = "/manage-patients", .builder = placeholder("PatientsPage")},
        };
        config.initialLocation = QStringLiteral("/home");
        router = std::make_unique<Router>(std::move(config));
        window = std::make_unique<QMainWindow>();
        // The window takes ownership of the root view, so resetting the window also deletes the
        // view.
        window->setCentralWidget(new RootView(*container, *router));
        window->resize(size);
        window->show();
        processPendingEvents();
    }

    // Null when another page is in front, so it also tells whether the home has been left.
    HomeScreen *home() const { return qobject_cast<HomeScreen *>(router->currentPage()); }

    void add(BoardEntity value) { runTask(container->read(boardRepositoryProvider)->createBoard(std::move(value))); }
    void addTile(TileEntity tile) { runTask(container->read(tileRepositoryProvider)->createTile(std::move(tile))); }

    // The card of board `id` once the home shows it.
    BoardCard *waitForCard(const QString &id)
    {
        BoardCard *card = nullptr;
        // Home and card are looked up anew on each try, since neither need exist yet. If time runs
        // out, the failure is recorded and the last result is returned, which may be null or a
        // hidden card, so callers check it before use.
        EXPECT_TRUE(waitUntil([&] {
            card = home() ? home()->sections()->cardFor(id) : nullptr;
            return card && card->isVisible();
        }));
        return card;
    }
    void setLocked(bool locked)
    {
        container->read(homeLockProvider.notifier())->setState(locked);
        // Lets the widgets react to the new state before the caller looks at them.
        processPendingEvents();
    }

    static DialogBarrier *openDialog()
    {
        // Finished barriers can stay in the widget list until they are deleted, so they do not
        // count as open.
        for (QWidget *widget : QApplication::allWidgets())
            if (auto *barrier = qobject_cast<DialogBarrier *>(widget); barrier && !barrier->isFinished())
                return barrier;
        return nullptr;
    }

    // Declared first and so destroyed last, after everything that may have files open in the
    // folder.
    ScopedDataDirectory dataDirectory;
    ApplicationStateGuard appState;
    ScopedAnalyticsReady ready{true};
    std::shared_ptr<FakeAuthService> auth = std::make_shared<FakeAuthService>();
    std::shared_ptr<BroadcastClient> client = std::make_shared<BroadcastClient>();
    std::shared_ptr<ScriptedSync> sync = std::make_shared<ScriptedSync>();
    std::shared_ptr<FakeAnalyticsClient> analytics = std::make_shared<FakeAnalyticsClient>();
    std::shared_ptr<FakeUserSettingsRepository> settings = std::make_shared<FakeUserSettingsRepository>();
    std::shared_ptr<InMemorySecureStorage> secrets = std::make_shared<InMemorySecureStorage>();
    std::shared_ptr<InMemoryPreferences> preferences = std::make_shared<InMemoryPreferences>();
    std::vector<Patient> patients;
    // Made by start() rather than with the fixture, so that a test can fill the members above and
    // the extra overrides first.
    std::unique_ptr<ProviderContainer> container;
    // Added to the screen's container by start().
    std::vector<Override> extraOverrides;
    std::unique_ptr<Router> router;
    std::unique_ptr<QMainWindow> window;
    ProviderSubscription settingsSub;
};

} // namespace kivoru::test
