/*
 * Tests asset lookup in a folder on disk, the asynchronous loader built on it and the process-wide
 * bundle instance. The fixture fills a temporary folder with two assets and puts one file beside
 * the assets folder, so keys that climb out of the folder point at something that really exists.
 */
#include "platform/asset_bundle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kivoru {
namespace {

class AssetFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        write(QStringLiteral("data/list.json"), "[1, 2]");
        write(QStringLiteral("sounds/tada.mp3"), "tada");
        QDir(root.path()).mkpath(QStringLiteral("images/empty"));
        // Written last because its path runs through "assets/..", which the earlier writes have
        // created.
        write(QStringLiteral("../secret.txt"), "secret"); // beside the assets folder
    }
    void write(const QString &relative, const QByteArray &bytes)
    {
        const QString path = root.path() + QStringLiteral("/assets/") + relative;
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Declared before bundle, whose initializer calls root.path(); members are initialized in
    // declaration order.
    QTemporaryDir root;
    std::shared_ptr<FileSystemAssetBundle> bundle =
        std::make_shared<FileSystemAssetBundle>(root.path() + QStringLiteral("/assets"));
};

TEST_F(AssetFolder, ReadsKeysWithOrWithoutTheAssetsPrefix)
{
    EXPECT_EQ(bundle->load(QStringLiteral("assets/data/list.json")), "[1, 2]");
    EXPECT_EQ(bundle->load(QStringLiteral("sounds/tada.mp3")), "tada");
    // No folder "x" is created, so the dots have to be resolved in the key itself and not by
    // walking through folders.
    EXPECT_EQ(bundle->load(QStringLiteral("assets/data/./x/../list.json")), "[1, 2]");
    EXPECT_EQ(bundle->loadString(QStringLiteral("assets/sounds/tada.mp3")), QStringLiteral("tada"));
}

TEST_F(AssetFolder, NamesNoAssetOutsideTheFolderOrForAFolder)
{
    // Several keys reach the real secret.txt by climbing or by its absolute path, so they must be
    // refused for where they lead, not because the file is missing. "assets/" and the empty key
    // name no file within the folder.
    const QStringList keys = {
        QStringLiteral("assets/data/missing.json"),
        QStringLiteral("assets/images/empty"),
        QStringLiteral("assets/../secret.txt"),
        QStringLiteral("../secret.txt"),
        QStringLiteral("assets/data/../../secret.txt"),
        root.path() + QStringLiteral("/secret.txt"),
        QStringLiteral("assets/"),
        QString(),
    };
    for (const QString &key : keys)
        EXPECT_THROW(bundle->load(key), AssetNotFoundError) << key.toStdString();
}

TEST_F(AssetFolder, AsyncLoadGivesTheBytesOrTheBundlesError)
{
    const QByteArray bytes = loadAssetAsync(bundle, QStringLiteral("assets/data/list.json")).result();
    EXPECT_EQ(bytes, "[1, 2]");

    // The failure surfaces from result(), with the same error type that a direct load() throws.
    EXPECT_THROW(loadAssetAsync(bundle, QStringLiteral("assets/data/missing.json")).result(), AssetNotFoundError);
}

TEST(AssetBundleInstanceTest, IsTheRegisteredBundleElseTheAssetsFolder)
{
    const auto fallback = AssetBundle::instance();
    ASSERT_NE(fallback, nullptr);
    // Repeated calls give the same fallback object, not a new one each time.
    EXPECT_EQ(AssetBundle::instance(), fallback);
    auto registered = std::make_shared<FileSystemAssetBundle>(QStringLiteral("/nowhere"));
    AssetBundle::setInstance(registered);
    EXPECT_EQ(AssetBundle::instance(), registered);
    // The instance is shared by the whole process, so the test takes its "/nowhere" bundle out
    // again; otherwise later tests would load from it.
    AssetBundle::setInstance(nullptr);
    EXPECT_NE(AssetBundle::instance(), registered);
}

} // namespace
} // namespace kivoru
