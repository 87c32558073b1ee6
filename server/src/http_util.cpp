/*
 * Small helpers between the HTTP library and the server's handlers. One half puts a status and a
 * body on a response, the other takes paths, form fields, tokens and JSON bodies out of a request.
 * When a reader gives nothing, it matters which one it was: jsonObjectBody() and jsonListBody()
 * have then already answered, so the caller just returns, while bearerToken() and textField()
 * leave the response alone. Field errors are gathered in a ValidationErrors, which the caller must
 * check with empty() and send with answer().
 */
#include "http_util.h"

#include <algorithm>
#include <cctype>

namespace kivoru::server {

std::string jsonText(const Json &value)
{
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void answerJson(httplib::Response &res, int status, const Json &body)
{
    res.status = status;
    res.set_content(jsonText(body), "application/json");
}

void answerDetail(httplib::Response &res, int status, const Json &detail)
{
    answerJson(res, status, Json{{"detail", detail}});
}

// Works byte by byte in a single pass: the five special characters are ASCII, so multi-byte UTF-8
// passes through unchanged, and the "&" of an entity just written is not escaped again. Both kinds
// of quote are covered, so the result also fits inside a quoted attribute.
std::string htmlEscape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// The title and message are escaped here, but extraHtml goes in as markup. A caller that builds it
// from texts must run those through htmlEscape() first.
void answerHtml(httplib::Response &res, int status, std::string_view title, std::string_view message,
                std::string_view extraHtml)
{
    std::string page = "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
                       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
                       "<title>" +
                       htmlEscape(title) +
                       "</title>"
                       "<style>body{font-family:sans-serif;max-width:28rem;margin:3rem auto;padding:0 1rem}"
                       "input,button{font-size:1rem;padding:.4rem;margin:.3rem 0;width:100%;box-sizing:border-box}"
                       "</style></head><body><h1>" +
                       htmlEscape(title) + "</h1><p>" + htmlEscape(message) + "</p>" + std::string(extraHtml) +
                       "</body></html>\n";
    res.status = status;
    res.set_content(page, "text/html; charset=utf-8");
}

// Without a "?" find() gives npos and the whole target is kept. Split the result into segments
// before using pathDecode(): decoded first, a "%2F" inside a segment would look like a separator.
std::string rawPath(const httplib::Request &req)
{
    return req.target.substr(0, req.target.find('?'));
}

namespace {

// Decodes once, from left to right, and does not look again at what it has written: "%2541"
// becomes "%41", not "A". The plus is tested on the raw text, so "%2B" yields a real "+" even in a
// form.
std::string percentDecode(std::string_view text, bool plusIsBlank)
{
    const auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (plusIsBlank && text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
            // For "%D7" this is 13 * 16 + 7 = 215, stored as one byte; a longer UTF-8 character
            // comes together over several escapes. An escape cut off at the end, such as "%4",
            // fails the length test above and is copied as text.
            out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace

std::string formDecode(std::string_view text)
{
    return percentDecode(text, true);
}

std::string pathDecode(std::string_view text)
{
    return percentDecode(text, false);
}

// Splits at "&" and "=" before decoding, so "%26" and "%3D" inside a value do not cut it.
// "a=1&b&a=2" gives a = "1" and b = "": a name without "=" gets an empty value, and emplace()
// leaves an existing name untouched.
std::map<std::string, std::string> parseForm(std::string_view body)
{
    std::map<std::string, std::string> fields;
    std::size_t start = 0;
    while (start <= body.size()) {
        auto end = body.find('&', start);
        if (end == std::string_view::npos) {
            end = body.size();
        }
        const auto pair = body.substr(start, end - start);
        if (!pair.empty()) {
            const auto equals = pair.find('=');
            const auto name = formDecode(pair.substr(0, equals));
            const auto value = equals == std::string_view::npos ? std::string() : formDecode(pair.substr(equals + 1));
            fields.emplace(name, value);
        }
        start = end + 1;
    }
    return fields;
}

bool isFormBody(const httplib::Request &req)
{
    std::string type = req.get_header_value("Content-Type");
    std::transform(type.begin(), type.end(), type.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // A prefix is compared because parameters such as "; charset=utf-8" may follow the type.
    return type.rfind("application/x-www-form-urlencoded", 0) == 0;
}

// The scheme is matched in any letter case, and blanks around the token are dropped: "bearer   abc
// " gives "abc". A header with no blank, another scheme or an empty token gives nothing.
std::optional<std::string> bearerToken(const httplib::Request &req)
{
    if (!req.has_header("Authorization")) {
        return std::nullopt;
    }
    const std::string value = req.get_header_value("Authorization");
    const auto space = value.find(' ');
    if (space == std::string::npos) {
        return std::nullopt;
    }
    std::string scheme = value.substr(0, space);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const auto tokenStart = value.find_first_not_of(' ', space);
    std::string token = tokenStart == std::string::npos ? std::string() : value.substr(tokenStart);
    while (!token.empty() && token.back() == ' ') {
        token.pop_back();
    }
    if (scheme != "bearer" || token.empty()) {
        return std::nullopt;
    }
    return token;
}

void ValidationErrors::add(std::vector<std::string> location, std::string message, std::string type)
{
    m_errors.push_back(Json{{"loc", location}, {"msg", message}, {"type", type}});
}

void ValidationErrors::answer(httplib::Response &res) const
{
    answerDetail(res, 422, m_errors);
}

namespace {

// Gives the parsed body, or nothing after having answered: 422 for an empty body, in the same form
// as a missing field, and 400 for broken JSON or the wrong kind of value.
std::optional<Json> jsonBody(const httplib::Request &req, httplib::Response &res, bool list)
{
    if (req.body.empty()) {
        ValidationErrors errors;
        errors.add({"body"}, "Field required", "missing");
        errors.answer(res);
        return std::nullopt;
    }
    // The false turns off exceptions; a syntax error then shows as a discarded value, which must
    // be tested before the kind is.
    Json body = Json::parse(req.body, nullptr, false);
    if (body.is_discarded()) {
        answerDetail(res, 400, "The request body is not valid JSON");
        return std::nullopt;
    }
    if (list ? !body.is_array() : !body.is_object()) {
        answerDetail(res, 400,
                     list ? "The request body must be a JSON list" : "The request body must be a JSON object");
        return std::nullopt;
    }
    return body;
}

} // namespace

std::optional<Json> jsonObjectBody(const httplib::Request &req, httplib::Response &res)
{
    return jsonBody(req, res, false);
}

std::optional<Json> jsonListBody(const httplib::Request &req, httplib::Response &res)
{
    return jsonBody(req, res, true);
}

std::optional<std::string> textField(const Json &body, const char *name, ValidationErrors &errors)
{
    // contains() has to come first: operator[] on a const object requires the key to exist. An
    // explicit null counts as missing.
    if (!body.contains(name) || body[name].is_null()) {
        errors.add({"body", name}, "Field required", "missing");
        return std::nullopt;
    }
    if (!body[name].is_string()) {
        errors.add({"body", name}, "Input should be a valid string", "string_type");
        return std::nullopt;
    }
    return body[name].get<std::string>();
}

} // namespace kivoru::server
