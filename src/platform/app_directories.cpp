#include "platform/app_directories.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace kivoru {

QString appDataDirectory()
{
    QString dir = qEnvironmentVariable("KIVORU_DATA_DIR");
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(dir);
    return QDir(dir).absolutePath();
}

QString assetsDirectory()
{
    const QString fromEnv = qEnvironmentVariable("KIVORU_ASSETS_DIR");
    if (!fromEnv.isEmpty())
        return QDir(fromEnv).absolutePath();
    if (QCoreApplication::instance()) {
        const QDir besideProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/assets"));
        if (besideProgram.exists())
            return besideProgram.absolutePath();
    }
    return QStringLiteral(KIVORU_SOURCE_ASSETS_DIR);
}

} // namespace kivoru
