#include "media_test_support.h"

#include "core/uuid.h"
#include "platform/desktop_image_picker.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

#include <deque>
#include <utility>
#include <vector>

namespace kivoru {
namespace {

using test::filesBelow;
using test::logMessages;
using test::readFile;
using test::resultOf;
using test::writeFile;

// Answers each pick with the next scripted answer: a file, none (cancelled) or a failure.
class ScriptedPicker : public ImagePicker {
public:
    struct Call {
        PickSource source;
        ImagePickOptions options;
        int limit = 0;
    };
    std::deque<std::optional<QString>> singles;
    std::optional<std::vector<QString>> multiple;
    bool fail = false;
    std::vector<Call> calls;

    QCoro::Task<std::optional<QString>> pickImage(PickSource source, ImagePickOptions options) override
    {
        calls.push_back({source, options, 0});
        if (fail)
            throw ImagePickerError("picker broke");
        std::optional<QString> next = singles.front();
        singles.pop_front();
        co_return next;
    }
    QCoro::Task<std::vector<QString>> pickMultiImage(ImagePickOptions options, int limit) override
    {
        calls.push_back({PickSource::gallery, options, limit});
        if (fail || limit < 2)
            throw ImagePickerError("picker broke");
        co_return *multiple;
    }
};

class PickedImagesTest : public test::MediaDirectoryTest {
protected:
    void SetUp() override
    {
        MediaDirectoryTest::SetUp();
        picker = std::make_shared<ScriptedPicker>();
        service = std::make_unique<MediaStorageService>(picker, nullptr);
    }
    QString picked(const QString &name, const QByteArray &bytes)
    {
        const QString path = base + QStringLiteral("/picked/") + name;
        writeFile(path, bytes);
        return path;
    }
    QStringList images() const { return filesBelow(abs(QStringLiteral("media/images"))); }

