#pragma once

// Read-only access to the files that ship with the program (data lists, pictures, sounds).
//
// Keys are the names the program gives these files: "assets/" followed by the path below the
// assets folder ("assets/data/kivoru_id_map.json" is <assets folder>/data/kivoru_id_map.json).
// A key without that prefix is taken below the folder as well ("sounds/tada.mp3"). Keys may come
// from stored tiles, so a key that leaves the folder after cleaning names no asset.

#include <QByteArray>
#include <QFuture>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>

namespace kivoru {

// The bundle holds no asset under the key, or it could not be read.
class AssetNotFoundError : public std::runtime_error {
public:
    explicit AssetNotFoundError(const QString &key);
};

class AssetBundle {
public:
    virtual ~AssetBundle() = default;

    // The whole content of the asset; throws AssetNotFoundError. Safe from any thread.
    virtual QByteArray load(const QString &key) const = 0;
    // The asset decoded as UTF-8.
    QString loadString(const QString &key) const;

    // The registered bundle, else one over assetsDirectory(), made at first use.
    static std::shared_ptr<const AssetBundle> instance();
    static void setInstance(std::shared_ptr<const AssetBundle> bundle);

    // The key's cleaned path below the assets folder, without the "assets/" prefix; none for
    // an empty key, an absolute one or one that climbs out of the folder.
    static std::optional<QString> relativePathOf(const QString &key);
};

// Reads the asset on a pool thread, so that large files do not hold up the caller's thread.
// The future fails with the bundle's own exception (AssetNotFoundError).
QFuture<QByteArray> loadAssetAsync(std::shared_ptr<const AssetBundle> bundle, const QString &key);

// The shipped assets folder on disk.
class FileSystemAssetBundle : public AssetBundle {
public:
    explicit FileSystemAssetBundle(const QString &rootDirectory);

    QByteArray load(const QString &key) const override;
    const QString &rootDirectory() const { return m_root; }

private:
    QString m_root;
};

} // namespace kivoru
