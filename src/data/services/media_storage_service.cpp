/*
 * Keeps pictures and recordings under one data directory and hands out paths relative to it.
 * initialize() must run first, because basePath() throws until then. References that callers want
 * read, written or copied pass through containedPath, which refuses what leaves the allowed
 * folders by dots or by links. Picking and recording wait on platform objects that the coroutines
 * hold in their own frames, and start, stop, cancel and dispose share one Recording. The web
 * picture cache is process-wide state in which calls for the same picture share one download.
 */
#include "data/services/media_storage_service.h"

#include "core/unhandled_error.h"
#include "core/uuid.h"
#include "data/services/audio_trim.h"
#include "data/services/debug_log_service.h"
#include "data/services/http_kivoru_api_client.h"
#include "data/services/wav_file.h"
#include "platform/app_directories.h"
#include "platform/completion.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>
#include <filesystem>
#include <map>
#include <system_error>

namespace kivoru {

namespace {

// Process-wide, so the path functions work without a service object; a later initialize() replaces
// the value.
std::optional<QString> &storedBasePath()
{
    static std::optional<QString> path;
    return path;
}

void logLine(const QString &line, const QString &level = QStringLiteral("warn"))
{
    DebugLogService::shared().log(line, std::nullopt, std::nullopt, level);
}

// Compares text only, so both paths must be cleaned first. The slash is part of the comparison:
// "/d/media2/a" is not inside "/d/media", and the size test rules out the folder itself.
bool isStrictlyInside(const QString &path, const QString &folder)
{
    return path.size() > folder.size() + 1 && path.startsWith(folder + QLatin1Char('/'));
}

bool isAtOrInside(const QString &path, const QString &folder)
{
    return path == folder || isStrictlyInside(path, folder);
}

// ".JPG" of "a.JPG", ".gz" of "a.tar.gz", nothing for "a" or ".hidden".
QString extensionOf(const QString &fileName)
{
    const auto dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? fileName.mid(dot) : QString();
}

// Without a dot or slash in it, such a name cannot lead to another folder when it becomes part of
// a path. An empty name fails.
bool isPlainName(const QString &name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-]+$"));
    return plain.match(name).hasMatch();
}

// Something is there: a file, a folder, or a link (also one that leads nowhere).
bool isPresent(const QFileInfo &info)
{
    return info.exists() || info.isSymLink();
}

// The cleaned absolute path of `reference` below the data directory when it stays inside one
// of `roots` (relative folders), also after the symbolic links of what exists of it are
// followed; none otherwise. Nothing is logged here.
std::optional<QString> containedPath(const QString &reference, std::initializer_list<const char *> roots)
{
    if (reference.trimmed().isEmpty())
        return std::nullopt;
    const QString base = MediaStorageService::basePath();
    // filePath gives an absolute reference back unchanged and cleanPath resolves "..", so
    // "media/../x" and "/tmp/x" both become plain absolute paths that the prefix test below can
    // judge.
    const QString path = QDir::cleanPath(QDir(base).filePath(reference));
    QString root;
    for (const char *candidate : roots) {
        const QString folder = QDir::cleanPath(base + QLatin1Char('/') + QLatin1String(candidate));
        if (isStrictlyInside(path, folder)) {
            root = folder;
            break;
        }
    }
    if (root.isEmpty())
        return std::nullopt;

    // The deepest part of the path that exists decides where the rest would land.
    QString existing = path;
    // Climbs to the nearest thing present, at most up to the base. For "media/new/a.jpg" with only
    // "media" on disk it stops at "media". A link that leads nowhere counts as present, so the
    // climb stops at it instead of passing over it.
    while (!isPresent(QFileInfo(existing)) && existing.size() > base.size())
        existing = QFileInfo(existing).path();
    // canonicalFilePath follows every link and is empty when the target does not exist, which the
    // next test relies on. Resolving the base as well lets the data directory itself lie behind a
    // link.
    const QString canonicalBase = QFileInfo(base).canonicalFilePath();
    const QString canonical = QFileInfo(existing).canonicalFilePath();
    if (canonicalBase.isEmpty() || canonical.isEmpty())
        return std::nullopt; // a link that leads nowhere
    if (isAtOrInside(existing, root)) {
        // Where the folder lies when no link leads away (the folder itself may be a link).
        const QString canonicalRoot = canonicalBase + root.mid(base.size());
        // With base /d and a link /d/media/p to /x, "media/p/a.jpg" resolves to /x/a.jpg, which is
        // not below /d/media, and is refused. The second half refuses a link inside the folder
        // that resolves to the folder itself.
        if (!isAtOrInside(canonical, canonicalRoot) || (existing == path && canonical == canonicalRoot))
            return std::nullopt;
    } else if (canonical != canonicalBase + existing.mid(base.size())) {
        // The folder does not exist yet, and a link above it leads elsewhere.
        return std::nullopt;
    }
    // The path goes out with its links unresolved, so it still begins with the base and callers
    // can make it relative again.
    return path;
}

// A blank reference gives none without a log line; any other refusal is logged. With logReference
// false the line leaves out the reference text.
std::optional<QString> containedOrLogged(const QString &reference, std::initializer_list<const char *> roots,
                                         const QString &operation, bool logReference = true)
{
    std::optional<QString> path = containedPath(reference, roots);
    if (!path && !reference.trimmed().isEmpty()) {
        if (logReference)
            logLine(
                QStringLiteral("[Media] %1 refused for \"%2\": not inside its media folder").arg(operation, reference));
        else
            logLine(QStringLiteral("[Media] %1 refused: not inside its media folder").arg(operation));
    }
    return path;
}

// Goes by the extension alone, letter case ignored; an unknown or missing extension counts as
// JPEG.
QString mimeTypeOf(const QString &path)
{
    const QString extension = extensionOf(QFileInfo(path).fileName()).toLower();
    if (extension == QLatin1String(".png"))
        return QStringLiteral("image/png");
    if (extension == QLatin1String(".webp"))
        return QStringLiteral("image/webp");
    if (extension == QLatin1String(".gif"))
        return QStringLiteral("image/gif");
    return QStringLiteral("image/jpeg");
}

ImagePickOptions pickOptions(int maxSize)
{
    return ImagePickOptions{maxSize, maxSize, MediaStorageService::pickedImageQuality};
}

// Carries the result of a copy back from the pool thread as a value. It keeps a source that has
// vanished, for which the caller gets none, apart from a copy that failed, which becomes an
// exception.
struct CopyOutcome {
    enum Kind { copied, sourceMissing, failed } kind = failed;
    QString error;
};

// --- Recording helpers ---------------------------------------------------------------------

// Cuts the silence at both ends of the WAV file in place; leaves it as it is on any failure.
void trimSilence(const QString &path)
{
    try {
        const WavAudio audio = readWavFile(path);
        if (audio.channels.empty())
            return;
        // Only the first channel is measured and written back, so a trimmed recording has one
        // channel.
        const std::vector<float> &samples = audio.channels.front();
        const std::optional<TrimRange> range = silenceTrimRange(samples, audio.sampleRate);
        if (!range)
            return;
        // The start counts and the end does not: a range of 100 to 900 keeps 800 samples.
        const std::vector<float> kept(samples.begin() + std::ptrdiff_t(range->start),
                                      samples.begin() + std::ptrdiff_t(range->end));
        writeWavFile(path, audio.sampleRate, kept);
    } catch (const std::exception &error) {
        // A WavFormatError, or samples too many to hold: the recording stays as it was written.
        DebugLogService::shared().log(QStringLiteral("[Recording] silence trim skipped"), error,
                                      QStringLiteral("warn"));
    }
}

// Divides the samples of one channel by the sample rate: 24000 samples at 16000 per second give
// 1500 ms. A file that cannot be read, has no channel or has no positive rate gives zero.
std::chrono::milliseconds _getWavDuration(const QString &path)
{
    try {
        const WavAudio audio = readWavFile(path);
        if (audio.channels.empty() || audio.sampleRate <= 0)
            return std::chrono::milliseconds(0);
        const double seconds = double(audio.channels.front().size()) / double(audio.sampleRate);
        return std::chrono::milliseconds(std::llround(seconds * 1000.0));
    } catch (const std::exception &error) {
        // A WavFormatError, or samples too many to hold.
        DebugLogService::shared().log(QStringLiteral("[Recording] duration unknown"), error, QStringLiteral("warn"));
        return std::chrono::milliseconds(0);
    }
}

// --- Web picture cache state ---------------------------------------------------------------

struct Flight {
    // Completed only after result is set, so a waiter that resumes reads the final value.
    Completion done;
    bool result = false;
};

// State shared by the static cache functions. inFlight has one entry for each id being fetched,
// removed when that fetch ends. There is no lock, so its users must stay on one thread.
struct PixabayCache {
    std::function<QString()> authTokenProvider;
    std::map<QString, std::shared_ptr<Flight>> inFlight;
    std::chrono::milliseconds timeout = MediaStorageService::defaultPixabayDownloadTimeout;
};

PixabayCache &pixabayCache()
{
    static PixabayCache cache;
    return cache;
}

// Masks the secret as written and in percent-encoded form, since an error text may quote a URL:
// "a+b" can also appear as "a%2Bb". An empty secret is passed over, because replacing empty text
// would put "***" between all characters.
QString withoutSecret(QString text, const QString &secret)
{
    if (!secret.isEmpty()) {
        text.replace(secret, QStringLiteral("***"));
        const QString encoded = QString::fromUtf8(QUrl::toPercentEncoding(secret));
        if (encoded != secret)
            text.replace(encoded, QStringLiteral("***"));
    }
    return text;
}

// Fetches one picture into the cache and tells whether its file is there. A file already present
// answers without the network. A new one is written under another name and renamed when complete,
// so a half-written picture does not pass for a cached one. Network and file failures end in a log
// line and false.
QCoro::Task<bool> _downloadPixabayImage(QString id)
{
    const std::optional<QString> relative = MediaStorageService::pixabayRelativePath(id);
    if (!relative)
        co_return false;
    const std::optional<QString> target =
        containedOrLogged(*relative, {MediaStorageService::pixabayFolder}, QStringLiteral("Picture download"));
    if (!target)
        co_return false;
    if (QFileInfo(*target).isFile())
        co_return true;

    // Provider, token and timeout are read before the await, so a change made during the request
    // counts for later ones only, and the log lines mask the very token that was sent.
    const std::function<QString()> tokenProvider = pixabayCache().authTokenProvider;
    const QString token = tokenProvider ? tokenProvider() : QString();
    const std::chrono::milliseconds timeout = pixabayCache().timeout;
    // One fixed name per picture is enough because ensurePixabayImage lets only one download of an
    // id run at a time.
    const QString partPath = *target + QStringLiteral(".part");
    try {
        // The manager lives in this block and so across the await; destroying it earlier would end
        // the request.
        QNetworkAccessManager network;
        QNetworkRequest request(QUrl(backendBaseUrl() + QStringLiteral("/images/") + id));
        if (!token.isEmpty())
            request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
        QNetworkReply *const reply = network.get(request);
        // abort() makes the reply emit finished as well, so the await resumes the same way in both
        // cases and only this flag tells that the limit was reached.
        auto timedOut = std::make_shared<bool>(false);
        Completion finished;
        QObject::connect(reply, &QNetworkReply::finished, reply, [finished]() mutable { finished.complete(); });
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, reply, [reply, timedOut] {
            *timedOut = true;
            reply->abort();
        });
        limit.start(timeout);
        co_await finished;
        limit.stop();
        // The deletion waits for the event loop, and no await follows, so the reply stays usable
        // to the end of the block. An await added before its last use would leave the pointer
        // dangling.
        reply->deleteLater();

        if (*timedOut) {
            logLine(QStringLiteral("[Pixabay] fetch %1 error: timed out after %2 ms").arg(id).arg(timeout.count()));
            co_return false;
        }
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // No status means that no HTTP answer came at all, for instance without a connection. An
        // answer with an error status goes on to the test below.
        if (!status.isValid()) {
            logLine(withoutSecret(QStringLiteral("[Pixabay] fetch %1 error: %2").arg(id, reply->errorString()), token));
            co_return false;
        }
        const QByteArray body = reply->readAll();
        // An empty body is refused even with status 200; once written, it would count as the
        // cached picture on every later call.
        if (status.toInt() != 200 || body.isEmpty()) {
            logLine(QStringLiteral("[Pixabay] fetch %1 failed: %2").arg(id).arg(status.toInt()));
            co_return false;
        }
        if (!QDir().mkpath(QFileInfo(*target).path()))
            throw MediaStorageError("cannot make the folder of " + target->toStdString());
        {
            // The inner block closes the file before it is renamed. The flush brings out write
            // errors that buffering would otherwise hide, such as a full disk.
            QFile part(partPath);
            if (!part.open(QIODevice::WriteOnly | QIODevice::Truncate) || part.write(body) != body.size() ||
                !part.flush())
                throw MediaStorageError("cannot write " + partPath.toStdString() + ": " +
                                        part.errorString().toStdString());
        }
        std::error_code renameError;
        // std::filesystem::rename replaces an existing target, whereas QFile::rename refuses to.
        std::filesystem::rename(partPath.toStdString(), target->toStdString(), renameError);
        if (renameError)
            throw MediaStorageError("cannot rename " + partPath.toStdString() + ": " + renameError.message());
        co_return true;
    } catch (const std::exception &) {
        // MediaStorageError from the file steps, or a failure of the request itself.
        QFile::remove(partPath);
        logLine(withoutSecret(
            QStringLiteral("[Pixabay] fetch %1 error: %2").arg(id, errorText(std::current_exception())), token));
        co_return false;
    }
}

} // namespace

