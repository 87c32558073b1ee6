#pragma once

#include "support/run_task.h"

#include <optional>

namespace kivoru::test {

// Runs a task that gives a value to its end and gives that value (rethrows its error).
template <typename T> T resultOf(QCoro::Task<T> task)
{
    std::optional<T> out;
    runTask([](QCoro::Task<T> inner, std::optional<T> &result) -> QCoro::Task<> {
        result.emplace(co_await std::move(inner));
    }(std::move(task), out));
    return std::move(*out);
}

} // namespace kivoru::test
