#include "app/app_entry.h"
#include "desktop_url_launcher.h"
#include "keychain_secure_storage.h"
#include "platform/app_directories.h"
#include "platform/ini_file_preferences.h"

#include <QApplication>

#include <memory>

int main(int argc, char *argv[])
{
    QApplication::setApplicationName(QStringLiteral("Kivoru"));
    QApplication::setOrganizationName(QStringLiteral("Kivoru"));
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(true);
    kivoru::UrlLauncher::setInstance(std::make_shared<kivoru::DesktopUrlLauncher>());
    kivoru::SecureStorage::setInstance(
        std::make_shared<kivoru::KeychainSecureStorage>(QApplication::applicationName()));
    kivoru::Preferences::setInstance(std::make_shared<kivoru::IniFilePreferences>(
        kivoru::appDataDirectory() + QStringLiteral("/preferences.ini")));
    return kivoru::runApp();
}
