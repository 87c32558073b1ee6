#include "presentation/auth/auth_support.h"

#include "core/l10n/auth_messages.h"
#include "domain/services/api_exceptions.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

namespace kivoru {

const AppLocalizations &authTexts(const QWidget *widget)
{
    if (const AppLocalizations *texts = AppLocalizations::maybeOf(widget))
        return *texts;
    static const std::unique_ptr<AppLocalizations> fallback = lookupAppLocalizations(QStringLiteral("he"));
    return *fallback;
}

void retranslateTree(QWidget *root)
{
    // Handlers may replace children; those gone by their turn are skipped.
    QList<QPointer<QWidget>> widgets{root};
    for (QWidget *child : root->findChildren<QWidget *>())
        widgets.append(child);
    for (const QPointer<QWidget> &widget : widgets) {
        if (!widget)
            continue;
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(widget, &change);
    }
}

QString directedLabel(const QString &text, const QWidget *widget)
{
    return widget->layoutDirection() == Qt::RightToLeft && !text.isEmpty() ? text + QChar(0x200F) : text;
}

LocalizedText authFailureText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const OfflineException &) {
        return [](const AppLocalizations &t) { return t.authOffline(); };
    } catch (const ApiException &refusal) {
        return [message = refusal.message(), status = refusal.statusCode()](const AppLocalizations &t) {
            return authBackendError(t, message, status);
        };
    } catch (const std::exception &) {
        // Any other failure (an answer of the wrong shape, no session service): try again.
    }
    return [](const AppLocalizations &t) { return t.errorTryAgain(); };
}

bool isUnknownAccount(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &refusal) {
        return isAuthUserNotFound(refusal.message());
    } catch (const std::exception &) {
        // Only the backend's refusal names an unknown account.
    }
    return false;
}

} // namespace kivoru
