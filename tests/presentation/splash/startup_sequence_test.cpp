/*
 * Runs the whole start-up sequence against fakes and checks what it leaves behind: the page it
 * lands on, log and console lines, analytics calls, boards and preferences. The fixture plays one
 * installation. newRun() replaces the container and router and clears the log, analytics calls and
 * restored session, while the data directory and the preferences stay. Tests set the fakes'
 * fields, call newRun() for a fresh run, and then start(), which returns when the sequence has
 * ended. Where a test must act in the middle, a gate in one of the fakes holds the run.
 */
#include "presentation/splash/startup_sequence.h"

#include "data/providers/board_sync_providers.h"
#include "data/providers/database_providers.h"
#include "data/providers/repository_providers.h"
#include "data/providers/service_providers.h"
#include "data/providers/session_providers.h"
#include "data/providers/settings_providers.h"
#include "data/providers/speech_providers.h"
#include "data/providers/vocabulary_providers.h"
#include "data/services/task_result.h"
#include "platform/provider_container.h"
#include "presentation/auth/inline_error_text.h"
#include "presentation/auth/login_screen.h"
#include "presentation/home/section_expand_notifier.h"
#include "presentation/navigation/app_initialized.h"
#include "presentation/navigation/app_router.h"
#include "presentation/splash/startup_fakes.h"
#include "support/event_loop.h"
#include "support/fake_analytics_client.h"
#include "support/fake_user_settings_repository.h"
#include "support/in_memory_preferences.h"
#include "support/run_task.h"
#include "support/scoped_data_directory.h"

#include <QUuid>
#include <gtest/gtest.h>

#include <algorithm>

#include <memory>
#include <optional>

namespace kivoru {
namespace {

using test::CountingBackfill;
using test::CountingKeyboardSeeder;
using test::CountingSync;
using test::CountingTts;
using test::FakeAnalyticsClient;
using test::FakeUserSettingsRepository;
using test::FixedPackageInfo;
using test::Gate;
using test::InMemoryPreferences;
using test::OneWordSeeder;
using test::resultOf;
using test::runTask;
using test::ScopedAnalyticsReady;
using test::ScopedDataDirectory;
using test::ScopedPreferences;
using test::ScriptedApiClient;
using test::ScriptedAppConfigService;
using test::StoredSessionAuthService;
using test::waitUntil;

// One of the names the legacy purge looks for. A board with this name is removed only if it is
// also a template and not locked.
const QString kLegacyName = QStringLiteral("רגשות");

AuthSession sessionOf(const char *userId)
{
    return AuthSession{QStringLiteral("h.p.s"), QStringLiteral("dana@example.org"), QString::fromLatin1(userId),
                       std::nullopt};
}

// One installation: its store, preferences, backend and analytics stay across starts; each
// start() is a new run of the program with a new container and router.
class StartupSequenceTest : public ::testing::Test {
protected:
    // Prepares a first run, so a test that needs nothing set beforehand can call start() directly.
    // The package reader is global and is registered before that run is built.
    void SetUp() override
    {
        appInitialized = false;
        PackageInfo::setInstance(package);
        config->preferences = preferences;
        newRun();
    }
    // The package reader and the flag are process-wide, so both are put back; otherwise the next
    // test in the program would inherit them.
    void TearDown() override
    {
        router.reset();
        container.reset();
        PackageInfo::setInstance(nullptr);
        appInitialized = false;
    }

