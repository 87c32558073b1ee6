#pragma once

#include "core/unhandled_error.h"

#include <string>
#include <vector>

namespace kivoru::test {

// Collects what is reported as unhandled while it lives, then restores the previous handler.
class UnhandledErrors {
public:
    UnhandledErrors()
    {
        m_previous = setUnhandledErrorHandler(
            [this](std::exception_ptr error) { texts.push_back(errorText(error).toStdString()); });
    }
    ~UnhandledErrors() { setUnhandledErrorHandler(m_previous); }
    UnhandledErrors(const UnhandledErrors &) = delete;
    UnhandledErrors &operator=(const UnhandledErrors &) = delete;

    std::vector<std::string> texts;

private:
    UnhandledErrorHandler m_previous;
};

} // namespace kivoru::test
