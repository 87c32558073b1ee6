#include "data/providers/provider_callbacks.h"

#include "data/providers/session_providers.h"
#include "data/providers/settings_providers.h"

namespace kivoru {

namespace {

QCoro::Task<bool> awaitLocalOnlyDevice(ProviderContainer *container)
{
    const UserSettingsPtr settings = co_await container->read(userSettingsProvider.future());
    co_return settings->localOnlyDevice;
}

QCoro::Task<std::vector<std::optional<QString>>> translateWithClient(ProviderContainer *container,
                                                                     std::vector<QString> items,
                                                                     QString sourceLanguage,
                                                                     QString targetLanguage)
{
    auto client = container->read(kivoruApiClientProvider);
    co_return co_await client->translate(std::move(items), std::move(sourceLanguage),
                                         std::move(targetLanguage));
}

} // namespace

std::function<std::optional<QString>()> accountUserIdCallback(ProviderContainer &container)
{
    return [container = &container]() -> std::optional<QString> {
        const std::optional<AuthSession> session = container->read(authServiceProvider)->session();
        return session ? session->userId : std::nullopt;
    };
}

std::function<QCoro::Task<bool>()> localOnlyDeviceCallback(ProviderContainer &container)
{
    return [container = &container] { return awaitLocalOnlyDevice(container); };
}

std::function<QString()> authTokenCallback(ProviderContainer &container)
{
    return [container = &container] {
        const std::optional<AuthSession> session = container->read(authServiceProvider)->session();
        return session ? session->jwt : QString();
    };
}

std::function<QString()> languageCodeCallback(ProviderContainer &container)
{
    return [container = &container] { return appLanguageCode(container->read(appLanguageProvider)); };
}

std::function<bool()> isAdminCallback(ProviderContainer &container)
{
    return [container = &container] { return container->read(isAdminProvider); };
}

std::function<bool()> sessionSettledCallback(ProviderContainer &container)
{
    return [container = &container] {
        const std::optional<std::optional<AuthSession>> value = container->read(authSessionProvider).value();
        if (!value)
            return false;
        const std::optional<AuthSession> &session = *value;
        return !session || session->role.has_value();
    };
}

TranslateFunction translateCallback(ProviderContainer &container)
{
    return
        [container = &container](std::vector<QString> items, QString sourceLanguage, QString targetLanguage) {
            return translateWithClient(container, std::move(items), std::move(sourceLanguage),
                                       std::move(targetLanguage));
        };
}

} // namespace kivoru
