#pragma once

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kivoru::server {

using Json = nlohmann::ordered_json;

// JSON text that never throws: invalid UTF-8 in texts becomes U+FFFD.
std::string jsonText(const Json &value);

void answerJson(httplib::Response &res, int status, const Json &body);
// {"detail": <detail>}
void answerDetail(httplib::Response &res, int status, const Json &detail);
void answerHtml(httplib::Response &res, int status, std::string_view title, std::string_view message,
                std::string_view extraHtml = {});

std::string htmlEscape(std::string_view text);

// The request target as received (still percent-encoded), without its query.
std::string rawPath(const httplib::Request &req);

// Percent-decoding of a form or query component ("+" is a blank). Malformed escapes stay as
// they are.
std::string formDecode(std::string_view text);
// Percent-decoding of one path segment: "+" stays "+". Malformed escapes stay as they are.
std::string pathDecode(std::string_view text);
// The fields of an application/x-www-form-urlencoded body; the first of repeated names wins.
std::map<std::string, std::string> parseForm(std::string_view body);
bool isFormBody(const httplib::Request &req);

// The token of an "Authorization: Bearer <token>" header, if any.
std::optional<std::string> bearerToken(const httplib::Request &req);

// Field errors answered as 422 in the form {"detail": [{"loc", "msg", "type"}]}.
class ValidationErrors {
public:
    void add(std::vector<std::string> location, std::string message, std::string type);
    bool empty() const { return m_errors.empty(); }
    void answer(httplib::Response &res) const;

private:
    Json m_errors = Json::array();
};

// A request's JSON object body. Answers 400 (not JSON, or not an object) and gives nothing.
std::optional<Json> jsonObjectBody(const httplib::Request &req, httplib::Response &res);

// A request's JSON list body. Answers 400 (not JSON, or not a list) and gives nothing.
std::optional<Json> jsonListBody(const httplib::Request &req, httplib::Response &res);

// Reads a required text member of a body object; records a field error when it is missing or
// not a text.
std::optional<std::string> textField(const Json &body, const char *name, ValidationErrors &errors);

} // namespace kivoru::server