    std::shared_ptr<ScriptedPicker> picker;
    std::unique_ptr<MediaStorageService> service;
};

TEST_F(PickedImagesTest, SinglePicksStoreACopyNamedByUuidWithTheExtension)
{
    struct Case {
        QString file;
        QString extension;
    };
    const std::vector<Case> cases = {{QStringLiteral("a.png"), QStringLiteral(".png")},
                                     {QStringLiteral("b.JPG"), QStringLiteral(".JPG")},
                                     {QStringLiteral("noext"), QStringLiteral(".jpg")}};
    for (const Case &c : cases) {
        for (bool camera : {false, true}) {
            picker->singles.push_back(picked(c.file, c.file.toUtf8()));
            const auto stored = resultOf(camera ? service->takePhoto() : service->pickImageFromGallery());
            ASSERT_TRUE(stored.has_value()) << c.file.toStdString();
            EXPECT_TRUE(stored->startsWith(QStringLiteral("media/images/")));
            const QString name = QFileInfo(*stored).fileName();
            EXPECT_TRUE(name.endsWith(c.extension)) << name.toStdString();
            EXPECT_TRUE(isUuidV4(name.left(name.size() - c.extension.size()))) << name.toStdString();
            EXPECT_EQ(readFile(abs(*stored)), c.file.toUtf8());
            EXPECT_EQ(picker->calls.back().source, camera ? PickSource::camera : PickSource::gallery);
            EXPECT_EQ(picker->calls.back().options.maxWidth, 512);
            EXPECT_EQ(picker->calls.back().options.maxHeight, 512);
            EXPECT_EQ(picker->calls.back().options.imageQuality, 85);
        }
    }
}

TEST_F(PickedImagesTest, CancelledOrFailedPicksGiveNothingAndWriteNothing)
{
    picker->singles = {std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    EXPECT_EQ(resultOf(service->takePhoto()), std::nullopt);
    EXPECT_EQ(resultOf(service->pickImageFromGallery()), std::nullopt);
    EXPECT_EQ(resultOf(service->takePhotoForAi()), std::nullopt);
    EXPECT_EQ(resultOf(service->pickImageForAiFromGallery()), std::nullopt);
    EXPECT_EQ(resultOf(service->takeLocalOnlyPhoto(QStringLiteral("t1"))), std::nullopt);
    EXPECT_TRUE(logMessages().isEmpty());

    picker->fail = true;
    EXPECT_EQ(resultOf(service->takePhoto()), std::nullopt);
    EXPECT_EQ(resultOf(service->pickImageFromGallery()), std::nullopt);
    EXPECT_EQ(resultOf(service->pickImageForAiFromGallery()), std::nullopt);
    EXPECT_EQ(resultOf(service->takeLocalOnlyPhoto(QStringLiteral("t1"))), std::nullopt);
    EXPECT_EQ(logMessages(), (QStringList{QStringLiteral("takePhoto error: picker broke"),
                                          QStringLiteral("pickImageFromGallery error: picker broke"),
                                          QStringLiteral("pickImageForAi error: picker broke"),
                                          QStringLiteral("takeLocalOnlyPhoto error: picker broke")}));
    EXPECT_TRUE(images().isEmpty());

    MediaStorageService withoutPicker(nullptr, nullptr);
    EXPECT_EQ(resultOf(withoutPicker.pickImageFromGallery()), std::nullopt);
}

TEST_F(PickedImagesTest, AiPicksGiveTheBytesAndTheTypeOfTheLowerCasedExtension)
{
    struct Case {
        QString file;
        QString mimeType;
    };
    const std::vector<Case> cases = {{QStringLiteral("a.PNG"), QStringLiteral("image/png")},
                                     {QStringLiteral("b.webp"), QStringLiteral("image/webp")},
                                     {QStringLiteral("c.Gif"), QStringLiteral("image/gif")},
                                     {QStringLiteral("d.jpeg"), QStringLiteral("image/jpeg")},
                                     {QStringLiteral("e"), QStringLiteral("image/jpeg")}};
    for (const Case &c : cases) {
        picker->singles.push_back(picked(c.file, "bytes " + c.file.toUtf8()));
        const auto image = resultOf(service->pickImageForAiFromGallery());
        ASSERT_TRUE(image.has_value());
        EXPECT_EQ(image->mimeType, c.mimeType) << c.file.toStdString();
        EXPECT_EQ(image->bytes, "bytes " + c.file.toUtf8());
        EXPECT_EQ(readFile(abs(image->relativePath)), image->bytes);
    }
}

TEST_F(PickedImagesTest, LocalOnlyPhotoAsksTheCameraForALargerPicture)
{
    picker->singles.push_back(picked(QStringLiteral("cam.jpg"), "photo"));
    const auto stored = resultOf(service->takeLocalOnlyPhoto(QStringLiteral("tile-7")));
    ASSERT_TRUE(stored.has_value());
    EXPECT_TRUE(stored->startsWith(QStringLiteral("media/local_only/tile-7/")));
    EXPECT_EQ(readFile(abs(*stored)), "photo");
    EXPECT_EQ(picker->calls.back().source, PickSource::camera);
    EXPECT_EQ(picker->calls.back().options.maxWidth, 1024);
    EXPECT_TRUE(images().isEmpty());
}

TEST_F(PickedImagesTest, MultiplePickReportsProgressAndCountsFailedCopies)
{
    picker->multiple = std::vector<QString>{picked(QStringLiteral("1.jpg"), "1"),
                                            base + QStringLiteral("/picked/missing.jpg"),
                                            picked(QStringLiteral("3.png"), "3")};
    std::vector<std::pair<int, int>> progress;
    std::vector<int> failures;
    const auto stored = resultOf(service->pickMultipleImagesFromGallery(
        5, [&](int i, int n) { progress.emplace_back(i, n); }, [&](int count) { failures.push_back(count); }));
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(readFile(abs(stored[0])), "1");
    EXPECT_EQ(readFile(abs(stored[1])), "3");
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{0, 3}, {1, 3}, {2, 3}, {3, 3}}));
    EXPECT_EQ(failures, std::vector<int>{1});
    EXPECT_EQ(picker->calls.back().limit, 5);
    ASSERT_EQ(logMessages().size(), 1);
    EXPECT_TRUE(logMessages().front().startsWith(QStringLiteral("pickMultipleImagesFromGallery save error: ")));

