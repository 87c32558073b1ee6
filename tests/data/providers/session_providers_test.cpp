/*
 * Covers the providers that depend on the session, the callbacks made from them, and the start-up
 * state. Tests on the shared fixture announce sessions through a fake auth service and check what
 * the same container then answers, so the order of announcements matters. Another test uses a
 * container without overrides to pin down the defaults when nothing is stored and the backend
 * cannot be reached. The managed boards test adds a real database and waits for the list to change
 * with the session.
 */
#include "data/providers/board_sync_providers.h"
#include "data/providers/session_providers.h"

#include "data/providers/announcing_auth_service.h"
#include "data/providers/provider_callbacks.h"
#include "data/providers/repository_providers.h"
#include "data/providers/service_providers.h"
#include "data/providers/settings_providers.h"
#include "data/services/http_kivoru_api_client.h"
#include "data/services/task_result.h"
#include "domain/services/api_exceptions.h"
#include "support/event_loop.h"
#include "support/fake_kivoru_api_client.h"
#include "support/fake_user_settings_repository.h"
#include "support/in_memory_secure_storage.h"
#include "support/run_task.h"
#include "support/scoped_data_directory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <stdexcept>

namespace kivoru {
namespace {

using test::AnnouncingAuthService;
using test::FakeUserSettingsRepository;
using test::resultOf;
using test::runTask;
using MaybeSession = std::optional<AuthSession>;

// The token and address are fixed; user id and role vary because the settled and administrator
// answers turn on them.
AuthSession sessionWith(std::optional<QString> userId, std::optional<QString> role)
{
    return AuthSession{QStringLiteral("header.payload.signature"), QStringLiteral("dana@example.org"),
                       std::move(userId), std::move(role)};
}

// GoogleTest builds a new fixture for each test, so no announced session carries over. The auth
// service is declared first because the container's override uses it.
class SessionProvidersTest : public ::testing::Test {
protected:
    std::shared_ptr<AnnouncingAuthService> auth = std::make_shared<AnnouncingAuthService>();
    ProviderContainer container{{authServiceProvider.overrideWithValue(auth)}};
};

// The rows run in order on one container, and the callbacks are made once before the loop. A
// callback that kept the value from its creation would fail at the administrator row.
TEST_F(SessionProvidersTest, TheAdministratorFlagAndTheSessionCallbacksFollowTheSession)
{
    struct Case {
        const char *situation;
        // An outer value that holds an empty MaybeSession is an announced sign-out. That settles
        // the session, while no announcement at all leaves it unsettled.
        std::optional<MaybeSession> announced; // empty: nothing announced yet
        bool isAdmin;
        bool settled;
        std::optional<QString> accountId;
        QString token;
    };
    const QString jwt = QStringLiteral("header.payload.signature");
    const Case cases[] = {
        {"before any announcement", std::nullopt, false, false, std::nullopt, QString()},
        {"administrator", MaybeSession(sessionWith(QStringLiteral("u-1"), QStringLiteral("ADMIN"))), true, true,
         QStringLiteral("u-1"), jwt},
        {"role in lower case", MaybeSession(sessionWith(QStringLiteral("u-1"), QStringLiteral("admin"))), false, true,
         QStringLiteral("u-1"), jwt},
        {"role not known yet", MaybeSession(sessionWith(std::nullopt, std::nullopt)), false, false, std::nullopt, jwt},
        {"signed out", MaybeSession(), false, true, std::nullopt, QString()},
    };
    const auto settled = sessionSettledCallback(container);
    const auto admin = isAdminCallback(container);
    const auto account = accountUserIdCallback(container);
    const auto token = authTokenCallback(container);
    // The fake delivers only to listeners already there, so the provider has to be watched before
    // the first announcement.
    auto keepWatching = container.listen(isAdminProvider, [](auto, auto) {});
    for (const Case &c : cases) {
        // The first row announces nothing and so checks the state the container starts in.
        if (c.announced)
            auth->announceSession(*c.announced);
        EXPECT_EQ(container.read(isAdminProvider), c.isAdmin) << c.situation;
        EXPECT_EQ(admin(), c.isAdmin) << c.situation;
        EXPECT_EQ(settled(), c.settled) << c.situation;
        EXPECT_EQ(account(), c.accountId) << c.situation;
        EXPECT_EQ(token(), c.token) << c.situation;
    }
}

// The task must stay pending until a record arrives; answering false early would treat a
// local-only device as a synced one.
TEST_F(SessionProvidersTest, TheLocalOnlyCallbackWaitsForTheFirstSettingsRecord)
{
    auto repository = std::make_shared<FakeUserSettingsRepository>();
    ProviderContainer withSettings{{userSettingsRepositoryProvider.overrideWithValue(repository)}};
    const auto localOnly = localOnlyDeviceCallback(withSettings);

    std::optional<bool> answer;
    // Passing the callback by value puts a copy in the coroutine frame, where it lives as long as
    // the task. The task starts running at once and suspends at the await, so the check after it
    // sees a callback that has been called.
    auto waiting = [](std::function<QCoro::Task<bool>()> callback, std::optional<bool> &out) -> QCoro::Task<> {
        out = co_await callback();
    }(localOnly, answer);
    EXPECT_FALSE(answer);

    UserSettings settings = UserSettings::newRecord(AppLanguage::he);
    // Set to true so that the answer cannot be mistaken for the neutral false.
    settings.localOnlyDevice = true;
    repository->deliver(settings);
    // Runs the suspended task to its end, so the answer is written before it is compared.
    runTask(std::move(waiting));
    EXPECT_EQ(answer, true);
}

TEST_F(SessionProvidersTest, TheTranslateCallbackHandsItsTextsToTheCurrentClient)
{
    // Keeps the arguments of the latest call and returns a fixed answer, which lets the test check
    // both directions of the callback separately.
    struct RecordingClient : test::UnreachableApiClient {
        std::vector<QString> items;
        QString source, target;
        QCoro::Task<std::vector<std::optional<QString>>> translate(std::vector<QString> texts, QString from,
                                                                   QString to) override
        {
            items = texts;
            source = from;
            target = to;
            // The second entry is empty on purpose: a text without a translation has to keep its
            // place in the result, so that entries still line up with the texts sent.
            co_return std::vector<std::optional<QString>>{QStringLiteral("בית"), std::nullopt};
        }
        QCoro::Task<Json> checkAppVersion(QString, QString) override { co_return Json::object(); }
        QCoro::Task<Json> getBroadcast() override { co_return Json::object(); }
    };
    // The test holds its own pointer so that it can read the recorded arguments after the call.
    auto client = std::make_shared<RecordingClient>();
    ProviderContainer withClient{{kivoruApiClientProvider.overrideWithValue(client)}};

    const auto translate = translateCallback(withClient);
    const auto result = resultOf(
        translate({QStringLiteral("house"), QStringLiteral("xyz")}, QStringLiteral("en"), QStringLiteral("he")));
    EXPECT_EQ(result, (std::vector<std::optional<QString>>{QStringLiteral("בית"), std::nullopt}));
    EXPECT_EQ(client->items, (std::vector<QString>{QStringLiteral("house"), QStringLiteral("xyz")}));
    // Source and target have the same type, so swapping them would compile; these two checks would
    // catch it.
    EXPECT_EQ(client->source, u"en");
    EXPECT_EQ(client->target, u"he");
}

// Without a stored session and with the backend out of reach; the sync, history and AI services
// are still stand-ins.
TEST(SessionServicesTest, NoStoredSessionAnUnreachableBackendAndASyncThatReportsNothing)
{
    // Comes before the container so that the auth service finds this in-memory store, which starts
    // with no session, and so that the store is still in place when the container is destroyed.
    test::ScopedSecureStorage storage(std::make_shared<test::InMemorySecureStorage>());
    ProviderContainer container;

    // Until bootstrap has run, the session is loading, which is a different state from being
    // signed out.
    EXPECT_TRUE(container.read(authSessionProvider).isLoading());
    auto auth = container.read(authServiceProvider);
    runTask(auth->bootstrap());
    // The outer optional has a value, so loading is over; the inner one is empty, so nobody is
    // signed in.
    EXPECT_EQ(container.read(authSessionProvider).value(), std::optional<MaybeSession>(MaybeSession()));
    EXPECT_FALSE(auth->session());
    EXPECT_THROW(resultOf(auth->login(QStringLiteral("dana@example.org"), QStringLiteral("secret"))), OfflineException);
    // A login that fails for lack of a connection must not leave a session behind.
    EXPECT_FALSE(auth->session());

    // The real client at the run's address, where the test run lets nothing listen.
    auto client = container.read(kivoruApiClientProvider);
    // Confirms that the provider built the HTTP client. The assertion stops the test on null,
    // since the next line dereferences the pointer.
    const auto *http = dynamic_cast<const HttpKivoruApiClient *>(client.get());
    ASSERT_NE(http, nullptr);
    EXPECT_EQ(http->baseUrl(), backendBaseUrl());
    // Signed out, so the client has no access token to send.
    EXPECT_FALSE(client->tokenStore()->accessToken);
    EXPECT_THROW(resultOf(client->getBroadcast()), OfflineException);
    EXPECT_THROW(resultOf(client->checkAppVersion(QStringLiteral("macOS"), QStringLiteral("1.0.0+1"))),
                 OfflineException);
    EXPECT_THROW(resultOf(client->translate({QStringLiteral("a")}, QStringLiteral("he"), QStringLiteral("en"))),
                 OfflineException);

    EXPECT_EQ(resultOf(container.read(boardSyncServiceProvider)->syncAll()), SyncReport{});
    EXPECT_FALSE(resultOf(container.read(appConfigServiceProvider)->sync()));
    EXPECT_TRUE(resultOf(container.read(patientsProvider.future())).empty());
    EXPECT_EQ(resultOf(container.read(undoRedoStateProvider(QStringLiteral("b-1")).future())), UndoRedoState{});
    // Without overrides these three providers hold a null pointer, so code that reads them has to
    // allow for null.
    EXPECT_EQ(container.read(boardImporterServiceProvider), nullptr);
    EXPECT_EQ(container.read(boardGeneratorServiceProvider), nullptr);
    EXPECT_EQ(container.read(boardEditorServiceProvider), nullptr);
}

// A patient's managed boards: only the "managed" mirrors of that patient, in the signed-in
// account's scope (every account while signed out), following the session.
TEST_F(SessionProvidersTest, ManagedBoardsAreThePatientsMirrorsInTheSessionsScope)
{
    const test::ScopedDataDirectory dataDirectory;
    // Builds a board whose role, patient and account stay unset when the matching argument is an
    // empty string. That is how the "own" board gets neither a role nor a patient.
    const auto mirror = [](const char *id, const char *role, const char *patient, const char *account) {
        const DateTime now = DateTime::now();
        BoardEntity board{
            .id = QString::fromLatin1(id), .name = QStringLiteral("Board"), .createdAt = now, .updatedAt = now};
        if (*role)
            board.remoteRole = QString::fromLatin1(role);
        if (*patient)
            board.remoteCounterpartUserId = QString::fromLatin1(patient);
        if (*account)
            board.accountUserId = QString::fromLatin1(account);
        return board;
    };
    // The boards are created before any session is announced, with their accounts given
    // explicitly. Compared with "mine", "theirs" differs in account, "other-patient" in patient
    // and "received" in role, while "own" has no role or patient, so each condition of the filter
    // has a board that tests it.
    for (const BoardEntity &board : {mirror("mine", "managed", "p-1", "u-1"), mirror("theirs", "managed", "p-1", "u-2"),
                                     mirror("other-patient", "managed", "p-2", "u-1"),
                                     mirror("received", "received", "p-1", "u-1"), mirror("own", "", "", "u-1")})
        runTask(container.read(boardRepositoryProvider)->createBoard(board));
    auth->announceSession(MaybeSession());
    // Gives no value while the provider has no list, so that loading is not taken for an empty
    // list. The ids are sorted because the order of the boards is not what is being checked.
    const auto listed = [&]() -> std::optional<std::vector<QString>> {
        const auto boards = container.read(managedBoardsProvider(QStringLiteral("p-1"))).value();
        if (!boards)
            return std::nullopt;
        std::vector<QString> ids;
        for (const BoardEntityPtr &board : *boards)
            ids.push_back(board->id);
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    // Keeps the provider watched across both waits, so the second result comes from the same
    // provider following the session.
    auto watching = container.listen(managedBoardsProvider(QStringLiteral("p-1")), [](auto, auto) {});
    EXPECT_TRUE(test::waitUntil([&] {
        return listed() == std::vector<QString>{"mine", "theirs"};
    })) << "signed out: every account";
    // Signing in narrows the scope: "theirs" belongs to u-2 and drops out, leaving "mine". The
    // absent role plays no part in the result.
    auth->announceSession(MaybeSession(sessionWith(QStringLiteral("u-1"), std::nullopt)));
    EXPECT_TRUE(test::waitUntil([&] { return listed() == std::vector<QString>{"mine"}; })) << "signed in as u-1";
}

// The three start-up values begin empty or false. A status set through the notifier is then read
// back from the same container.
TEST(StartUpStateProvidersTest, VersionStatusAndBroadcastStartEmptyAndKeepWhatIsSet)
{
    ProviderContainer container;
    EXPECT_FALSE(container.read(appVersionStatusProvider));
    EXPECT_FALSE(container.read(broadcastMessageProvider));
    EXPECT_FALSE(container.read(languageSwitchFadeProvider));

    const AppVersionStatus required{QStringLiteral("update_required"), QString(), QStringLiteral("2.0.0")};
    container.read(appVersionStatusProvider.notifier())->setState(required);
    EXPECT_EQ(container.read(appVersionStatusProvider), required);
    // An "update_required" status counts as a required update and not as an optional one, so the
    // two questions exclude each other here.
    EXPECT_TRUE(container.read(appVersionStatusProvider)->requiresUpdate());
    EXPECT_FALSE(container.read(appVersionStatusProvider)->hasOptionalUpdate());
}

} // namespace
} // namespace kivoru
