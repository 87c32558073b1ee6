#include "platform/app_directories.h"
#include "platform/ini_file_preferences.h"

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

TEST(DataFolderPermissionsTest, PreferencesAreReadableByTheOwnerOnly)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString fresh = root.filePath(QStringLiteral("preferences.ini"));
    {
        IniFilePreferences preferences(fresh);
        preferences.setString(QStringLiteral("unlock_pin"), QStringLiteral("0042"));
        preferences.setBool(QStringLiteral("magnifier_enabled"), true);
    }
    EXPECT_EQ(test::fileModeOf(fresh), 0600);

    // A file of an earlier version, open to others, is closed when it is opened.
    const QString earlier = root.filePath(QStringLiteral("earlier.ini"));
    {
        QFile file(earlier);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[General]\nunlock_pin=1234\n");
    }
    ASSERT_EQ(::chmod(QFile::encodeName(earlier).constData(), 0644), 0);
    IniFilePreferences preferences(earlier);
    EXPECT_EQ(test::fileModeOf(earlier), 0600);
    EXPECT_EQ(preferences.getString(QStringLiteral("unlock_pin")), QStringLiteral("1234"));
}

} // namespace
} // namespace kivoru
