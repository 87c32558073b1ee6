#pragma once

#include <QString>

namespace kivoru {

// The addresses behind the legal and documentation links. Both are settings of the build
// (KIVORU_WEB_DASHBOARD_URL, KIVORU_DOCS_URL) and empty unless the build names them.
struct LinkSettings {
    QString webDashboardUrl;
    QString docsUrl;

    static LinkSettings fromBuild();
};

// The privacy page: the dashboard address + "/privacy", with the query parameter lang=<code>
// for every language but Hebrew.
QString privacyPolicyUrlFor(const QString &lang, const LinkSettings &settings = LinkSettings::fromBuild());
// The terms page, built like the privacy page from "/terms".
QString termsOfServiceUrlFor(const QString &lang, const LinkSettings &settings = LinkSettings::fromBuild());
// The user guide: the documentation address itself for Hebrew, else the address + "/" +
// code + "/".
QString docsUrlFor(const QString &lang, const LinkSettings &settings = LinkSettings::fromBuild());

// The address unchanged for Hebrew; otherwise with its query parameter "lang" set to the
// code, other query parameters kept.
QString withLang(const QString &address, const QString &lang);

} // namespace kivoru