    // A new run of the program over the same installation.
    void newRun()
    {
        router.reset();
        container.reset();
        // A new process knows no session until it restores one.
        auth->forget();
        appInitialized = false;
        // The log and the analytics calls are cleared after the old container is gone, so nothing
        // from its end counts towards the new run. The console lines are kept; a test that needs
        // them empty clears them itself.
        log.clear();
        analyticsClient->calls.clear();
        // The fakes belong to the fixture and outlive the container. Their counters therefore run
        // on from one start to the next, and tests compare them with a value taken before start().
        container = std::make_unique<ProviderContainer>(std::vector<Override>{
            debugLogServiceProvider.overrideWithValue(&log),
            analyticsServiceProvider.overrideWithValue(std::make_shared<AnalyticsService>(analyticsClient)),
            authServiceProvider.overrideWithValue(auth),
            kivoruApiClientProvider.overrideWithValue(api),
            appConfigServiceProvider.overrideWithValue(config),
            boardSyncServiceProvider.overrideWithValue(sync),
            userSettingsRepositoryProvider.overrideWithValue(settings),
            kivoruIdBackfillProvider.overrideWithValue(backfill),
            templateBoardSeederProvider.overrideWithValue(keyboard),
            ttsProvider.overrideWithValue(tts),
            wordDatabaseSeederProvider.overrideWith([this](Ref &ref) -> std::shared_ptr<WordDatabaseSeeder> {
                // Built when the provider is first read, since the seeder needs this container's
                // database. A test must therefore set wordFailure before that; later changes to it
                // do not reach a seeder that exists.
                words = std::make_shared<OneWordSeeder>(ref.watch(databaseProvider));
                words->failAt = wordFailure;
                return words;
            }),
        });
        router = createAppRouter(*container);
        // New boards wait for the first settings record.
        container->read(userSettingsProvider);
        settings->deliver(UserSettings::newRecord(AppLanguage::he));
    }

    // Returns when the sequence itself has ended. An answer held back at a gate can still arrive
    // afterwards and change the page. The fixed tablet answer is what the is_tablet property is
    // checked against.
    void start()
    {
        StartupOptions options;
        options.router = router.get();
        options.isTablet = [] { return true; };
        options.console = [this](const QString &line) { console << line; };
        runTask(runStartupSequence(*container, options));
    }

    std::shared_ptr<BoardRepository> boards() { return container->read(boardRepositoryProvider); }

    // Fills in the timestamps, so callers name only the fields their case is about, and returns
    // the board as the repository reads it back instead of the value passed in.
    BoardEntityPtr addBoard(BoardEntity board)
    {
        board.createdAt = DateTime::now();
        board.updatedAt = board.createdAt;
        runTask(boards()->createBoard(board));
        return resultOf(boards()->getBoardById(board.id));
    }

    // Compares the beginning of the message, so variable error text after the prefix does not
    // matter. The level must match exactly: the same message logged as a warning is no hit for
    // "error".
    bool logged(const QString &message, const QString &level) const
    {
        for (const DebugLogEntry &entry : log.entries()) {
            if (entry.message.startsWith(message) && entry.level == level)
                return true;
        }
        return false;
    }

    // Counts since the last newRun(), which empties the calls. The kind is checked too, because
    // other kinds of call also carry a name.
    int captured(const QString &event) const
    {
        int count = 0;
        for (const auto &call : analyticsClient->calls)
            count += call.kind == FakeAnalyticsClient::Kind::capture && call.name == event ? 1 : 0;
        return count;
    }

    // Gives the value of the first registration under this key, or none if there was no such call.
    // It relies on a registering call carrying at least one property.
    std::optional<AnalyticsValue> superProperty(const QString &key) const
    {
        for (const auto &call : analyticsClient->calls) {
            if (call.kind == FakeAnalyticsClient::Kind::registerProperty && call.name == key)
                return call.properties.front().second;
        }
        return std::nullopt;
    }

