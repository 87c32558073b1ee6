/*
 * Builds a chain from the backend client through the session service to the session stream, from
 * which the administrator flag and the managed boards' account scope are derived. A change at one
 * link reaches the later ones through watch. The version status and the broadcast message stand
 * outside the chain: they start empty and hold what is set on them.
 */
#include "data/providers/session_providers.h"

#include "data/providers/repository_providers.h"
#include "data/services/app_config_service.h"
#include "data/services/backend_auth_service.h"
#include "data/services/http_kivoru_api_client.h"

namespace kivoru {

// The token store is created here and handed straight to the client, so other code that needs
// authenticated calls has to go through this provider's client.
const Provider<std::shared_ptr<KivoruApiClient>>
    kivoruApiClientProvider(QStringLiteral("kivoruApiClientProvider"), [](Ref &) -> std::shared_ptr<KivoruApiClient> {
        return std::make_shared<HttpKivoruApiClient>(backendBaseUrl(), std::make_shared<TokenStore>());
    });

const Provider<std::shared_ptr<AuthService>>
    authServiceProvider(QStringLiteral("authServiceProvider"), [](Ref &ref) -> std::shared_ptr<AuthService> {
        return BackendAuthService::create(ref.watch(kivoruApiClientProvider), SecureStorage::instance());
    });

// The value read from this provider is an optional within an optional: the outer one tells whether
// a value is there yet, the inner one whether somebody is signed in.
const StreamProvider<std::optional<AuthSession>>
    authSessionProvider(QStringLiteral("authSessionProvider"),
                        [](Ref &ref) { return ref.watch(authServiceProvider)->sessionStream(); });

const Provider<bool> isAdminProvider(QStringLiteral("isAdminProvider"), [](Ref &ref) {
    const std::optional<std::optional<AuthSession>> session = ref.watch(authSessionProvider).value();
    // The order of the tests matters: the provider's value, then the session in it, and only then
    // the call on that session.
    return session && *session && (*session)->isAdmin();
});

const FutureProvider<std::vector<Patient>> patientsProvider(QStringLiteral("patientsProvider"), [](Ref &ref) {
    // Follows the session, so sign-in and sign-out load the list again.
    ref.watch(authSessionProvider);
    return detail::readyTask(std::vector<Patient>{});
});

const StreamProviderFamily<BoardRepository::Boards, QString>
    managedBoardsProvider(QStringLiteral("managedBoardsProvider"), [](Ref &ref, const QString &recipientId) {
        const std::shared_ptr<BoardRepository> repository = ref.watch(boardRepositoryProvider);
        const std::optional<std::optional<AuthSession>> session = ref.watch(authSessionProvider).value();
        // Loading, signed out and a session without a user id all end as no account id. The
        // condition groups as (session && *session), so the inner optional is dereferenced only
        // when both hold a value.
        const std::optional<QString> accountId = session && *session ? (*session)->userId : std::nullopt;
        // The family keeps a separate stream per recipient id, and a session change starts it
        // again with the new account id.
        return repository->watchManagedBoardsForRecipient(recipientId, accountId);
    });

const Provider<std::shared_ptr<AppConfigService>>
    appConfigServiceProvider(QStringLiteral("appConfigServiceProvider"),
                             [](Ref &ref) -> std::shared_ptr<AppConfigService> {
                                 return std::make_shared<BackendAppConfigService>(ref.watch(kivoruApiClientProvider));
                             });

// The initial value is spelled out as a typed empty optional, so "no answer yet" stays distinct
// from any status.
const StateProvider<std::optional<AppVersionStatus>>
    appVersionStatusProvider(QStringLiteral("appVersionStatusProvider"),
                             [](Ref &) { return std::optional<AppVersionStatus>(); });

const StateProvider<std::optional<BroadcastMessage>>
    broadcastMessageProvider(QStringLiteral("broadcastMessageProvider"),
                             [](Ref &) { return std::optional<BroadcastMessage>(); });

} // namespace kivoru
