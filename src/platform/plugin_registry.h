#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace kivoru {

// The platform plug-ins through which the application reaches the operating system, in the
// fixed order in which the host registers them.
enum class PluginKind {
    audioPlayback,
    connectivity,
    deviceInfo,
    fileSelection,
    secureStorage,
    textToSpeech,
    packageInfo,
    directories,
    analytics,
    printing,
    recording,
    sharing,
    preferences,
    speechRecognition,
    sqlite,
    urlLauncher,
};

QString pluginKindName(PluginKind kind);

// The host's plug-ins: an ordered list of named registrations, filled once by the host and
// installed by the application at start, before anything can call a plug-in.
class PluginRegistry {
public:
    struct Registration {
        PluginKind kind;
        // The class that implements the plug-in.
        QString name;
        // Makes the implementation reachable (sets its interface's instance); may be empty
        // for a plug-in that needs nothing installed.
        std::function<void()> install;
    };

    // Adds a registration after the ones before it. Throws std::logic_error when the kind is
    // already registered or comes before the last registered kind in the fixed order, or
    // once the registry has been installed.
    void add(PluginKind kind, QString name, std::function<void()> install = {});

    const std::vector<Registration> &registrations() const { return m_registrations; }
    bool contains(PluginKind kind) const;
    // The implementing class registered for the kind, or none.
    std::optional<QString> nameOf(PluginKind kind) const;

    // Runs every registration's install in order; only the first call does anything.
    void installAll();
    bool isInstalled() const { return m_installed; }

private:
    std::vector<Registration> m_registrations;
    bool m_installed = false;
};

} // namespace kivoru
