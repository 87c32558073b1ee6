#include "app/app_entry.h"

#include "core/unhandled_error.h"
#include "data/repositories/settings_repository.h"
#include "data/services/analytics_config.h"
#include "data/services/analytics_ready.h"
#include "data/services/debug_log_service.h"
#include "data/services/media_storage_service.h"
#include "platform/audio_player.h"
#include "platform/plugin_registry.h"
#include "platform/tts_engine.h"
#include "presentation/app_lifecycle_sync_host.h"
#include "presentation/navigation/app_router.h"
#include "presentation/root_view.h"
#include "presentation/theme/app_fonts.h"
#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>

namespace kivoru {

namespace {

// The layout that the application's views go into; `view` holds nothing else.
QVBoxLayout &fillingLayout(QWidget &view)
{
    if (auto *existing = qobject_cast<QVBoxLayout *>(view.layout()))
        return *existing;
    auto *layout = new QVBoxLayout(&view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return *layout;
}

// The settings cannot be read without the store, so the message takes the device's language
// and the light look.
void showStartFailure(QWidget &view)
{
    loadAppFonts();
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("appStartFailure"));
    page->setAutoFillBackground(true);
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, toQColor(kLightPalette.background));
    palette.setColor(QPalette::WindowText, toQColor(kLightPalette.textPrimary));
    page->setPalette(palette);
    setLocalizationScope(page, QLocale(appLanguageCode(deviceDefaultLanguage(QLocale::system()))));

    auto *message = new QLabel(l10n(page).appStartStorageFailed());
    message->setWordWrap(true);
    message->setAlignment(Qt::AlignCenter);
    message->setMaximumWidth(640);
    QFont font(QStringLiteral("Heebo"));
    font.setPixelSize(22);
    message->setFont(font);

    // Wide enough for a few calm lines, centred in any window size.
    auto *layout = new QHBoxLayout(page);
    layout->setContentsMargins(48, 48, 48, 48);
    layout->addStretch(1);
    layout->addWidget(message, 3);
    layout->addStretch(1);
    fillingLayout(view).addWidget(page);
}

} // namespace

void writeConsoleLine(const QString &line)
{
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
}

QCoro::Task<> setUpAnalytics(std::shared_ptr<AnalyticsClient> client, AnalyticsConfig config, ConsoleWriter console)
{
    std::exception_ptr setupError;
    try {
        if (!client)
            throw AnalyticsSetupError("no analytics client is registered");
        co_await client->setup(std::move(config));
        analyticsReady = true;
        console(QStringLiteral("[PostHog] Setup OK; session replay enabled"));
        console(QStringLiteral("[PostHog] Session ID: ") + client->sessionId());
        try {
            const bool active = co_await client->isSessionReplayActive();
            console(QStringLiteral("[PostHog] Native session replay active: ") +
                    (active ? QStringLiteral("true") : QStringLiteral("false")));
        } catch (...) {
            console(QStringLiteral("[PostHog] isSessionReplayActive check failed: ") +
                    errorText(std::current_exception()));
        }
    } catch (...) {
        setupError = std::current_exception();
    }
    if (setupError)
        console(QStringLiteral("[PostHog] Setup failed (ad blocker?): ") + errorText(setupError));
}

QWidget *mountAppTree(QWidget &view, ProviderContainer &container, Router &router)
{
    auto *host = new AppLifecycleSyncHost(container, new RootView(container, router));
    fillingLayout(view).addWidget(host);
    return host;
}

QCoro::Task<QWidget *> startApp(QWidget &view, ProviderContainer &container, std::function<Router &()> router,
                                ConsoleWriter console)
{
    QPointer<QWidget> target(&view);
    std::exception_ptr storageError;
    try {
        co_await MediaStorageService::initialize();
    } catch (const std::exception &) {
        // MediaStorageError, or the data folder could not be made.
        storageError = std::current_exception();
    }
    if (storageError) {
        DebugLogService::shared().log(QStringLiteral("Media storage could not be prepared; the app cannot start"),
                                      errorText(storageError), std::nullopt, QStringLiteral("error"));
        if (target)
            showStartFailure(*target);
        co_return nullptr;
    }

    co_await setUpAnalytics(AnalyticsClient::instance(), analyticsConfigFromBuild(), std::move(console));

    // The window may have gone while the set-up waited.
    if (!target)
        co_return nullptr;
    co_return mountAppTree(*target, container, router());
}

namespace {

struct StartOutcome {
    QPointer<QWidget> tree;
    bool failed = false;
};

// Keeps the mounted tree, so that it goes before the container whose providers it reads. The
// outcome is shared: a start still waiting when the loop ends must not write into a frame
// that is gone.
QCoro::Task<> startAndKeep(QPointer<QWidget> view, std::function<QCoro::Task<QWidget *>()> start,
                           std::shared_ptr<StartOutcome> outcome)
{
    try {
        QWidget *mounted = co_await start();
        outcome->tree = mounted;
        // Without a window the start was abandoned, not failed.
        if (!mounted && view)
            outcome->failed = true;
    } catch (...) {
        outcome->failed = true;
        // Nobody awaits the start; its failure must still be seen.
        reportUnhandledError(std::current_exception());
    }
}

} // namespace

int runEventLoop(QWidget &view, std::function<QCoro::Task<QWidget *>()> start)
{
    auto outcome = std::make_shared<StartOutcome>();
    QCoro::Task<> starting = startAndKeep(QPointer<QWidget>(&view), std::move(start), outcome);

    // KIVORU_QUIT_AFTER_MS lets scripts and smoke tests open the window and close it cleanly.
    bool ok = false;
    const int quitAfter = qEnvironmentVariableIntValue("KIVORU_QUIT_AFTER_MS", &ok);
    if (ok && quitAfter >= 0)
        QTimer::singleShot(quitAfter, view.window(), &QWidget::close);
    int exitCode = QApplication::exec();

    delete outcome->tree.data();
    // The window stays open to say why; closing it must not look like a clean run.
    if (outcome->failed && exitCode == 0)
        exitCode = EXIT_FAILURE;
    return exitCode;
}

int runApp(QWidget &view, PluginRegistry &plugins)
{
    return runApp(view, plugins, {});
}

int runApp(QWidget &view, PluginRegistry &plugins, std::vector<Override> overrides)
{
    plugins.installAll();

    ProviderContainer container(std::move(overrides));
    const int exitCode = runEventLoop(view, [&view, &container] {
        return startApp(view, container, [&container]() -> Router & { return appRouter(container); });
    });
    // The client's network objects, and the audio objects of the speech engine and the players,
    // must go while the application object still exists (the container releases its own).
    AnalyticsClient::setInstance(nullptr);
    TtsEngine::setInstance(nullptr);
    AudioPlayback::setInstance(nullptr);
    return exitCode;
}

} // namespace kivoru
