#include "platform/plugin_registry.h"

#include <stdexcept>

namespace kivoru {

QString pluginKindName(PluginKind kind)
{
    switch (kind) {
    case PluginKind::audioPlayback:
        return QStringLiteral("audio playback");
    case PluginKind::connectivity:
        return QStringLiteral("connectivity");
    case PluginKind::deviceInfo:
        return QStringLiteral("device information");
    case PluginKind::fileSelection:
        return QStringLiteral("file selection");
    case PluginKind::secureStorage:
        return QStringLiteral("secure storage");
    case PluginKind::textToSpeech:
        return QStringLiteral("text to speech");
    case PluginKind::packageInfo:
        return QStringLiteral("package information");
    case PluginKind::directories:
        return QStringLiteral("directories");
    case PluginKind::analytics:
        return QStringLiteral("analytics");
    case PluginKind::printing:
        return QStringLiteral("printing");
    case PluginKind::recording:
        return QStringLiteral("recording");
    case PluginKind::sharing:
        return QStringLiteral("sharing");
    case PluginKind::preferences:
        return QStringLiteral("preferences");
    case PluginKind::speechRecognition:
        return QStringLiteral("speech recognition");
    case PluginKind::sqlite:
        return QStringLiteral("SQLite");
    case PluginKind::urlLauncher:
        return QStringLiteral("links");
    }
    return QStringLiteral("unknown");
}

void PluginRegistry::add(PluginKind kind, QString name, std::function<void()> install)
{
    if (m_installed)
        throw std::logic_error("plug-ins are registered before they are installed");
    if (!m_registrations.empty() && kind <= m_registrations.back().kind)
        throw std::logic_error("plug-in out of order: " + pluginKindName(kind).toStdString() + " after " +
                               pluginKindName(m_registrations.back().kind).toStdString());
    m_registrations.push_back({kind, std::move(name), std::move(install)});
}

bool PluginRegistry::contains(PluginKind kind) const
{
    return nameOf(kind).has_value();
}

std::optional<QString> PluginRegistry::nameOf(PluginKind kind) const
{
    for (const Registration &registration : m_registrations) {
        if (registration.kind == kind)
            return registration.name;
    }
    return std::nullopt;
}

void PluginRegistry::installAll()
{
    if (m_installed)
        return;
    m_installed = true;
    for (const Registration &registration : m_registrations) {
        if (registration.install)
            registration.install();
    }
}

} // namespace kivoru
