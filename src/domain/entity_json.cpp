/*
 * Wraps the optional readers of the json namespace with range checks and defaults, and builds the
 * matching JSON values for writing. Defaults replace only absent values, so type errors pass
 * through to the caller.
 */
#include "domain/entity_json.h"

#include <limits>
#include <string>

namespace kivoru::entity_json {

std::optional<int> optInt32(const Json &object, std::string_view key)
{
    const auto value = json::optInt(object, key);
    if (!value)
        return std::nullopt;
    // The check comes before the cast: with a 32-bit int, 2147483648 throws instead of turning
    // into another number.
    if (*value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max())
        throw JsonTypeError("\"" + std::string(key) + "\" must be an integer in range");
    return static_cast<int>(*value);
}

int intOr(const Json &object, std::string_view key, int fallback)
{
    return optInt32(object, key).value_or(fallback);
}

bool boolOr(const Json &object, std::string_view key, bool fallback)
{
    return json::optBool(object, key).value_or(fallback);
}

double doubleOr(const Json &object, std::string_view key, double fallback)
{
    return json::optDouble(object, key).value_or(fallback);
}

QString stringOr(const Json &object, std::string_view key, const QString &fallback)
{
    auto value = json::optString(object, key);
    return value ? *value : fallback;
}

Json text(const QString &value)
{
    return Json(value.toStdString());
}

Json optionalInt(const std::optional<int> &value)
{
    // An absent value becomes an explicit JSON null, which optInt32 reads back as absent.
    return value ? Json(*value) : Json(nullptr);
}

} // namespace kivoru::entity_json
