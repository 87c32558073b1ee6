#pragma once

// The program's own picture and sound files. They lie below the application data directory
// (photos and copies in media/images, recordings in media/audio, cached web pictures in
// media/pixabay, photos of local-only tiles in media/local_only, media of inspected boards in
// inspect_media) and are stored and exchanged as paths relative to that directory.
//
// A reference that comes from a board never leaves its folder: absolute paths elsewhere, ".."
// segments and symbolic links that lead out are refused for reading, writing and copying, and
// the refusal goes to the diagnostic log.

#include "core/stream.h"
#include "platform/audio_recorder.h"
#include "platform/image_picker.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace kivoru {

// A media folder could not be made, or a file could not be copied or written.
class MediaStorageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A picture picked for the board import: its stored copy, its bytes and their type.
struct PickedImage {
    // Relative to the application data directory; "" when no copy was made.
    QString relativePath;
    QByteArray bytes;
    // "image/png", "image/webp", "image/gif" or "image/jpeg".
    QString mimeType;

    bool operator==(const PickedImage &) const = default;
};

// One level reading of a running recording.
struct RecordingAmplitude {
    // Decibels: 0 at full scale, negative below it.
    double current = -160.0;
    bool operator==(const RecordingAmplitude &) const = default;
};

// What a stopped recording gives.
struct RecordingResult {
    std::chrono::milliseconds duration{0};
    // Relative to the application data directory (as the recorder gave it when it lies
    // elsewhere).
    QString path;
    bool operator==(const RecordingResult &) const = default;
};

// The id of a "pixabay://" reference, white space trimmed; none for anything else and for an
// empty id. The id is not checked here: see isPlainPixabayId.
std::optional<QString> pixabayIdFromPath(const QString &reference);
// Letters, digits, "-" and "_" only, not empty: the only ids used as a file name or in an
// address.
bool isPlainPixabayId(const QString &id);

class MediaStorageService {
public:
    static constexpr const char *mediaFolder = "media";
    static constexpr const char *imagesFolder = "media/images";
    static constexpr const char *audioFolder = "media/audio";
    static constexpr const char *pixabayFolder = "media/pixabay";
    static constexpr const char *localOnlyFolder = "media/local_only";
    static constexpr const char *inspectMediaFolder = "inspect_media";

    static constexpr int pickedImageMaxSize = 512;
    static constexpr int localOnlyImageMaxSize = 1024;
    static constexpr int pickedImageQuality = 85;
    static constexpr std::chrono::milliseconds amplitudeInterval{80};
    static constexpr std::chrono::milliseconds defaultPixabayDownloadTimeout{30000};

    // The picker and the recorder factory default to the ones the host registered; without
    // one, picks give nothing and recording does not start (each with its console line).
    explicit MediaStorageService(std::shared_ptr<ImagePicker> picker = ImagePicker::instance(),
                                 std::shared_ptr<AudioRecording> recording = AudioRecording::instance());
    ~MediaStorageService();
    MediaStorageService(const MediaStorageService &) = delete;
    MediaStorageService &operator=(const MediaStorageService &) = delete;

    // --- Directory and references ---------------------------------------------------------

    // Remembers appDataDirectory() as basePath() and makes media/images and media/audio below
    // it, with their parents; throws MediaStorageError when a folder cannot be made. Run once
    // at start-up before any other media work.
    static QCoro::Task<> initialize();
    // The absolute application data directory. Using media storage before initialize() is a
    // programming error: throws std::logic_error.
    static QString basePath();
    // Whether initialize() has run, so that basePath() may be asked.
    static bool isInitialized();

    // The absolute file path or address of a media reference: the cached file of a
    // "pixabay://" reference; a "remote-media://", "blob:" or "http" reference unchanged; else
    // the cleaned path below basePath(). A path that is not inside media/ or inspect_media/
    // (after "..", and symbolic links of what exists), and a "pixabay://" id that is not
    // plain, are refused: "" and a line in the diagnostic log. A reference that comes from
    // what a person made (a recorded sound's path may hold their words) is left out of that
    // line with ReferenceInLog::hidden.
    enum class ReferenceInLog { shown, hidden };
    static QString resolveMediaPath(const QString &reference, ReferenceInLog inLog = ReferenceInLog::shown);
    // media/pixabay/<id>.jpg; none (and a log line) for an id that is not plain.
    static std::optional<QString> pixabayRelativePath(const QString &id);
    // The absolute path of the cached file of a web picture (existing or not); none for an
    // id that is not plain.
    static std::optional<QString> cachedPixabayFile(const QString &id);

