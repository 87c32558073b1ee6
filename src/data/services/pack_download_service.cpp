/*
 * Looks up what is installed in the "packs" folder under the documents directory: the versions
 * from the packs' manifests, and the file of a single picture. The two asynchronous methods work
 * out the folder first, then run a static function on a pool thread and await its future, so the
 * disk reads do not block the caller. A missing folder, a malformed manifest or an unusable entry
 * gives an empty or shorter result instead of an error.
 */
#include "data/services/pack_download_service.h"

#include "core/json.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <limits>

namespace kivoru {

namespace {

// The pack's "pack.json" as an object, or none (missing, unreadable, not JSON, not an object).
std::optional<Json> readManifest(const QString &packFolder)
{
    QFile file(QDir(packFolder).filePath(QStringLiteral("pack.json")));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    // With false as the last argument, malformed JSON yields a discarded value instead of an
    // exception, so the check below covers it; an empty file ends the same way.
    Json json = Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    if (json.is_discarded() || !json.is_object())
        return std::nullopt;
    return json;
}

// Keeps a pack id to one folder directly under the packs directory: "animals" passes, while an
// empty name, "..", "a/b" and names with a backslash are refused.
bool isPlainFolderName(const QString &name)
{
    return !name.isEmpty() && !name.startsWith(QLatin1Char('.')) && !name.contains(QLatin1Char('/')) &&
           !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

std::optional<QString> existingFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return std::nullopt;
    return info.absoluteFilePath();
}

// The "images" entry of the id, joined to the pack folder, when it stays inside the folder.
std::optional<QString> listedFile(const QString &packFolder, int pictureId)
{
    const std::optional<Json> manifest = readManifest(packFolder);
    if (!manifest)
        return std::nullopt;
    const auto images = manifest->find("images");
    if (images == manifest->end() || !images->is_object())
        return std::nullopt;
    // The keys are decimal text, so picture 7 is looked up as "7".
    const auto entry = images->find(std::to_string(pictureId));
    if (entry == images->end() || !entry->is_string())
        return std::nullopt;
    const QString raw = QString::fromStdString(entry->get<std::string>());
    // Cleaning comes before the checks because it brings a climb to the front:
    // "images/../../x.png" becomes "../x.png" and is refused, while "images/./7.png" becomes
    // "images/7.png" and goes on to the file test.
    const QString path = QDir::cleanPath(raw);
    if (raw.isEmpty() || QDir::isAbsolutePath(path) || path.startsWith(QLatin1Char('/')) ||
        path == QLatin1String("..") || path.startsWith(QLatin1String("../")))
        return std::nullopt;
    return existingFile(QDir(packFolder).filePath(path));
}

} // namespace

PackDownloadService::PackDownloadService(std::function<QString()> documentsDirectory)
    : m_documentsDirectory(std::move(documentsDirectory))
{
}

QString PackDownloadService::packsDirectory() const
{
    // The function is called anew each time, so a changed documents directory takes effect with
    // the next lookup.
    return QDir(m_documentsDirectory()).filePath(QStringLiteral("packs"));
}

QCoro::Task<std::map<QString, int>> PackDownloadService::installedVersions() const
{
    const QString folder = packsDirectory();
    // Only the folder string is captured, by value, so the worker does not touch this object.
    QFuture<std::map<QString, int>> reading = QtConcurrent::run([folder] { return readInstalledVersions(folder); });
    std::map<QString, int> versions = co_await reading;
    co_return versions;
}

QCoro::Task<std::optional<QString>> PackDownloadService::imagePath(QString packId, int pictureId) const
{
    const QString folder = packsDirectory();
    QFuture<std::optional<QString>> finding =
        QtConcurrent::run([folder, packId, pictureId] { return findImagePath(folder, packId, pictureId); });
    std::optional<QString> path = co_await finding;
    co_return path;
}

std::map<QString, int> PackDownloadService::readInstalledVersions(const QString &packsDirectory)
{
    std::map<QString, int> versions;
    const QDir folder(packsDirectory);
    if (!folder.exists())
        return versions;
    // The order by name settles which folder counts when two manifests carry the same pack_id.
    const QFileInfoList entries = folder.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    for (const QFileInfo &entry : entries) {
        if (entry.fileName().startsWith(QLatin1Char('.')))
            continue;
        const std::optional<Json> manifest = readManifest(entry.absoluteFilePath());
        if (!manifest)
            continue;
        const auto id = manifest->find("pack_id");
        const auto version = manifest->find("version");
        // Signed and unsigned whole numbers both count as integers here; 3.0 is a floating-point
        // number, so its pack is skipped.
        if (id == manifest->end() || !id->is_string() || version == manifest->end() || !version->is_number_integer())
            continue;
        // Whole numbers beyond an int are no version of ours.
        if (version->is_number_unsigned()
                ? version->get<std::uint64_t>() > std::uint64_t(std::numeric_limits<int>::max())
                : (version->get<std::int64_t>() > std::numeric_limits<int>::max() ||
                   version->get<std::int64_t>() < std::numeric_limits<int>::min()))
            continue;
        // The range check makes the cast exact: 2147483647 arrives here, 2147483648 does not. A
        // repeated pack_id overwrites the earlier entry, so the last folder by name wins.
        versions[QString::fromStdString(id->get<std::string>())] = static_cast<int>(version->get<std::int64_t>());
    }
    return versions;
}

// Tries three places and returns the first existing file. For picture 7 these are the manifest's
// entry, then "7.png" in the pack folder, then "images/7.png". A missing manifest, or an entry
// whose file is gone, only moves the search on to the next place.
std::optional<QString> PackDownloadService::findImagePath(const QString &packsDirectory, const QString &packId,
                                                          int pictureId)
{
    if (!isPlainFolderName(packId))
        return std::nullopt;
    const QString packFolder = QDir(packsDirectory).filePath(packId);
    if (std::optional<QString> listed = listedFile(packFolder, pictureId))
        return listed;
    const QString name = QString::number(pictureId) + QStringLiteral(".png");
    if (std::optional<QString> direct = existingFile(QDir(packFolder).filePath(name)))
        return direct;
    return existingFile(QDir(packFolder).filePath(QStringLiteral("images/") + name));
}

} // namespace kivoru
