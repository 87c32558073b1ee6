/*
 * Tests the secret store that keeps its entries in one file, using a fresh temporary folder per
 * test. The store's calls are coroutines, so each is driven to its end with test::runTask before
 * the file is examined. Three situations are covered: normal use across two store objects, a file
 * with damaged content, and a path that cannot be opened.
 */
#include "platform/file_secure_storage.h"

#include "support/files.h"
#include "support/run_task.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace kivoru {
namespace {

class FileSecureStorageTest : public ::testing::Test {
public:
    // Carries the value out of the coroutine through a reference, which is valid because the task
    // has ended before this method returns. The lambda takes parameters instead of captures:
    // parameters live in the coroutine's frame, captures would live in the lambda object.
    std::optional<QString> readEntry(FileSecureStorage &storage, const QString &key)
    {
        std::optional<QString> value;
        test::runTask([](FileSecureStorage &from, QString name, std::optional<QString> &into) -> QCoro::Task<> {
            into = co_await from.read(name);
        }(storage, key, value));
        return value;
    }

    QTemporaryDir m_dir;
    // Built from m_dir, so it must stay declared after it. The file does not exist until a test or
    // the store creates it.
    QString m_path = m_dir.filePath(QStringLiteral("secrets.json"));
};

TEST_F(FileSecureStorageTest, EntriesOutliveTheStoreAndOnlyTheOwnerMayReadThem)
{
    {
        // The inner scope destroys this store before the next one opens, so what the second one
        // reads must have come from the file.
        FileSecureStorage storage(m_path);
        EXPECT_EQ(readEntry(storage, QStringLiteral("session")), std::nullopt);
        test::runTask(storage.write(QStringLiteral("session"), QStringLiteral("first")));
        test::runTask(storage.write(QStringLiteral("lock"), QStringLiteral("1234")));
        test::runTask(storage.write(QStringLiteral("session"), QStringLiteral("second")));
        test::runTask(storage.remove(QStringLiteral("lock")));
        // Removing a key that was never written is not an error.
        test::runTask(storage.remove(QStringLiteral("never-written")));
    }
    FileSecureStorage reopened(m_path);
    EXPECT_EQ(readEntry(reopened, QStringLiteral("session")), QStringLiteral("second"));
    EXPECT_EQ(readEntry(reopened, QStringLiteral("lock")), std::nullopt);
    // Owner may read and write, group and others nothing.
    EXPECT_EQ(test::fileModeOf(m_path), 0600);
}

// A damaged file must not block every later sign-in: it is kept aside and a fresh one serves
// the next write, whichever call meets the damage first.
TEST_F(FileSecureStorageTest, ADamagedFileIsKeptAsideAndAFreshOneStarted)
{
    // JSON cut off in the middle of a string, as an interrupted write would leave it.
    const QByteArray damaged = QByteArrayLiteral("{\"session\": \"tok");
    struct Case {
        const char *firstCall;
        std::function<void(FileSecureStorageTest &, FileSecureStorage &)> call;
    };
    const Case cases[] = {
        {"read",
         [](FileSecureStorageTest &self, FileSecureStorage &storage) {
             EXPECT_EQ(self.readEntry(storage, QStringLiteral("session")), std::nullopt);
         }},
        {"write",
         [](FileSecureStorageTest &, FileSecureStorage &storage) {
             test::runTask(storage.write(QStringLiteral("other"), QStringLiteral("x")));
         }},
        {"remove", [](FileSecureStorageTest &,
                      FileSecureStorage &storage) { test::runTask(storage.remove(QStringLiteral("session"))); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.firstCall);
        // An older ".damaged" file is already there, so setting the new one aside must replace it
        // and not fail on the taken name. Both files are written anew per case, since the previous
        // case left a working store file.
        test::writeFile(m_path + QStringLiteral(".damaged"), QByteArrayLiteral("an older damaged file"));
        test::writeFile(m_path, damaged);
        FileSecureStorage storage(m_path);

        ASSERT_NO_THROW(c.call(*this, storage));
        // The damaged content is kept byte for byte.
        EXPECT_EQ(test::readFile(m_path + QStringLiteral(".damaged")), damaged);

        test::runTask(storage.write(QStringLiteral("session"), QStringLiteral("fresh")));
        EXPECT_EQ(readEntry(storage, QStringLiteral("session")), QStringLiteral("fresh"));
        // The replacement file needs the owner-only mode too, not just one created in an empty
        // folder.
        EXPECT_EQ(test::fileModeOf(m_path), 0600);
    }
}

// A file that cannot be opened is not damage: it stays where it is and the call fails.
TEST_F(FileSecureStorageTest, AnUnopenableFileFailsWithoutBeingMoved)
{
    // A folder in the file's place cannot be opened, whatever rights the tests run with.
    ASSERT_TRUE(QDir().mkpath(m_path));
    FileSecureStorage storage(m_path);

    EXPECT_THROW(readEntry(storage, QStringLiteral("session")), SecureStorageError);
    EXPECT_THROW(test::runTask(storage.write(QStringLiteral("session"), QStringLiteral("x"))), SecureStorageError);
    // Still a folder: the failed calls neither moved nor replaced it.
    EXPECT_TRUE(QFileInfo(m_path).isDir());
    EXPECT_FALSE(QFile::exists(m_path + QStringLiteral(".damaged")));
}

} // namespace
} // namespace kivoru
