/*
 * Constructs the shell's services from the data access, settings and session providers, sharing
 * instances by watching the providers that own them. The undo service feeds a stream provider
 * keyed by board id. The importer, generator and editor providers yield a null pointer, so their
 * users must test it before a call, while the translation provider yields an object.
 */
#include "data/providers/service_providers.h"

#include "data/providers/database_providers.h"
#include "data/providers/session_providers.h"
#include "data/providers/settings_providers.h"
#include "data/services/interim/interim_board_translation_service.h"
#include "data/services/undo_redo_service_impl.h"

namespace kivoru {

const Provider<std::shared_ptr<AnalyticsService>>
    analyticsServiceProvider(QStringLiteral("analyticsServiceProvider"),
                             [](Ref &) { return std::make_shared<AnalyticsService>(); });

// A plain pointer to the process-wide instance: the container does not own it, and users must not
// delete it.
const Provider<DebugLogService *> debugLogServiceProvider(QStringLiteral("debugLogServiceProvider"),
                                                          [](Ref &) { return &DebugLogService::shared(); });

const StateProvider<bool> languageSwitchFadeProvider(QStringLiteral("languageSwitchFadeProvider"),
                                                     [](Ref &) { return false; });

// Takes its analytics from analyticsServiceProvider, so it reports through the same instance as
// the provider's other users. Replacing either dependency makes a new service.
const Provider<std::shared_ptr<DefaultBoardService>>
    defaultBoardServiceProvider(QStringLiteral("defaultBoardServiceProvider"), [](Ref &ref) {
        return std::make_shared<DefaultBoardService>(ref.watch(userSettingsRepositoryProvider),
                                                     ref.watch(analyticsServiceProvider));
    });

// Shares the tile and board data access with the repositories, which watch the same two providers.
const Provider<std::shared_ptr<UndoRedoService>> undoRedoServiceProvider(
    QStringLiteral("undoRedoServiceProvider"), [](Ref &ref) -> std::shared_ptr<UndoRedoService> {
        return std::make_shared<UndoRedoServiceImpl>(ref.watch(undoDaoProvider), ref.watch(tileDaoProvider),
                                                     ref.watch(boardDaoProvider));
    });

// Auto-dispose: every board an editor opens gets its own entry, which would otherwise listen
// to that board's history for the life of the container.
const StreamProviderFamily<UndoRedoState, QString> undoRedoStateProvider =
    StreamProviderFamily<UndoRedoState, QString>(QStringLiteral("undoRedoStateProvider"), [](Ref &ref,
                                                                                             const QString &boardId) {
        // Watching the service, rather than reading it once, moves an open board's stream to the
        // new service if that one is rebuilt.
        return ref.watch(undoRedoServiceProvider)->watchUndoRedoState(boardId);
    }).autoDispose();

// No AI service exists before the backend client does.
const Provider<std::shared_ptr<BoardImporterService>>
    boardImporterServiceProvider(QStringLiteral("boardImporterServiceProvider"),
                                 [](Ref &ref) -> std::shared_ptr<BoardImporterService> {
                                     // The returned client is not used; the call only makes this
                                     // provider depend on the client, so it is evaluated again
                                     // when the client changes.
                                     ref.watch(kivoruApiClientProvider);
                                     // The explicit return type on the lambda is what lets a bare
                                     // nullptr become an empty shared pointer.
                                     return nullptr;
                                 });

const Provider<std::shared_ptr<BoardGeneratorService>>
    boardGeneratorServiceProvider(QStringLiteral("boardGeneratorServiceProvider"),
                                  [](Ref &ref) -> std::shared_ptr<BoardGeneratorService> {
                                      // Called for the dependency alone, as in the importer
                                      // provider.
                                      ref.watch(kivoruApiClientProvider);
                                      return nullptr;
                                  });

const Provider<std::shared_ptr<BoardEditorService>>
    boardEditorServiceProvider(QStringLiteral("boardEditorServiceProvider"),
                               [](Ref &ref) -> std::shared_ptr<BoardEditorService> {
                                   // Again only the dependency on the client is wanted from this
                                   // call.
                                   ref.watch(kivoruApiClientProvider);
                                   return nullptr;
                               });

const Provider<std::shared_ptr<BoardTranslationService>>
    boardTranslationServiceProvider(QStringLiteral("boardTranslationServiceProvider"),
                                    [](Ref &ref) -> std::shared_ptr<BoardTranslationService> {
                                        ref.watch(kivoruApiClientProvider);
                                        // Constructed without the client, so the watch above
                                        // affects only when this object is replaced, not what it
                                        // works with.
                                        return std::make_shared<InterimBoardTranslationService>();
                                    });

} // namespace kivoru