// --- References ----------------------------------------------------------------------------

std::optional<QString> pixabayIdFromPath(const QString &reference)
{
    static const QLatin1String scheme("pixabay://");
    if (!reference.startsWith(scheme))
        return std::nullopt;
    const QString id = reference.mid(scheme.size()).trimmed();
    if (id.isEmpty())
        return std::nullopt;
    return id;
}

bool isPlainPixabayId(const QString &id)
{
    return isPlainName(id);
}

// The state of one recorder, shared between the service and its waiting coroutines, so that it
// outlives an await even when dispose() lets go of it. startRecording and the amplitude stream
// look at released before they use the recorder.
struct MediaStorageService::Recording {
    std::unique_ptr<AudioRecorder> recorder;
    std::optional<QString> path; // the file of the running recording
    bool released = false;

    void release()
    {
        // stopRecording, cancelRecording and dispose() may each get here for the same recorder;
        // the flag lets only the first dispose of it.
        if (released)
            return;
        released = true;
        recorder->dispose();
    }
};

MediaStorageService::MediaStorageService(std::shared_ptr<ImagePicker> picker, std::shared_ptr<AudioRecording> recording)
    : m_picker(std::move(picker)), m_recording(std::move(recording))
{
}

MediaStorageService::~MediaStorageService()
{
    dispose();
}

