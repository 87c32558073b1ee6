// Renders the picture section of the tile editor in each mode and saves the pictures in
// "picture_choice" beside the test program, for a person to look at: symbols with search hits
// and a picture picked by hand, an upload with earlier uploads, the clip's place and no picture,
// in Hebrew, Arabic and English. The checks are those the pictures show at a glance: the chips
// run in the reading direction and the marked chip is drawn in the primary colour.

#include "presentation/theme/app_style.h"
#include "presentation/tile_edit/picture_choice_section.h"
#include "support/application_state_guard.h"
#include "voice_recording_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <cstdio>

namespace kivoru {
namespace {

using test::processPendingEvents;
using test::waitUntil;

class PictureChoiceRender : public test::VoiceRecordingFixture, public testing::WithParamInterface<const char *> {
protected:
    void TearDown() override
    {
        delete choice;
        processPendingEvents();
        VoiceRecordingFixture::TearDown();
    }

    void open(const TileEditState &tile)
    {
        delete choice;
        AppStyle::applyTheme(&window, AppTheme::light());
        setLocalizationScope(&window, QLocale(QString::fromLatin1(GetParam())));
        window.setAutoFillBackground(true);
        choice = new PictureChoiceSection(container, ContentPanelInputs::of(tile, true), tile.word, tile.word);
        QObject::connect(choice, &PictureChoiceSection::changed, choice, [this](const TileContentChange &change) {
            current = current.handleContentChanged(change);
            choice->setInputs(ContentPanelInputs::of(current, true));
        });
        current = tile;
        // Above the one stretch that keeps it at the top.
        auto *column = static_cast<QVBoxLayout *>(window.layout());
        if (column->count() == 0)
            column->addStretch(1);
        column->insertWidget(0, choice);
        window.resize(460, 560);
        window.show();
        processPendingEvents();
    }
    QImage save(const QString &name)
    {
        processPendingEvents();
        const QImage image = window.grab().toImage();
        const QString directory = QCoreApplication::applicationDirPath() + QStringLiteral("/picture_choice");
        QDir().mkpath(directory);
        const QString path = QStringLiteral("%1/%2_%3.png").arg(directory, name, QString::fromLatin1(GetParam()));
        EXPECT_TRUE(image.save(path)) << path.toStdString();
        std::printf("picture choice: %s\n", qPrintable(path));
        return image;
    }
    // How many pixels of the chip are in the primary colour.
    int primaryPixels(const QImage &image, ImageChip kind) const
    {
        PictureModeChip *chip = choice->chip(kind);
        const QRect box(chip->mapTo(&window, QPoint(0, 0)), chip->size());
        const QColor primary = toQColor(colors(chip).primary);
        int count = 0;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                count += QColor(image.pixel(x, y)) == primary ? 1 : 0;
        return count;
    }

    QPointer<PictureChoiceSection> choice;
    TileEditState current;
};

TEST_P(PictureChoiceRender, EachMode)
{
    const bool rightToLeft = QString::fromLatin1(GetParam()) != QStringLiteral("en");
    test::ApplicationStateGuard restore;
    QGuiApplication::setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);

    TileEditState tile;
    tile.tileId = QStringLiteral("tile-7");
    tile.word = QString::fromUtf8("כדור");
    tile.imagePath = QStringLiteral("assets/images/kivoru/1.png");
    tile.kivoruId = 1;
    tile.imagePinned = true;
    ImageSuggestion first;
    first.word = QString::fromUtf8("כדור");
    first.imagePath = tile.imagePath;
    first.kivoruId = 1;
    ImageSuggestion second;
    second.word = QString::fromUtf8("כדורגל ארוך מאוד מאוד");
    second.imagePath = QStringLiteral("assets/images/kivoru/2.png");
    second.kivoruId = 2;
    catalogue->answers[QString::fromUtf8("כדור")] = {first, second};
    open(tile);
    choice->searchField()->setText(QString::fromUtf8("כדור"));
    ASSERT_TRUE(waitUntil([&] { return choice->resultEntries().size() == 2; }));
    const QImage symbols = save(QStringLiteral("symbols"));
    // The chips run in the reading direction, "Symbols" first.
    const int symbolsX = choice->chip(ImageChip::search)->mapTo(&window, QPoint(0, 0)).x();
    const int uploadX = choice->chip(ImageChip::external)->mapTo(&window, QPoint(0, 0)).x();
    EXPECT_EQ(symbolsX > uploadX, rightToLeft);
    EXPECT_GT(primaryPixels(symbols, ImageChip::search), 50);
    EXPECT_LT(primaryPixels(symbols, ImageChip::external), 5);

    // An upload whose file exists, with earlier uploads to choose from.
    QDir().mkpath(abs(QStringLiteral("media/images")));
    QImage photo(120, 90, QImage::Format_RGB32);
    photo.fill(QColor(QStringLiteral("#3A7BD5")));
    ASSERT_TRUE(photo.save(abs(QStringLiteral("media/images/photo.png"))));
    imageBank = std::vector<QString>{QStringLiteral("media/images/photo.png")};
    container.invalidate(customImageBankProvider);
    tile.imageSource = ImageSource::custom;
    tile.imagePath = QStringLiteral("media/images/photo.png");
    tile.kivoruId.reset();
    tile.imagePinned = false;
    open(tile);
    ASSERT_TRUE(waitUntil([&] { return choice->previousImagesButton()->isVisible(); }));
    const QImage upload = save(QStringLiteral("upload"));
    EXPECT_GT(primaryPixels(upload, ImageChip::external), 50);
    choice->previousImagesButton()->click();
    processPendingEvents();
    save(QStringLiteral("previous_images"));

    open(tile);
    choice->selectChip(ImageChip::video);
    save(QStringLiteral("video"));

    choice->selectChip(ImageChip::none);
    const QImage none = save(QStringLiteral("none"));
    EXPECT_GT(primaryPixels(none, ImageChip::none), 50);
    EXPECT_LT(primaryPixels(none, ImageChip::search), 5);
}

INSTANTIATE_TEST_SUITE_P(Languages, PictureChoiceRender, testing::Values("he", "ar", "en"));

} // namespace
} // namespace kivoru
