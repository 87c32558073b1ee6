/*
 * Exercises copying of media files inside the data directory, checking both the path the service
 * returns and the bytes on disk. The fixture initialises the service before each test, reads its
 * base path, and makes relative folder names that abs() turns into real locations. A test writes a
 * source file there, passes its relative reference to the service and reads the copy back. A
 * reference that is refused or names no file gives an empty optional, while a copy that fails on
 * the way throws MediaStorageError.
 */
#include "data/services/media_storage_service.h"

#include "core/uuid.h"
#include "data/services/task_result.h"
#include "platform/app_directories.h"
#include "support/files.h"
#include "support/run_task.h"
#include "support/scoped_data_directory.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kivoru {
namespace {

using test::filesBelow;
using test::readFile;
using test::resultOf;
using test::runTask;
using test::writeFile;

// Works in the test run's data directory, each test in folders of its own.
class MediaStorageServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        runTask(MediaStorageService::initialize());
        base = MediaStorageService::basePath();
        // The tests share one data directory, so the fresh UUID is what lets a test count or list
        // the files in its folder exactly.
        own = QStringLiteral("media/images/") + newUuidV4();
        // This folder is below the base path but not below media, so a reference check that only
        // compared against the base path would wrongly accept it.
        outside = QStringLiteral("outside-") + newUuidV4();
    }
    QString abs(const QString &relative) const { return base + QLatin1Char('/') + relative; }

    MediaStorageService service;
    QString base;
    QString own;     // a folder below media/images
    QString outside; // a folder beside media
};

TEST_F(MediaStorageServiceTest, InitializeMakesTheMediaFoldersInTheDataDirectory)
{
    EXPECT_EQ(base, appDataDirectory());
    EXPECT_TRUE(QFileInfo(abs(QStringLiteral("media/images"))).isDir());
    EXPECT_TRUE(QFileInfo(abs(QStringLiteral("media/audio"))).isDir());
}

TEST_F(MediaStorageServiceTest, InitializeFailsWhenAFolderCannotBeMade)
{
    {
        // The block ends the replacement data directory before the service is initialised again
        // below. A plain file named media stops the folder from being made whatever the
        // permissions are.
        const test::ScopedDataDirectory blocked;
        writeFile(blocked.path() + QStringLiteral("/media"), "not a folder");
        EXPECT_THROW(runTask(MediaStorageService::initialize()), MediaStorageError);
    }
    // Puts the service back on the test run's directory, and shows that a failed initialisation
    // does not prevent a later one.
    runTask(MediaStorageService::initialize());
    EXPECT_EQ(MediaStorageService::basePath(), base);
}

TEST_F(MediaStorageServiceTest, CopiesIntoTheSameFolderUnderANewUuidName)
{
    struct Case {
        QString source;
        QString extension;
    };
    // The extension runs from the last dot and keeps its case, so clip.tar.wav gives .wav. A name
    // whose only dot comes first, such as .hidden, counts as having none. The last case shows that
    // copying is not limited to the images and audio folders.
    const std::vector<Case> cases = {
        {own + QStringLiteral("/photo.JPG"), QStringLiteral(".JPG")},
        {own + QStringLiteral("/clip.tar.wav"), QStringLiteral(".wav")},
        {own + QStringLiteral("/noextension"), QString()},
        {own + QStringLiteral("/.hidden"), QString()},
        {QStringLiteral("media/local_only/") + newUuidV4() + QStringLiteral("/cam.png"), QStringLiteral(".png")},
    };
    for (const auto &c : cases) {
        writeFile(abs(c.source), "bytes of " + c.source.toUtf8());
        const auto copy = resultOf(service.copyMediaFile(c.source));
        ASSERT_TRUE(copy.has_value()) << c.source.toStdString();
        const QFileInfo info(*copy);
        EXPECT_EQ(info.path(), QFileInfo(c.source).path()) << c.source.toStdString();
        EXPECT_TRUE(info.fileName().endsWith(c.extension));
        // Cuts the extension off by its length, so the whole remainder must be a UUID. With an
        // empty extension nothing is cut and the full name has to be one.
        EXPECT_TRUE(isUuidV4(info.fileName().left(info.fileName().size() - c.extension.size()))) << copy->toStdString();
        EXPECT_EQ(readFile(abs(*copy)), "bytes of " + c.source.toUtf8());
        EXPECT_EQ(readFile(abs(c.source)), "bytes of " + c.source.toUtf8());
    }
}

TEST_F(MediaStorageServiceTest, TwoCopiesOfOneFileGetDifferentNames)
{
    writeFile(abs(own + QStringLiteral("/a.jpg")), "a");
    const auto first = resultOf(service.copyMediaFile(own + QStringLiteral("/a.jpg")));
    const auto second = resultOf(service.copyMediaFile(own + QStringLiteral("/a.jpg")));
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    // The source and its two copies.
    EXPECT_EQ(filesBelow(abs(own)).size(), 3);
}