    // The cleaned absolute path of a media reference when it names an existing file inside
    // the media folder, symbolic links resolved; none for anything else: a missing file, a
    // folder, a path that climbs out ("media/../x"), an absolute path elsewhere, web picture
    // references and addresses.
    static std::optional<QString> existingMediaFile(const QString &reference);

    // --- Files ----------------------------------------------------------------------------

    // The bytes of a file inside media/ (for the upload of the sync); none when it does not
    // exist or the reference is refused.
    QCoro::Task<std::optional<QByteArray>> readMediaBytes(QString relativePath);
    // Writes the bytes (replacing a file there) below media/ or inspect_media/, making the
    // folders, and gives the relative path back. A refused reference or a failing write
    // throws MediaStorageError.
    QCoro::Task<QString> saveRemoteMediaBytes(QString relativePath, QByteArray bytes);
    // True when the file exists inside media/ or inspect_media/.
    QCoro::Task<bool> remoteMediaFileExists(QString relativePath);
    // Copies a media file into its own folder under a new name: a random UUID version 4
    // followed by the source's extension. Gives the new path relative to basePath(), or none
    // when existingMediaFile() refuses the reference (missing, or not inside the media folder:
    // such a reference is to be kept as it is). A failing copy throws MediaStorageError.
    QCoro::Task<std::optional<QString>> copyMediaFile(const QString &relativePath);
    // Deletes inspect_media with everything in it; never throws (a failure is logged).
    QCoro::Task<> purgeInspectMedia();
    // Empties (or makes) media/local_only/<tileId> and copies the photo there under a new UUID
    // name (the photo's extension, ".jpg" when it has none); gives its relative path. A tile id
    // that is not one plain folder name, or a failing copy, throws MediaStorageError.
    QCoro::Task<QString> saveLocalOnlyPhoto(QString pickedFilePath, QString tileId);

    // --- Pictures (never throw: a failure is a console line and nothing) ------------------

    QCoro::Task<std::optional<QString>> takePhoto();
    QCoro::Task<std::optional<QString>> pickImageFromGallery();
    // Whether the picker can take a photo with a camera here.
    bool canTakePhotos() const { return m_picker && m_picker->hasCamera(); }
    QCoro::Task<std::optional<PickedImage>> takePhotoForAi();
    QCoro::Task<std::optional<PickedImage>> pickImageForAiFromGallery();
    QCoro::Task<std::optional<QString>> takeLocalOnlyPhoto(QString tileId);
    // onProgress(i, n) before each picture and (n, n) at the end; onFailures(count) once when
    // some pictures could not be stored.
    QCoro::Task<std::vector<QString>> pickMultipleImagesFromGallery(int limit,
                                                                    std::function<void(int, int)> onProgress = {},
                                                                    std::function<void(int)> onFailures = {});

    // --- Recording ------------------------------------------------------------------------

    // Starts a WAV recording (44.1 kHz, mono) into a new file of media/audio. False when the
    // microphone may not be used or the recorder cannot record (no input device); never
    // throws. A recording already running is cancelled first and its file removed.
    QCoro::Task<bool> startRecording();
    // Level readings every 80 ms while the recorder exists; none when no recorder exists.
    std::optional<Stream<RecordingAmplitude>> amplitudeStream();
    // Ends the recording, trims silence at both ends of the file and measures it; none
    // without a recorder or when the recorder wrote nothing.
    QCoro::Task<std::optional<RecordingResult>> stopRecording();
    // Ends the recording and deletes its file; nothing without a recorder.
    QCoro::Task<> cancelRecording();
    // Releases the recorder (its file is left as it is).
    void dispose();

    // --- Web picture cache (class-wide) ---------------------------------------------------

    // The bearer token of the signed-in user for picture downloads ("" when signed out).
    static void setAuthTokenProvider(std::function<QString()> provider);
    // The token the provider gives now; "" without a provider.
    static QString authToken();
    // True when the cached file of the web picture exists afterwards, false when it cannot be
    // fetched (or the id is not plain). One download per id at a time: callers that come
    // while one runs share its result. Never throws.
    static QCoro::Task<bool> ensurePixabayImage(QString id);
    // The time a picture download may take (30 s unless a test sets another).
    static void setPixabayDownloadTimeout(std::chrono::milliseconds timeout);

private:
    struct Recording;
    QCoro::Task<std::optional<QString>> pickSingle(PickSource source, const char *operation);
    QCoro::Task<std::optional<PickedImage>> pickForAi(PickSource source);
    QString savePickedFile(const QString &pickedPath);

    std::shared_ptr<ImagePicker> m_picker;
    std::shared_ptr<AudioRecording> m_recording;
    std::shared_ptr<Recording> m_recorder;
};

} // namespace kivoru
