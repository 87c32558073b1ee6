/*
 * Makes the callbacks that long-lived services run to read current provider values. A callback
 * captures a ContainerHandle by value rather than the container itself, and asks it for the
 * container when it runs. While the container lives, the callback reads the provider it needs at
 * that moment; afterwards it takes its fallback, which for translation is an exception. Work that
 * has to wait runs in a coroutine, where a container pointer obtained before a suspension must not
 * be used after it.
 */
#include "data/providers/provider_callbacks.h"

#include "core/l10n/app_localizations.h"
#include "data/providers/session_providers.h"
#include "data/providers/settings_providers.h"
#include "data/providers/sync_providers.h"
#include "data/services/inspect_data_purge.h"

#include <memory>
#include <stdexcept>

namespace kivoru {

namespace {

// The container while it is in use; null once it is disposed or destroyed.
class ContainerHandle {
public:
    // Keeps a plain pointer plus a weak reference to the container's lifetime token, so holding a
    // handle does not keep the container alive.
    explicit ContainerHandle(ProviderContainer &container) : m_container(&container), m_lifetime(container.lifetime())
    {
    }
    // The pointer is valid only at the moment of the check, so ask again after a suspension
    // instead of keeping an earlier result.
    ProviderContainer *get() const { return m_lifetime.expired() ? nullptr : m_container; }

private:
    ProviderContainer *m_container;
    std::weak_ptr<const void> m_lifetime;
};

// Takes the handle by value so that the coroutine frame owns it: it is needed again after the
// await, when the calling lambda may be gone.
QCoro::Task<bool> awaitLocalOnlyDevice(ContainerHandle handle)
{
    ProviderContainer *container = handle.get();
    if (!container)
        co_return false;
    // The container can be disposed during this await. The handle is therefore asked anew in the
    // catch: a disposal error with the container still alive is a real failure and is rethrown,
    // and other exceptions pass through untouched.
    try {
        const UserSettingsPtr settings = co_await container->read(userSettingsProvider.future());
        co_return settings->localOnlyDevice;
    } catch (const ProviderDisposedError &) {
        // The record's provider went with its container: nothing left to be local-only for.
        if (handle.get())
            throw;
    }
    // Reached only when the container went away during the await and the disposal error was
    // swallowed.
    co_return false;
}

QCoro::Task<std::vector<std::optional<QString>>> translateWithClient(ContainerHandle handle, std::vector<QString> items,
                                                                     QString sourceLanguage, QString targetLanguage)
{
    ProviderContainer *container = handle.get();
    // Thrown inside a coroutine, this error is kept in the task and surfaces when the caller
    // awaits it, not at the call.
    if (!container)
        throw std::runtime_error("cannot translate: the application is shutting down");
    // The local shared pointer keeps the client alive in the coroutine frame until the request
    // ends, even if the container is disposed meanwhile.
    auto client = container->read(kivoruApiClientProvider);
    co_return co_await client->translate(std::move(items), std::move(sourceLanguage), std::move(targetLanguage));
}

} // namespace

std::function<std::optional<QString>()> accountUserIdCallback(ProviderContainer &container)
{
    return [handle = ContainerHandle(container)]() -> std::optional<QString> {
        ProviderContainer *container = handle.get();
        if (!container)
            return std::nullopt;
        const std::optional<AuthSession> session = container->read(authServiceProvider)->session();
        // The user id is itself optional, so a session without one gives the same answer as being
        // signed out.
        return session ? session->userId : std::nullopt;
    };
}

std::function<QCoro::Task<bool>()> localOnlyDeviceCallback(ProviderContainer &container)
{
    return [handle = ContainerHandle(container)] { return awaitLocalOnlyDevice(handle); };
}

std::function<QString()> authTokenCallback(ProviderContainer &container)
{
    return [handle = ContainerHandle(container)] {
        ProviderContainer *container = handle.get();
        if (!container)
            return QString();
        const std::optional<AuthSession> session = container->read(authServiceProvider)->session();
        return session ? session->jwt : QString();
    };
}

std::function<QString()> languageCodeCallback(ProviderContainer &container)
{
    return [handle = ContainerHandle(container)] {
        ProviderContainer *container = handle.get();
        // The settings providers' own fallback before any record.
        return appLanguageCode(container ? container->read(appLanguageProvider) : AppLanguage::he);
    };
}

std::function<bool()> isAdminCallback(ProviderContainer &container)
{
    return [handle = ContainerHandle(container)] {
        ProviderContainer *container = handle.get();
        return container && container->read(isAdminProvider);
    };
}

std::function<bool()> sessionSettledCallback(ProviderContainer &container)
{
    return [handle = ContainerHandle(container)] {
        ProviderContainer *container = handle.get();
        if (!container)
            return false;
        // Two layers of optional: the outer one is empty until the session provider has a value,
        // the inner one is empty when signed out. An empty outer gives false, while an outer
        // holding an empty inner gives true.
        const std::optional<std::optional<AuthSession>> value = container->read(authSessionProvider).value();
        if (!value)
            return false;
        const std::optional<AuthSession> &session = *value;
        return !session || session->role.has_value();
    };
}

std::function<void(SyncStatus)> syncStatusSinkCallback(ProviderContainer &container)
{
    return [handle = ContainerHandle(container)](SyncStatus status) {
        if (ProviderContainer *container = handle.get())
            container->read(syncStatusProvider.notifier())->setState(status);
    };
}

std::function<QCoro::Task<>()> inspectPurgeCallback(ProviderContainer &container)
{
    return [handle = ContainerHandle(container)]() -> QCoro::Task<> {
        ProviderContainer *container = handle.get();
        if (!container)
            co_return;
        // The container is needed only to start the purge; nothing in this lambda touches it after
        // the await.
        QCoro::Task<> purging = purgeInspectData(*container);
        co_await purging;
    };
}

std::function<QString(const QString &)> conflictCopyNameCallback(ProviderContainer &container)
{
    // Built on languageCodeCallback, so the language is looked up for each name and the fallback
    // for a gone container applies here too.
    return [language = languageCodeCallback(container)](const QString &name) {
        return lookupAppLocalizations(language())->boardConflictCopyName(name);
    };
}

std::function<QCoro::Task<QString>()> awaitedLanguageCodeCallback(ProviderContainer &container)
{
    // Nothing is awaited here, so the language is read as soon as the callback is called.
    return [language = languageCodeCallback(container)]() -> QCoro::Task<QString> { co_return language(); };
}

TranslateFunction translateCallback(ProviderContainer &container)
{
    return [handle = ContainerHandle(container)](std::vector<QString> items, QString sourceLanguage,
                                                 QString targetLanguage) {
        return translateWithClient(handle, std::move(items), std::move(sourceLanguage), std::move(targetLanguage));
    };
}

} // namespace kivoru