QCoro::Task<> MediaStorageService::initialize()
{
    const QString base = appDataDirectory();
    storedBasePath() = base;
    for (const char *folder : {imagesFolder, audioFolder}) {
        const QString path = base + QLatin1Char('/') + QLatin1String(folder);
        // mkpath succeeds for a folder that already exists, so initialize() can run at every
        // start. Something other than a folder at that place throws.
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

bool MediaStorageService::isInitialized()
{
    return storedBasePath().has_value();
}

// Turns a stored reference into what can be opened. A web picture becomes its cache path, whether
// or not it has been fetched yet; a file reference becomes an absolute path, or empty text when it
// is refused.
QString MediaStorageService::resolveMediaPath(const QString &reference, ReferenceInLog inLog)
{
    if (const std::optional<QString> id = pixabayIdFromPath(reference)) {
        const std::optional<QString> file = cachedPixabayFile(*id);
        return file ? *file : QString();
    }
    // These are not files below the data directory and come back unchanged. The bare prefix "http"
    // takes in "https" as well.
    if (reference.startsWith(QLatin1String("remote-media://")) || reference.startsWith(QLatin1String("blob:")) ||
        reference.startsWith(QLatin1String("http")))
        return reference;
    const std::optional<QString> path = containedOrLogged(reference, {mediaFolder, inspectMediaFolder},
                                                          QStringLiteral("Media path"), inLog == ReferenceInLog::shown);
    return path ? *path : QString();
}

// The id is checked before it goes into a path, so one with a slash or dot gives none. The name
// ends in ".jpg" whatever type the server sends.
std::optional<QString> MediaStorageService::pixabayRelativePath(const QString &id)
{
    if (!isPlainPixabayId(id)) {
        logLine(QStringLiteral("[Pixabay] refused the picture id \"%1\"").arg(id));
        return std::nullopt;
    }
    return QLatin1String(pixabayFolder) + QLatin1Char('/') + id + QStringLiteral(".jpg");
}

// Says where the picture belongs, not that it is there; ensurePixabayImage fetches it.
std::optional<QString> MediaStorageService::cachedPixabayFile(const QString &id)
{
    const std::optional<QString> relative = pixabayRelativePath(id);
    if (!relative)
        return std::nullopt;
    return basePath() + QLatin1Char('/') + *relative;
}

// Uses the check that does not log, so asking about a web reference leaves no trace; copyMediaFile
// does its own logging.
std::optional<QString> MediaStorageService::existingMediaFile(const QString &reference)
{
    std::optional<QString> path = containedPath(reference, {mediaFolder});
    if (!path || !QFileInfo(*path).isFile())
        return std::nullopt;
    return path;
}

// --- Files ---------------------------------------------------------------------------------

QCoro::Task<std::optional<QByteArray>> MediaStorageService::readMediaBytes(QString relativePath)
{
    // A refused, missing or unreadable file gives none, whereas an existing empty file gives an
    // empty array.
    const std::optional<QString> path = containedOrLogged(relativePath, {mediaFolder}, QStringLiteral("Reading media"));
    if (!path || !QFileInfo(*path).isFile())
        co_return std::nullopt;
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly))
        co_return std::nullopt;
    co_return file.readAll();
}

