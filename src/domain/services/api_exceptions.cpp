#include "domain/services/api_exceptions.h"

namespace kivoru {

ApiException::ApiException(int statusCode, std::optional<QString> message, Json detail)
    : std::runtime_error("ApiException(" + std::to_string(statusCode) +
                         "): " + (message ? message->toStdString() : std::string("null"))),
      m_statusCode(statusCode), m_message(std::move(message)), m_detail(std::move(detail))
{
}

OfflineException::OfflineException(QString cause)
    : std::runtime_error("OfflineException: " + cause.toStdString()), m_cause(std::move(cause))
{
}

} // namespace kivoru
