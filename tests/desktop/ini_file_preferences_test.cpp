/*
 * These tests check preferences kept in an INI file, using real files in temporary folders. Values
 * are written through one object and read back through another, so what counts is the content of
 * the file and not the memory of an object. They also pin that reads respect the kind of a value,
 * that keys come back unchanged, that failed writes throw, and that the file is closed to other
 * users.
 */
#include "desktop/ini_file_preferences.h"

#include "support/files.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kivoru {
namespace {

TEST(IniFilePreferences, ValuesOutliveTheObjectAndKeepTheirKind)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("preferences.ini"));
    {
        IniFilePreferences prefs(path);
        EXPECT_FALSE(prefs.containsKey(QStringLiteral("unlock_pin")));
        EXPECT_EQ(prefs.getString(QStringLiteral("unlock_pin")), std::nullopt);
        // The leading zeros must survive, so the value has to come back as text and not as a
        // number.
        prefs.setString(QStringLiteral("unlock_pin"), QStringLiteral("0042"));
        // Quotes, commas, equals signs and semicolons have a meaning of their own in INI files, so
        // this value shows that they are escaped and restored.
        prefs.setString(QStringLiteral("kivoru_app_config"), QStringLiteral("{\"a\": [1, 2], \"b\": \"x=y; z\"}"));
        prefs.setBool(QStringLiteral("legacy_templates_purged_v1"), true);
        prefs.setBool(QStringLiteral("off"), false);
    }
    IniFilePreferences again(path);
    EXPECT_EQ(again.getString(QStringLiteral("unlock_pin")), QStringLiteral("0042"));
    EXPECT_EQ(again.getString(QStringLiteral("kivoru_app_config")),
              QStringLiteral("{\"a\": [1, 2], \"b\": \"x=y; z\"}"));
    EXPECT_EQ(again.getBool(QStringLiteral("legacy_templates_purged_v1")), true);
    // A stored false differs from an absent key, which gives no value.
    EXPECT_EQ(again.getBool(QStringLiteral("off")), false);
    EXPECT_EQ(again.getBool(QStringLiteral("unlock_pin")), std::nullopt) << "a text is no flag";
    EXPECT_EQ(again.getBool(QStringLiteral("absent")), std::nullopt);

    again.remove(QStringLiteral("unlock_pin"));
    // Removing a key that was never stored is no error.
    again.remove(QStringLiteral("never_there"));
    // The temporary objects read the file while again is still alive, so a removal must reach the
    // disk at once and not wait for the destructor.
    EXPECT_FALSE(IniFilePreferences(path).containsKey(QStringLiteral("unlock_pin")));
    EXPECT_TRUE(IniFilePreferences(path).containsKey(QStringLiteral("off")));
}

TEST(IniFilePreferences, ListsEveryStoredKeyAsItWasWritten)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("preferences.ini"));
    // Non-Latin letters, a colon, dots and blanks would be altered in the listing if the escaping
    // of keys were not undone.
    const QStringList written = {QStringLiteral("home_section_expanded.הלוחות שלי"),
                                 QStringLiteral("home_section_expanded.remote:u-1"), QStringLiteral("words_db_version"),
                                 QStringLiteral("a key with blanks")};
    {
        IniFilePreferences prefs(path);
        EXPECT_TRUE(prefs.keys().isEmpty());
        for (const QString &key : written)
            prefs.setBool(key, false);
        prefs.remove(QStringLiteral("words_db_version"));
    }
    QStringList listed = IniFilePreferences(path).keys();
    // The order of keys() is not part of what is tested, so both lists are sorted before they are
    // compared.
    listed.sort();
    QStringList expected = written;
    expected.removeAll(QStringLiteral("words_db_version"));
    expected.sort();
    EXPECT_EQ(listed, expected);
}

TEST(IniFilePreferences, AFileThatCannotBeWrittenFails)
{
    QTemporaryDir dir;
    // The file's folder would have to be made inside a plain file.
    const QString blocker = dir.filePath(QStringLiteral("plain"));
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // Opening such a path does not throw; the failure appears with the first change, be it a set
    // or a remove.
    IniFilePreferences prefs(blocker + QStringLiteral("/preferences.ini"));
    EXPECT_THROW(prefs.setString(QStringLiteral("unlock_pin"), QStringLiteral("1234")), PreferencesError);
    EXPECT_THROW(prefs.remove(QStringLiteral("unlock_pin")), PreferencesError);
}

// The file holds what the person set (the unlock PIN among it): closed to other users.
TEST(IniFilePreferences, TheFileIsReadableByTheOwnerOnly)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString fresh = root.filePath(QStringLiteral("preferences.ini"));
    {
        IniFilePreferences preferences(fresh);
        preferences.setString(QStringLiteral("unlock_pin"), QStringLiteral("0042"));
        preferences.setBool(QStringLiteral("magnifier_enabled"), true);
    }
    // Mode 0600 lets the owner read and write and gives group and others nothing.
    EXPECT_EQ(test::fileModeOf(fresh), 0600);

    // A file of an earlier version, open to others, is closed when it is opened.
    const QString earlier = root.filePath(QStringLiteral("earlier.ini"));
    {
        QFile file(earlier);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[General]\nunlock_pin=1234\n");
    }
    // The mode of a new file depends on the umask, so it is set explicitly to be sure the file
    // starts out open to others.
    ASSERT_EQ(::chmod(QFile::encodeName(earlier).constData(), 0644), 0);
    IniFilePreferences preferences(earlier);
    // Checked before any value is read or written: the constructor alone must tighten the mode.
    EXPECT_EQ(test::fileModeOf(earlier), 0600);
    // Closing the file keeps its content, and a key in the General section is found under its
    // plain name.
    EXPECT_EQ(preferences.getString(QStringLiteral("unlock_pin")), QStringLiteral("1234"));
}

} // namespace
} // namespace kivoru
