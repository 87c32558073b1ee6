// The tile editor's recording controls: the length and level arithmetic, the level strip's
// bars, and the section over real media storage with a scripted recorder: starting, the live
// levels, stopping with and without a file, removing, playing, the previous recordings sheet,
// and a recording that is left running when the section goes or the voice changes.

#include "core/theme/app_palette.h"
#include "presentation/theme/app_style.h"
#include "presentation/tile_edit/previous_recordings_sheet.h"
#include "presentation/tile_edit/voice_recording_fixture.h"
#include "presentation/widgets/dialog_barrier.h"
#include "support/color_near.h"

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace kivoru {
namespace {

using test::colorNear;
using test::processPendingEvents;
using test::waitUntil;
using namespace std::chrono_literals;

// Tests run from plain arithmetic up to the whole recording section. The first ones check
// functions and classes by value: duration text, decibels to levels, the kept history and the bar
// geometry. The fixture tests then drive a section with a scripted recorder: a press on the record
// button starts, a second press stops, and what the section sends for the tile is collected in
// reports. Start, stop and file deletion may finish later, so tests wait or run pending events
// before they check. Durations are cut to whole seconds, never below one, and minutes run past 59
// without hours: 3725000 ms is 3725 s, shown as 62:05.
TEST(RecordingDurationText, WholeSecondsAsMinutesAndTwoDigits)
{
    struct Case {
        std::chrono::milliseconds duration;
        const char *text;
    };
    // The pairs sit on the edges: 999 ms and 0 ms are both raised to one second, 1999 ms is cut
    // down rather than rounded to 2, and 59999 ms must not yet turn into 1:00.
    const Case cases[] = {
        {0ms, "0:01"},     {400ms, "0:01"},    {999ms, "0:01"},     {1000ms, "0:01"},
        {1999ms, "0:01"},  {7000ms, "0:07"},   {59999ms, "0:59"},   {60000ms, "1:00"},
        {65000ms, "1:05"}, {125000ms, "2:05"}, {720000ms, "12:00"}, {3725000ms, "62:05"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(formatDuration(c.duration), QString::fromLatin1(c.text)) << c.duration.count() << " ms";
}

// The scale is linear from -60 dBFS (0) to 0 dBFS (1), so the level is (dbfs + 60) / 60: -45 gives
// 15 / 60 = 0.25 and -6 gives 54 / 60 = 0.9. Readings outside that range are held at the ends, as
// -160 and 3 show.
TEST(RecordingLevelsTest, DecibelsBecomeBarHeightsBetweenNothingAndFull)
{
    struct Case {
        double dbfs;
        double level;
    };
    const Case cases[] = {{-160, 0}, {-70, 0}, {-60, 0}, {-45, 0.25}, {-30, 0.5}, {-6, 0.9}, {0, 1}, {3, 1}};
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(recordingLevel(c.dbfs), c.level) << c.dbfs << " dBFS";
}

// Adds 120 readings, so the first 20 must have been dropped and the other 100 remain in the order
// they came. clear() must then leave nothing behind for the next recording.
TEST(RecordingLevelsTest, KeepsTheNewestHundredOldestFirst)
{
    RecordingLevels levels;
    std::vector<double> expected;
    for (int i = 0; i < 120; ++i) {
        // Runs from -59.5 to -11.9 dBFS, inside the range where the level is not held at an end.
        // With a repeated level, a history that dropped or swapped the wrong reading could still
        // compare equal.
        const double dbfs = -59.5 + 0.4 * i; // every reading its own level
        levels.add(dbfs);
        // Readings 0 to 19 are the ones pushed out; 20 to 119 are the hundred that stay.
        if (i >= 20)
            expected.push_back(recordingLevel(dbfs));
    }
    EXPECT_EQ(levels.levels(), expected);
    levels.clear();
    EXPECT_TRUE(levels.levels().empty());
}

// Bars are laid out from the right: the newest is centred 1.5 px from the right edge and each
// older one 5 px further left. A bar is level times 80 % of the height, centred vertically and at
// least 2 px tall. At height 40, level 0.5 is 16 px, from 12 to 28, and level 0.2 is 6.4 px, from
// 16.8 to 23.2.
TEST(WaveformPainterTest, NewestBarAtTheRightEdgeAndAsManyAsFit)
{
    struct Bar {
        double x;
        double top;
        double bottom;
    };
    struct Case {
        const char *name;
        std::vector<double> levels; // oldest first
        QSizeF size;
        // Runs the opposite way to levels: bars[0] belongs to the last level.
        std::vector<Bar> bars; // newest first
    };
    // In 23 px the bars stand at 21.5, 16.5, 11.5 and 6.5; a fifth would be centred at 1.5 and is
    // left out. In 4 px even the newest, at 2.5, is left out. Level 0 still gives the 2 px bar
    // from 19 to 21, so silence looks different from no levels at all.
    const Case cases[] = {
        {"three levels", {0.2, 0.5, 1.0}, {100, 40}, {{98.5, 4, 36}, {93.5, 12, 28}, {88.5, 16.8, 23.2}}},
        {"silence still shows a short bar", {0.0}, {100, 40}, {{98.5, 19, 21}}},
        {"only the newest four fit in 23 px",
         {0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.25, 0.5, 0.75, 1.0},
         {23, 40},
         {{21.5, 4, 36}, {16.5, 8, 32}, {11.5, 12, 28}, {6.5, 16, 24}}},
        {"nothing fits in 4 px", {1.0}, {4, 40}, {}},
        {"no levels", {}, {100, 40}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<QLineF> lines = WaveformPainter(c.levels, Qt::green).bars(c.size);
        // Has to stop the case on a mismatch, because the loop below indexes both lists with the
        // same i.
        ASSERT_EQ(lines.size(), c.bars.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_DOUBLE_EQ(lines[i].x1(), c.bars[i].x) << i;
            EXPECT_DOUBLE_EQ(lines[i].x2(), c.bars[i].x) << i;
            // The ends come from products and halves such as 20 - 3.2, which need not be exact in
            // binary, so a tiny difference is allowed here.
            EXPECT_NEAR(lines[i].y1(), c.bars[i].top, 1e-9) << i;
            EXPECT_NEAR(lines[i].y2(), c.bars[i].bottom, 1e-9) << i;
        }
    }
}

// The strip draws from the right edge in either direction; its left side stays empty while
// few levels have come.
TEST(WaveformPainterTest, TheStripDrawsAtTheRightEdgeInBothDirections)
{
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(direction == Qt::LeftToRight ? "left to right" : "right to left");
        QWidget page;
        page.setLayoutDirection(direction);
        auto *strip = new RecordingLevelStrip(&page);
        strip->setGeometry(0, 0, 200, RecordingLevelStrip::kHeight);
        // Three full bars take up about 15 px at the right of the 200 px strip, which leaves the
        // point at x = 20 well outside them.
        strip->setLevels({1.0, 1.0, 1.0});
        const QImage image = strip->grab().toImage();
        const QColor bar = toQColor(kLightPalette.primary);
        // In a 200 px strip the newest bar is centred at 198.5, the middle of pixel column 198.
        // The match is tight (8), while the empty side must differ by a wide margin (60), so that
        // a faint or blended bar there is noticed too.
        EXPECT_TRUE(colorNear(image.pixelColor(198, 20), bar, 8)) << "a bar at the right edge";
        EXPECT_FALSE(colorNear(image.pixelColor(20, 20), bar, 60)) << "nothing at the left";
    }
}

// Adds a helper that puts a file in the media folder and short checks of what the section shows.
// The checks use isVisibleTo(&window), which asks whether a widget would be visible if the window
// were shown, so they give the same answer whether or not the window is on screen.
class VoiceRecordingSectionTest : public test::VoiceRecordingFixture {
protected:
    // A file of the media folder that exists, as a tile's earlier recording.
    QString existingRecording(const QString &name)
    {
        // The relative form is returned, as that is what a tile stores; abs() turns it into the
        // real place for file access.
        const QString relative = QStringLiteral("media/audio/") + name;
        QFile file(abs(relative));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // Four bytes are enough because these tests only ask whether the file exists; it is not a
        // playable sound. The QFile closes it when the function returns.
        file.write("RIFF");
        return relative;
    }
    bool statusShown() const { return section->statusRow()->isVisibleTo(&window); }
    bool stripShown() const { return section->levelStrip()->isVisibleTo(&window); }
    bool durationShown() const { return section->durationLabel()->isVisibleTo(&window); }
    bool previousShown() const { return section->previousButton()->isVisibleTo(&window); }
};

// The line depends on both source and path: a recorded source with an empty path has nothing to
// play, and with the custom source the path field holds text rather than a file.
TEST_F(VoiceRecordingSectionTest, TheStatusLineShowsOnlyForATileThatPlaysARecording)
{
    struct Case {
        const char *name;
        std::optional<QString> path;
        SoundSource source;
        bool shown;
    };
    const Case cases[] = {
        {"speech", std::nullopt, SoundSource::tts, false},
        {"recorded without a path", QString(), SoundSource::recorded, false},
        {"custom text", QStringLiteral("hello"), SoundSource::custom, false},
        {"a recording", QStringLiteral("media/audio/a.wav"), SoundSource::recorded, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        open(c.path, c.source);
        EXPECT_EQ(statusShown(), c.shown);
        EXPECT_FALSE(durationShown()) << "a tile opened with a recording shows no length";
        EXPECT_FALSE(stripShown());
        EXPECT_EQ(section->recordButton()->text(), QStringLiteral("Recording"));
    }
    // After the loop the section is that of the last case, the one with a recording, so its status
    // line is the shown one.
    EXPECT_EQ(section->statusLabel()->text(), QStringLiteral("Custom recording"));
    EXPECT_EQ(section->playButton()->toolTip(), QStringLiteral("Play"));
    EXPECT_EQ(section->removeButton()->toolTip(), QStringLiteral("Remove recording"));
}

// The tile already has a recording, so the test can see that a failed start leaves the status
// line, the button and the tile's sound as they were. Both ways of failing, refused permission and
// a recorder that does not start, must end in the same state.
TEST_F(VoiceRecordingSectionTest, AStartThatIsRefusedOrFailsChangesNothing)
{
    struct Case {
        const char *name;
        bool permitted;
        bool startFails;
    };
    const Case cases[] = {{"no microphone permission", false, false}, {"the recorder cannot start", true, true}};
    // Gives the previous recordings button something to offer; without an entry it would be hidden
    // for another reason and previousShown() could not tell whether the failed start hid it.
    bank = std::vector<RecordedSound>{{QStringLiteral("media/audio/b.wav"), QStringLiteral("ball")}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        script->permitted = c.permitted;
        script->startFails = c.startFails;
        open(existingRecording(QStringLiteral("a.wav")), SoundSource::recorded);
        pressRecord();
        EXPECT_FALSE(section->isRecording());
        EXPECT_EQ(section->recordButton()->text(), QStringLiteral("Recording"));
        EXPECT_TRUE(section->recordButton()->styleSheet().isEmpty()) << "not in the stop colours";
        EXPECT_FALSE(stripShown());
        EXPECT_TRUE(statusShown());
        EXPECT_TRUE(previousShown());
        EXPECT_TRUE(reports.empty());
        EXPECT_EQ(recordedEvents(), 0U);
        // Just the tile's old file is there, so the failed start left no empty recording behind.
        EXPECT_EQ(audioFiles(), QStringList{abs(QStringLiteral("media/audio/a.wav"))});
    }
}

// Follows one recording from start to stop. Scripted readings of -30, 0 and -70 dBFS become the
// levels 0.5, 1 and 0, and the scripted 2.5 s are shown as 0:02 because the text cuts off the
// fraction.
TEST_F(VoiceRecordingSectionTest, RecordingShowsTheLevelsAndStoppingSendsTheNewRecording)
{
    script->levels = {-30, 0, -70};
    script->seconds = 2.5;
    open(existingRecording(QStringLiteral("old.wav")), SoundSource::recorded);
    pressRecord();
    ASSERT_TRUE(section->isRecording());
    EXPECT_EQ(section->recordButton()->text(), QStringLiteral("Stop"));
    EXPECT_TRUE(stripShown());
    EXPECT_FALSE(statusShown()) << "the strip takes the status line's place";
    ASSERT_TRUE(waitUntil([&] { return section->levels().size() >= 3; }));
    // Compares the first three alone, since the wait ends at three or more and later readings may
    // already have come.
    const std::vector<double> firstThree(section->levels().begin(), section->levels().begin() + 3);
    EXPECT_EQ(firstThree, (std::vector<double>{0.5, 1.0, 0.0}));
    EXPECT_EQ(section->levelStrip()->levels(), section->levels());

    pressRecord();
    // The stop finishes later than the press, so the report has to be awaited before the state is
    // checked.
    ASSERT_TRUE(waitUntil([&] { return !reports.empty(); }));
    EXPECT_FALSE(section->isRecording());
    ASSERT_EQ(reports.size(), 1U);
    const auto &[path, source] = reports.front();
    EXPECT_EQ(source, SoundSource::recorded);
    EXPECT_TRUE(path.startsWith(QStringLiteral("media/audio/"))) << path.toStdString();
    // The section reports a path relative to the data folder; made absolute, it must be the very
    // file the recorder was told to write.
    EXPECT_EQ(abs(path), script->started.front());
    EXPECT_TRUE(QFile::exists(abs(path)));
    EXPECT_TRUE(QFile::exists(abs(QStringLiteral("media/audio/old.wav")))) << "the tile's earlier file stays";
    // Also guards the next check: with one such event counted, calls cannot be empty and back() is
    // valid.
    ASSERT_EQ(recordedEvents(), 1U);
    EXPECT_EQ(analytics->calls.back().properties,
              (AnalyticsProperties{{QStringLiteral("tileId"), AnalyticsValue(QStringLiteral("tile-7"))}}));

    EXPECT_FALSE(stripShown());
    // The history is emptied on stop, so the next recording does not start with the bars of this
    // one.
    EXPECT_TRUE(section->levels().empty());
    EXPECT_TRUE(statusShown());
    EXPECT_TRUE(durationShown());
    EXPECT_EQ(section->durationLabel()->text(), QStringLiteral("0:02"));
    EXPECT_EQ(section->recordButton()->text(), QStringLiteral("Recording"));
}

// A stop can end without a file in two ways, and they differ only in the log: nothing recorded is
// an ordinary outcome and stays silent, while a failure writes its message. In both the tile keeps
// its sound and no length is remembered.
TEST_F(VoiceRecordingSectionTest, AStopWithoutAFileLeavesTheTilesSound)
{
    struct Case {
        const char *name;
        bool givesNothing;
        bool fails;
        const char *logged;
    };
    const Case cases[] = {
        {"nothing was recorded", true, false, nullptr},
        {"the stop fails", false, true, "Recording error: the device went away"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The log is shared by the whole program, so messages from the previous case or test would
        // otherwise be counted here.
        DebugLogService::shared().clear();
        script->stopGivesNothing = c.givesNothing;
        script->stopFails = c.fails;
        open();
        pressRecord();
        ASSERT_TRUE(section->isRecording());
        pressRecord();
        processPendingEvents();
        EXPECT_FALSE(section->isRecording());
        EXPECT_TRUE(reports.empty());
        EXPECT_EQ(recordedEvents(), 0U);
        EXPECT_FALSE(statusShown());
        EXPECT_FALSE(section->lastDuration().has_value());
        const QStringList logged = test::logMessages();
        if (c.logged)
            EXPECT_TRUE(logged.contains(QString::fromLatin1(c.logged))) << logged.join(u'\n').toStdString();
        else
            EXPECT_TRUE(logged.isEmpty()) << logged.join(u'\n').toStdString();
    }
}

// Removing only detaches the recording from the tile: the section sends an empty path with the
// speech source and forgets the length, while the file stays on disk and can still be offered as a
// previous recording.
TEST_F(VoiceRecordingSectionTest, RemovingTheRecordingSendsSpeechAndKeepsTheFile)
{
    bank = std::vector<RecordedSound>{{QStringLiteral("media/audio/b.wav"), QStringLiteral("ball")}};
    open();
    pressRecord();
    pressRecord();
    ASSERT_TRUE(waitUntil([&] { return !reports.empty(); }));
    const QString recorded = reports.front().first;
    ASSERT_TRUE(durationShown());

    section->removeButton()->click();
    ASSERT_EQ(reports.size(), 2U);
    EXPECT_EQ(reports.back(), std::make_pair(QString(), SoundSource::tts));
    EXPECT_TRUE(QFile::exists(abs(recorded)));
    EXPECT_FALSE(section->lastDuration().has_value());
    EXPECT_FALSE(statusShown());
    EXPECT_TRUE(section->recordButton()->isVisibleTo(&window)) << "the voice stays on recording";
    EXPECT_TRUE(previousShown());
}

// Paths are resolved against the data folder before they reach the player. One that leaves the
// folder, or a web address, is dropped without a call: media/../../secrets.wav goes up once out of
// media and once more out of the data folder. Playing never changes the tile's sound, so reports
// stays empty even when the player fails.
TEST_F(VoiceRecordingSectionTest, PlayPlaysTheFileOfTheDataFolderWithoutReportingFailures)
{
    struct Case {
        const char *name;
        QString path;
        bool played;
    };
    const Case cases[] = {
        {"a recording", QStringLiteral("media/audio/a.wav"), true},
        {"a recording the player cannot play", QStringLiteral("media/audio/broken.wav"), true},
        {"a path that climbs out of the media folder", QStringLiteral("media/../../secrets.wav"), false},
        {"an address", QStringLiteral("https://example.com/a.wav"), false},
    };
    player().failing.insert(abs(QStringLiteral("media/audio/broken.wav")));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        player().played.clear();
        open(c.path, SoundSource::recorded);
        section->playButton()->click();
        processPendingEvents();
        EXPECT_EQ(player().played, c.played ? QStringList{abs(c.path)} : QStringList());
        EXPECT_TRUE(reports.empty());
    }
}

TEST_F(VoiceRecordingSectionTest, PreviousRecordingsAreOfferedOnlyWhenSomeHaveLoaded)
{
    struct Case {
        const char *name;
        // nullopt stands for a failed read, which must look the same to the user as an empty list.
        std::optional<std::vector<RecordedSound>> sounds;
        bool shown;
    };
    const Case cases[] = {
        {"none", std::vector<RecordedSound>{}, false},
        {"the read fails", std::nullopt, false},
        {"one", std::vector<RecordedSound>{{QStringLiteral("media/audio/a.wav"), QString()}}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The list is read once per run: each case starts with a store of its own.
        ProviderContainer own{{
            mediaStorageServiceProvider.overrideWith([this](Ref &) { return media; }),
            recordedAudioBankProvider.overrideWith(
                [sounds = c.sounds](Ref &) { return test::previousRecordingsRead(sounds); }),
        }};
        // Declared after its container so that it is destroyed first, while the container it uses
        // still exists. Its own destructor also takes it out of the window, which therefore does
        // not delete it a second time.
        VoiceRecordingSection shown(own, QStringLiteral("t"), std::nullopt, SoundSource::tts, &window);
        window.layout()->addWidget(&shown);
        processPendingEvents();
        EXPECT_EQ(shown.previousButton()->isVisibleTo(&window), c.shown);
        // Called directly, because a hidden button is not the only guard: without loaded
        // recordings the call itself must open nothing.
        shown.openPreviousRecordings();
        EXPECT_EQ(shown.previousRecordingsDialog() != nullptr, c.shown);
    }
}

// Walks through the sheet once: the texts, the mark on the tile's own recording, playing a row,
// and picking one. A real recording is made first so that the section has a length to show; the
// last check then proves that picking another file drops it.
TEST_F(VoiceRecordingSectionTest, TheSheetListsTheWordsMarksTheTilesOwnAndPicks)
{
    const QString apple = QStringLiteral("media/audio/apple.wav");
    const QString blank = QStringLiteral("media/audio/blank.wav");
    const QString tall = QStringLiteral("media/audio/tall.wav");
    bank = std::vector<RecordedSound>{
        {apple, QStringLiteral("apple, pear")},
        {blank, QString()},
        {tall, QStringLiteral("a very long list of the words of every tile that uses this one recording, and more")},
    };
    window.resize(420, 700);
    open(blank, SoundSource::recorded);
    pressRecord();
    pressRecord();
    ASSERT_TRUE(waitUntil([&] { return reports.size() == 1; }));
    ASSERT_TRUE(durationShown());
    section->setTileSound(blank, SoundSource::recorded); // the editor shows the tile's recording

    section->previousButton()->click();
    processPendingEvents();
    DialogBarrier *dialog = section->previousRecordingsDialog();
    ASSERT_NE(dialog, nullptr);
    auto *sheet = qobject_cast<PreviousRecordingsSheet *>(dialog->content());
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->titleLabel()->text(), QStringLiteral("Previous recordings"));
    ASSERT_EQ(sheet->rows().size(), 3U);
    const PreviousRecordingRow *rows[] = {sheet->rows()[0], sheet->rows()[1], sheet->rows()[2]};
    EXPECT_EQ(rows[0]->shownText(), QStringLiteral("apple, pear"));
    // A recording without words gets a general name instead of an empty row.
    EXPECT_EQ(rows[1]->shownText(), QStringLiteral("Recording"));
    // A text too long for the row is cut at its end.
    const QString cut = rows[2]->shownText();
    EXPECT_LT(cut.size(), rows[2]->text().size()) << cut.toStdString();
    // Only the first 12 characters are compared, because the end of the shown text is where it was
    // cut.
    EXPECT_TRUE(rows[2]->text().startsWith(cut.left(12))) << cut.toStdString();
    EXPECT_EQ(rows[0]->borderWidth(), 1);
    EXPECT_EQ(rows[1]->borderWidth(), 2) << "the tile's own recording";
    EXPECT_EQ(rows[2]->borderWidth(), 1);
    EXPECT_EQ(rows[1]->y() - rows[0]->y(), PreviousRecordingRow::kHeight + 4);

    // Playing a row keeps the sheet open.
    rows[0]->playButton()->click();
    processPendingEvents();
    EXPECT_EQ(player().played, QStringList{abs(apple)});
    EXPECT_FALSE(dialog->isFinished());
    EXPECT_EQ(reports.size(), 1U);

    // Pressing the row itself picks it, unlike its play button. The row is fetched from the sheet
    // again since rows holds const pointers, which mouseClick does not take.
    QTest::mouseClick(sheet->rows()[0], Qt::LeftButton, {}, QPoint(60, PreviousRecordingRow::kHeight / 2));
    ASSERT_EQ(reports.size(), 2U);
    EXPECT_EQ(reports.back(), std::make_pair(apple, SoundSource::recorded));
    // Checked before events run: the section lets go of the finished dialog while they are
    // processed, and the local pointer should not be used after that.
    EXPECT_TRUE(dialog->isFinished());
    processPendingEvents();
    EXPECT_EQ(section->previousRecordingsDialog(), nullptr);
    EXPECT_TRUE(statusShown());
    EXPECT_FALSE(durationShown()) << "a picked recording has no known length";
}

// Leaving a running recording, by deleting the section or by changing the voice, must discard it:
// no report, no event and no file.
TEST_F(VoiceRecordingSectionTest, ARecordingLeftRunningIsCancelledAndItsFileDeleted)
{
    enum class Leave { destroy, voiceChanged };
    for (const Leave leave : {Leave::destroy, Leave::voiceChanged}) {
        SCOPED_TRACE(leave == Leave::destroy ? "the section goes" : "the voice changes");
        open();
        pressRecord();
        ASSERT_TRUE(section->isRecording());
        // Shows that the file exists from the start, so the empty folder further down means it was
        // deleted, not that it was never written.
        ASSERT_EQ(audioFiles().size(), 1);
        if (leave == Leave::destroy) {
            delete section;
        } else {
            section->cancelIfRecording();
            EXPECT_FALSE(section->isRecording());
            EXPECT_FALSE(stripShown());
            EXPECT_EQ(section->recordButton()->text(), QStringLiteral("Recording"));
        }
        // The deletion goes on after the section itself may be gone, hence the wait.
        EXPECT_TRUE(waitUntil([&] { return audioFiles().isEmpty(); }));
        EXPECT_TRUE(reports.empty());
        EXPECT_EQ(recordedEvents(), 0U);
    }
}

// A start still under way when the section goes or the voice changes: the recording it starts
// is not left running. Presses meanwhile start nothing more.
TEST_F(VoiceRecordingSectionTest, ARecordingThatStartsAfterItWasLeftIsCancelled)
{
    enum class Leave { destroy, voiceChanged };
    for (const Leave leave : {Leave::destroy, Leave::voiceChanged}) {
        SCOPED_TRACE(leave == Leave::destroy ? "the section goes" : "the voice changes");
        // The script outlives the cases, so the count of starts below must begin at zero for each.
        script->started.clear();
        open();
        // Holds back the permission answer, which keeps the start unfinished while the section is
        // left.
        script->permission.holding = true;
        pressRecord();
        pressRecord();
        // Two presses but one waiting request: the second press is ignored while a start is under
        // way.
        ASSERT_EQ(script->permission.waiting(), 1);
        EXPECT_FALSE(section->isRecording());
        if (leave == Leave::destroy)
            delete section;
        else
            section->cancelIfRecording();
        script->permission.release();
        processPendingEvents();
        // The start does go through after the release, so the checks that follow are about a real
        // recording being cancelled and not about one that never began.
        EXPECT_EQ(script->started.size(), 1) << "the recorder did start";
        EXPECT_TRUE(waitUntil([&] { return audioFiles().isEmpty(); }));
        EXPECT_FALSE(media->amplitudeStream().has_value()) << "no recorder left running";
        // Only the section whose voice changed is still there; the deleted one has nothing left to
        // ask.
        if (section) {
            EXPECT_FALSE(section->isRecording());
            EXPECT_EQ(section->recordButton()->text(), QStringLiteral("Recording"));
            // A start that was cancelled halfway must not leave the section believing that one is
            // still under way, which would block later presses.
            pressRecord();
            EXPECT_TRUE(section->isRecording()) << "the button works again";
            // Ends the extra recording without a report, which keeps the check below valid.
            section->cancelIfRecording();
        }
        EXPECT_TRUE(reports.empty());
    }
}

} // namespace
} // namespace kivoru
