/*
 * Registers the bundled font files with Qt and builds the QFont objects for body text and titles.
 * Title fonts trigger the registration themselves, while both body overloads end in the same
 * construction from a text style. Families are given as ordered lists, so Qt falls back to a later
 * name when an earlier one is missing or lacks a glyph.
 */
#include "presentation/theme/app_fonts.h"

#include "data/services/debug_log_service.h"
#include "platform/app_directories.h"

#include <QFontDatabase>

#include <cmath>

namespace kivoru {

QStringList loadAppFonts()
{
    // The static initialiser runs once, so a file that failed to load is not retried by later
    // calls.
    static const QStringList families = [] {
        QStringList loaded;
        const QString dir = assetsDirectory() + QStringLiteral("/fonts/");
        for (const char *file : {"Heebo-Regular.ttf", "Heebo-Bold.ttf", "NotoSansArabic-Regular.ttf",
                                 "NotoSansHebrew-Regular.ttf", "SuezOne-Regular.ttf", "Lalezar-Regular.ttf"}) {
            const QString path = dir + QLatin1String(file);
            const int id = QFontDatabase::addApplicationFont(path);
            if (id < 0) {
                DebugLogService::shared().log(QStringLiteral("[Theme] Font not loaded: ") + path, std::nullopt,
                                              std::nullopt, QStringLiteral("warn"));
                continue;
            }
            for (const QString &family : QFontDatabase::applicationFontFamilies(id)) {
                // Files can share a family, as regular and bold cuts usually do; each name is kept
                // once, in load order.
                if (!loaded.contains(family))
                    loaded.append(family);
            }
        }
        return loaded;
    }();
    return families;
}

QFont appFont(const TextStyleSpec &style)
{
    QFont font;
    font.setFamilies(appFontFamilies());
    // Rounds to whole pixels, so 14.5 gives 15; 0.3 rounds to 0 and is raised to 1, because Qt
    // rejects sizes of zero or less.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(style.size))));
    font.setWeight(static_cast<QFont::Weight>(style.weight));
    return font;
}

QFont appFont(int pixelSize, int weight)
{
    return appFont(TextStyleSpec{static_cast<double>(pixelSize), weight, {}});
}

QStringList titleFontFamilies(AppLanguage brandLanguage)
{
    if (brandLanguage == AppLanguage::ar)
        return {QStringLiteral("Lalezar"), QStringLiteral("NotoSansArabic"), QStringLiteral("Noto Sans Arabic")};
    return {QStringLiteral("SuezOne"), QStringLiteral("Suez One"), QStringLiteral("NotoSansArabic"),
            QStringLiteral("Noto Sans Arabic")};
}

QFont titleFont(AppLanguage brandLanguage, int pixelSize)
{
    // Registration must come first, or the bundled title families could not be matched by name.
    loadAppFonts();
    QFont font;
    font.setFamilies(titleFontFamilies(brandLanguage));
    font.setPixelSize(pixelSize);
    return font;
}

} // namespace kivoru
