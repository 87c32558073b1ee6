#include "platform/app_directories.h"

#include "support/files.h"
#include "support/scoped_data_directory.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kivoru {
namespace {

// The data folder holds what a person said: closed to other users, whether new or left open
// by an earlier version.
TEST(DataFolderPermissionsTest, TheDataFolderIsTheOwnersOnly)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString made = root.filePath(QStringLiteral("new/data"));
    const QString earlier = root.filePath(QStringLiteral("earlier"));
    ASSERT_TRUE(QDir().mkpath(earlier));
    ASSERT_EQ(::chmod(QFile::encodeName(earlier).constData(), 0755), 0);

    for (const QString &folder : {made, earlier}) {
        test::ScopedDataDirectory scoped(folder);
        EXPECT_EQ(QDir(appDataDirectory()).absolutePath(), QDir(folder).absolutePath());
        EXPECT_EQ(test::fileModeOf(folder), 0700) << folder.toStdString();
    }
}

} // namespace
} // namespace kivoru
