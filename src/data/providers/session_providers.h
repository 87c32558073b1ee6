#pragma once

// The backend client, the session and what the start-up sequence keeps from the backend.
// Until the sync is built, its provider gives the interim service of data/services/interim (a
// sync that reports nothing).

#include "domain/repositories/board_repository.h"
#include "domain/services/app_config_service.h"
#include "domain/services/app_version_status.h"
#include "domain/services/auth_service.h"
#include "domain/services/board_sync_service.h"
#include "domain/services/broadcast_message.h"
#include "domain/services/kivoru_api_client.h"
#include "domain/services/patient.h"
#include "platform/provider_container.h"

#include <memory>
#include <optional>
#include <vector>

namespace kivoru {

// The one backend client (HttpKivoruApiClient at backendBaseUrl(), with its own TokenStore);
// watches nothing.
extern const Provider<std::shared_ptr<KivoruApiClient>> kivoruApiClientProvider;
// The one session service, over the backend client.
extern const Provider<std::shared_ptr<AuthService>> authServiceProvider;
// The service's session stream: loading until its first announcement, then the session or
// none.
extern const StreamProvider<std::optional<AuthSession>> authSessionProvider;
// True when the current session's user is an administrator ("ADMIN"); false while the session
// is loading, on an error and when signed out.
extern const Provider<bool> isAdminProvider;
// The signed-in therapist's patients; an empty list when signed out, offline or failing.
extern const FutureProvider<std::vector<Patient>> patientsProvider;
// The live "managed" boards kept for the patient of that recipient id in the session's account
// scope (every account while signed out or loading), in the repository's order. Follows the
// repository and the session.
extern const StreamProviderFamily<BoardRepository::Boards, QString> managedBoardsProvider;
extern const Provider<std::shared_ptr<AppConfigService>> appConfigServiceProvider;
// The latest version check's answer; none until one succeeds.
extern const StateProvider<std::optional<AppVersionStatus>> appVersionStatusProvider;
// The latest broadcast message; none until a fetch succeeds.
extern const StateProvider<std::optional<BroadcastMessage>> broadcastMessageProvider;

} // namespace kivoru
