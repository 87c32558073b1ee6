#pragma once

#include "core/date_time.h"

#include <QString>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kivoru {

// Key order and the integer/real distinction are part of the program's formats.
using Json = nlohmann::ordered_json;

// Any failure of a strict JSON reader.
class JsonReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A required key is missing, or a value has the wrong JSON type.
class JsonTypeError : public JsonReadError {
public:
    using JsonReadError::JsonReadError;
};

// A value of the right type whose content is not acceptable (a date that is not ISO-8601,
// an unknown kind).
class JsonFormatError : public JsonReadError {
public:
    using JsonReadError::JsonReadError;
};

namespace json {

inline QString toQString(const std::string &s)
{
    return QString::fromStdString(s);
}
inline std::string toStd(const QString &s)
{
    return s.toStdString();
}

Json fromOptional(const std::optional<QString> &value);
Json fromOptional(const std::optional<std::int64_t> &value);
Json fromOptional(const std::optional<double> &value);
Json fromOptional(const std::optional<bool> &value);
Json fromOptional(const std::optional<DateTime> &value);
// Always a JSON real, so 1.0 is written as 1.0 and not 1.
Json real(double value);

// The object's member, or nullptr when the key is missing or holds null.
const Json *member(const Json &object, std::string_view key);

// Strict readers over one member of an object. A missing key or a null value gives no
// value; a present value of another JSON type throws JsonTypeError. Integers must be
// JSON integers (4.0 is rejected); reals accept any JSON number.
std::optional<QString> optString(const Json &object, std::string_view key);
std::optional<std::int64_t> optInt(const Json &object, std::string_view key);
std::optional<double> optDouble(const Json &object, std::string_view key);
std::optional<bool> optBool(const Json &object, std::string_view key);
// A text that must read as ISO-8601; other text throws JsonFormatError.
std::optional<DateTime> optDate(const Json &object, std::string_view key);

// As above, but a missing or null value throws JsonTypeError.
QString requireString(const Json &object, std::string_view key);
DateTime requireDate(const Json &object, std::string_view key);

// Throws JsonTypeError unless the value is an object.
void requireObject(const Json &value, std::string_view what);

// A text of a JSON value for messages: strings without quotes, everything else dumped.
QString describe(const Json *value);

} // namespace json
} // namespace kivoru
