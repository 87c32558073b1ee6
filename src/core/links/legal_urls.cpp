/*
 * Builds the privacy, terms and documentation addresses for a language. The two web pages carry
 * the language in the query and the documentation carries it in the path, while Hebrew adds
 * nothing in either case. Codes are normalised before they are compared, so "iw" counts as Hebrew.
 */
#include "core/links/legal_urls.h"

#include "core/l10n/language_code.h"

#include <QUrl>
#include <QUrlQuery>

namespace kivoru {

LinkSettings LinkSettings::fromBuild()
{
    return {QStringLiteral(KIVORU_WEB_DASHBOARD_URL), QStringLiteral(KIVORU_DOCS_URL)};
}

QString withLang(const QString &address, const QString &lang)
{
    const QString code = normalizeLanguageCode(lang);
    if (code == u"he")
        return address;
    QUrl url(address);
    const QUrlQuery query(url);
    QList<std::pair<QString, QString>> items;
    bool replaced = false;
    for (const auto &item : query.queryItems(QUrl::FullyDecoded)) {
        // The first lang keeps its place and takes the new code, and later duplicates are dropped:
        // for "en", a=1&lang=ar&b=2&lang=fr becomes a=1&lang=en&b=2.
        if (item.first != u"lang") {
            items.append(item);
        } else if (!replaced) {
            items.append({item.first, code});
            replaced = true;
        }
    }
    if (!replaced)
        items.append({QStringLiteral("lang"), code});
    QUrlQuery updated;
    updated.setQueryItems(items);
    url.setQuery(updated);
    return url.toString();
}

QString privacyPolicyUrlFor(const QString &lang, const LinkSettings &settings)
{
    return withLang(settings.webDashboardUrl + QStringLiteral("/privacy"), lang);
}

QString termsOfServiceUrlFor(const QString &lang, const LinkSettings &settings)
{
    return withLang(settings.webDashboardUrl + QStringLiteral("/terms"), lang);
}

QString docsUrlFor(const QString &lang, const LinkSettings &settings)
{
    const QString code = normalizeLanguageCode(lang);
    if (code == u"he")
        return settings.docsUrl;
    // The parts are joined as they are, so a docsUrl that ends in a slash would give a double
    // slash.
    return settings.docsUrl + u'/' + code + u'/';
}

} // namespace kivoru
