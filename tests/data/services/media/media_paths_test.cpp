/*
 * Checks that MediaStorageService keeps media references inside the folders meant for them. The
 * fixture fills a data directory and a second directory outside it, with symbolic links leading
 * from one to the other, and escaping() lists references that must not be followed. The tests pass
 * references to the path resolver and to the read, write, exists and copy operations, then compare
 * files and log lines to show that a refused reference changed nothing. The remaining tests cover
 * purging inspected media, replacing a tile's photo and reading ids from Pixabay references.
 */
#include "media_test_support.h"

#include <QTemporaryDir>

#include <vector>

namespace kivoru {
namespace {

using test::filesBelow;
using test::logMessages;
using test::readFile;
using test::resultOf;
using test::runTask;
using test::writeFile;

class MediaPathsTest : public test::MediaDirectoryTest {
protected:
    void SetUp() override
    {
        // The override replaces the base version, so that one has to be called explicitly.
        MediaDirectoryTest::SetUp();
        ASSERT_TRUE(elsewhere.isValid());
        writeFile(elsewhere.path() + QStringLiteral("/secret.jpg"), "secret");
        writeFile(abs(QStringLiteral("kivoru.sqlite")), "database");
        // A link cannot be created in a folder that does not exist, so both folders come before
        // the links.
        QDir().mkpath(abs(QStringLiteral("media/images")));
        QDir().mkpath(abs(QStringLiteral("media/audio")));
        ASSERT_TRUE(QFile::link(elsewhere.path() + QStringLiteral("/secret.jpg"),
                                abs(QStringLiteral("media/images/link.jpg"))));
        ASSERT_TRUE(QFile::link(elsewhere.path(), abs(QStringLiteral("media/audio/linkdir"))));
        // The target is missing on purpose: a write through this link would create the file
        // outside the data directory.
        ASSERT_TRUE(QFile::link(elsewhere.path() + QStringLiteral("/nothing.jpg"),
                                abs(QStringLiteral("media/images/dangling.jpg"))));
        // Here the whole folder is a link, so a reference below it leads elsewhere even if its
        // text looks harmless.
        ASSERT_TRUE(QFile::link(elsewhere.path(), abs(QStringLiteral("inspect_media"))));
        // Tests count log lines, so they must start from an empty log.
        DebugLogService::shared().clear();
    }

    // References of each kind that leave their folder.
    QStringList escaping() const
    {
        // Both the cleaned text and the real location count. "media/images/../../kivoru.sqlite"
        // cleans to "kivoru.sqlite", beside the media folder, whereas "media/images/link.jpg"
        // looks fine as text and leaves through a link. "media" is refused as well, since it names
        // the folder and not something in it.
        return {
            elsewhere.path() + QStringLiteral("/secret.jpg"),   // absolute, elsewhere
            abs(QStringLiteral("kivoru.sqlite")),               // absolute, beside media
            QStringLiteral("../secret.jpg"),                    // above the data directory
            QStringLiteral("media/../kivoru.sqlite"),           // local, climbs out
            QStringLiteral("media/images/../../kivoru.sqlite"), // synced, climbs out
            QStringLiteral("media/local_only/t/../../../kivoru.sqlite"),
            QStringLiteral("inspect_media/images/../../kivoru.sqlite"), // inspected, climbs out
            QStringLiteral("kivoru.sqlite"),
            QStringLiteral("assets/images/kivoru/1.png"),
            QStringLiteral("media"),
            QStringLiteral("media/images/link.jpg"),          // link to a file elsewhere
            QStringLiteral("media/images/dangling.jpg"),      // link to nothing, elsewhere
            QStringLiteral("media/audio/linkdir/secret.jpg"), // through a linked folder
            QStringLiteral("media/audio/linkdir/new.wav"),
            QStringLiteral("inspect_media/images/x.jpg"), // the inspection folder is a link
        };
    }

