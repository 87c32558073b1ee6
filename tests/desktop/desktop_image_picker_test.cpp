/*
 * These tests cover DesktopImagePicker from the file dialog to the finished copy. A scripted
 * dialog supplies paths to pictures made on the spot; the picker scales each into the requested
 * box, encodes it again and returns the path of the new file. A cancelled dialog and the camera
 * source give no value, while an unreadable picture or a limit of one for several pictures throws
 * ImagePickerError. The size arithmetic is also tested on its own through fittedImageSize.
 */
#include "desktop/desktop_image_picker.h"

#include "data/services/task_result.h"
#include "support/files.h"

#include <QColor>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

#include <vector>

namespace kivoru {
namespace {

using test::resultOf;
using test::writeFile;

// Answers at once with whatever the test has set; an unset single stands for a dialog the person
// cancelled. The opened counter shows whether the picker asked at all.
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
    // EXPECT and not ASSERT, because ASSERT returns without a value and so does not compile in a
    // function that returns a QString.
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
    // The tighter side sets the scale: 2000x1000 shrinks by 512/2000 to 512x256. A picture that
    // already fits, such as 100x80, is not enlarged. PNG and JPEG keep their format and name,
    // while a BMP becomes a JPEG and its extension changes to match.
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
        // For a width of 512 the samples lie at x = 64, the middle of the blue band that ends at
        // 128, and at x = 384, well inside the red.
        const QColor right = image.pixelColor(image.width() * 3 / 4, image.height() / 2);
        // The limits sit below the painted values of 220 and 200, which leaves room for JPEG loss
        // and for smoothing while scaling.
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
    // A fixed seed gives the same noise on every run; the unsigned arithmetic below wraps around
    // by definition.
    quint32 seed = 7;
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 400; ++x) {
            seed = seed * 1664525u + 1013904223u;
            // The top byte is the alpha value, set to opaque here.
            noise.setPixel(x, y, seed | 0xff000000u);
        }
    dialog->single = folder.path() + QStringLiteral("/noise.jpg");
    ASSERT_TRUE(noise.save(*dialog->single, "jpeg", 100));
    // 400x400 fits the box, so no scaling takes place and only the quality, 95 against 30, can
    // make the sizes differ.
    const auto high = resultOf(picker.pickImage(PickSource::gallery, ImagePickOptions{512, 512, 95}));
    const auto low = resultOf(picker.pickImage(PickSource::gallery, ImagePickOptions{512, 512, 30}));
    ASSERT_TRUE(high && low);
    // Both files are measured after the second pick, so a pick must not overwrite the result of an
    // earlier one from the same source.
    EXPECT_LT(QFileInfo(*low).size(), QFileInfo(*high).size());

    // The box is half the picture's size, so the transparency has to survive the scaling as well
    // as the encoding.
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
    // The dialog has a picture ready, so the missing value below comes from the camera source and
    // not from a cancelled choice.
    dialog->single = savedPicture(folder.path() + QStringLiteral("/a.png"), {10, 10}, "png");
    EXPECT_EQ(resultOf(picker.pickImage(PickSource::camera, ImagePickOptions{512, 512, 85})), std::nullopt);
    EXPECT_EQ(dialog->opened, 0) << "no camera: nothing opens";

    dialog->single.reset();
    EXPECT_EQ(resultOf(picker.pickImage(PickSource::gallery, ImagePickOptions{512, 512, 85})), std::nullopt);

    for (int i = 0; i < 4; ++i)
        dialog->several << savedPicture(folder.path() + QStringLiteral("/m%1.png").arg(i), {10, 10}, "png");
    // Four files are chosen with a limit of three: the first three are kept in the dialog's order,
    // so the last one is m2.png.
    const auto three = resultOf(picker.pickMultiImage(ImagePickOptions{512, 512, 85}, 3));
    ASSERT_EQ(three.size(), 3u);
    EXPECT_EQ(QFileInfo(three[2]).fileName(), QStringLiteral("m2.png"));
    // A limit of one is refused with an error; it does not return a single picture.
    EXPECT_THROW(resultOf(picker.pickMultiImage(ImagePickOptions{512, 512, 85}, 1)), ImagePickerError);

    // The name says PNG but the content is text. This must throw, so that a caller can tell it
    // from a cancelled dialog.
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
    // The smaller of the two ratios applies to both sides and is never above one. 4000x10 scales
    // by 0.128, which makes the height 1.28, kept as 1. A box side of 0 sets no limit: 800x600 in
    // 0x300 is halved to 400x300 by its height alone.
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
