/*
 * Checks how the service finds installed picture packs below a documents directory, both their
 * versions and the file of a single picture. Each test fills its own temporary directory with
 * manifests and images, then compares the answers with the absolute paths that the write helper
 * returned. A picture is looked up first by the path its manifest lists, then as a numbered PNG in
 * the pack folder, then in that pack's images folder. Unreadable manifests, paths leading out of
 * the pack and unsuitable pack ids are passed over without an error.
 */
#include "data/services/pack_download_service.h"

#include "core/json.h"

#include "data/services/task_result.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kivoru {
namespace {

using test::resultOf;

// A documents directory with a packs folder the test fills.
class PackFolders : public ::testing::Test {
protected:
    QTemporaryDir documents;
    // The directory is declared first because the callback reads it through this; members are
    // destroyed in reverse order, so the service goes before the folder does.
    PackDownloadService service{[this] { return documents.path(); }};

    QString packs() const { return documents.path() + QStringLiteral("/packs"); }
    // Writes a file below the documents directory, making its folders.
    QString write(const QString &relative, const QByteArray &bytes = "png")
    {
        const QString path = documents.path() + QLatin1Char('/') + relative;
        // QFile does not create missing folders when it opens a file for writing.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        // The helper returns a value, and the ASSERT macros work only in functions returning void.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << relative.toStdString();
        file.write(bytes);
        return QFileInfo(path).absoluteFilePath();
    }
    QString manifest(const QString &folder, const QByteArray &json)
    {
        return write(QStringLiteral("packs/%1/pack.json").arg(folder), json);
    }
    std::optional<QString> imagePath(const QString &packId, int pictureId)
    {
        return resultOf(service.imagePath(packId, pictureId));
    }
};

TEST_F(PackFolders, ThePacksFolderLiesInTheDocumentsDirectoryAndIsNotMade)
{
    EXPECT_EQ(QDir::cleanPath(service.packsDirectory()), QDir::cleanPath(packs()));
    // A missing packs folder counts as no packs installed, and asking must not create it, as the
    // next check confirms.
    EXPECT_TRUE(resultOf(service.installedVersions()).empty());
    EXPECT_FALSE(QFileInfo::exists(packs()));
}

TEST_F(PackFolders, InstalledVersionsComeFromEveryReadableManifest)
{
    manifest(QStringLiteral("arasaac"), R"({"pack_id":"arasaac","version":3,"images":{}})");
    // The key is the id inside the file, whatever the folder is called.
    manifest(QStringLiteral("mulberry-2"), R"({"pack_id":"mulberry","version":12})");
    manifest(QStringLiteral(".hidden"), R"({"pack_id":"hidden","version":1})");
    manifest(QStringLiteral("textversion"), R"({"pack_id":"textversion","version":"4"})");
    manifest(QStringLiteral("realversion"), R"({"pack_id":"realversion","version":4.5})");
    manifest(QStringLiteral("noid"), R"({"version":2})");
    manifest(QStringLiteral("broken"), R"({"pack_id":"broken",)");
    manifest(QStringLiteral("list"), R"([{"pack_id":"list","version":1}])");
    QDir().mkpath(packs() + QStringLiteral("/empty"));
    write(QStringLiteral("packs/loose.json"), R"({"pack_id":"loose","version":1})");

    // Everything else is left out for a reason of its own: a hidden folder, a version given as
    // text or as 4.5, a missing id, broken JSON, a list at the top level, a folder without a
    // manifest, and a manifest outside any pack folder.
    const std::map<QString, int> expected{{QStringLiteral("arasaac"), 3}, {QStringLiteral("mulberry"), 12}};
    EXPECT_EQ(resultOf(service.installedVersions()), expected);
}

TEST_F(PackFolders, APictureIsTheListedFileElseOneOfTheTwoDefaultNames)
{
    manifest(QStringLiteral("listed"), R"({"pack_id":"listed","version":1,"images":{"5":"art/five.png"}})");
    const QString listed = write(QStringLiteral("packs/listed/art/five.png"));
    // This file exists under a default name as well, so finding art/five.png shows that the
    // manifest's entry comes first.
    write(QStringLiteral("packs/listed/5.png"));
    const QString direct = write(QStringLiteral("packs/direct/7.png"));
    write(QStringLiteral("packs/direct/images/7.png"));
    const QString nested = write(QStringLiteral("packs/nested/images/8.png"));
    // Listed, but the file is not there: the default names are tried.
    manifest(QStringLiteral("stale"), R"({"pack_id":"stale","version":1,"images":{"9":"gone.png"}})");
    const QString staleDefault = write(QStringLiteral("packs/stale/images/9.png"));
    // An unreadable manifest does not hide the default names.
    manifest(QStringLiteral("badjson"), R"({"images":)");
    const QString badJsonDefault = write(QStringLiteral("packs/badjson/4.png"));
    // A folder named like a picture is no picture.
    QDir().mkpath(packs() + QStringLiteral("/folders/6.png"));

    EXPECT_EQ(imagePath(QStringLiteral("listed"), 5), listed);
    EXPECT_EQ(imagePath(QStringLiteral("direct"), 7), direct) << "the pack folder before its images folder";
    EXPECT_EQ(imagePath(QStringLiteral("nested"), 8), nested);
    EXPECT_EQ(imagePath(QStringLiteral("stale"), 9), staleDefault);
    EXPECT_EQ(imagePath(QStringLiteral("badjson"), 4), badJsonDefault);
    // The path exists but is a directory, so testing for existence alone would not be enough.
    EXPECT_EQ(imagePath(QStringLiteral("folders"), 6), std::nullopt);
    EXPECT_EQ(imagePath(QStringLiteral("nested"), 9), std::nullopt);
    EXPECT_EQ(imagePath(QStringLiteral("missing"), 5), std::nullopt);
}

TEST_F(PackFolders, ListedPathsThatLeaveThePackFolderAreNeverUsed)
{
    const QString outside = write(QStringLiteral("secret.png"));
    write(QStringLiteral("packs/other/1.png"));
    struct Case {
        const char *name;
        QString listed;
    };
    // The first three lead to real files, so they must be refused for leaving the folder. From
    // packs/guarded, "art/../../other/1.png" ends at packs/other/1.png, which is still below packs
    // but belongs to another pack.
    const Case cases[] = {
        {"climbing out", QStringLiteral("../../secret.png")},
        {"climbing out after a detour", QStringLiteral("art/../../other/1.png")},
        {"absolute", outside},
        {"the folder itself", QStringLiteral(".")},
    };
    for (const Case &c : cases) {
        const QString folder = QStringLiteral("guarded");
        // The previous round left a fallback picture here, which would otherwise answer the first
        // check of this round.
        QDir(packs() + QLatin1Char('/') + folder).removeRecursively();
        // Building the manifest as JSON values escapes whatever characters the absolute path
        // contains.
        const Json images{{"1", c.listed.toStdString()}};
        manifest(folder, QByteArray::fromStdString(Json{{"pack_id", "guarded"}, {"images", images}}.dump()));
        EXPECT_EQ(imagePath(folder, 1), std::nullopt) << c.name;

        const QString fallback = write(QStringLiteral("packs/guarded/images/1.png"));
        // Refusing the listed path only skips that entry; the search goes on to the default names.
        EXPECT_EQ(imagePath(folder, 1), fallback) << c.name << ": the default names are still tried";
    }
    // A detour that stays inside is fine.
    manifest(QStringLiteral("inside"), R"({"images":{"2":"art/../2-final.png"}})");
    // The art folder is never made, so the detour has to be resolved in the text, and the expected
    // answer is the path without it.
    const QString inside = write(QStringLiteral("packs/inside/2-final.png"));
    EXPECT_EQ(imagePath(QStringLiteral("inside"), 2), inside);
}

TEST_F(PackFolders, APackIdThatIsNoPlainFolderNameNamesNoPack)
{
    // These files sit where the bad ids would lead if they were simply joined to the packs folder:
    // ".." reaches the first, while "", "." and "../packs" reach the second. An empty answer
    // therefore comes from the id and not from a missing picture.
    write(QStringLiteral("1.png"));
    write(QStringLiteral("packs/1.png"));
    write(QStringLiteral("packs/a/b/1.png"));
    write(QStringLiteral("packs/.hidden/1.png"));
    for (const char *id : {"", ".", "..", "../packs", "a/b", "a\\b", ".hidden"})
        EXPECT_EQ(imagePath(QString::fromLatin1(id), 1), std::nullopt) << '"' << id << '"';
}

} // namespace
} // namespace kivoru
