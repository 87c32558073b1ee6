#include "presentation/switch_app_language.h"

#include "data/providers/service_providers.h"
#include "data/providers/settings_providers.h"

#include <QCoro/QCoroTimer>

#include <exception>

namespace kivoru {

namespace {

void setCovering(ProviderContainer &container, bool covering)
{
    container.read(languageSwitchFadeProvider.notifier())->setState(covering);
}

void logLanguageSaveFailure(ProviderContainer &container, std::exception_ptr error)
{
    const QString message = QStringLiteral("[Settings] The interface language could not be saved");
    DebugLogService *log = nullptr;
    try {
        log = container.read(debugLogServiceProvider);
    } catch (const std::exception &) {
        // The container's log is not there (being disposed): the process-wide one takes it.
        log = &DebugLogService::shared();
    }
    log->log(message, error);
}

} // namespace

QCoro::Task<> switchAppLanguage(ProviderContainer &container, AppLanguage language, LanguageSwitchTiming timing)
{
    const std::shared_ptr<UserSettingsRepository> repository = container.read(userSettingsRepositoryProvider);
    UserSettingsPtr settings = container.read(userSettingsProvider).valueOr(nullptr);
    if (settings && settings->appLanguage == language)
        co_return;

    setCovering(container, true);
    co_await QCoro::sleepFor(timing.beforeSave);

    std::exception_ptr failure;
    try {
        if (!settings)
            settings = co_await repository->getSettings();
        co_await repository->updateSettings(settings->copyWith({.appLanguage = language}));
    } catch (...) {
        // Logged and passed on to the caller below, once the screen is uncovered.
        failure = std::current_exception();
    }
    if (failure) {
        // A covered screen that never lifts would leave the user stuck.
        logLanguageSaveFailure(container, failure);
        setCovering(container, false);
        std::rethrow_exception(failure);
    }

    co_await QCoro::sleepFor(timing.afterSave);
    setCovering(container, false);
}

} // namespace kivoru
