#pragma once

// The program's own picture and sound files. They lie in the folder "media" below the
// application data directory (photos and copies in media/images, recordings in media/audio)
// and are stored and exchanged as paths relative to that directory.

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>
#include <stdexcept>

namespace kivoru {

// A media folder could not be made, or a file could not be copied.
class MediaStorageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class MediaStorageService {
public:
    static constexpr const char *mediaFolder = "media";
    static constexpr const char *imagesFolder = "media/images";
    static constexpr const char *audioFolder = "media/audio";

    MediaStorageService() = default;

    // Remembers appDataDirectory() as basePath() and makes media/images and media/audio below
    // it, with their parents; throws MediaStorageError when a folder cannot be made. Run once
    // at start-up before any other media work.
    static QCoro::Task<> initialize();
    // The absolute application data directory. Using media storage before initialize() is a
    // programming error: throws std::logic_error.
    static QString basePath();

    // The cleaned absolute path of a media reference when it names an existing file inside
    // the media folder, symbolic links resolved; none for anything else: a missing file, a
    // folder, a path that climbs out ("media/../x"), an absolute path elsewhere, web picture
    // references and addresses.
    static std::optional<QString> existingMediaFile(const QString &reference);

    // Copies a media file into its own folder under a new name: a random UUID version 4
    // followed by the source's extension. Gives the new path relative to basePath(), or none
    // when existingMediaFile() refuses the reference (missing, or not inside the media folder:
    // such a reference is to be kept as it is). A failing copy throws MediaStorageError.
    QCoro::Task<std::optional<QString>> copyMediaFile(const QString &relativePath);
};

} // namespace kivoru