QCoro::Task<QString> MediaStorageService::saveRemoteMediaBytes(QString relativePath, QByteArray bytes)
{
    const std::optional<QString> path =
        containedOrLogged(relativePath, {mediaFolder, inspectMediaFolder}, QStringLiteral("Writing media"));
    // Throws where reading would give none, so that a caller cannot go on with a reference to a
    // file that was not written. A blank path throws too, though it is not logged.
    if (!path)
        throw MediaStorageError("Refused to write media outside its folder: " + relativePath.toStdString());
    if (!QDir().mkpath(QFileInfo(*path).path()))
        throw MediaStorageError("Unable to create the folder of " + relativePath.toStdString());
    // Written beside and renamed into place: a link at the target is replaced, never followed.
    QSaveFile file(*path);
    // The target changes only when commit() succeeds; a failure before that leaves an earlier file
    // as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw MediaStorageError("Unable to write " + relativePath.toStdString() + ": " +
                                file.errorString().toStdString());
    co_return relativePath;
}

QCoro::Task<bool> MediaStorageService::remoteMediaFileExists(QString relativePath)
{
    const std::optional<QString> path =
        containedOrLogged(relativePath, {mediaFolder, inspectMediaFolder}, QStringLiteral("Media lookup"));
    co_return path &&QFileInfo(*path).isFile();
}

