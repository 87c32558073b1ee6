#include "presentation/home/collection_board_actions.h"

#include "core/unhandled_error.h"
#include "domain/repositories/board_repository.h"

namespace kivoru {

QString collectionErrorText(const std::exception_ptr &failure)
{
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const BoardStateError &refused) {
        return QStringLiteral("Bad state: ") + QString::fromUtf8(refused.what());
    } catch (...) {
    }
    return errorText(failure);
}

} // namespace kivoru