    picker->multiple = std::vector<QString>{};
    progress.clear();
    failures.clear();
    EXPECT_TRUE(resultOf(service->pickMultipleImagesFromGallery(
                             5, [&](int i, int n) { progress.emplace_back(i, n); }, [&](int c) { failures.push_back(c); }))
                    .empty());
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{0, 0}}));
    EXPECT_TRUE(failures.empty());

    progress.clear();
    EXPECT_TRUE(resultOf(service->pickMultipleImagesFromGallery(
                             1, [&](int i, int n) { progress.emplace_back(i, n); }, [&](int c) { failures.push_back(c); }))
                    .empty());
    EXPECT_TRUE(progress.empty());
    EXPECT_TRUE(failures.empty());
    EXPECT_EQ(images().size(), 2);
}

// --- The desktop picker ----------------------------------------------------------------------

class ScriptedDialog : public ImageFileDialog {
public:
    std::optional<QString> single;
    QStringList several;
    int opened = 0;
    std::optional<QString> openImage() override
    {
        ++opened;
        return single;
    }
    QStringList openImages() override
    {
        ++opened;
        return several;
    }
};

QString savedPicture(const QString &path, QSize size, const char *format, bool transparent = false)
{
    QImage image(size, transparent ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    image.fill(transparent ? QColor(0, 0, 0, 0) : QColor(200, 30, 30));
    // A band of another colour shows that the picture is scaled, not cropped.
    for (int x = 0; x < size.width() / 4; ++x)
        for (int y = 0; y < size.height(); ++y)
            image.setPixelColor(x, y, QColor(20, 20, 220));
    EXPECT_TRUE(image.save(path, format));
    return path;
}

TEST(DesktopImagePicker, ScalesPicturesDownToTheBoxAndReEncodesThem)
{
    QTemporaryDir folder;
    struct Case {
        QString file;
        QSize size;
        const char *format;
        QSize expectedSize;
        QByteArray expectedFormat;
        QString expectedName;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("wide.PNG"), {2000, 1000}, "png", {512, 256}, "png", QStringLiteral("wide.PNG")},
        {QStringLiteral("tall.jpg"), {600, 1200}, "jpeg", {256, 512}, "jpeg", QStringLiteral("tall.jpg")},
        {QStringLiteral("small.jpeg"), {100, 80}, "jpeg", {100, 80}, "jpeg", QStringLiteral("small.jpeg")},
        {QStringLiteral("old.bmp"), {1024, 1024}, "bmp", {512, 512}, "jpeg", QStringLiteral("old.jpg")},
    };
    auto dialog = std::make_shared<ScriptedDialog>();
    DesktopImagePicker picker(dialog);
    for (const Case &c : cases) {
        dialog->single = savedPicture(folder.path() + QLatin1Char('/') + c.file, c.size, c.format);
        const auto result = resultOf(picker.pickImage(PickSource::gallery, ImagePickOptions{512, 512, 85}));
        ASSERT_TRUE(result.has_value()) << c.file.toStdString();
        EXPECT_EQ(QFileInfo(*result).fileName(), c.expectedName);
        QImageReader reader(*result);
        EXPECT_EQ(reader.format(), c.expectedFormat) << c.file.toStdString();
        const QImage image = reader.read();
        EXPECT_EQ(image.size(), c.expectedSize) << c.file.toStdString();
        // The left quarter stays blue, the rest red: the whole picture is kept.
        const QColor left = image.pixelColor(image.width() / 8, image.height() / 2);
        const QColor right = image.pixelColor(image.width() * 3 / 4, image.height() / 2);
        EXPECT_GT(left.blue(), 180) << c.file.toStdString();
        EXPECT_GT(right.red(), 170) << c.file.toStdString();
        EXPECT_TRUE(QFileInfo::exists(*dialog->single)) << "the original stays";
    }
}

