#pragma once

#include "core/json.h"

#include <QString>

#include <optional>
#include <stdexcept>

namespace kivoru {

// The backend answered with a status outside 200-299. Text form (what()):
// "ApiException(<statusCode>): <message>".
class ApiException : public std::runtime_error {
public:
    ApiException(int statusCode, std::optional<QString> message, Json detail = nullptr);

    int statusCode() const { return m_statusCode; }
    const std::optional<QString> &message() const { return m_message; }
    // The error answer's "detail" member, or null.
    const Json &detail() const { return m_detail; }

private:
    int m_statusCode;
    std::optional<QString> m_message;
    Json m_detail;
};

// A backend call got no answer: no connection, a failed name lookup or TLS handshake, a
// reset connection, a time-out. Text form (what()): "OfflineException: <cause>".
class OfflineException : public std::runtime_error {
public:
    explicit OfflineException(QString cause);

    // The transport error, as text.
    const QString &cause() const { return m_cause; }

private:
    QString m_cause;
};

// An answer whose bytes are not what they claim to be: a streamed answer with a malformed
// UTF-8 sequence. Neither an error answer nor a missing one.
class MalformedAnswerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace kivoru
