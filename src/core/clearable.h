#pragma once

#include <optional>
#include <utility>
#include <variant>

namespace kivoru {

// The "not given" state of a copy-with argument for a field that may be absent.
struct KeepMarker {
    friend bool operator==(KeepMarker, KeepMarker) = default;
};
inline constexpr KeepMarker keep{};

// A three-state copy-with argument: not given (keep the field), given as absent (clear it),
// or given a value (set it). Default-constructed, it keeps.
template <typename T> class Clearable {
public:
    Clearable() = default;
    Clearable(KeepMarker) {}
    Clearable(std::nullopt_t) : m_state(std::optional<T>{}) {}
    template <typename U>
    requires std::is_constructible_v<T, U &&> Clearable(U &&value)
        : m_state(std::optional<T>(T(std::forward<U>(value))))
    {
    }
    // Any optional argument is taken as the new value: empty clears, a value sets.
    Clearable(std::optional<T> value) : m_state(std::move(value)) {}

    bool isKeep() const { return std::holds_alternative<KeepMarker>(m_state); }

    // The field after applying this argument to its current value.
    std::optional<T> applyTo(const std::optional<T> &current) const
    {
        if (isKeep())
            return current;
        return std::get<std::optional<T>>(m_state);
    }

private:
    std::variant<KeepMarker, std::optional<T>> m_state;
};

// Plain copy-with argument for a field that can never be absent: empty keeps the field.
template <typename T> T applyOr(const std::optional<T> &argument, const T &current)
{
    return argument ? *argument : current;
}

} // namespace kivoru
