#pragma once

#include <QCoro/QCoroTask>

namespace kivoru {

// The one-time repair that gives catalogue tiles their own pictogram identifier.
class KivoruIdBackfill {
public:
    virtual ~KivoruIdBackfill() = default;

    // Runs the repair unless it has already run; errors pass to the caller.
    virtual QCoro::Task<> run() = 0;
};

} // namespace kivoru