    // Members are built in this order and destroyed in reverse: scopedPreferences needs
    // preferences, and the container and router come last because they use what stands above them.
    ScopedDataDirectory dataDirectory;
    std::shared_ptr<InMemoryPreferences> preferences = std::make_shared<InMemoryPreferences>();
    ScopedPreferences scopedPreferences{preferences};
    ScopedAnalyticsReady analyticsReadyScope{true};
    std::shared_ptr<FakeAnalyticsClient> analyticsClient = std::make_shared<FakeAnalyticsClient>();
    std::shared_ptr<StoredSessionAuthService> auth = std::make_shared<StoredSessionAuthService>();
    std::shared_ptr<ScriptedApiClient> api = std::make_shared<ScriptedApiClient>();
    std::shared_ptr<ScriptedAppConfigService> config = std::make_shared<ScriptedAppConfigService>();
    std::shared_ptr<CountingSync> sync = std::make_shared<CountingSync>();
    std::shared_ptr<FakeUserSettingsRepository> settings = std::make_shared<FakeUserSettingsRepository>();
    std::shared_ptr<CountingBackfill> backfill = std::make_shared<CountingBackfill>();
    std::shared_ptr<CountingKeyboardSeeder> keyboard = std::make_shared<CountingKeyboardSeeder>();
    std::shared_ptr<CountingTts> tts = std::make_shared<CountingTts>();
    std::shared_ptr<FixedPackageInfo> package = std::make_shared<FixedPackageInfo>();
    OneWordSeeder::FailAt wordFailure = OneWordSeeder::FailAt::nothing;
    // Null until the provider has built the seeder in the current run; after newRun() it still
    // points at the previous one until then.
    std::shared_ptr<OneWordSeeder> words;
    DebugLogService log;
    QStringList console;
    std::unique_ptr<ProviderContainer> container;
    std::unique_ptr<Router> router;
};

TEST_F(StartupSequenceTest, AFreshInstallationReportsItsFirstLaunchOnce)
{
    start();
    EXPECT_EQ(captured(QStringLiteral("app_first_launch")), 1);
    EXPECT_EQ(router->location(), "/login");
    EXPECT_TRUE(appInitialized);
    EXPECT_TRUE(logged(QStringLiteral("[Splash] Starting initialization"), QStringLiteral("info")));

    // Only the run is new. The word row written by the first start is still in the database, so
    // isEmpty() answers false and no first launch is reported.
    newRun();
    start();
    EXPECT_EQ(captured(QStringLiteral("app_first_launch")), 0) << "the word table was filled by the first start";
    EXPECT_EQ(router->location(), "/login");
}

TEST_F(StartupSequenceTest, AFailingWordSeedIsLoggedAndTheRestOfTheStartStillRuns)
{
    struct Case {
        OneWordSeeder::FailAt failAt;
        bool failBackfill;
        // A failure after the table was found empty keeps the first-launch report.
        bool firstLaunchReported;
    };
    // The order of the cases matters, because they share one database. The first two fail before a
    // word is written, so the third still finds an empty table and reports a first launch. Any
    // case placed after it would find the word and report none. The third fails in the id
    // backfill, whose error is logged under the same message.
    const Case cases[] = {
        {OneWordSeeder::FailAt::isEmpty, false, false},
        {OneWordSeeder::FailAt::seedIfEmpty, false, true},
        {OneWordSeeder::FailAt::nothing, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.failAt));
        // Clears the mark that the legacy purge has run. With it left in place, the second and
        // third case would keep their legacy board.
        preferences->values.clear();
        wordFailure = c.failAt;
        backfill->fail = c.failBackfill;
        newRun();
        // The seeder's count carries over from the earlier cases, so one more than before is
        // expected, not one.
        const int keyboardRuns = keyboard->runs;
        const QString legacyId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        addBoard({.id = legacyId, .name = kLegacyName, .isTemplate = true});

        start();
        EXPECT_TRUE(logged(QStringLiteral("[Splash] Word seed error"), QStringLiteral("error")));
        EXPECT_EQ(captured(QStringLiteral("app_first_launch")), c.firstLaunchReported ? 1 : 0);
        EXPECT_EQ(keyboard->runs, keyboardRuns + 1) << "the keyboard board is still seeded";
        EXPECT_EQ(resultOf(boards()->getBoardById(legacyId)), nullptr) << "the legacy templates are still purged";
        EXPECT_EQ(router->location(), "/login");
    }
}

TEST_F(StartupSequenceTest, TheOpeningBoardIsShownOnlyWhenItIsLiveAndNotAnotherAccounts)
{
    struct Case {
        const char *name;
        bool signedIn;
        std::optional<QString> boardAccount;
        bool deleted;
        bool opensBoard;
    };
    // The deleted board and the case without a session both use a board without a stamp, which
    // would open otherwise. Their outcome is therefore due to the deletion and the missing session
    // alone.
    const Case cases[] = {
        {"another account's board", true, QStringLiteral("u-other"), false, false},
        {"a board without account stamp", true, std::nullopt, false, true},
        {"the same account's board", true, QStringLiteral("u-1"), false, true},
        {"a deleted board", true, std::nullopt, true, false},
        {"no session", false, std::nullopt, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auth->stored = c.signedIn ? std::optional(sessionOf("u-1")) : std::nullopt;
        newRun();
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        addBoard({.id = id, .name = QStringLiteral("Opening"), .accountUserId = c.boardAccount});
        if (c.deleted)
            runTask(boards()->deleteBoard(id));
        // The settings record is replaced after the board exists, so the id it names can be found,
        // and before start(), which reads it.
        UserSettings chosen = UserSettings::newRecord(AppLanguage::he);
        chosen.defaultBoardId = id;
        settings->current = std::make_shared<const UserSettings>(chosen);
        // Without a session a look-up would fail and say so in the log.
        settings->failReads = !c.signedIn;

        start();
        // A refused board falls back to the page the session allows: another account's board gives
        // "/home" to the signed-in user, and the case without a session gives "/login".
        const QString expected = c.opensBoard ? QStringLiteral("/board/") + id
                                 : c.signedIn ? QStringLiteral("/home")
                                              : QStringLiteral("/login");
        EXPECT_EQ(router->location(), expected);
        EXPECT_EQ(captured(QStringLiteral("default_board_launched")), c.opensBoard ? 1 : 0);
        // Refusing a board is an ordinary outcome, so no warning may appear. In the case without a
        // session, reads are set to fail, so a look-up made anyway would show up here.
        EXPECT_FALSE(logged(QStringLiteral("[Splash] Default board resolve error"), QStringLiteral("warn")));
        // The settings fake is shared by the cases, so failing reads would otherwise carry over
        // into the next newRun() and the creation of its board.
        settings->failReads = false;
    }
}

TEST_F(StartupSequenceTest, AnOpeningBoardThatCannotBeResolvedLeavesHome)
{
    auth->stored = sessionOf("u-1");
    newRun();
    // Set after newRun(), so the preparation still works and only the reads of the start itself
    // fail.
    settings->failReads = true;
    start();
    EXPECT_EQ(router->location(), "/home");
    EXPECT_TRUE(logged(QStringLiteral("[Splash] Default board resolve error"), QStringLiteral("warn")));
}

TEST_F(StartupSequenceTest, TheSessionDecidesBetweenSignInAndHome)
{
    struct Case {
        const char *name;
        std::optional<AuthSession> stored;
        bool expired;
        bool failBootstrap;
        const char *lands;
    };
    // The expired and the failing case both have a session in store, so landing at sign-in is owed
    // to the expiry or the failure and not to an empty store.
    const Case cases[] = {
        {"nothing stored", std::nullopt, false, false, "/login"},
        {"an expired session", sessionOf("u-1"), true, false, "/login"},
        {"a failing restore", sessionOf("u-1"), false, true, "/login"},
        {"a stored session", sessionOf("u-1"), false, false, "/home"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auth->stored = c.stored;
        auth->storedExpired = c.expired;
        auth->failBootstrap = c.failBootstrap;
        // newRun() forgets the session but not this mark, so it is cleared here for each case.
        auth->setSessionExpired(false);
        newRun();
        const int syncs = sync->runs;
        start();
        EXPECT_EQ(router->location(), c.lands);
        EXPECT_EQ(logged(QStringLiteral("[Splash] Auth bootstrap error"), QStringLiteral("error")), c.failBootstrap);
        const bool home = QString::fromLatin1(c.lands) == u"/home";
        // The count goes on across cases, hence the value taken before the start. Only the last
        // case lands at "/home" and adds one.
        EXPECT_EQ(sync->runs, syncs + (home ? 1 : 0)) << "the full sync starts only for a signed-in start";
        if (!home) {
            // Start-up marks an expired session; the sign-in screen it opens takes the mark and
            // shows its notice.
            auto *signIn = qobject_cast<LoginScreen *>(router->currentPage());
            ASSERT_TRUE(signIn);
            // All three sign-in cases open the same screen, but only the expired one brings a
            // notice; a failed restore shows up in the log alone.
            EXPECT_EQ(signIn->errorText()->message().has_value(), c.expired);
        }
        // In the expired case the sign-in screen has taken the mark by now; in the others the
        // restore did not set it.
        EXPECT_FALSE(auth->sessionExpired());
    }
}

TEST_F(StartupSequenceTest, ASignedInUserIsIdentifiedWithTheSettingsNameAndGender)
{
    auth->stored = sessionOf("u-1");
    newRun();
    UserSettings named = UserSettings::newRecord(AppLanguage::he);
    named.userName = QStringLiteral("דנה");
    named.userGender = UserGender::female;
    // Delivered after newRun(), which has already delivered a record without name and gender, so
    // the identification must use the later of the two.
    settings->deliver(named);

    start();
    const auto identify =
        std::find_if(analyticsClient->calls.begin(), analyticsClient->calls.end(),
                     [](const auto &call) { return call.kind == FakeAnalyticsClient::Kind::identify; });
    // Stops the test when no identify call was made, since the iterator is dereferenced next.
    ASSERT_NE(identify, analyticsClient->calls.end());
    EXPECT_EQ(identify->name, "u-1");
    // The version combines both parts of the package fake, 2.3.1 and 45, into "2.3.1+45". The
    // e-mail address comes from the session, the name and gender from the settings.
    const AnalyticsProperties expected{{QStringLiteral("email"), QStringLiteral("dana@example.org")},
                                       {QStringLiteral("name"), QStringLiteral("דנה")},
                                       {QStringLiteral("gender"), QStringLiteral("female")},
                                       {QStringLiteral("platform"), QStringLiteral("macOS")},
                                       {QStringLiteral("app_version"), QStringLiteral("2.3.1+45")}};
    EXPECT_EQ(identify->properties, expected);
    // This test starts the sequence only once and the fake is new, so the plain count can be
    // compared.
    EXPECT_EQ(tts->warmUps, 1);
}

TEST_F(StartupSequenceTest, UpdateRequiredLeadsToTheUpdatePageWhetherItComesBeforeOrAfterTheEnd)
{
    for (const bool late : {false, true}) {
        SCOPED_TRACE(late ? "after the end" : "before the end");
        auth->stored = sessionOf("u-1");
        api->versionAnswer = Json{{"status", "update_required"},
                                  {"update_url", "https://example.org/get"},
                                  {"min_supported", "3.0.0"},
                                  {"latest", "3.1.0"}};
        // A gate parks the version check while the run goes on to its end; without one the answer
        // is available at once. The gate must be in place before start(), because the check looks
        // at it when it is called.
        api->versionGate = late ? std::make_shared<Gate>() : nullptr;
        newRun();

        start();
        if (late) {
            EXPECT_EQ(router->location(), "/home") << "no answer yet";
            ASSERT_TRUE(api->versionGate->hasWaiters());
            // Opening resumes the check inside this call, so the change of page can be expected
            // right below without waiting.
            api->versionGate->open();
        }
        EXPECT_EQ(router->location(), "/update-required");
        // The status keeps three of the four values in the answer; "latest" is not part of it.
        EXPECT_EQ(container->read(appVersionStatusProvider),
                  (AppVersionStatus{QStringLiteral("update_required"), QStringLiteral("https://example.org/get"),
                                    QStringLiteral("3.0.0")}));
    }
}

TEST_F(StartupSequenceTest, AContainerDisposedDuringTheStartEndsTheRunAtItsNextStep)
{
    struct Case {
        const char *name;
        // Where the run waits: at the keyboard seeder, else at the session restore.
        bool atKeyboardSeed;
        // The console line of the next step, which must not run.
        const char *nextStep;
    };
    const Case cases[] = {
        {"while the keyboard board is seeded", true, "[Splash] Purging legacy starter templates"},
        {"while the session is restored", false, "[Splash] Removing web splash"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh installation each time, so the legacy purge is still to come.
        preferences->values.clear();
        auth->stored = sessionOf("u-1");
        // Held by the test itself as well as by the fake, so it can still be opened after the
        // container is gone.
        const auto gate = std::make_shared<Gate>();
        (c.atKeyboardSeed ? keyboard->gate : auth->gate) = gate;
        newRun();
        // The check further down is for a line that must be absent, and newRun() does not empty
        // the console.
        console.clear();
        const int warmUps = tts->warmUps;

        // start() would wait for the end of the run, which cannot come while the gate is closed.
        // The options are therefore set up here and the task is kept in a variable.
        StartupOptions options;
        options.router = router.get();
        options.console = [this](const QString &line) { console << line; };
        // A QCoro task begins to run when it is called, so the sequence is already under way when
        // this line returns.
        QCoro::Task<> run = runStartupSequence(*container, options);
        ASSERT_TRUE(waitUntil([&] { return gate->hasWaiters(); }));
        // Both go while the run is suspended. When it wakes, it has to notice this before its next
        // step, as there is no container to read from and no router to navigate with.
        router.reset();
        container.reset();
        gate->open();
        // Waiting for the kept task shows that the run comes to an end and does not hang after
        // losing its container.
        runTask(std::move(run));

        // An early end leaves three traces: the flag stays false, speech is not warmed up and the
        // next step writes no console line.
        EXPECT_FALSE(appInitialized);
        EXPECT_EQ(tts->warmUps, warmUps);
        for (const QString &line : console)
            EXPECT_FALSE(line.startsWith(QString::fromLatin1(c.nextStep))) << line.toStdString();
        keyboard->gate.reset();
        auth->gate.reset();
    }
}

TEST_F(StartupSequenceTest, TheBackendsAnswersAreKeptAndBadOnesSkipped)
{
    struct Case {
        const char *name;
        std::optional<Json> version;
        std::optional<Json> broadcast;
        std::optional<AppVersionStatus> status;
        std::optional<BroadcastMessage> message;
    };
    // An empty object is a valid answer and gives defaults: status "ok" and no message shown. In
    // the last case "latest" is a number, and that alone discards the version answer, although the
    // value is not kept in the status; "enabled" given as text discards the broadcast likewise.
    const Case cases[] = {
        {"unreachable", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"empty answers", Json::object(), Json::object(), AppVersionStatus{QStringLiteral("ok"), {}, {}},
         BroadcastMessage{false, {}}},
        {"full answers", Json{{"status", "update_available"}, {"update_url", "u"}, {"min_supported", "1.0.0"}},
         Json{{"enabled", true}, {"text", "שלום"}}, AppVersionStatus{QStringLiteral("update_available"), "u", "1.0.0"},
         BroadcastMessage{true, QStringLiteral("שלום")}},
        {"values of the wrong kind", Json{{"status", "ok"}, {"latest", 3}}, Json{{"enabled", "yes"}}, std::nullopt,
         std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        api->versionAnswer = c.version;
        api->broadcastAnswer = c.broadcast;
        newRun();
        start();
        EXPECT_EQ(router->location(), "/login");
        EXPECT_EQ(container->read(appVersionStatusProvider), c.status);
        EXPECT_EQ(container->read(broadcastMessageProvider), c.message);
        // The warning is expected exactly when no status was kept, so neither a silent loss nor a
        // warning beside a good answer passes.
        EXPECT_EQ(logged(QStringLiteral("[Splash] Version check skipped"), QStringLiteral("warn")), !c.status);
        EXPECT_EQ(logged(QStringLiteral("[Splash] Broadcast check skipped"), QStringLiteral("warn")), !c.message);
    }
}

TEST_F(StartupSequenceTest, ANewRemoteConfigurationIsReadAgainByTheWordTables)
{
    // Written straight into the stored values, as if an earlier run had fetched it.
    preferences->values[QStringLiteral("kivoru_app_config")] =
        QStringLiteral(R"({"word_overrides": [{"word": "old"}]})");
    // The pass without a fetch has to come first: the other one overwrites the stored
    // configuration, after which "old" could no longer be found.
    for (const bool fetched : {false, true}) {
        SCOPED_TRACE(fetched ? "fetched" : "not fetched");
        config->configuration =
            fetched ? std::optional(QStringLiteral(R"({"word_overrides": [{"word": "new"}]})")) : std::nullopt;
        newRun();
        // Read before start(), so the table has already loaded the old list. The same object must
        // show "new" afterwards, which takes a reload and not merely a later first read.
        const auto overrides = container->read(wordOverridesProvider);
        // Also guards the at(0) below, which needs an entry.
        ASSERT_EQ(overrides->overrideList().size(), 1u);
        start();
        EXPECT_EQ(overrides->overrideList().at(0).at("word"), Json(fetched ? "new" : "old"));
        // The generation begins at 0 for a new container and rises to 1 through the one reload;
        // without a fetch there is no reload.
        EXPECT_EQ(container->read(wordReplacementsProvider)->generation(), fetched ? 1 : 0);
    }
}

TEST_F(StartupSequenceTest, UnlockedLegacyTemplatesArePurgedOnce)
{
    // "locked", "plain" and "other" each miss one condition of the purge: the first is locked, the
    // second is no template, and the third only begins with the legacy name. "legacy" and "school"
    // meet all of them under two different names, which makes the two removals reported on the
    // console.
    addBoard({.id = QStringLiteral("locked"), .name = kLegacyName, .isTemplate = true, .isLocked = true});
    addBoard({.id = QStringLiteral("legacy"), .name = kLegacyName, .isTemplate = true});
    addBoard({.id = QStringLiteral("school"), .name = QStringLiteral("בית ספר"), .isTemplate = true});
    addBoard({.id = QStringLiteral("plain"), .name = kLegacyName});
    addBoard({.id = QStringLiteral("other"), .name = QStringLiteral("רגשות שלי"), .isTemplate = true});

    start();
    for (const auto &[id, kept] : {std::pair{"locked", true}, std::pair{"legacy", false}, std::pair{"school", false},
                                   std::pair{"plain", true}, std::pair{"other", true}})
        EXPECT_EQ(resultOf(boards()->getBoardById(QString::fromLatin1(id))) != nullptr, kept) << id;
    EXPECT_EQ(preferences->getBool(QStringLiteral("legacy_templates_purged_v1")), true);
    EXPECT_TRUE(console.contains(QStringLiteral("[Splash] Purged 2 legacy template board(s)")))
        << console.join('\n').toStdString();

    newRun();
    // Meets every condition of the purge, so it survives only because the stored mark keeps later
    // starts from looking.
    addBoard({.id = QStringLiteral("again"), .name = kLegacyName, .isTemplate = true});
    start();
    EXPECT_NE(resultOf(boards()->getBoardById(QStringLiteral("again"))), nullptr) << "later starts do not look again";
}

TEST_F(StartupSequenceTest, AFailedPurgeRunsAgainAtTheNextStart)
{
    addBoard({.id = QStringLiteral("legacy"), .name = kLegacyName, .isTemplate = true});
    preferences->values[QStringLiteral("kivoru_pack_version")] = QStringLiteral("3");
    // Set after the key above, which goes into the values directly. From here on the start can
    // neither store the purge mark nor remove the obsolete key.
    preferences->failWrites = true;
    start();
    EXPECT_TRUE(logged(QStringLiteral("[Splash] Legacy template purge error"), QStringLiteral("error")));
    EXPECT_TRUE(logged(QStringLiteral("[Splash] Obsolete preference not removed"), QStringLiteral("warn")));
    EXPECT_TRUE(preferences->containsKey(QStringLiteral("kivoru_pack_version")));
    // The missing mark is what makes the next start try again.
    EXPECT_FALSE(preferences->containsKey(QStringLiteral("legacy_templates_purged_v1")));
    // Neither failure stops the run: it still reaches its first page.
    EXPECT_EQ(router->location(), "/login");

    preferences->failWrites = false;
    newRun();
    // A second board proves that the purge ran again, whatever the failed attempt did with the
    // first.
    addBoard({.id = QStringLiteral("legacy2"), .name = kLegacyName, .isTemplate = true});
    start();
    EXPECT_EQ(resultOf(boards()->getBoardById(QStringLiteral("legacy2"))), nullptr);
    EXPECT_EQ(preferences->getBool(QStringLiteral("legacy_templates_purged_v1")), true);
    EXPECT_FALSE(preferences->containsKey(QStringLiteral("kivoru_pack_version"))) << "the obsolete key goes";
}

TEST_F(StartupSequenceTest, TheVersionStringJoinsTheBuildNumberWhenThereIsOne)
{
    struct Case {
        const char *name;
        bool registered;
        bool fail;
        PackageVersion package;
        const char *expected;
    };
    // An unreadable package and a missing reader both fall back to "1.0.0" and log an error. An
    // empty build number is no error: the plus sign is simply left out.
    const Case cases[] = {
        {"with build number", true, false, {QStringLiteral("2.3.1"), QStringLiteral("45")}, "2.3.1+45"},
        {"without build number", true, false, {QStringLiteral("2.3.1"), QString()}, "2.3.1"},
        {"unreadable package", true, true, {}, "1.0.0"},
        {"no package reader", false, false, {}, "1.0.0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        package->version = c.package;
        package->fail = c.fail;
        // The reader is global and not part of the container, so each case registers its own
        // choice, and TearDown() removes it in the end.
        PackageInfo::setInstance(c.registered ? package : nullptr);
        // newRun() does not clear the recorded checks, and exactly one is expected per start.
        api->versionChecks.clear();
        newRun();
        start();
        ASSERT_EQ(api->versionChecks.size(), 1u);
        // The check is recorded although no answer is set. The same version text must reach both
        // the backend and the analytics.
        EXPECT_EQ(api->versionChecks.front(), std::pair(QStringLiteral("macOS"), QString::fromLatin1(c.expected)));
        EXPECT_EQ(superProperty(QStringLiteral("app_version")), AnalyticsValue(QString::fromLatin1(c.expected)));
        EXPECT_EQ(superProperty(QStringLiteral("is_tablet")), AnalyticsValue(true));
        EXPECT_EQ(logged(QStringLiteral("[Splash] PackageInfo error"), QStringLiteral("error")),
                  QString::fromLatin1(c.expected) == u"1.0.0");
    }
}

TEST_F(StartupSequenceTest, TheHomeSectionsStateIsLoadedBeforeTheFirstPage)
{
    preferences->values[QStringLiteral("home_section_expanded.לוחות תבנית")] = true;
    preferences->values[QStringLiteral("home_section_expanded.הלוחות שלי")] = false;
    // The notifier loads its entries during the start, so the values are placed in the preferences
    // first and read from the same container afterwards.
    start();
    const auto sections = container->read(sectionExpandProvider.notifier());
    EXPECT_TRUE(sections->isExpanded(SectionExpandNotifier::kTemplateBoards));
    EXPECT_FALSE(sections->isExpanded(SectionExpandNotifier::kMyBoards));

    // A damaged entry costs only its own section: the start goes on with the others.
    newRun();
    // Text where a bool is expected. It is set after newRun() but before start(), which does the
    // loading.
    preferences->values[QStringLiteral("home_section_expanded.broken")] = QStringLiteral("yes");
    start();
    EXPECT_FALSE(logged(QStringLiteral("[Splash] Section expand load error"), QStringLiteral("error")));
    // The stored false of an intact section is still honoured, so the loading did not stop at the
    // damaged entry.
    EXPECT_FALSE(container->read(sectionExpandProvider.notifier())->isExpanded(SectionExpandNotifier::kMyBoards));
    EXPECT_EQ(router->location(), "/login");
}

} // namespace
} // namespace kivoru
