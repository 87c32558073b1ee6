// Renders the tile editor's content panel in each voice mode and saves the pictures in
// "content_panel" beside the test program, for a person to look at: speech with the word's
// vowel marks, a custom text, and a recording under way with its level strip, in Hebrew,
// Arabic and English. The checks are those the pictures show at a glance: the scroll bar on
// the end side and the level strip drawn while recording.

#include "domain/colors/category_colors.h"
#include "presentation/theme/app_style.h"
#include "presentation/tile_edit/category_choice.h"
#include "presentation/tile_edit/content_panel.h"
#include "presentation/tile_edit/voice_recording_section.h"
#include "support/application_state_guard.h"
#include "voice_recording_fixture.h"

#include <QGuiApplication>

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <cstdio>

namespace kivoru {
namespace {

using test::processPendingEvents;
using test::waitUntil;

class ContentPanelRender : public test::VoiceRecordingFixture, public testing::WithParamInterface<const char *> {
protected:
    void TearDown() override
    {
        delete panel;
        processPendingEvents();
        VoiceRecordingFixture::TearDown();
    }

    QImage render(const TileEditState &tile, const QString &name)
    {
        delete panel;
        AppStyle::applyTheme(&window, AppTheme::light());
        setLocalizationScope(&window, QLocale(QString::fromLatin1(GetParam())));
        window.setAutoFillBackground(true);
        panel = new ContentPanel(container, tile.word, ContentPanelInputs::of(tile, true));
        window.layout()->addWidget(panel);
        window.resize(460, 980);
        window.show();
        processPendingEvents();
        processPendingEvents();
        return save(name);
    }
    QImage save(const QString &name)
    {
        processPendingEvents();
        const QImage image = window.grab().toImage();
        const QString directory = QCoreApplication::applicationDirPath() + QStringLiteral("/content_panel");
        QDir().mkpath(directory);
        const QString path = QStringLiteral("%1/%2_%3.png").arg(directory, name, QString::fromLatin1(GetParam()));
        EXPECT_TRUE(image.save(path)) << path.toStdString();
        std::printf("content panel: %s\n", qPrintable(path));
        return image;
    }

    QPointer<ContentPanel> panel;
};

TEST_P(ContentPanelRender, EachVoiceMode)
{
    const bool rightToLeft = QString::fromLatin1(GetParam()) != QStringLiteral("en");
    // As in the running program, whose whole application turns right to left with its language.
    test::ApplicationStateGuard restore;
    QGuiApplication::setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    TileEditState tile;
    tile.tileId = QStringLiteral("tile-7");
    tile.word = QString::fromUtf8("שלום");
    tile.nikudText = QString::fromUtf8("שָׁלוֹם");
    render(tile, QStringLiteral("speech"));
    // The scroll bar stands on the end side of the panel.
    const QRect bar(panel->verticalScrollBar()->mapTo(&window, QPoint(0, 0)), panel->verticalScrollBar()->size());
    EXPECT_EQ(bar.center().x() < window.width() / 2, rightToLeft);
    // The category's name stands at the start of its chip, the drop arrow at the end.
    {
        const QImage image = window.grab().toImage();
        CategoryChoice *choice = panel->categoryChoice();
        const QRect chip(choice->mapTo(&window, QPoint(0, 0)), choice->size());
        const QColor ink = toQColor(CategoryColors::forCategory(WordCategory::noun).text);
        double sum = 0;
        int count = 0;
        for (int y = chip.top() + 4; y < chip.bottom() - 4; ++y)
            for (int x = chip.left() + 40; x < chip.right() - 40; ++x)
                if (QColor(image.pixel(x, y)) == ink) {
                    sum += x;
                    ++count;
                }
        ASSERT_GT(count, 0);
        EXPECT_EQ(sum / count > chip.center().x(), rightToLeft);
    }

    tile.soundSource = SoundSource::custom;
    tile.soundPath = QString::fromUtf8("בוקר טוב");
    tile.nikudText.reset();
    render(tile, QStringLiteral("custom_text"));

    tile.soundSource = SoundSource::recorded;
    tile.soundPath = QStringLiteral("media/audio/old.wav");
    script->levels = {-50, -40, -10, -3, -30, -20, -5, -45, -15, -25, -8, -35};
    render(tile, QStringLiteral("recording_idle"));
    panel->recordingSection()->toggleRecording();
    ASSERT_TRUE(waitUntil([&] { return panel->recordingSection()->levels().size() >= 12; }));
    const QImage recording = save(QStringLiteral("recording_levels"));
    // The strip holds drawn bars in the primary colour.
    RecordingLevelStrip *strip = panel->recordingSection()->levelStrip();
    const QRect box(strip->mapTo(&window, QPoint(0, 0)), strip->size());
    const QColor primary = toQColor(colors(strip).primary);
    int barPixels = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            barPixels += QColor(recording.pixel(x, y)) == primary ? 1 : 0;
    EXPECT_GT(barPixels, 12);
    panel->recordingSection()->cancelIfRecording();
    processPendingEvents();
}

INSTANTIATE_TEST_SUITE_P(Languages, ContentPanelRender, testing::Values("he", "ar", "en"));

} // namespace
} // namespace kivoru
