/*
 * Answers a board translation with OfflineException, which the returned task carries to whoever
 * awaits it.
 */
#include "data/services/interim/interim_board_translation_service.h"

#include "domain/services/api_exceptions.h"

namespace kivoru {

QCoro::Task<BoardTranslationResult>
InterimBoardTranslationService::translateBoard(QString boardName, QString targetCode,
                                               std::vector<TileTranslationInput> tiles)
{
    Q_UNUSED(boardName);
    Q_UNUSED(targetCode);
    Q_UNUSED(tiles);
    throw OfflineException(QStringLiteral("the translation service is not available yet"));
    // Not reached, but it makes the function a coroutine; without it the exception would leave the
    // call itself.
    co_return BoardTranslationResult{};
}

} // namespace kivoru
