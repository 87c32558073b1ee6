/*
 * Chooses the user messages for failed authentication and for a used-up AI allowance. A recognised
 * backend message wins over the HTTP status, which serves only as a fallback. authBackendError and
 * isAuthUserNotFound compare with one shared constant, so they agree on what counts as an unknown
 * account.
 */
#include "core/l10n/auth_messages.h"

namespace kivoru {

namespace {

constexpr QStringView kUserNotFound = u"No account found for this email";

} // namespace

QString authBackendError(const AppLocalizations &l10n, const std::optional<QString> &message, int status)
{
    if (message) {
        if (*message == kUserNotFound)
            return l10n.authNoAccount();
        if (*message == u"Incorrect email or password")
            return l10n.authIncorrectCredentials();
        if (*message == u"Email not verified")
            return l10n.authEmailNotVerified();
        if (*message == u"Email already registered")
            return l10n.authEmailAlreadyRegistered();
    }
    // An unrecognised message also ends up here, so an unknown text with status 429 still gives
    // the wording for too many attempts.
    if (status == 429)
        return l10n.authTooManyAttempts();
    if (status == 401 || status == 403)
        return l10n.authIncorrectCredentials();
    return l10n.errorTryAgain();
}

bool isAuthUserNotFound(const std::optional<QString> &message)
{
    return message && *message == kUserNotFound;
}

QString aiQuotaExhaustedMessage(const AppLocalizations &l10n, const std::optional<DateTime> &renewsAt)
{
    if (!renewsAt)
        return l10n.aiQuotaExhausted();
    const DateTime::Fields f = renewsAt->fields();
    // Zero padding keeps the widths fixed: 5 March 2025 is written as 05/03/2025.
    const QString date = QStringLiteral("%1/%2/%3")
                             .arg(f.day, 2, 10, QLatin1Char('0'))
                             .arg(f.month, 2, 10, QLatin1Char('0'))
                             .arg(f.year, 4, 10, QLatin1Char('0'));
    return l10n.aiQuotaExhaustedRenewsOn(date);
}

} // namespace kivoru