TEST_F(MediaStorageServiceTest, ANormalisedOrAbsolutePathInsideTheMediaFolderIsCopied)
{
    writeFile(abs(own + QStringLiteral("/a.jpg")), "a");
    // The folder x does not exist, so the first reference works only if the dots are resolved in
    // the text before the file system is asked. In the second, section drops "media/images/" from
    // own and leaves the UUID.
    const QStringList references = {
        own + QStringLiteral("/./x/../a.jpg"),
        QStringLiteral("media/audio/../images/") + own.section(QLatin1Char('/'), 2) + QStringLiteral("/a.jpg"),
        abs(own + QStringLiteral("/a.jpg")),
    };
    for (const QString &reference : references) {
        const auto copy = resultOf(service.copyMediaFile(reference));
        ASSERT_TRUE(copy.has_value()) << reference.toStdString();
        // However the reference was spelled, the result is a relative path in the normalised
        // folder.
        EXPECT_TRUE(copy->startsWith(own + QLatin1Char('/'))) << copy->toStdString();
        EXPECT_FALSE(QFileInfo(*copy).isAbsolute());
        EXPECT_EQ(readFile(abs(*copy)), "a");
    }
}

TEST_F(MediaStorageServiceTest, AMissingFileOrAReferenceOutsideTheMediaFolderIsNotCopied)
{
    writeFile(abs(outside + QStringLiteral("/secret.jpg")), "secret");
    writeFile(abs(QStringLiteral("kivoru-") + newUuidV4() + QStringLiteral(".jpg")), "beside media");
    QTemporaryDir elsewhere;
    writeFile(elsewhere.path() + QStringLiteral("/far.jpg"), "far");
    QDir().mkpath(abs(own));
    // Both links lie inside media by name but lead out of it, so cleaning the path text is not
    // enough to refuse them. In linkdir/secret.jpg only the parent folder is a link; the last part
    // is an ordinary file.
    ASSERT_TRUE(QFile::link(abs(outside + QStringLiteral("/secret.jpg")), abs(own + QStringLiteral("/link.jpg"))));
    ASSERT_TRUE(QFile::link(abs(outside), abs(own + QStringLiteral("/linkdir"))));

    // Many of these lead to a file that exists, so they must be refused for where they lead. For
    // example, own has three parts, so three ".." steps return to the base path, from which
    // outside/secret.jpg can be reached. Others are blank, name folders, or carry a scheme.
    const QStringList references = {
        own + QStringLiteral("/missing.jpg"),
        QString(),
        QStringLiteral("   "),
        QStringLiteral("media"),
        QStringLiteral("media/images"),
        own,
        QStringLiteral("media/../") + outside + QStringLiteral("/secret.jpg"),
        own + QStringLiteral("/../../../") + outside + QStringLiteral("/secret.jpg"),
        QStringLiteral("../") + QFileInfo(base).fileName() + QStringLiteral("/") + outside +
            QStringLiteral("/secret.jpg"),
        outside + QStringLiteral("/secret.jpg"),
        abs(outside + QStringLiteral("/secret.jpg")),
        elsewhere.path() + QStringLiteral("/far.jpg"),
        QStringLiteral("mediafake/../media/../") + outside + QStringLiteral("/secret.jpg"),
        own + QStringLiteral("/link.jpg"),
        own + QStringLiteral("/linkdir/secret.jpg"),
        QStringLiteral("pixabay://12345"),
        QStringLiteral("remote-media://abc"),
        QStringLiteral("https://example.com/media/images/a.jpg"),
        QStringLiteral("blob:media/images/a.jpg"),
        QStringLiteral("assets/images/kivoru/23.png"),
    };
    // Taken after the setup and before the first call, so any file a refused copy left behind
    // would change the list.
    const QStringList before = filesBelow(base);
    for (const QString &reference : references) {
        EXPECT_EQ(MediaStorageService::existingMediaFile(reference), std::nullopt) << reference.toStdString();
        EXPECT_EQ(resultOf(service.copyMediaFile(reference)), std::nullopt) << reference.toStdString();
    }
    EXPECT_EQ(filesBelow(base), before);
    EXPECT_EQ(filesBelow(elsewhere.path()).size(), 1);
}

// File permissions do not bind the superuser, who runs CI, so the copy fails on the name: the
// source's extension fits in a file name on its own but leaves no room for the UUID before it
// (file systems allow 255 bytes in a name).
TEST_F(MediaStorageServiceTest, AFailingCopyReachesTheCaller)
{
    // The source name is 2 + 230 = 232 bytes and fits. The copy would need 36 for the UUID, 1 for
    // the dot and 230 more, which is 267 and over the limit.
    const QString source = own + QStringLiteral("/a.") + QString(230, QLatin1Char('x'));
    writeFile(abs(source), "a");
    // Without the source the service would return an empty optional rather than throw, so the
    // setup is confirmed first.
    ASSERT_TRUE(QFileInfo(abs(source)).isFile());
    EXPECT_THROW(resultOf(service.copyMediaFile(source)), MediaStorageError);
    EXPECT_EQ(filesBelow(abs(own)), QStringList{abs(source)}) << "nothing is left of the copy";
    EXPECT_EQ(readFile(abs(source)), "a");
}

} // namespace
} // namespace kivoru
