#include "presentation/theme/localization_scope.h"

#include "core/l10n/language_code.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <map>
#include <memory>
#include <stdexcept>

namespace kivoru {

namespace {

constexpr char kScopeProperty[] = "kivoruLocalizationScope";

// The objects hold no state, so one per language serves every scope.
const AppLocalizations &sharedLocalizations(const QString &code)
{
    static std::map<QString, std::unique_ptr<AppLocalizations>> cache;
    auto &slot = cache[code];
    if (!slot)
        slot = lookupAppLocalizations(code);
    return *slot;
}

} // namespace

void setLocalizationScope(QWidget *scope, const QLocale &locale)
{
    const QString code = languageCodeOf(locale);
    // Fails here, where the mistake is made, rather than at the first text.
    sharedLocalizations(code);
    scope->setProperty(kScopeProperty, code);
    scope->setLocale(locale);
    scope->setLayoutDirection(code == u"he" || code == u"ar" ? Qt::RightToLeft : Qt::LeftToRight);
    // The toolkit's own signal to retranslate; a locale change alone is not sent when the
    // locale happens to equal the previous one.
    QEvent languageChange(QEvent::LanguageChange);
    QCoreApplication::sendEvent(scope, &languageChange);
    for (QWidget *child : scope->findChildren<QWidget *>())
        QCoreApplication::sendEvent(child, &languageChange);
}

std::optional<QString> scopeLanguageOf(const QWidget *context)
{
    for (const QWidget *w = context; w; w = w->parentWidget()) {
        const QVariant code = w->property(kScopeProperty);
        if (code.isValid())
            return code.toString();
    }
    return std::nullopt;
}

const AppLocalizations *AppLocalizations::maybeOf(const QWidget *context)
{
    const auto code = scopeLanguageOf(context);
    return code ? &sharedLocalizations(*code) : nullptr;
}

const AppLocalizations &AppLocalizations::of(const QWidget *context)
{
    if (const AppLocalizations *found = maybeOf(context))
        return *found;
    throw std::logic_error("AppLocalizations::of called outside every localisation scope");
}

const AppLocalizations &l10n(const QWidget *context)
{
    return AppLocalizations::of(context);
}

const AppLocalizations &l10nFor(AppLanguage language)
{
    return sharedLocalizations(appLanguageCode(language));
}

const AppLocalizations &l10nOr(const QWidget *context, AppLanguage fallback)
{
    if (const AppLocalizations *found = AppLocalizations::maybeOf(context))
        return *found;
    return l10nFor(fallback);
}

AppLanguage brandLanguageOf(const QWidget *context)
{
    const QString code = scopeLanguageOf(context).value_or(languageCodeOf(context->locale()));
    if (code == u"ar")
        return AppLanguage::ar;
    if (code == u"en")
        return AppLanguage::en;
    return AppLanguage::he;
}

} // namespace kivoru
