#pragma once

#include "core/date_time.h"
#include "core/l10n/app_localizations.h"

#include <QString>

#include <optional>

namespace kivoru {

// The user message for a failed sign-in or registration. The backend's message is compared
// exactly with the four it is known to send; otherwise 429 means too many attempts, 401 and
// 403 mean wrong details and anything else is a general error.
QString authBackendError(const AppLocalizations &l10n, const std::optional<QString> &message, int status);

// True when the backend's message says that no account has the e-mail address.
bool isAuthUserNotFound(const std::optional<QString> &message);

// The message shown when the monthly AI allowance is used up. The renewal time is written
// as dd/MM/yyyy from its own calendar fields, without a change of zone.
QString aiQuotaExhaustedMessage(const AppLocalizations &l10n, const std::optional<DateTime> &renewsAt);

} // namespace kivoru
