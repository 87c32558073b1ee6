#include "data/services/inspect_data_purge.h"

namespace kivoru {

// Nothing writes inspection data yet, so there is nothing to purge.
QCoro::Task<> purgeInspectData(ProviderContainer &)
{
    co_return;
}

} // namespace kivoru
