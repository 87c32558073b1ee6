#pragma once

#include "platform/provider_errors.h"

#include <concepts>
#include <cstddef>
#include <exception>
#include <optional>
#include <utility>
#include <variant>

namespace kivoru {

// The value of an asynchronous provider: loading, data or error.
template <typename T> class AsyncValue {
public:
    AsyncValue() = default; // loading
    static AsyncValue loading() { return AsyncValue(); }
    static AsyncValue data(T value) { return AsyncValue(std::in_place_index<1>, std::move(value)); }
    static AsyncValue error(std::exception_ptr error)
    {
        return AsyncValue(std::in_place_index<2>, Failure{std::move(error)});
    }

    bool isLoading() const { return m_state.index() == 0; }
    bool hasValue() const { return m_state.index() == 1; }
    bool hasError() const { return m_state.index() == 2; }

    std::optional<T> value() const
    {
        if (hasValue())
            return std::get<1>(m_state);
        return std::nullopt;
    }
    T valueOr(T fallback) const { return hasValue() ? std::get<1>(m_state) : std::move(fallback); }
    // The data; rethrows the error; throws ProviderStateError while loading.
    const T &requireValue() const
    {
        if (hasError())
            std::rethrow_exception(std::get<2>(m_state).error);
        if (isLoading())
            throw ProviderStateError("the value is still loading");
        return std::get<1>(m_state);
    }
    std::exception_ptr error() const { return hasError() ? std::get<2>(m_state).error : nullptr; }

    // Loading equals loading, errors are equal when they are the same error, data when the
    // values compare equal (never, for a type without operator==).
    friend bool operator==(const AsyncValue &a, const AsyncValue &b)
    {
        if (a.m_state.index() != b.m_state.index())
            return false;
        if (a.hasError())
            return std::get<2>(a.m_state).error == std::get<2>(b.m_state).error;
        if (a.hasValue()) {
            if constexpr (std::equality_comparable<T>)
                return std::get<1>(a.m_state) == std::get<1>(b.m_state);
            else
                return false;
        }
        return true;
    }

private:
    struct Loading {};
    struct Failure {
        std::exception_ptr error;
    };
    template <std::size_t I, typename V>
    AsyncValue(std::in_place_index_t<I> index, V &&value) : m_state(index, std::forward<V>(value))
    {
    }

    std::variant<Loading, T, Failure> m_state;
};

} // namespace kivoru
