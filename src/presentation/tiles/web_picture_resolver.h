#pragma once

// Web pictures of tiles: the access to media storage and the web picture search, the
// thumbnail addresses remembered for them, and the wait that makes one picture available (its
// pending save, then the download into media storage's cache).

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace kivoru {

// What the picture views need of media storage and the web picture search.
struct WebPictureAccess {
    // Ends when a save of the picture that is under way has ended (at once without one).
    std::function<QCoro::Task<>(QString id)> pendingSaveFor;
    // True when the cached file exists or could be fetched.
    std::function<QCoro::Task<bool>(QString id)> ensurePixabayImage;
    // The absolute path of the cached file of a picture.
    std::function<QString(QString id)> cachedFilePath;
};
// The process's access: media storage and the web picture search unless another was set.
const WebPictureAccess &webPictureAccess();
void setWebPictureAccess(WebPictureAccess access);
// ImageSearchService::pendingSaveFor, MediaStorageService::ensurePixabayImage and its cached file.
WebPictureAccess mediaStorageWebPictureAccess();

// Thumbnail addresses of web pictures, process-wide, the newest 400.
class PixabayThumbHints {
public:
    static constexpr int kCapacity = 400;
    // Makes `id` the newest entry; drops the oldest beyond the capacity.
    static void registerThumbHint(const QString &id, const QString &url);
    static std::optional<QString> thumbHintFor(const QString &id);
    static int count();
    // The identifiers, oldest first.
    static QStringList ids();
    static void clear();
};

// Makes one web picture available: waits for its pending save, then has media storage fetch it
// (nothing is fetched before the save has ended). Starts when made; changed() follows once the
// picture is ready or has failed. The wait belongs to the resolver: one destroyed before the
// end reports nothing.
class WebPictureResolver : public QObject {
    Q_OBJECT
public:
    enum class State { waiting, ready, failed };

    WebPictureResolver(QString id, const WebPictureAccess &access, QObject *parent = nullptr);

    const QString &id() const { return m_id; }
    State state() const { return m_state; }

signals:
    void changed();

private:
    QString m_id;
    State m_state = State::waiting;
};

} // namespace kivoru