    QTemporaryDir elsewhere;
    MediaStorageService service{nullptr, nullptr};
};

TEST_F(MediaPathsTest, ReferencesResolveInsideTheirFolder)
{
    struct Case {
        QString reference;
        QString expected; // "" = refused
    };
    // Dots in a path are allowed as long as it stays inside: "media/audio/./x/../b.wav" becomes
    // media/audio/b.wav. Web, blob and remote-media references come back unchanged. A Pixabay id
    // becomes a file name, so blanks around it are trimmed and an id with a slash, dot or percent
    // sign is refused.
    const std::vector<Case> cases = {
        {QStringLiteral("pixabay:// 12345 "), abs(QStringLiteral("media/pixabay/12345.jpg"))},
        {QStringLiteral("pixabay://ab_C-9"), abs(QStringLiteral("media/pixabay/ab_C-9.jpg"))},
        {QStringLiteral("remote-media://m1"), QStringLiteral("remote-media://m1")},
        {QStringLiteral("http://host/a.jpg"), QStringLiteral("http://host/a.jpg")},
        {QStringLiteral("https://host/a.jpg"), QStringLiteral("https://host/a.jpg")},
        {QStringLiteral("blob:abc"), QStringLiteral("blob:abc")},
        {QStringLiteral("media/images/a.jpg"), abs(QStringLiteral("media/images/a.jpg"))},
        {QStringLiteral("media/images/remote-m1.png"), abs(QStringLiteral("media/images/remote-m1.png"))},
        {QStringLiteral("media/audio/./x/../b.wav"), abs(QStringLiteral("media/audio/b.wav"))},
        {QStringLiteral("media/local_only/t1/c.jpg"), abs(QStringLiteral("media/local_only/t1/c.jpg"))},
        {abs(QStringLiteral("media/images/a.jpg")), abs(QStringLiteral("media/images/a.jpg"))},
        {QString(), QString()},
        {QStringLiteral("pixabay://../x"), QString()},
        {QStringLiteral("pixabay://a/b"), QString()},
        {QStringLiteral("pixabay://a.b"), QString()},
        {QStringLiteral("pixabay://a%2F"), QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MediaStorageService::resolveMediaPath(c.reference), c.expected) << c.reference.toStdString();
    for (const QString &reference : escaping()) {
        DebugLogService::shared().clear();
        EXPECT_EQ(MediaStorageService::resolveMediaPath(reference), QString()) << reference.toStdString();
        const QStringList log = logMessages();
        // One line for each refusal, naming the reference, so that a rejected path can be traced.
        ASSERT_EQ(log.size(), 1) << reference.toStdString();
        EXPECT_TRUE(log.front().contains(reference)) << log.front().toStdString();
    }
}

TEST_F(MediaPathsTest, InspectedMediaResolveInTheirOwnFolder)
{
    // The fixture made this folder a link, and references below it are refused while it is one.
    // Removing it deletes the link, not the directory behind it.
    ASSERT_TRUE(QFile::remove(abs(QStringLiteral("inspect_media"))));
    EXPECT_EQ(MediaStorageService::resolveMediaPath(QStringLiteral("inspect_media/images/x.jpg")),
              abs(QStringLiteral("inspect_media/images/x.jpg")));
    EXPECT_EQ(resultOf(service.saveRemoteMediaBytes(QStringLiteral("inspect_media/audio/y.wav"), "wav")),
              QStringLiteral("inspect_media/audio/y.wav"));
    EXPECT_TRUE(resultOf(service.remoteMediaFileExists(QStringLiteral("inspect_media/audio/y.wav"))));
    // The file exists, as the line above shows, yet reading it gives nothing.
    EXPECT_EQ(resultOf(service.readMediaBytes(QStringLiteral("inspect_media/audio/y.wav"))), std::nullopt)
        << "inspected media are never uploaded";
}

TEST_F(MediaPathsTest, SyncedBytesAreWrittenReadAndFound)
{
    // The folders of the third reference do not exist yet, so saving has to create them.
    const QStringList references = {QStringLiteral("media/images/remote-m1.jpg"),
                                    QStringLiteral("media/audio/remote-m2.wav"),
                                    QStringLiteral("media/images/new/sub/remote-m3.png")};
    for (const QString &reference : references) {
        EXPECT_FALSE(resultOf(service.remoteMediaFileExists(reference)));
        EXPECT_EQ(resultOf(service.readMediaBytes(reference)), std::nullopt);
        EXPECT_EQ(resultOf(service.saveRemoteMediaBytes(reference, "first")), reference);
        // The second save must replace the first content completely; the read below expects just
        // the new bytes.
        EXPECT_EQ(resultOf(service.saveRemoteMediaBytes(reference, "bytes of " + reference.toUtf8())), reference);
        EXPECT_TRUE(resultOf(service.remoteMediaFileExists(reference)));
        EXPECT_EQ(resultOf(service.readMediaBytes(reference)),
                  std::optional<QByteArray>("bytes of " + reference.toUtf8()));
    }
}

TEST_F(MediaPathsTest, EscapingReferencesAreRefusedForEveryOperationAndLogged)
{
    // Lists the files of both directories, so that a file created or removed on either side is
    // noticed.
    const QStringList before = filesBelow(base) + filesBelow(elsewhere.path());
    for (const QString &reference : escaping()) {
        DebugLogService::shared().clear();
        EXPECT_EQ(resultOf(service.readMediaBytes(reference)), std::nullopt) << reference.toStdString();
        EXPECT_FALSE(resultOf(service.remoteMediaFileExists(reference))) << reference.toStdString();
        // A refused save throws, because its caller must not go on as if the bytes were stored.
        // The other three operations answer as if the file did not exist.
        EXPECT_THROW(resultOf(service.saveRemoteMediaBytes(reference, "overwritten")), MediaStorageError)
            << reference.toStdString();
        EXPECT_EQ(resultOf(service.copyMediaFile(reference)), std::nullopt) << reference.toStdString();
        const QStringList log = logMessages();
        // One line for each of the four operations above.
        EXPECT_EQ(log.size(), 4) << reference.toStdString();
        for (const QString &line : log)
            EXPECT_TRUE(line.contains(QStringLiteral("refused"))) << line.toStdString();
    }
    EXPECT_EQ(filesBelow(base) + filesBelow(elsewhere.path()), before);
    // The listings hold paths and not contents, so an overwritten file shows up just here.
    EXPECT_EQ(readFile(elsewhere.path() + QStringLiteral("/secret.jpg")), "secret");
    EXPECT_EQ(readFile(abs(QStringLiteral("kivoru.sqlite"))), "database");
    EXPECT_FALSE(QFileInfo::exists(elsewhere.path() + QStringLiteral("/nothing.jpg")));
}

TEST_F(MediaPathsTest, PurgeRemovesTheInspectionFolderButNeverWhatALinkLeadsTo)
{
    runTask(service.purgeInspectMedia());
    // Asks about the link itself, since an existence check on a link answers for its target.
    EXPECT_FALSE(QFileInfo(abs(QStringLiteral("inspect_media"))).isSymLink());
    EXPECT_EQ(readFile(elsewhere.path() + QStringLiteral("/secret.jpg")), "secret");

    // The link is gone by now, so this builds a real folder and the second purge has files to
    // delete.
    writeFile(abs(QStringLiteral("inspect_media/images/a.jpg")), "a");
    writeFile(abs(QStringLiteral("inspect_media/audio/b.wav")), "b");
    runTask(service.purgeInspectMedia());
    EXPECT_FALSE(QFileInfo::exists(abs(QStringLiteral("inspect_media"))));
    runTask(service.purgeInspectMedia()); // nothing there: nothing happens
    EXPECT_TRUE(logMessages().isEmpty());
}

TEST_F(MediaPathsTest, LocalOnlyPhotoReplacesTheTilesPhoto)
{
    writeFile(abs(QStringLiteral("picked/first.PNG")), "first");
    writeFile(abs(QStringLiteral("picked/second")), "second");
    const QString first =
        resultOf(service.saveLocalOnlyPhoto(abs(QStringLiteral("picked/first.PNG")), QStringLiteral("tile-1")));
    // The photo goes into a folder named after the tile, and the suffix of the picked file is kept
    // with its capitals. The second file has no suffix and gets .jpg.
    EXPECT_TRUE(first.startsWith(QStringLiteral("media/local_only/tile-1/")));
    EXPECT_TRUE(first.endsWith(QStringLiteral(".PNG")));
    const QString second =
        resultOf(service.saveLocalOnlyPhoto(abs(QStringLiteral("picked/second")), QStringLiteral("tile-1")));
    EXPECT_TRUE(second.endsWith(QStringLiteral(".jpg")));
    // Saving a second photo for the same tile removes the first, so one file is left.
    EXPECT_EQ(filesBelow(abs(QStringLiteral("media/local_only/tile-1"))), QStringList{abs(second)});
    EXPECT_EQ(readFile(abs(second)), "second");

    // The tile id becomes a folder name, so it must not be able to point elsewhere: "../images"
    // below media/local_only would be media/images.
    for (const QString &tileId :
         {QStringLiteral("../images"), QStringLiteral(".."), QStringLiteral(""), QStringLiteral("a/b")})
        EXPECT_THROW(resultOf(service.saveLocalOnlyPhoto(abs(QStringLiteral("picked/second")), tileId)),
                     MediaStorageError)
            << tileId.toStdString();
    // Replacing a photo clears the tile's folder, so the link surviving here shows that
    // "../images" did not get that far.
    EXPECT_TRUE(QFileInfo(abs(QStringLiteral("media/images/link.jpg"))).isSymLink());
}

TEST(PixabayReferences, IdsAreTakenFromTheirReferencesAndOnlyPlainOnesAreUsed)
{
    struct Case {
        QString reference;
        std::optional<QString> id;
        bool plain;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("pixabay://123"), QStringLiteral("123"), true},
        {QStringLiteral("pixabay://  a-b_C \t"), QStringLiteral("a-b_C"), true},
        {QStringLiteral("pixabay://"), std::nullopt, false},
        {QStringLiteral("pixabay://   "), std::nullopt, false},
        {QStringLiteral("media/pixabay/123.jpg"), std::nullopt, false},
        {QStringLiteral("pixabay://../../x"), QStringLiteral("../../x"), false},
        {QStringLiteral("pixabay://a b"), QStringLiteral("a b"), false},
        {QStringLiteral("pixabay://a?b=c"), QStringLiteral("a?b=c"), false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(pixabayIdFromPath(c.reference), c.id) << c.reference.toStdString();
        if (c.id) {
            EXPECT_EQ(isPlainPixabayId(*c.id), c.plain) << c.reference.toStdString();
        }
    }
}

} // namespace
} // namespace kivoru
