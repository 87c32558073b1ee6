#include "data/database/app_database.h"

#include "data/database/database_test_helpers.h"
#include "support/files.h"
#include "support/scoped_data_directory.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kivoru {
namespace {

// What a person says is stored in the database: the file, its -wal and -shm and the folder
// are closed to other users, for a new store and for one an earlier version left open.
TEST(DatabaseFilePermissionsTest, TheStoreAndItsSideFilesAreTheOwnersOnly)
{
    for (const bool earlierFile : {false, true}) {
        SCOPED_TRACE(earlierFile ? "an earlier file" : "a new store");
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        const QString folder = root.filePath(QStringLiteral("data"));
        const QString file = QDir(folder).filePath(QStringLiteral("kivoru.sqlite"));
        if (earlierFile) {
            ASSERT_TRUE(QDir().mkpath(folder));
            {
                AppDatabase db(DatabaseConnection::atPath(file));
                test::await(db.execute(QStringLiteral("INSERT INTO boards (id, name, created_at, updated_at) "
                                                      "VALUES ('b0', 'Old', 1, 1)")));
                db.close();
            }
            ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0644), 0);
            ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
        }
        test::ScopedDataDirectory scoped(folder);
        AppDatabase db;
        test::await(db.execute(QStringLiteral("INSERT INTO boards (id, name, created_at, updated_at) "
                                              "VALUES ('b1', 'Home', 1, 1)")));

        EXPECT_EQ(test::fileModeOf(folder), 0700);
        EXPECT_EQ(test::fileModeOf(file), 0600);
        // Open in WAL mode: the side files exist while the store is open.
        EXPECT_EQ(test::fileModeOf(file + QStringLiteral("-wal")), 0600);
        EXPECT_EQ(test::fileModeOf(file + QStringLiteral("-shm")), 0600);
        db.close();
    }
}

} // namespace
} // namespace kivoru
