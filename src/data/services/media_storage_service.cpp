#include "data/services/media_storage_service.h"

#include "core/uuid.h"
#include "platform/app_directories.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

namespace kivoru {

namespace {

std::optional<QString> &storedBasePath()
{
    static std::optional<QString> path;
    return path;
}

bool isStrictlyInside(const QString &path, const QString &folder)
{
    return path.size() > folder.size() + 1 && path.startsWith(folder + QLatin1Char('/'));
}

// ".JPG" of "a.JPG", ".gz" of "a.tar.gz", nothing for "a" or ".hidden".
QString extensionOf(const QString &fileName)
{
    const auto dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? fileName.mid(dot) : QString();
}

struct CopyOutcome {
    enum Kind { copied, sourceMissing, failed } kind = failed;
    QString error;
};

} // namespace

QCoro::Task<> MediaStorageService::initialize()
{
    const QString base = appDataDirectory();
    storedBasePath() = base;
    for (const char *folder : {imagesFolder, audioFolder}) {
        const QString path = base + QLatin1Char('/') + QLatin1String(folder);
        if (!QDir().mkpath(path) || !QFileInfo(path).isDir())
            throw MediaStorageError("Unable to create the media folder " + path.toStdString());
    }
    co_return;
}

QString MediaStorageService::basePath()
{
    if (!storedBasePath())
        throw std::logic_error("MediaStorageService used before initialize()");
    return *storedBasePath();
}

std::optional<QString> MediaStorageService::existingMediaFile(const QString &reference)
{
    if (reference.trimmed().isEmpty())
        return std::nullopt;
    const QString base = basePath();
    const QString mediaRoot = QDir::cleanPath(base + QLatin1Char('/') + QLatin1String(mediaFolder));
    const QString path = QDir::cleanPath(QDir(base).filePath(reference));
    if (!isStrictlyInside(path, mediaRoot))
        return std::nullopt;
    const QFileInfo info(path);
    if (!info.isFile())
        return std::nullopt;
    // A link inside the folder may still point out of it.
    const QString canonicalRoot = QFileInfo(mediaRoot).canonicalFilePath();
    if (canonicalRoot.isEmpty() || !isStrictlyInside(info.canonicalFilePath(), canonicalRoot))
        return std::nullopt;
    return path;
}

QCoro::Task<std::optional<QString>> MediaStorageService::copyMediaFile(const QString &relativePath)
{
    const auto source = existingMediaFile(relativePath);
    if (!source)
        co_return std::nullopt;
    const QString base = basePath();
    const QFileInfo sourceInfo(*source);
    const QString folder = QDir(base).relativeFilePath(sourceInfo.path());
    const QString newRelativePath =
        folder + QLatin1Char('/') + newUuidV4() + extensionOf(sourceInfo.fileName());
    const QString target = base + QLatin1Char('/') + newRelativePath;

    // A named future: GCC 12 mishandles some temporaries that live across a co_await.
    QFuture<CopyOutcome> copying = QtConcurrent::run([from = *source, target] {
        QFile file(from);
        if (!file.exists())
            return CopyOutcome{CopyOutcome::sourceMissing, {}};
        if (!file.copy(target))
            return CopyOutcome{CopyOutcome::failed, file.errorString()};
        return CopyOutcome{CopyOutcome::copied, {}};
    });
    const CopyOutcome outcome = co_await copying;
    if (outcome.kind == CopyOutcome::sourceMissing)
        co_return std::nullopt;
    if (outcome.kind == CopyOutcome::failed)
        throw MediaStorageError("Unable to copy " + relativePath.toStdString() + ": " +
                                outcome.error.toStdString());
    co_return newRelativePath;
}

} // namespace kivoru
