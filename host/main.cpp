#include "app/app_entry.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication::setApplicationName(QStringLiteral("Kivoru"));
    QApplication::setOrganizationName(QStringLiteral("Kivoru"));
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(true);
    return kivoru::runApp();
}