// Copies a media file under a new name into the same folder and gives the new relative path:
// "f/a.png" becomes "f/<uuid>.png". The result is none when there is no such media file, and a
// copy that fails throws.
QCoro::Task<std::optional<QString>> MediaStorageService::copyMediaFile(const QString &relativePath)
{
    const auto source = existingMediaFile(relativePath);
    if (!source) {
        // Web and backend references are kept as they are without a word.
        const bool fileReference =
            !pixabayIdFromPath(relativePath) && !relativePath.startsWith(QLatin1String("remote-media://")) &&
            !relativePath.startsWith(QLatin1String("blob:")) && !relativePath.startsWith(QLatin1String("http"));
        // Called for its log line alone. A reference that lies inside the folder but has no file
        // passes the check and logs nothing.
        if (fileReference)
            containedOrLogged(relativePath, {mediaFolder}, QStringLiteral("Copying media"));
        co_return std::nullopt;
    }
    const QString base = basePath();
    const QFileInfo sourceInfo(*source);
    // Taken relative to the base, so a file in a subfolder gets its copy beside it.
    const QString folder = QDir(base).relativeFilePath(sourceInfo.path());
    const QString newRelativePath = folder + QLatin1Char('/') + newUuidV4() + extensionOf(sourceInfo.fileName());
    const QString target = base + QLatin1Char('/') + newRelativePath;

    // A named future: GCC 12 mishandles some temporaries that live across a co_await.
    QFuture<CopyOutcome> copying = QtConcurrent::run([from = *source, target] {
        QFile file(from);
        // Looked at again because the file may have been deleted between the first check and the
        // pool thread's turn.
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
        throw MediaStorageError("Unable to copy " + relativePath.toStdString() + ": " + outcome.error.toStdString());
    co_return newRelativePath;
}

// Deletes the whole inspection folder; a missing one leaves nothing to do. Failures are logged and
// not passed on, so the caller cannot tell them from success.
QCoro::Task<> MediaStorageService::purgeInspectMedia()
{
    try {
        const QString path = basePath() + QLatin1Char('/') + QLatin1String(inspectMediaFolder);
        const QFileInfo info(path);
        // Asked before exists(), which follows links and would say false for one that leads
        // nowhere.
        if (info.isSymLink()) {
            // The link goes, never what it leads to.
            if (!QFile::remove(path))
                throw MediaStorageError("cannot remove " + path.toStdString());
        } else if (info.exists()) {
            if (!QDir(path).removeRecursively())
                throw MediaStorageError("cannot delete " + path.toStdString());
        }
    } catch (const std::exception &) {
        logLine(QStringLiteral("purgeInspectMedia error: ") + errorText(std::current_exception()));
    }
    co_return;
}

// Gives a tile one local-only photo at a time by emptying its folder before the copy. The picked
// file must therefore lie outside that folder, or it would be deleted before it could be copied.
QCoro::Task<QString> MediaStorageService::saveLocalOnlyPhoto(QString pickedFilePath, QString tileId)
{
    if (!isPlainName(tileId))
        throw MediaStorageError("Not a tile id: " + tileId.toStdString());
    const QString folderRelative = QLatin1String(localOnlyFolder) + QLatin1Char('/') + tileId;
    // A plain tile id cannot leave the folder by its name; this check catches a link in the way.
    const std::optional<QString> folder =
        containedOrLogged(folderRelative, {localOnlyFolder}, QStringLiteral("Local-only photo"));
    if (!folder)
        throw MediaStorageError("Refused the local-only folder of " + tileId.toStdString());
    const QFileInfo folderInfo(*folder);
    if (folderInfo.exists() && !QDir(*folder).removeRecursively())
        throw MediaStorageError("Unable to empty " + folder->toStdString());
    if (!QDir().mkpath(*folder))
        throw MediaStorageError("Unable to create " + folder->toStdString());
    QString extension = extensionOf(QFileInfo(pickedFilePath).fileName());
    if (extension.isEmpty())
        extension = QStringLiteral(".jpg");
    const QString relative = folderRelative + QLatin1Char('/') + newUuidV4() + extension;
    QFile source(pickedFilePath);
    if (!source.copy(basePath() + QLatin1Char('/') + relative))
        throw MediaStorageError("Unable to copy the photo: " + source.errorString().toStdString());
    co_return relative;
}

// --- Pictures ------------------------------------------------------------------------------

QString MediaStorageService::savePickedFile(const QString &pickedPath)
{
    QString extension = extensionOf(QFileInfo(pickedPath).fileName());
    // A name without an extension gets ".jpg", which agrees with the type that mimeTypeOf gives
    // it.
    if (extension.isEmpty())
        extension = QStringLiteral(".jpg");
    // A new uuid each time: picking the same photo twice gives two files, and QFile::copy, which
    // refuses to overwrite, does not meet an existing name.
    QString relative = QLatin1String(imagesFolder) + QLatin1Char('/') + newUuidV4() + extension;
    const QString target = basePath() + QLatin1Char('/') + relative;
    if (!QDir().mkpath(QFileInfo(target).path()))
        throw MediaStorageError("Unable to create the folder of " + relative.toStdString());
    QFile source(pickedPath);
    if (!source.copy(target))
        throw MediaStorageError("Unable to copy " + pickedPath.toStdString() + ": " +
                                source.errorString().toStdString());
    return relative;
}

// Serves camera and gallery alike. None stands for a cancelled pick as well as for a failure, and
// only the failure is logged. The operation text is read after the await, so it must outlive the
// task, as a string literal does.
QCoro::Task<std::optional<QString>> MediaStorageService::pickSingle(PickSource source, const char *operation)
{
    try {
        if (!m_picker)
            throw ImagePickerError("no image picker");
        // This share keeps the picker alive while the task waits for it.
        const std::shared_ptr<ImagePicker> picker = m_picker;
        QCoro::Task<std::optional<QString>> picking = picker->pickImage(source, pickOptions(pickedImageMaxSize));
        const std::optional<QString> picked = co_await picking;
        if (!picked)
            co_return std::nullopt;
        co_return savePickedFile(*picked);
    } catch (const std::exception &) {
        logLine(QLatin1String(operation) + QStringLiteral(" error: ") + errorText(std::current_exception()));
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<QString>> MediaStorageService::takePhoto()
{
    return pickSingle(PickSource::camera, "takePhoto");
}

QCoro::Task<std::optional<QString>> MediaStorageService::pickImageFromGallery()
{
    return pickSingle(PickSource::gallery, "pickImageFromGallery");
}

// Stores the picture as pickSingle does and also hands over its bytes and type, both taken from
// the picked file and not from the stored copy. The result is complete or none.
QCoro::Task<std::optional<PickedImage>> MediaStorageService::pickForAi(PickSource source)
{
    try {
        if (!m_picker)
            throw ImagePickerError("no image picker");
        const std::shared_ptr<ImagePicker> picker = m_picker;
        QCoro::Task<std::optional<QString>> picking = picker->pickImage(source, pickOptions(pickedImageMaxSize));
        const std::optional<QString> picked = co_await picking;
        if (!picked)
            co_return std::nullopt;
        PickedImage image;
        image.relativePath = savePickedFile(*picked);
        QFile file(*picked);
        if (!file.open(QIODevice::ReadOnly))
            throw MediaStorageError("Unable to read " + picked->toStdString() + ": " +
                                    file.errorString().toStdString());
        image.bytes = file.readAll();
        image.mimeType = mimeTypeOf(*picked);
        co_return image;
    } catch (const std::exception &) {
        logLine(QStringLiteral("pickImageForAi error: ") + errorText(std::current_exception()));
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<PickedImage>> MediaStorageService::takePhotoForAi()
{
    return pickForAi(PickSource::camera);
}

QCoro::Task<std::optional<PickedImage>> MediaStorageService::pickImageForAiFromGallery()
{
    return pickForAi(PickSource::gallery);
}

// Differs from takePhoto in its size limit and in its target, the tile's own local-only folder. An
// error from saveLocalOnlyPhoto, such as a refused tile id, ends as a log line and none.
QCoro::Task<std::optional<QString>> MediaStorageService::takeLocalOnlyPhoto(QString tileId)
{
    try {
        if (!m_picker)
            throw ImagePickerError("no image picker");
        const std::shared_ptr<ImagePicker> picker = m_picker;
        QCoro::Task<std::optional<QString>> picking =
            picker->pickImage(PickSource::camera, pickOptions(localOnlyImageMaxSize));
        const std::optional<QString> picked = co_await picking;
        if (!picked)
            co_return std::nullopt;
        QCoro::Task<QString> saving = saveLocalOnlyPhoto(*picked, tileId);
        const QString relative = co_await saving;
        co_return relative;
    } catch (const std::exception &) {
        logLine(QStringLiteral("takeLocalOnlyPhoto error: ") + errorText(std::current_exception()));
        co_return std::nullopt;
    }
}

QCoro::Task<std::vector<QString>>
MediaStorageService::pickMultipleImagesFromGallery(int limit, std::function<void(int, int)> onProgress,
                                                   std::function<void(int)> onFailures)
{
    std::vector<QString> picked;
    try {
        // Thrown inside the try, so a limit that is too small ends like a failing picker: one log
        // line and an empty list, with neither callback called.
        if (limit < 2)
            throw ImagePickerError("the limit must be at least 2");
        if (!m_picker)
            throw ImagePickerError("no image picker");
        const std::shared_ptr<ImagePicker> picker = m_picker;
        QCoro::Task<std::vector<QString>> picking = picker->pickMultiImage(pickOptions(pickedImageMaxSize), limit);
        picked = co_await picking;
    } catch (const std::exception &) {
        logLine(QStringLiteral("pickMultipleImagesFromGallery error: ") + errorText(std::current_exception()));
        co_return std::vector<QString>{};
    }
    const int count = int(picked.size());
    std::vector<QString> saved;
    int failures = 0;
    for (int i = 0; i < count; ++i) {
        // Reported before each save and once more after the loop: three pictures give (0,3),
        // (1,3), (2,3) and (3,3), and an empty pick gives just (0,0).
        if (onProgress)
            onProgress(i, count);
        // Each picture has its own try, so one failure does not cost the others. With five picked
        // and one failing, four paths come back in picking order and onFailures gets 1.
        try {
            saved.push_back(savePickedFile(picked[std::size_t(i)]));
        } catch (const std::exception &) {
            logLine(QStringLiteral("pickMultipleImagesFromGallery save error: ") + errorText(std::current_exception()));
            ++failures;
        }
    }
    if (onProgress)
        onProgress(count, count);
    if (failures > 0 && onFailures)
        onFailures(failures);
    co_return saved;
}

// --- Recording -----------------------------------------------------------------------------

QCoro::Task<bool> MediaStorageService::startRecording()
{
    try {
        // A set path means that a recording runs; a recorder without one is idle and needs no
        // stopping.
        if (m_recorder && m_recorder->path) {
            // One recording at a time: the running one gives way, and its file goes with it.
            const std::shared_ptr<Recording> running = m_recorder;
            QCoro::Task<std::optional<QString>> stopping = running->recorder->stop();
            const std::optional<QString> written = co_await stopping;
            // The path that the recorder reports goes before the one it was asked to use.
            const QString file = written ? *written : *running->path;
            // Cleared before the new start, so that a failure further down does not leave the
            // removed file marked as running.
            running->path.reset();
            if (QFileInfo::exists(file) && !QFile::remove(file))
                logLine(QStringLiteral("startRecording: could not remove the earlier recording ") + file);
        }
        // A recorder left over from a start without permission is used again; after stop, cancel
        // or dispose a new one is made.
        if (!m_recorder) {
            if (!m_recording)
                throw AudioRecorderError("no audio recorder");
            m_recorder = std::make_shared<Recording>();
            m_recorder->recorder = m_recording->createRecorder();
            // The empty shell is dropped, because the other methods use the recorder without a
            // null test.
            if (!m_recorder->recorder) {
                m_recorder.reset();
                throw AudioRecorderError("no audio recorder");
            }
        }
        const std::shared_ptr<Recording> recording = m_recorder;
        QCoro::Task<bool> asking = recording->recorder->hasPermission();
        const bool allowed = co_await asking;
        // dispose() can run while the permission question is open, and a released recorder must
        // not be started.
        if (!allowed || recording->released)
            co_return false;
        const QString folder = basePath() + QLatin1Char('/') + QLatin1String(audioFolder);
        if (!QDir().mkpath(folder))
            throw MediaStorageError("Unable to create " + folder.toStdString());
        const QString path = folder + QLatin1Char('/') + newUuidV4() + QStringLiteral(".wav");
        QCoro::Task<> starting = recording->recorder->start(RecordConfig{}, path);
        co_await starting;
        // Set only after the start has succeeded; set earlier, it would make the next call stop a
        // recording that never ran.
        recording->path = path;
        co_return true;
    } catch (const std::exception &) {
        logLine(QStringLiteral("startRecording error: ") + errorText(std::current_exception()));
        co_return false;
    }
}

// Reads the recorder's level on a timer and gives none when there is no recorder. The stream is
// bound to the recorder present at the call and holds it weakly, so listening does not keep it
// alive.
std::optional<Stream<RecordingAmplitude>> MediaStorageService::amplitudeStream()
{
    if (!m_recorder)
        return std::nullopt;
    const std::weak_ptr<Recording> weak = m_recorder;
    return Stream<RecordingAmplitude>([weak](const StreamSink<RecordingAmplitude> &sink) {
        // A QPointer turns null when its timer is deleted, so the cancel handler cannot reach a
        // timer that a tick has already removed, nor the other way round.
        QPointer<QTimer> timer = new QTimer;
        timer->setInterval(amplitudeInterval);
        QObject::connect(timer, &QTimer::timeout, timer, [weak, sink, timer] {
            const std::shared_ptr<Recording> recording = weak.lock();
            // Must come before the level is read, which would otherwise reach a released recorder.
            // The first tick after a release closes the stream.
            if (!recording || recording->released || !sink.isActive()) {
                sink.close();
                if (timer)
                    timer->deleteLater();
                return;
            }
            sink.add(RecordingAmplitude{recording->recorder->currentLevelDb()});
        });
        // Without this a cancelled stream would keep its timer until the next tick noticed.
        sink.onCancel([timer] {
            if (timer)
                timer->deleteLater();
        });
        timer->start();
    });
}

// Stops and releases the recorder, then trims and measures the finished file. None means that
// there was no recorder or that it reports no file.
QCoro::Task<std::optional<RecordingResult>> MediaStorageService::stopRecording()
{
    if (!m_recorder)
        co_return std::nullopt;
    const std::shared_ptr<Recording> recording = m_recorder;
    QCoro::Task<std::optional<QString>> stopping = recording->recorder->stop();
    const std::optional<QString> path = co_await stopping;
    recording->release();
    // Another call may have put a new Recording in place during the await; only the one stopped
    // here is cleared.
    if (m_recorder == recording)
        m_recorder.reset();
    if (!path)
        co_return std::nullopt;
    // Trimming comes first because the duration is read back from the file: 3 s with 1 s of
    // silence cut away gives 2000 ms.
    trimSilence(*path);
    const std::chrono::milliseconds duration = _getWavDuration(*path);
    const QString base = basePath();
    QString stored = *path;
    // With base "/d", "/d/a/x.wav" is kept as "a/x.wav"; the added 1 skips the slash. A path
    // outside the base stays whole.
    if (stored.startsWith(base + QLatin1Char('/')))
        stored = stored.mid(base.size() + 1);
    co_return RecordingResult{duration, stored};
}

// Like stopRecording, but the file is deleted. A deletion that fails throws, after the recorder
// has been released, whereas startRecording only logs it.
QCoro::Task<> MediaStorageService::cancelRecording()
{
    if (!m_recorder)
        co_return;
    const std::shared_ptr<Recording> recording = m_recorder;
    QCoro::Task<std::optional<QString>> stopping = recording->recorder->stop();
    const std::optional<QString> path = co_await stopping;
    recording->release();
    if (m_recorder == recording)
        m_recorder.reset();
    if (path && QFileInfo::exists(*path) && !QFile::remove(*path))
        throw MediaStorageError("Unable to delete the recording " + path->toStdString());
}

void MediaStorageService::dispose()
{
    if (!m_recorder)
        return;
    // The member is emptied first, so a second dispose(), such as the destructor's, does nothing.
    // A coroutine still waiting keeps its own share and finds released set.
    const std::shared_ptr<Recording> recording = std::exchange(m_recorder, nullptr);
    recording->release();
}

// --- Web picture cache ---------------------------------------------------------------------

void MediaStorageService::setAuthTokenProvider(std::function<QString()> provider)
{
    // The provider is asked anew for each download, so a changed token counts without setting the
    // provider again.
    pixabayCache().authTokenProvider = std::move(provider);
}

QString MediaStorageService::authToken()
{
    // Called through a copy, so a provider that sets another one while it runs does not destroy
    // itself.
    const std::function<QString()> provider = pixabayCache().authTokenProvider;
    return provider ? provider() : QString();
}

void MediaStorageService::setPixabayDownloadTimeout(std::chrono::milliseconds timeout)
{
    // Applies to downloads that begin afterwards; a running one keeps the limit it has read.
    pixabayCache().timeout = timeout;
}

// Calls for an id that is already being fetched wait for that fetch and share its result, so two
// calls for picture 123 at once cause one request.
QCoro::Task<bool> MediaStorageService::ensurePixabayImage(QString id)
{
    if (!isPlainPixabayId(id)) {
        logLine(QStringLiteral("[Pixabay] refused the picture id \"%1\"").arg(id));
        co_return false;
    }
    auto &inFlight = pixabayCache().inFlight;
    if (const auto running = inFlight.find(id); running != inFlight.end()) {
        // Held by value because the fetching call erases the map entry before it wakes the
        // waiters, and the iterator would then be invalid.
        const std::shared_ptr<Flight> flight = running->second;
        Completion done = flight->done;
        co_await done;
        co_return flight->result;
    }
    const auto flight = std::make_shared<Flight>();
    // Entered before the download is awaited, so that a call arriving meanwhile finds it and
    // joins.
    inFlight[id] = flight;
    bool result = false;
    try {
        QCoro::Task<bool> downloading = _downloadPixabayImage(id);
        result = co_await downloading;
    } catch (...) {
        // The entry must end whatever happened, or every later call would wait for ever.
        DebugLogService::shared().log(QStringLiteral("[Pixabay] fetch %1 error").arg(id), std::current_exception(),
                                      QStringLiteral("warn"));
    }
    // The order matters: the result is set and the entry removed before the waiters wake. A waiter
    // that resumes thus reads the final value, and if it was false it can start a new fetch at
    // once.
    flight->result = result;
    auto &afterwards = pixabayCache().inFlight;
    // Looked up again by id, since the map may have changed during the await, and compared so that
    // only this call's own entry is erased.
    if (const auto entry = afterwards.find(id); entry != afterwards.end() && entry->second == flight)
        afterwards.erase(entry);
    flight->done.complete();
    co_return result;
}

} // namespace kivoru
