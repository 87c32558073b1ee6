#pragma once

#include "domain/services/board_translation_service.h"

namespace kivoru {

// Stands in for the board translation until the backend's translation is built: every call
// fails as without a connection.
class InterimBoardTranslationService : public BoardTranslationService {
public:
    QCoro::Task<BoardTranslationResult> translateBoard(QString boardName, QString targetCode,
                                                       std::vector<TileTranslationInput> tiles) override;
};

} // namespace kivoru