TEST(DesktopImagePicker, JpegQualityAndTransparencyFollowTheOptions)
{
    QTemporaryDir folder;
    auto dialog = std::make_shared<ScriptedDialog>();
    DesktopImagePicker picker(dialog);
    // Noise compresses badly, so the quality shows in the size.
    QImage noise(400, 400, QImage::Format_RGB32);
    quint32 seed = 7;
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 400; ++x) {
            seed = seed * 1664525u + 1013904223u;
            noise.setPixel(x, y, seed | 0xff000000u);
        }
    dialog->single = folder.path() + QStringLiteral("/noise.jpg");
    ASSERT_TRUE(noise.save(*dialog->single, "jpeg", 100));
    const auto high = resultOf(picker.pickImage(PickSource::gallery, ImagePickOptions{512, 512, 95}));
    const auto low = resultOf(picker.pickImage(PickSource::gallery, ImagePickOptions{512, 512, 30}));
    ASSERT_TRUE(high && low);
    EXPECT_LT(QFileInfo(*low).size(), QFileInfo(*high).size());

    dialog->single = savedPicture(folder.path() + QStringLiteral("/clear.png"), {64, 64}, "png", true);
    const auto png = resultOf(picker.pickImage(PickSource::gallery, ImagePickOptions{32, 32, 85}));
    ASSERT_TRUE(png.has_value());
    EXPECT_TRUE(QImage(*png).hasAlphaChannel()) << "a PNG keeps its transparency";
}

TEST(DesktopImagePicker, HasNoCameraHonoursCancelAndTheLimit)
{
    QTemporaryDir folder;
    auto dialog = std::make_shared<ScriptedDialog>();
    DesktopImagePicker picker(dialog);
    dialog->single = savedPicture(folder.path() + QStringLiteral("/a.png"), {10, 10}, "png");
    EXPECT_EQ(resultOf(picker.pickImage(PickSource::camera, ImagePickOptions{512, 512, 85})), std::nullopt);
    EXPECT_EQ(dialog->opened, 0) << "no camera: nothing opens";

    dialog->single.reset();
    EXPECT_EQ(resultOf(picker.pickImage(PickSource::gallery, ImagePickOptions{512, 512, 85})), std::nullopt);

    for (int i = 0; i < 4; ++i)
        dialog->several << savedPicture(folder.path() + QStringLiteral("/m%1.png").arg(i), {10, 10}, "png");
    const auto three = resultOf(picker.pickMultiImage(ImagePickOptions{512, 512, 85}, 3));
    ASSERT_EQ(three.size(), 3u);
    EXPECT_EQ(QFileInfo(three[2]).fileName(), QStringLiteral("m2.png"));
    EXPECT_THROW(resultOf(picker.pickMultiImage(ImagePickOptions{512, 512, 85}, 1)), ImagePickerError);

    dialog->single = folder.path() + QStringLiteral("/not-a-picture.png");
    writeFile(*dialog->single, "text");
    EXPECT_THROW(resultOf(picker.pickImage(PickSource::gallery, ImagePickOptions{512, 512, 85})), ImagePickerError);
}

TEST(DesktopImagePicker, FittedSizeKeepsProportions)
{
    struct Case {
        QSize size;
        QSize box;
        QSize expected;
    };
    const std::vector<Case> cases = {
        {{1000, 500}, {512, 512}, {512, 256}}, {{500, 1000}, {512, 512}, {256, 512}},
        {{512, 512}, {512, 512}, {512, 512}},  {{300, 200}, {512, 512}, {300, 200}},
        {{4000, 10}, {512, 512}, {512, 1}},    {{2048, 1024}, {1024, 1024}, {1024, 512}},
        {{800, 600}, {0, 300}, {400, 300}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(fittedImageSize(c.size, c.box), c.expected)
            << c.size.width() << "x" << c.size.height() << " in " << c.box.width() << "x" << c.box.height();
}

} // namespace
} // namespace kivoru
