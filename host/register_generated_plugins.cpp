#include "register_generated_plugins.h"

#include "data/services/posthog_client.h"
#include "desktop_package_info.h"
#include "desktop_url_launcher.h"
#include "keychain_secure_storage.h"
#include "platform/app_directories.h"
#include "platform/ini_file_preferences.h"
#include "platform/plugin_registry.h"

#include <QApplication>

#include <memory>

using kivoru::PluginKind;

// Plug-ins not listed here are added in their place in the order as they are built.
void RegisterGeneratedPlugins(kivoru::PluginRegistry &registry)
{
    registry.add(PluginKind::secureStorage, QStringLiteral("KeychainSecureStorage"), [] {
        kivoru::SecureStorage::setInstance(
            std::make_shared<kivoru::KeychainSecureStorage>(QApplication::applicationName()));
    });
    registry.add(PluginKind::packageInfo, QStringLiteral("DesktopPackageInfo"),
                 [] { kivoru::PackageInfo::setInstance(std::make_shared<kivoru::DesktopPackageInfo>()); });
    registry.add(PluginKind::analytics, QStringLiteral("PosthogClient"),
                 [] { kivoru::AnalyticsClient::setInstance(std::make_shared<kivoru::PosthogClient>()); });
    registry.add(PluginKind::preferences, QStringLiteral("IniFilePreferences"), [] {
        kivoru::Preferences::setInstance(std::make_shared<kivoru::IniFilePreferences>(
            kivoru::appDataDirectory() + QStringLiteral("/preferences.ini")));
    });
    // SQLite is linked into the application; nothing needs installing for it.
    registry.add(PluginKind::sqlite, QStringLiteral("SQLite"));
    registry.add(PluginKind::urlLauncher, QStringLiteral("DesktopUrlLauncher"),
                 [] { kivoru::UrlLauncher::setInstance(std::make_shared<kivoru::DesktopUrlLauncher>()); });
}
