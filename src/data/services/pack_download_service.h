#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <map>
#include <optional>

namespace kivoru {

// Reads the picture packs installed on the device: the folder "packs" of the documents
// directory holds one folder per pack, named by the pack id, with its "pack.json"
// ({"pack_id": text, "version": whole number, "images": {picture id: path in the pack}}) and
// its PNG pictures. Nothing here writes a pack folder. The file work runs on a pool thread.
class PackDownloadService {
public:
    explicit PackDownloadService(std::function<QString()> documentsDirectory);

    // "packs" in the documents directory (not created).
    QString packsDirectory() const;

    // Pack id (the "pack_id" of its "pack.json") -> version, of every folder of the packs
    // folder whose name does not begin with "." and whose "pack.json" is an object with a text
    // "pack_id" and a whole-number "version"; other folders are left out. Empty without a packs
    // folder.
    QCoro::Task<std::map<QString, int>> installedVersions() const;

    // The absolute path of the picture file of the id in the pack's folder (the folder named
    // by the pack id), or none: the file that "images" of its "pack.json" names for the id,
    // else "<id>.png" in the folder, else "images/<id>.png". A pack id that is not a plain
    // folder name (empty, with a "/" or "\", or beginning with ".") names no pack. An "images"
    // path that is absolute or leads out of the pack folder is never used; only regular files
    // count.
    QCoro::Task<std::optional<QString>> imagePath(QString packId, int pictureId) const;

    // The same work, synchronous, over a given packs folder.
    static std::map<QString, int> readInstalledVersions(const QString &packsDirectory);
    static std::optional<QString> findImagePath(const QString &packsDirectory, const QString &packId, int pictureId);

private:
    std::function<QString()> m_documentsDirectory;
};

} // namespace kivoru
