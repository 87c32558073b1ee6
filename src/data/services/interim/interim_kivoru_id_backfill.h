#pragma once

#include "domain/services/kivoru_id_backfill.h"

namespace kivoru {

// Until the picture catalogue's repair exists, there is nothing to repair.
class InterimKivoruIdBackfill : public KivoruIdBackfill {
public:
    QCoro::Task<> run() override { co_return; }
};

} // namespace kivoru
