#pragma once

// Shared services of the application shell, and the board editor's and AI creation's services
// that the shell makes.

#include "data/services/analytics_service.h"
#include "data/services/debug_log_service.h"
#include "data/services/default_board_service.h"
#include "domain/services/board_editor_service.h"
#include "domain/services/board_generator_service.h"
#include "domain/services/board_importer_service.h"
#include "domain/services/board_translation_service.h"
#include "domain/services/undo_redo_service.h"
#include "platform/provider_container.h"

#include <QString>

#include <memory>

namespace kivoru {

// A new AnalyticsService, talking to the client the host registered.
extern const Provider<std::shared_ptr<AnalyticsService>> analyticsServiceProvider;
// DebugLogService::shared(), the instance the rest of the program reaches directly; never
// disposed.
extern const Provider<DebugLogService *> debugLogServiceProvider;
// True while the language switch fades the window out and in; false at first.
extern const StateProvider<bool> languageSwitchFadeProvider;

// Over the settings repository and analytics.
extern const Provider<std::shared_ptr<DefaultBoardService>> defaultBoardServiceProvider;
// The edit history over undoDaoProvider, tileDaoProvider and boardDaoProvider, not busy.
extern const Provider<std::shared_ptr<UndoRedoService>> undoRedoServiceProvider;
// Per board id: whether its history has a step to undo or redo; dropped once unwatched.
extern const StreamProviderFamily<UndoRedoState, QString> undoRedoStateProvider;

// The AI services over the backend client. Their type admits no service; callers then say
// that the service is unavailable.
extern const Provider<std::shared_ptr<BoardImporterService>> boardImporterServiceProvider;
extern const Provider<std::shared_ptr<BoardGeneratorService>> boardGeneratorServiceProvider;
extern const Provider<std::shared_ptr<BoardEditorService>> boardEditorServiceProvider;
// The board translation over the backend client; never null.
extern const Provider<std::shared_ptr<BoardTranslationService>> boardTranslationServiceProvider;

} // namespace kivoru
