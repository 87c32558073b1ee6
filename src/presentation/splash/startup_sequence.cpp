#include "presentation/splash/startup_sequence.h"

#include "core/json.h"
#include "data/providers/board_sync_providers.h"
#include "data/providers/catalog_providers.h"
#include "data/providers/database_providers.h"
#include "data/providers/repository_providers.h"
#include "data/providers/service_providers.h"
#include "data/providers/session_providers.h"
#include "data/providers/settings_providers.h"
#include "data/providers/speech_providers.h"
#include "data/providers/vocabulary_providers.h"
#include "data/services/inspect_data_purge.h"
#include "platform/package_info.h"
#include "platform/preferences.h"
#include "platform/provider_container.h"
#include "presentation/home/section_expand_notifier.h"
#include "presentation/navigation/app_initialized.h"
#include "presentation/navigation/route_arguments.h"
#include "presentation/theme/responsive_context.h"

#include <QDebug>
#include <QStringList>

#include <exception>
#include <memory>
#include <stdexcept>

namespace kivoru {

namespace {

const QString legacyPurgedKey = QStringLiteral("legacy_templates_purged_v1");
const QString obsoletePackVersionKey = QStringLiteral("kivoru_pack_version");
const QStringList legacyTemplateNames = {QStringLiteral("יומיומי בסיסי"), QStringLiteral("בית ספר"),
                                         QStringLiteral("ארוחות"), QStringLiteral("רגשות")};

// False once the container has disposed its values; the sequence stops at its next step
// instead of reaching into a container that is gone.
const Provider<std::shared_ptr<const bool>> containerAliveProvider(QStringLiteral("startupContainerAlive"),
                                                                   [](Ref &ref) {
                                                                       auto alive = std::make_shared<bool>(true);
                                                                       ref.onDispose([alive] { *alive = false; });
                                                                       return std::shared_ptr<const bool>(alive);
                                                                   });

void logError(DebugLogService *log, const QString &message, std::exception_ptr error, const QString &level)
{
    if (log)
        log->log(message, error, level);
}

// A step's failure, unless the container has gone: its log may have gone with it.
void logStepError(const std::shared_ptr<const bool> &alive, DebugLogService *log, const QString &message,
                  const QString &level)
{
    if (*alive)
        logError(log, message, std::current_exception(), level);
}

void printLine(const QString &line)
{
    qInfo().noquote() << line;
}

std::shared_ptr<Preferences> requirePreferences()
{
    std::shared_ptr<Preferences> preferences = Preferences::instance();
    if (!preferences)
        throw PreferencesError("no preference store is registered");
    return preferences;
}

QCoro::Task<QString> readVersionString(std::shared_ptr<const bool> alive, DebugLogService *log)
{
    try {
        const std::shared_ptr<PackageInfo> info = PackageInfo::instance();
        if (!info)
            throw std::runtime_error("no package information is registered");
        const PackageVersion package = co_await info->read();
        QString version = package.version;
        if (!package.buildNumber.isEmpty())
            version += QStringLiteral("+") + package.buildNumber;
        co_return version;
    } catch (const std::exception &) {
        logStepError(alive, log, QStringLiteral("[Splash] PackageInfo error"), QStringLiteral("error"));
    }
    co_return QStringLiteral("1.0.0");
}

QCoro::Task<> checkVersion(DebugLogService *log, std::shared_ptr<KivoruApiClient> api,
                           std::shared_ptr<StateController<std::optional<AppVersionStatus>>> status, QString version,
                           QPointer<Router> router)
{
    try {
        const Json answer = co_await api->checkAppVersion(kStartupPlatform, version);
        json::requireObject(answer, "version check answer");
        AppVersionStatus received{.status = json::optString(answer, "status").value_or(QStringLiteral("ok")),
                                  .updateUrl = json::optString(answer, "update_url").value_or(QString()),
                                  .minSupported = json::optString(answer, "min_supported").value_or(QString())};
        // Not used, but an answer with another kind of value here is not one we understand.
        static_cast<void>(json::optString(answer, "latest"));
        status->setState(received);
        if (received.requiresUpdate() && router)
            router->go(QStringLiteral("/update-required"));
    } catch (...) {
        // Started without waiting: nobody else can receive the failure.
        logError(log, QStringLiteral("[Splash] Version check skipped"), std::current_exception(),
                 QStringLiteral("warn"));
    }
}

QCoro::Task<> fetchBroadcast(DebugLogService *log, std::shared_ptr<KivoruApiClient> api,
                             std::shared_ptr<StateController<std::optional<BroadcastMessage>>> message)
{
    try {
        const Json answer = co_await api->getBroadcast();
        json::requireObject(answer, "broadcast answer");
        BroadcastMessage received{.enabled = json::optBool(answer, "enabled").value_or(false),
                                  .text = json::optString(answer, "text").value_or(QString())};
        message->setState(received);
    } catch (...) {
        // Started without waiting: nobody else can receive the failure.
        logError(log, QStringLiteral("[Splash] Broadcast check skipped"), std::current_exception(),
                 QStringLiteral("warn"));
    }
}

QCoro::Task<> syncRemoteConfig(DebugLogService *log, std::shared_ptr<AppConfigService> config,
                               std::shared_ptr<WordOverrides> overrides, std::shared_ptr<WordReplacements> replacements)
{
    try {
        const bool stored = co_await config->sync();
        if (stored) {
            overrides->invalidate();
            replacements->invalidate();
        }
    } catch (...) {
        // Started without waiting: nobody else can receive the failure.
        logError(log, QStringLiteral("[Splash] App config sync skipped"), std::current_exception(),
                 QStringLiteral("warn"));
    }
}

} // namespace

void startDeferredNetworkTasks(ProviderContainer &container, const QString &version, QPointer<Router> router)
{
    DebugLogService *log = container.read(debugLogServiceProvider);
    const auto api = container.read(kivoruApiClientProvider);
    const auto status = container.read(appVersionStatusProvider.notifier());
    const auto broadcast = container.read(broadcastMessageProvider.notifier());
    const auto config = container.read(appConfigServiceProvider);
    const auto overrides = container.read(wordOverridesProvider);
    const auto replacements = container.read(wordReplacementsProvider);
    // Started without waiting: each ends on its own and logs its own failure.
    checkVersion(log, api, status, version, router);
    fetchBroadcast(log, api, broadcast);
    syncRemoteConfig(log, config, overrides, replacements);
}

QCoro::Task<std::optional<QString>> resolveOpeningBoard(ProviderContainer &container)
{
    const std::shared_ptr<const bool> alive = container.read(containerAliveProvider);
    DebugLogService *log = container.read(debugLogServiceProvider);
    try {
        const auto settingsRepository = container.read(userSettingsRepositoryProvider);
        const UserSettingsPtr settings = co_await settingsRepository->getSettings();
        if (!*alive)
            co_return std::nullopt;
        const std::optional<QString> boardId = settings ? settings->defaultBoardId : std::nullopt;
        if (!boardId || boardId->isEmpty())
            co_return std::nullopt;

        const auto boards = container.read(boardRepositoryProvider);
        const BoardEntityPtr board = co_await boards->getBoardById(*boardId);
        if (!*alive || !board)
            co_return std::nullopt;

        const auto auth = container.read(authServiceProvider);
        const std::optional<AuthSession> session = auth ? auth->session() : std::nullopt;
        const std::optional<QString> userId = session ? session->userId : std::nullopt;
        // A board without an account stamp belongs to whoever uses the device; an empty stamp
        // is a stamp all the same, as in the board lists' account scope.
        if (board->accountUserId && board->accountUserId != userId)
            co_return std::nullopt;

        try {
            container.read(analyticsServiceProvider)->defaultBoardLaunched(board->id);
        } catch (const std::exception &) {
            // Analytics never stops the start.
            logStepError(alive, log, QStringLiteral("[Splash] Default board launch not reported"),
                         QStringLiteral("warn"));
        }
        co_return boardRoute(board->id);
    } catch (const std::exception &) {
        logStepError(alive, log, QStringLiteral("[Splash] Default board resolve error"), QStringLiteral("warn"));
    }
    co_return std::nullopt;
}

namespace {

// What every step of the start-up sequence works with. The steps are coroutines, so they take
// it by value; the container outlives the run or is disposed, which `alive` tells.
struct StartupSteps {
    ProviderContainer *container = nullptr;
    std::function<void(const QString &)> console;
    std::shared_ptr<const bool> alive;
    DebugLogService *log = nullptr;
};

// The session service after its bootstrap and the page it leads to.
struct StartupSession {
    QString route = QStringLiteral("/login");
    std::shared_ptr<AuthService> auth;
};

// Opens the word data, seeds it when empty and backfills the ids. The store opens, and
// migrates, at the first query at the latest. Whether the words were empty: a first launch.
QCoro::Task<bool> seedWordData(StartupSteps steps)
{
    ProviderContainer &container = *steps.container;
    bool firstLaunch = false;
    try {
        steps.console(QStringLiteral("[Splash] Starting initialization..."));
        container.read(databaseProvider);
        steps.console(QStringLiteral("[Splash] DB provider read, seeding words..."));
        const auto seeder = container.read(wordDatabaseSeederProvider);
        firstLaunch = co_await seeder->isEmpty();
        if (*steps.alive) {
            co_await seeder->seedIfEmpty();
            steps.console(QStringLiteral("[Splash] Word seeding complete"));
        }
        if (*steps.alive)
            co_await container.read(kivoruIdBackfillProvider)->run();
    } catch (const std::exception &) {
        logStepError(steps.alive, steps.log, QStringLiteral("[Splash] Word seed error"), QStringLiteral("error"));
    }
    co_return firstLaunch;
}

QCoro::Task<> seedKeyboardBoard(StartupSteps steps)
{
    ProviderContainer &container = *steps.container;
    try {
        steps.console(QStringLiteral("[Splash] Seeding keyboard board..."));
        container.read(boardRepositoryProvider);
        container.read(tileRepositoryProvider);
        // Creates the picture catalogue, which lives for the rest of the run.
        container.read(aacImageProvider);
        const auto seeder = container.read(templateBoardSeederProvider);
        co_await seeder->seedKeyboardIfMissing();
        steps.console(QStringLiteral("[Splash] Keyboard seeding complete"));
    } catch (const std::exception &) {
        logStepError(steps.alive, steps.log, QStringLiteral("[Splash] Keyboard seed error"), QStringLiteral("error"));
    }
}

// The starter templates of earlier versions, once. The flag is set only after a purge that
// went through, so a failed one runs again at the next start.
QCoro::Task<> purgeLegacyTemplates(StartupSteps steps)
{
    try {
        const auto preferences = requirePreferences();
        if (preferences->getBool(legacyPurgedKey) == true)
            co_return;
        steps.console(QStringLiteral("[Splash] Purging legacy starter templates..."));
        const auto boards = steps.container->read(boardRepositoryProvider);
        const BoardRepository::Boards all = co_await boards->getAllBoards();
        int purged = 0;
        for (const BoardEntityPtr &board : all) {
            if (!*steps.alive)
                co_return;
            if (board->isTemplate && !board->isLocked && legacyTemplateNames.contains(board->name)) {
                co_await boards->deleteBoard(board->id);
                ++purged;
            }
        }
        preferences->setBool(legacyPurgedKey, true);
        steps.console(QStringLiteral("[Splash] Purged %1 legacy template board(s)").arg(purged));
    } catch (const std::exception &) {
        logStepError(steps.alive, steps.log, QStringLiteral("[Splash] Legacy template purge error"),
                     QStringLiteral("error"));
    }
}

void removeObsoletePreference(const StartupSteps &steps)
{
    try {
        requirePreferences()->remove(obsoletePackVersionKey);
    } catch (const std::exception &) {
        // An obsolete key that stays does no harm; it goes at a later start.
        logStepError(steps.alive, steps.log, QStringLiteral("[Splash] Obsolete preference not removed"),
                     QStringLiteral("warn"));
    }
}

QCoro::Task<> loadSectionExpand(StartupSteps steps)
{
    try {
        co_await steps.container->read(sectionExpandProvider.notifier())->load();
    } catch (const std::exception &) {
        logStepError(steps.alive, steps.log, QStringLiteral("[Splash] Section expand load error"),
                     QStringLiteral("error"));
    }
}

// The analytics service, or none: without it the start goes on unreported.
std::shared_ptr<AnalyticsService> readAnalytics(const StartupSteps &steps)
{
    try {
        return steps.container->read(analyticsServiceProvider);
    } catch (const std::exception &) {
        logStepError(steps.alive, steps.log, QStringLiteral("[Splash] Analytics unavailable"), QStringLiteral("warn"));
    }
    return nullptr;
}

// The inspect data purge and the checks against the backend, started without waiting.
void startBackgroundWork(const StartupSteps &steps, const QString &version, const QPointer<Router> &router)
{
    try {
        purgeInspectData(*steps.container);
    } catch (const std::exception &) {
        // The purge handles its own failures; one that stops it from starting leaves the data
        // for the next start's purge.
        logStepError(steps.alive, steps.log, QStringLiteral("[Splash] Inspect data purge could not start"),
                     QStringLiteral("warn"));
    }
    try {
        startDeferredNetworkTasks(*steps.container, version, router);
    } catch (const std::exception &) {
        logStepError(steps.alive, steps.log, QStringLiteral("[Splash] Deferred checks could not start"),
                     QStringLiteral("warn"));
    }
}

// The session decides between the sign-in page and home.
QCoro::Task<StartupSession> restoreSession(StartupSteps steps)
{
    StartupSession started;
    try {
        started.auth = steps.container->read(authServiceProvider);
        if (!started.auth)
            throw std::runtime_error("no session service");
        co_await started.auth->bootstrap();
        if (!*steps.alive)
            co_return started;
        steps.container->read(imagePackAvailabilityProvider.notifier())->refresh();
        started.route = started.auth->session() ? QStringLiteral("/home") : QStringLiteral("/login");
    } catch (const std::exception &) {
        logStepError(steps.alive, steps.log, QStringLiteral("[Splash] Auth bootstrap error"), QStringLiteral("error"));
        started.route = QStringLiteral("/login");
    }
    co_return started;
}

// Identifies the signed-in user (`session` has a user id). Identification is best effort; the
// log names the step, never the person.
void identifyUser(const StartupSteps &steps, AnalyticsService &analytics, const AuthSession &session,
                  const QString &version)
{
    try {
        std::optional<QString> name;
        std::optional<UserGender> gender;
        const AsyncValue<UserSettingsPtr> settings = steps.container->read(userSettingsProvider);
        if (const std::optional<UserSettingsPtr> current = settings.value(); current && *current) {
            name = (*current)->userName;
            gender = (*current)->userGender;
        }
        analytics.identify(session.email, gender, name, *session.userId, kStartupPlatform, version);
    } catch (const std::exception &) {
        logStepError(steps.alive, steps.log, QStringLiteral("[Splash] Analytics identify skipped"),
                     QStringLiteral("warn"));
    }
}

void warmUpSpeech(const StartupSteps &steps)
{
    try {
        steps.container->read(ttsProvider)->warmUp();
    } catch (const std::exception &) {
        logStepError(steps.alive, steps.log, QStringLiteral("[Splash] TTS warmUp error"), QStringLiteral("error"));
    }
}

// What every event of the run reports: the version, the kind of device and the platform.
void registerStartProperties(AnalyticsService &analytics, const StartupOptions &options, const QString &version)
{
    const bool tablet = options.isTablet ? options.isTablet() : ScreenInfo::isTabletDevice();
    analytics.registerSuperProperties(version, tablet, kStartupPlatform);
}

// The navigation that ends the start, unless the splash page has gone.
void leaveSplash(const StartupOptions &options, const QString &route)
{
    const bool mounted = options.mounted ? options.mounted() : true;
    if (mounted && options.router)
        options.router->go(route);
}

// The boards' sync and the patient list, for a signed-in start at home.
void startHomeSync(const StartupSteps &steps)
{
    try {
        steps.container->read(boardSyncServiceProvider)->syncAll();
        steps.container->read(patientsProvider);
    } catch (const std::exception &) {
        logStepError(steps.alive, steps.log, QStringLiteral("[Splash] Sync kickoff error"), QStringLiteral("warn"));
    }
}

} // namespace

QCoro::Task<> runStartupSequence(ProviderContainer &container, StartupOptions options)
{
    const StartupSteps steps{
        .container = &container,
        .console = options.console ? options.console : std::function<void(const QString &)>(&printLine),
        .alive = container.read(containerAliveProvider),
        .log = container.read(debugLogServiceProvider),
    };
    const std::shared_ptr<const bool> &alive = steps.alive;
    steps.log->log(QStringLiteral("[Splash] Starting initialization"));

    const bool firstLaunch = co_await seedWordData(steps);
    if (!*alive)
        co_return;
    co_await seedKeyboardBoard(steps);
    if (!*alive)
        co_return;
    co_await purgeLegacyTemplates(steps);
    if (!*alive)
        co_return;
    removeObsoletePreference(steps);
    co_await loadSectionExpand(steps);
    if (!*alive)
        co_return;

    const std::shared_ptr<AnalyticsService> analytics = readAnalytics(steps);
    if (firstLaunch && analytics)
        analytics->appFirstLaunch(kStartupPlatform);

    const QString version = co_await readVersionString(alive, steps.log);
    if (!*alive)
        co_return;
    if (analytics)
        registerStartProperties(*analytics, options, version);
    startBackgroundWork(steps, version, options.router);

    const StartupSession started = co_await restoreSession(steps);
    if (!*alive)
        co_return;
    QString route = started.route;
    const std::optional<AuthSession> session = started.auth ? started.auth->session() : std::nullopt;
    if (session && session->userId && analytics)
        identifyUser(steps, *analytics, *session, version);
    warmUpSpeech(steps);

    appInitialized = true;

    if (route == u"/home" && session)
        startHomeSync(steps);
    if (route == u"/home") {
        const std::optional<QString> openingBoard = co_await resolveOpeningBoard(container);
        if (!*alive)
            co_return;
        if (openingBoard)
            route = *openingBoard;
    }

    // No suspension from here on, so a version answer cannot slip in between the test and the
    // navigation.
    const std::optional<AppVersionStatus> versionStatus = container.read(appVersionStatusProvider);
    if (versionStatus && versionStatus->requiresUpdate())
        route = QStringLiteral("/update-required");

    steps.console(QStringLiteral("[Splash] Removing web splash, navigating ") + route + QStringLiteral("..."));
    leaveSplash(options, route);
}

} // namespace kivoru
