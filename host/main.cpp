#include "app/app_entry.h"
#include "main_window.h"
#include "platform/plugin_registry.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication::setApplicationName(QStringLiteral("Kivoru"));
    QApplication::setOrganizationName(QStringLiteral("Kivoru"));
    QApplication app(argc, argv);
    // Closing the last window quits the program.
    QApplication::setQuitOnLastWindowClosed(true);

    kivoru::PluginRegistry plugins;
    MainWindow window(plugins);
    window.show();
    return kivoru::runApp(*window.content(), plugins);
}
