/*
 * Converts between optional C++ values and JSON members, with strict type checks on reading. The
 * readers go through member, which folds a missing key, a null and a non-object into one absent
 * result, and then check the JSON type before they convert. Dates are read as text first, so
 * optDate builds on optString, and the two readers for required keys turn an absent result into an
 * exception.
 */
#include "core/json.h"

namespace kivoru::json {
namespace {

// The expected text completes the sentence: for the key "count", optInt passes "an integer" and
// the message reads "count" must be an integer.
[[noreturn]] void typeError(std::string_view key, const char *expected)
{
    throw JsonTypeError("\"" + std::string(key) + "\" must be " + expected);
}

} // namespace

Json fromOptional(const std::optional<QString> &value)
{
    return value ? Json(value->toStdString()) : Json(nullptr);
}
Json fromOptional(const std::optional<std::int64_t> &value)
{
    return value ? Json(*value) : Json(nullptr);
}
Json fromOptional(const std::optional<double> &value)
{
    return value ? real(*value) : Json(nullptr);
}
Json fromOptional(const std::optional<bool> &value)
{
    return value ? Json(*value) : Json(nullptr);
}
Json fromOptional(const std::optional<DateTime> &value)
{
    return value ? Json(value->toIso8601().toStdString()) : Json(nullptr);
}

Json real(double value)
{
    return Json(static_cast<double>(value));
}

const Json *member(const Json &object, std::string_view key)
{
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    // The pointer refers into the object itself, so it is valid only while the object lives and is
    // not changed.
    return &*it;
}

std::optional<QString> optString(const Json &object, std::string_view key)
{
    const Json *v = member(object, key);
    if (!v)
        return std::nullopt;
    if (!v->is_string())
        typeError(key, "a text");
    return QString::fromStdString(v->get_ref<const std::string &>());
}

std::optional<std::int64_t> optInt(const Json &object, std::string_view key)
{
    const Json *v = member(object, key);
    if (!v)
        return std::nullopt;
    // This test must come before the general integer test, which is also true for unsigned values.
    // Without the range check, 9223372036854775808 would turn negative in the cast.
    if (v->is_number_unsigned()) {
        const auto u = v->get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(INT64_MAX))
            typeError(key, "an integer in range");
        return static_cast<std::int64_t>(u);
    }
    if (!v->is_number_integer())
        typeError(key, "an integer");
    return v->get<std::int64_t>();
}

std::optional<double> optDouble(const Json &object, std::string_view key)
{
    const Json *v = member(object, key);
    if (!v)
        return std::nullopt;
    // Integers pass too; one beyond 2^53 may be rounded by the conversion to double.
    if (!v->is_number())
        typeError(key, "a number");
    return v->get<double>();
}

std::optional<bool> optBool(const Json &object, std::string_view key)
{
    const Json *v = member(object, key);
    if (!v)
        return std::nullopt;
    if (!v->is_boolean())
        typeError(key, "a boolean");
    return v->get<bool>();
}

std::optional<DateTime> optDate(const Json &object, std::string_view key)
{
    const auto text = optString(object, key);
    if (!text)
        return std::nullopt;
    auto parsed = DateTime::parseIso8601(*text);
    // A value of the wrong JSON type has already thrown in optString, so only the content can fail
    // here.
    if (!parsed)
        throw JsonFormatError("\"" + std::string(key) + "\" is not an ISO-8601 date: " + text->toStdString());
    return parsed;
}

QString requireString(const Json &object, std::string_view key)
{
    auto v = optString(object, key);
    if (!v)
        typeError(key, "present");
    return *v;
}

DateTime requireDate(const Json &object, std::string_view key)
{
    auto v = optDate(object, key);
    if (!v)
        typeError(key, "present");
    return *v;
}

void requireObject(const Json &value, std::string_view what)
{
    if (!value.is_object())
        throw JsonTypeError(std::string(what) + " must be a JSON object");
}

QString describe(const Json *value)
{
    // A null pointer is accepted, so the result of member can be passed in directly.
    if (!value || value->is_null())
        return QStringLiteral("null");
    if (value->is_string())
        return QString::fromStdString(value->get<std::string>());
    return QString::fromStdString(value->dump());
}

} // namespace kivoru::json
