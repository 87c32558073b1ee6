// The recording controls and the custom speech field as they are drawn, at the width of a tile
// editor column, in the three interface languages: idle with a new recording and its length,
// while recording with a full level strip, the previous recordings sheet, and the field with
// Hebrew text. Writes pictures to <build>/tests/voice_recording/.

#include "core/theme/app_palette.h"
#include "presentation/theme/app_style.h"
#include "presentation/tile_edit/custom_speech_field.h"
#include "presentation/tile_edit/previous_recordings_sheet.h"
#include "presentation/tile_edit/voice_recording_fixture.h"
#include "presentation/widgets/dialog_barrier.h"
#include "support/color_near.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

namespace kivoru {
namespace {

using test::colorNear;
using test::processPendingEvents;
using test::waitUntil;

void saveRecordingPicture(const QImage &image, const QString &name)
{
    const QString directory = QCoreApplication::applicationDirPath() + QStringLiteral("/voice_recording");
    QDir().mkpath(directory);
    const QString path = QStringLiteral("%1/%2.png").arg(directory, name);
    EXPECT_TRUE(image.save(path)) << path.toStdString();
    std::printf("voice recording: %s\n", qPrintable(path));
}

class VoiceRecordingRender : public test::VoiceRecordingFixture, public testing::WithParamInterface<const char *> {
protected:
    void SetUp() override
    {
        VoiceRecordingFixture::SetUp();
        language = QString::fromLatin1(GetParam());
        AppStyle::applyTheme(&window, AppTheme::light());
        setLocalizationScope(&window, QLocale(language));
        window.setAutoFillBackground(true);
        window.resize(400, 300);
        // A column of the editor: the controls at its top.
        static_cast<QVBoxLayout *>(window.layout())->addStretch(1);
    }
    QImage picture()
    {
        processPendingEvents();
        return window.grab().toImage();
    }
    QString name(const char *what) const { return QStringLiteral("%1_%2").arg(QLatin1String(what), language); }
    // The centre of `widget` in the window's picture.
    QPoint centreOf(const QWidget *widget) const { return widget->mapTo(&window, widget->rect().center()); }

    QString language;
};

TEST_P(VoiceRecordingRender, IdleRecordingAndTheSheet)
{
    bank = std::vector<RecordedSound>{
        {QStringLiteral("media/audio/a.wav"), QStringLiteral("תפוח, אגס, בננה")},
        {QStringLiteral("media/audio/b.wav"), QString()},
        {QStringLiteral("media/audio/c.wav"), QStringLiteral("good morning, good night, see you tomorrow at school")},
    };
    script->seconds = 7.2;
    open();
    pressRecord();
    ASSERT_TRUE(section->isRecording());
    // A strip full of levels, as after eight seconds of speech.
    std::vector<double> levels;
    for (int i = 0; i < 100; ++i)
        levels.push_back(0.5 + 0.45 * std::sin(i * 0.45) * std::cos(i * 0.13));
    section->levelStrip()->setLevels(levels);
    const QImage recording = picture();
    saveRecordingPicture(recording, name("recording"));
    // The stop state is drawn in its fixed red: the outline at the button's middle edge.
    const QPushButton *record = section->recordButton();
    const QPoint outline = record->mapTo(&window, QPoint(record->width() / 2, 0));
    bool red = false;
    for (int dy = 0; dy < 3 && !red; ++dy)
        red = colorNear(recording.pixelColor(outline + QPoint(0, dy)), toQColor(AppFixedColors::recordingStop), 40);
    EXPECT_TRUE(red) << "the stop outline is red";
    // The newest bar stands at the strip's right edge in every language.
    const RecordingLevelStrip *strip = section->levelStrip();
    const QPoint stripRight = strip->mapTo(&window, QPoint(strip->width() - 2, strip->height() / 2));
    EXPECT_FALSE(colorNear(recording.pixelColor(stripRight), recording.pixelColor(5, 5), 10));

    pressRecord();
    ASSERT_TRUE(waitUntil([&] { return !reports.empty(); }));
    const QImage idle = picture();
    saveRecordingPicture(idle, name("idle_with_recording"));
    EXPECT_EQ(section->durationLabel()->text(), QStringLiteral("0:07"));
    // The icon buttons stand at the end side, the status words at the start side.
    const bool rightToLeft = language != u"en";
    const int playX = centreOf(section->playButton()).x();
    const int wordsX = centreOf(section->statusLabel()).x();
    EXPECT_EQ(playX < wordsX, rightToLeft) << playX << " / " << wordsX;

    section->setTileSound(QStringLiteral("media/audio/b.wav"), SoundSource::recorded);
    window.resize(400, 520);
    section->openPreviousRecordings();
    ASSERT_NE(section->previousRecordingsDialog(), nullptr);
    saveRecordingPicture(picture(), name("previous_recordings"));
}

TEST_P(VoiceRecordingRender, CustomSpeechFieldWithHebrewText)
{
    auto *field = new CustomSpeechField(QStringLiteral("שלום, מה שלומך היום?"), &window);
    auto *empty = new CustomSpeechField(QString(), &window);
    auto *column = static_cast<QVBoxLayout *>(window.layout());
    column->insertWidget(0, field);
    column->insertWidget(1, empty);
    window.resize(400, 160);
    window.show();
    saveRecordingPicture(picture(), name("custom_speech"));
    EXPECT_EQ(field->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(empty->layoutDirection(), language == u"en" ? Qt::LeftToRight : Qt::RightToLeft);
}

INSTANTIATE_TEST_SUITE_P(Languages, VoiceRecordingRender, testing::Values("en", "he", "ar"),
                         [](const auto &info) { return std::string(info.param); });

} // namespace
} // namespace kivoru
