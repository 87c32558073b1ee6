#pragma once

#include <QCoro/QCoroTask>

namespace kivoru {

// Keeps the built-in boards that every installation needs.
class TemplateBoardSeeder {
public:
    virtual ~TemplateBoardSeeder() = default;

    // Makes the locked Hebrew keyboard board again when it is missing or incomplete; errors
    // pass to the caller.
    virtual QCoro::Task<> seedKeyboardIfMissing() = 0;
};

} // namespace kivoru
