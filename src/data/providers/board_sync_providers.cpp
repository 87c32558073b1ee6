/*
 * Assembles the backend board sync service and ties its life to the provider. Collaborators are
 * watched, so replacing one builds a new service, while language, status, device flag and the like
 * go in as callbacks made from the container. A change of interface language is passed to the
 * running service.
 */
#include "data/providers/board_sync_providers.h"

#include "data/providers/catalog_providers.h"
#include "data/providers/database_providers.h"
#include "data/providers/provider_callbacks.h"
#include "data/providers/repository_providers.h"
#include "data/providers/session_providers.h"
#include "data/providers/settings_providers.h"
#include "data/services/board_sync_service.h"

namespace kivoru {

const Provider<std::shared_ptr<BoardSyncService>> boardSyncServiceProvider(
    QStringLiteral("boardSyncServiceProvider"), [](Ref &ref) -> std::shared_ptr<BoardSyncService> {
        ProviderContainer &container = ref.container();
        BackendBoardSyncService::Inputs inputs;
        inputs.api = ref.watch(kivoruApiClientProvider);
        inputs.boards = ref.watch(boardRepositoryProvider);
        inputs.boardDao = ref.watch(boardDaoProvider);
        inputs.tiles = ref.watch(tileRepositoryProvider);
        inputs.auth = ref.watch(authServiceProvider);
        inputs.media = ref.watch(mediaStorageServiceProvider);
        inputs.catalogue = ref.watch(aacImageProvider);
        inputs.builtinLanguageSource = awaitedLanguageCodeCallback(container);
        inputs.statusSink = syncStatusSinkCallback(container);
        inputs.localOnlyDeviceSource = localOnlyDeviceCallback(container);
        inputs.sessionChangeHook = inspectPurgeCallback(container);
        inputs.conflictCopyName = conflictCopyNameCallback(container);
        auto service = BackendBoardSyncService::create(std::move(inputs));
        // The closure holds a strong pointer, so the service still exists when its dispose runs.
        ref.onDispose([service] { service->dispose(); });
        // Another interface language brings its own built-in boards.
        std::weak_ptr<BackendBoardSyncService> weak = service;
        // Listened to rather than watched, so a new language does not rebuild the service.
        ref.listen(appLanguageProvider, [weak](const std::optional<AppLanguage> &previous, const AppLanguage &next) {
            // Without a previous value there is no change to report, and an equal value would only
            // repeat work.
            if (!previous || *previous == next)
                return;
            // The weak pointer keeps this listener from prolonging the service's life.
            if (const std::shared_ptr<BackendBoardSyncService> sync = weak.lock())
                sync->onBuiltinLanguageChanged(); // not awaited
        });
        return service;
    });

} // namespace kivoru
