// The board editor's storing of the multi-add flow's result.
#include "presentation/board_edit/board_edit_screen_model.h"

#include "data/providers/service_providers.h"
#include "data/providers/settings_providers.h"
#include "data/services/analytics_service.h"
#include "data/services/debug_log_service.h"
#include "domain/services/undo_redo_service.h"
#include "platform/owned_task.h"
#include "presentation/theme/localization_scope.h"

#include <utility>

namespace kivoru {

namespace {

// How many of the ids to delete had a live tile; none, with the failure in the diagnostic log
// (without the tiles' words), when nothing could be stored.
QCoro::Task<std::optional<int>> storedMultiAdd(std::shared_ptr<UndoRedoService> history, QString boardId,
                                               std::optional<BoardEntity> boardBefore,
                                               std::optional<BoardEntity> boardAfter,
                                               std::vector<TileEntity> addedTiles, std::vector<QString> idsToDelete)
{
    if (!history)
        co_return std::nullopt;
    try {
        const int deleted =
            co_await history->storeMultiAdd(std::move(boardId), std::move(boardBefore), std::move(boardAfter),
                                            std::move(addedTiles), std::move(idsToDelete));
        co_return deleted;
    } catch (...) {
        DebugLogService::shared().log(QStringLiteral("[BoardEdit] Added tiles not stored"), std::current_exception(),
                                      QStringLiteral("warn"));
        co_return std::nullopt;
    }
}

} // namespace

void BoardEditScreenModel::applyMultiAdd(MultiAddResult result)
{
    if (m_disposed)
        return;
    // The texts of the language shown now, whatever it is when the store ends.
    const AppLocalizations &texts = l10nFor(m_container.read(appLanguageProvider));
    if (result.isEmpty()) {
        requestToast(texts.multiAddNothingPicked(), ToastType::info);
        return;
    }
    const int tileCount = static_cast<int>(result.tiles.size());
    const QString added = texts.multiAddTilesAdded(QString::number(tileCount));

    std::optional<BoardEntity> before;
    std::optional<BoardEntity> after;
    if (const BoardEntityPtr record = board(); record && result.resizes()) {
        before = *record;
        after = record->copyWith({.gridColumns = result.newGridColumns.value_or(record->gridColumns),
                                  .gridRows = result.newGridRows.value_or(record->gridRows),
                                  .updatedAt = DateTime::now()});
    }
    const int arasaacCount = result.arasaacCount;
    const int galleryCount = result.galleryCount;
    const int imageOnlyCount = result.imageOnlyCount();
    const bool resized = result.resizes();
    continueWith(
        storedMultiAdd(m_container.read(undoRedoServiceProvider), m_arguments.boardId, std::move(before),
                       std::move(after), std::move(result.tiles), std::move(result.deleteTileIds)),
        this,
        [this, added, tileCount, arasaacCount, galleryCount, imageOnlyCount, resized](std::optional<int> deletedCount) {
            if (!deletedCount) {
                if (!m_disposed)
                    emit changeNotSaved();
                return;
            }
            if (const std::shared_ptr<AnalyticsService> analytics = m_container.read(analyticsServiceProvider))
                startOwned(analytics->multiAddCompleted(m_arguments.boardId, tileCount, arasaacCount, galleryCount,
                                                        imageOnlyCount, *deletedCount, resized),
                           this);
            requestToast(added, ToastType::success);
        });
}

} // namespace kivoru
