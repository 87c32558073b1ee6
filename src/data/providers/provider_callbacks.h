#pragma once

// Callbacks handed to long-lived services. Each looks its providers up in the container when it
// runs, without a dependency, so it always sees the current value and the service is never
// made anew for it. A service may outlive the container (a task holding it can resume after
// the container was disposed): from the container's disposal on, each callback gives the
// neutral answer stated below and no longer touches the container.

#include "domain/services/sync_status.h"
#include "platform/provider_container.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace kivoru {

// The board repository's account stamp: the signed-in user's id, none when signed out or gone.
std::function<std::optional<QString>()> accountUserIdCallback(ProviderContainer &container);
// The board repository's local-only flag: awaits the settings record, gives localOnlyDevice;
// false once the container is gone, also when it goes while the record is awaited.
std::function<QCoro::Task<bool>()> localOnlyDeviceCallback(ProviderContainer &container);
// Media storage's bearer token: the current session's token, the empty text when signed out
// or gone.
std::function<QString()> authTokenCallback(ProviderContainer &container);
// "he", "ar" or "en" for the current interface language; "he", the settings' fallback, once
// the container is gone.
std::function<QString()> languageCodeCallback(ProviderContainer &container);
// The picture-pack service's administrator flag; false once the container is gone.
std::function<bool()> isAdminCallback(ProviderContainer &container);
// The picture-pack service's settled-session flag: false while the session is not known yet
// and once the container is gone, true when signed out, else true exactly when the session's
// role is known.
std::function<bool()> sessionSettledCallback(ProviderContainer &container);

// The sync service's status sink: sets syncStatusProvider; nothing once the container is gone.
std::function<void(SyncStatus)> syncStatusSinkCallback(ProviderContainer &container);
// The sync service's session-change hook: purges the inspection data; nothing once the
// container is gone.
std::function<QCoro::Task<>()> inspectPurgeCallback(ProviderContainer &container);
// The sync service's name of a conflict copy, in the interface language.
std::function<QString(const QString &)> conflictCopyNameCallback(ProviderContainer &container);
// "he", "ar" or "en", as languageCodeCallback, for an awaiting caller.
std::function<QCoro::Task<QString>()> awaitedLanguageCodeCallback(ProviderContainer &container);

// Texts, source language code, target language code -> one optional translation per text.
using TranslateFunction =
    std::function<QCoro::Task<std::vector<std::optional<QString>>>(std::vector<QString>, QString, QString)>;
// The translation service's translate function: the backend client's translate. Once the
// container is gone the task fails with std::runtime_error (the application is shutting down).
TranslateFunction translateCallback(ProviderContainer &container);

} // namespace kivoru
