#include "app/app_entry.h"
#include "desktop_url_launcher.h"

#include <QApplication>

#include <memory>

int main(int argc, char *argv[])
{
    QApplication::setApplicationName(QStringLiteral("Kivoru"));
    QApplication::setOrganizationName(QStringLiteral("Kivoru"));
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(true);
    kivoru::UrlLauncher::setInstance(std::make_shared<kivoru::DesktopUrlLauncher>());
    return kivoru::runApp();
}
