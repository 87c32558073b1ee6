#pragma once

// Field readers and writers shared by the entities' JSON forms. The readers are strict:
// a present value of the wrong JSON type throws, a missing or null one takes the default.

#include "core/json.h"
#include "domain/enums.h"

#include <QString>

#include <optional>
#include <string_view>

namespace kivoru::entity_json {

// An integer that must fit the field's int; a larger one is as wrong as a text.
std::optional<int> optInt32(const Json &object, std::string_view key);
int intOr(const Json &object, std::string_view key, int fallback);
bool boolOr(const Json &object, std::string_view key, bool fallback);
double doubleOr(const Json &object, std::string_view key, double fallback);
QString stringOr(const Json &object, std::string_view key, const QString &fallback);

Json text(const QString &value);
Json optionalInt(const std::optional<int> &value);

// Enumerations never fail: a missing, null, non-text or unknown name takes the fallback.
template <typename E> E enumOr(const Json &object, std::string_view key)
{
    return enumFromJson<E>(json::member(object, key));
}

// Missing or null leaves the field absent; any other value reads by name with the fallback.
template <typename E> std::optional<E> optEnum(const Json &object, std::string_view key)
{
    const Json *value = json::member(object, key);
    if (!value)
        return std::nullopt;
    return enumFromJson<E>(value);
}

template <typename E> Json optionalEnum(const std::optional<E> &value)
{
    return value ? enumToJson(*value) : Json(nullptr);
}

} // namespace kivoru::entity_json
