#include "presentation/theme/standard_control_translations.h"

#include "core/l10n/language_code.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace kivoru {

bool useStandardControlTranslations(const QLocale &locale)
{
    static std::unique_ptr<QTranslator> installed;
    static QString installedCode;

    const QString code = languageCodeOf(locale);
    if (installed && installedCode == code)
        return true;

    auto translator = std::make_unique<QTranslator>();
    const bool loaded =
        translator->load(QStringLiteral("qtbase_") + code, QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (installed) {
        QCoreApplication::removeTranslator(installed.get());
        installed.reset();
        installedCode.clear();
    }
    if (!loaded)
        return false;
    QCoreApplication::installTranslator(translator.get());
    installed = std::move(translator);
    installedCode = code;
    return true;
}

} // namespace kivoru
