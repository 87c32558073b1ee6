/*
 * Finds the data and assets folders, with environment variables taking precedence, and narrows
 * permissions through POSIX calls. appDataDirectory creates its folder first and then tightens it
 * with keepOwnerOnly, on every call.
 */
#include "platform/app_directories.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kivoru {

QString appDataDirectory()
{
    QString dir = qEnvironmentVariable("KIVORU_DATA_DIR");
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(dir);
    keepOwnerOnly(dir);
    return QDir(dir).absolutePath();
}

void keepOwnerOnly(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat status {};
    // A path that cannot be examined, such as a missing one, is left alone without an error.
    if (::stat(name.constData(), &status) != 0)
        return;
    // Keeps the owner's bits and the sticky bit: 0755 becomes 0700, and 0640 becomes 0600.
    const mode_t kept = status.st_mode & (S_IRWXU | S_ISVTX);
    if ((status.st_mode & 07777) != kept)
        ::chmod(name.constData(), kept);
}

void createOwnerOnlyFile(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    // O_EXCL makes the check and the creation one step, and the mode applies from the start; a
    // later chmod would leave a gap.
    const int file = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (file >= 0)
        ::close(file);
    else
        keepOwnerOnly(path);
}

QString assetsDirectory()
{
    const QString fromEnv = qEnvironmentVariable("KIVORU_ASSETS_DIR");
    if (!fromEnv.isEmpty())
        return QDir(fromEnv).absolutePath();
    // applicationDirPath() needs an application object, so without one this step is passed over.
    if (QCoreApplication::instance()) {
        const QDir besideProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/assets"));
        if (besideProgram.exists())
            return besideProgram.absolutePath();
    }
    return QStringLiteral(KIVORU_SOURCE_ASSETS_DIR);
}

} // namespace kivoru
