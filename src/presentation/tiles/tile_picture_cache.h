#pragma once

// Decoded tile pictures, per picture and drawn size. A picture is decoded at the size it is
// drawn (the reader scales while decoding), fitted whole inside the box with its proportions
// kept, and kept until the cache's byte budget pushes it out, so a board of many tiles decodes
// each picture once per size, not once per tile or per frame.

#include "platform/asset_bundle.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

#include <list>
#include <memory>

class QNetworkAccessManager;

namespace kivoru {

// Where a picture's bytes come from.
enum class PictureOrigin {
    asset, // a key of the application's assets ("assets/images/kivoru/12.png")
    file,  // an absolute device path
    web,   // an address fetched from the network (web picture thumbnails)
};

struct PictureKey {
    PictureOrigin origin = PictureOrigin::asset;
    QString path;

    // "asset:<path>", "file:<path>" or "web:<address>": the text that pictureChanged carries.
    QString text() const;
    friend bool operator==(const PictureKey &, const PictureKey &) = default;
};
size_t qHash(const PictureKey &key, size_t seed = 0);

enum class PictureStatus {
    loading, // being read or decoded; pictureChanged follows
    ready,
    failed, // missing, unreadable or not a picture
};

struct DecodedPicture {
    PictureStatus status = PictureStatus::loading;
    // At most the box size asked for, proportions kept; null unless ready.
    QImage image;
};

// The size a picture of `source` pixels is decoded at to fit whole inside `box` (contain).
QSize containSize(QSize source, QSize box);

class TilePictureCache : public QObject {
    Q_OBJECT
public:
    // Budget of decoded pixels' bytes kept by default.
    static constexpr qsizetype kDefaultBudgetBytes = 96LL * 1024 * 1024;

    // Without a bundle, AssetBundle::instance() at each read.
    explicit TilePictureCache(std::shared_ptr<const AssetBundle> bundle = nullptr,
                              qsizetype budgetBytes = kDefaultBudgetBytes, QObject *parent = nullptr);
    ~TilePictureCache() override;

    // The application's cache of the interface thread.
    static TilePictureCache &shared();

    // The picture fitted in `box` (device pixels) when it is cached; otherwise starts reading
    // and decoding it away from the interface thread and answers loading (pictureChanged
    // follows once it is ready or has failed). Never decodes the same key and size twice at once.
    DecodedPicture picture(const PictureKey &key, QSize box);
    // Only looks: the picture when it is cached (ready or failed), else loading; starts nothing
    // and leaves the order of use alone (painting).
    DecodedPicture find(const PictureKey &key, QSize box) const;
    // The same, decoded at once on this thread when not cached (printing, first frames of a
    // test). Web pictures are never fetched here: they answer loading and are fetched as above.
    DecodedPicture pictureNow(const PictureKey &key, QSize box);
    // Waits for the picture.
    QCoro::Task<DecodedPicture> load(PictureKey key, QSize box);

    // How many decodes ran since the cache was made (a board of one picture at one size: 1).
    int decodeCount() const { return m_decodes; }
    qsizetype bytesInUse() const { return m_bytes; }
    // Forgets every decoded picture and failure (a file that changed on disk).
    void clear();

    void setNetworkAccessManager(QNetworkAccessManager *manager) { m_network = manager; }

signals:
    // A picture of this key (any size) finished loading: ready or failed.
    void pictureChanged(const QString &keyText);

private:
    struct SizedKey {
        PictureKey key;
        QSize box;
        friend bool operator==(const SizedKey &, const SizedKey &) = default;
    };
    friend size_t qHash(const SizedKey &key, size_t seed) noexcept;
    struct Entry {
        DecodedPicture picture;
        std::list<SizedKey>::iterator use;
    };

    void start(const SizedKey &key);
    QCoro::Task<> run(SizedKey key);
    void store(const SizedKey &key, DecodedPicture picture);
    void touch(Entry &entry);
    void trim();
    std::shared_ptr<const AssetBundle> bundle() const;
    QNetworkAccessManager *network();

    std::shared_ptr<const AssetBundle> m_bundle;
    qsizetype m_budget;
    qsizetype m_bytes = 0;
    int m_decodes = 0;
    QHash<SizedKey, Entry> m_entries;
    std::list<SizedKey> m_uses; // most recent at the front
    QHash<SizedKey, bool> m_running;
    QNetworkAccessManager *m_network = nullptr;
    std::unique_ptr<QNetworkAccessManager> m_ownNetwork;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// Decodes `bytes` fitted in `box` (null image when they are no picture). Counted by no cache.
QImage decodePictureAt(const QByteArray &bytes, QSize box);

} // namespace kivoru
