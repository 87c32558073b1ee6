// The tile editor's content panel with an owner that merges its changes as the editor does: the
// voice mode a tile opens in and the switches between modes, the vowel marks that follow the
// spoken text, the word's own marks from the overrides, picked catalogue words, and the
// category choice.

#include "presentation/tile_edit/category_choice.h"
#include "presentation/tile_edit/content_panel.h"
#include "presentation/tile_edit/custom_speech_field.h"
#include "presentation/tile_edit/tile_edit_section.h"
#include "presentation/widgets/nikud_editor.h"
#include "presentation/widgets/segmented_choice.h"
#include "presentation/widgets/word_autocomplete_field.h"
#include "support/run_task.h"
#include "voice_recording_fixture.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace kivoru {
namespace {

using test::processPendingEvents;
using test::waitUntil;

// Each marked string has the same letters as its bare partner, so marks and word fit within a pair
// and do not fit across pairs. Tests mix the pairs, for example kDogMarked on kShalom, to get
// marks that belong to another text.
const QString kShalom = QString::fromUtf8("שלום");
const QString kShalomMarked = QString::fromUtf8("שָׁלוֹם");
const QString kDog = QString::fromUtf8("כלב");
const QString kDogMarked = QString::fromUtf8("כֶּלֶב");

// Each row fills only the picture inputs of an otherwise default ContentPanelInputs, so the mode
// can come from nothing else. Neighbouring rows differ in little: pinning the new tile turns
// fromText into none, and adding the id 5 to that turns none into search.
TEST(ContentRulesTest, ThePictureModeFollowsTheFirstRuleThatHolds)
{
    struct Case {
        const char *name;
        ImageSource source;
        QString path;
        bool pinned;
        std::optional<int> arasaacId;
        ImageMode mode;
    };
    // A path of two spaces counts as no file, so the upload in that row falls back to fromText
    // although its source is custom.
    const Case cases[] = {
        {"new tile", ImageSource::arasaac, QString(), false, std::nullopt, ImageMode::fromText},
        {"chosen none", ImageSource::arasaac, QString(), true, std::nullopt, ImageMode::none},
        {"pinned without path but with an id", ImageSource::arasaac, QString(), true, 5, ImageMode::search},
        {"web picture", ImageSource::pixabay, QStringLiteral("pixabay://1"), true, std::nullopt, ImageMode::webSearch},
        {"clip", ImageSource::animation, QStringLiteral("assets/animations/a.webp"), false, std::nullopt,
         ImageMode::animation},
        {"upload", ImageSource::custom, QStringLiteral("media/images/a.png"), false, std::nullopt, ImageMode::external},
        {"made picture", ImageSource::aiGenerated, QStringLiteral("media/images/b.png"), false, std::nullopt,
         ImageMode::external},
        {"upload without a file", ImageSource::custom, QStringLiteral("  "), false, std::nullopt, ImageMode::fromText},
        {"catalogue picture by hand", ImageSource::arasaac, QStringLiteral("assets/p.png"), true, 3, ImageMode::search},
    };
    for (const Case &c : cases) {
        ContentPanelInputs inputs;
        inputs.imageSource = c.source;
        inputs.imagePath = c.path;
        inputs.imagePinned = c.pinned;
        inputs.arasaacId = c.arasaacId;
        // A failed row does not end the loop, so the row's name is the only thing that tells the
        // failures apart.
        EXPECT_EQ(initialImageMode(inputs), c.mode) << c.name;
    }
}

class ContentPanelTest : public test::VoiceRecordingFixture {
protected:
    void TearDown() override
    {
        // The panel was built on the fixture's container, so it goes before the base class tears
        // that down. The event round then lets work the panel left behind run while the fixture
        // still stands.
        delete panel;
        processPendingEvents();
        VoiceRecordingFixture::TearDown();
    }

    // The panel for `tile`, shown; every change it reports is merged into `tile` and handed back.
    ContentPanel *openPanel(TileEditState start, bool editing = true)
    {
        // Tests open several panels in a row. The old one goes first, and only then are the tile
        // and the list reset, so anything it reported while closing cannot count for the new
        // panel. On the first call the pointer is null and the delete does nothing.
        delete panel;
        tile = std::move(start);
        changes.clear();
        panel = new ContentPanel(container, tile.word, ContentPanelInputs::of(tile, editing));
        // This closes the loop between panel and owner: the change is recorded, merged, and the
        // merged tile is handed back as new inputs. A change the panel reports while it takes
        // those inputs would come through here again, so a panel that echoed its inputs would show
        // up as extra entries in `changes`.
        QObject::connect(panel, &ContentPanel::changed, panel, [this](const TileContentChange &change) {
            changes.push_back(change);
            tile = tile.handleContentChanged(change);
            panel->setInputs(ContentPanelInputs::of(tile, true));
        });
        // A new word is only stored. It is not added to `changes` and no inputs go back for it, so
        // the counts in the tests cover content changes alone.
        QObject::connect(panel, &ContentPanel::wordChanged, panel, [this](const QString &word) { tile.word = word; });
        window.layout()->addWidget(panel);
        window.resize(520, 900);
        window.show();
        // The second round gives work that was queued during the first a chance to run before a
        // test looks at the panel.
        processPendingEvents();
        processPendingEvents();
        return panel;
    }
    // Without further arguments this is a tile that speaks its word, with no path and no marks.
    // Category, picture and pin keep the defaults of TileEditState, and the picked-word test
    // relies on them for its new tile.
    static TileEditState tileWith(QString word, SoundSource source = SoundSource::tts,
                                  std::optional<QString> soundPath = std::nullopt,
                                  std::optional<QString> nikud = std::nullopt)
    {
        TileEditState state;
        state.tileId = QStringLiteral("tile-7");
        state.word = std::move(word);
        state.soundSource = source;
        state.soundPath = std::move(soundPath);
        state.nikudText = std::move(nikud);
        return state;
    }
    // The switch goes through a click on the segment, as a person would make it, so the panel's
    // own handling of the choice is under test too.
    void chooseVoice(VoiceMode mode)
    {
        // The numbers are the positions of the segments: speech 0, custom speech 1, and what
        // remains, recording, 2. They must follow the order in which the panel lays the segments
        // out.
        const int index = mode == VoiceMode::tts ? 0 : mode == VoiceMode::customTts ? 1 : 2;
        panel->voiceChoice()->segment(index)->click();
        processPendingEvents();
    }
    // This replaces the whole stored configuration, so only the latest override holds. Both
    // strings go into the JSON unescaped and must not contain quotes or backslashes.
    void overrideNikud(const QString &word, const QString &nikud)
    {
        preferences->values[QStringLiteral("kivoru_app_config")] =
            QStringLiteral(R"({"word_overrides": [{"word": "%1", "nikud": "%2"}]})").arg(word, nikud);
        // Without this the container could go on answering with overrides it read before the
        // stored value changed.
        container.read(wordOverridesProvider)->invalidate();
    }

    // The pointer turns null when the panel is destroyed by anyone, so the deletes in openPanel
    // and TearDown cannot hit the same panel twice.
    QPointer<ContentPanel> panel;
    // The owner's copy of the tile. The handlers in openPanel keep it up to date, so tests read
    // from it what an editor would hold after the merge.
    TileEditState tile;
    // The changes in the order they came, counted from the latest openPanel.
    std::vector<TileContentChange> changes;
};

// The marks go with spoken text: the first two modes show the section and have an editor, while in
// recording mode the editor is not merely hidden, its pointer is null.
TEST_F(ContentPanelTest, OpensInTheVoiceModeOfTheTilesSoundSource)
{
    struct Case {
        SoundSource source;
        std::optional<QString> soundPath;
        int segment;
        bool custom;
        bool recording;
        bool nikud;
    };
    const Case cases[] = {
        {SoundSource::tts, std::nullopt, 0, false, false, true},
        {SoundSource::custom, QStringLiteral("good morning"), 1, true, false, true},
        {SoundSource::recorded, QStringLiteral("media/audio/a.wav"), 2, false, true, false},
    };
    for (const Case &c : cases) {
        openPanel(tileWith(kShalom, c.source, c.soundPath));
        const int source = int(c.source);
        EXPECT_EQ(panel->voiceChoice()->selected(), c.segment) << source;
        EXPECT_EQ(panel->customSpeechField()->isVisible(), c.custom) << source;
        EXPECT_EQ(panel->recordingSection()->isVisible(), c.recording) << source;
        EXPECT_EQ(panel->nikudSection()->isVisible(), c.nikud) << source;
        EXPECT_EQ(panel->nikudEditor() != nullptr, c.nikud) << source;
        if (c.custom) {
            // For custom speech the sound path holds the text to speak, not the path of a file.
            EXPECT_EQ(panel->customSpeechField()->text(), *c.soundPath);
        }
        // Opening a tile must not alter it. A panel that reported its starting mode would make an
        // untouched tile look edited.
        EXPECT_TRUE(changes.empty()) << source;
    }
}

// Four switches, each on a freshly opened panel with an empty list of changes, so no part leans on
// the one before.
TEST_F(ContentPanelTest, SwitchingTheVoiceSendsTheSoundOfTheNewMode)
{
    // Custom speech to speech: the path goes, and the custom text's marks go with it.
    openPanel(tileWith(kShalom, SoundSource::custom, kDog, kDogMarked));
    chooseVoice(VoiceMode::tts);
    // Source, path and marks come in one change. The check stops the test here, as the values
    // below mean little if no change came.
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(tile.soundSource, SoundSource::tts);
    EXPECT_EQ(tile.soundPath, std::nullopt);
    EXPECT_EQ(tile.nikudText, std::nullopt);

    // Speech to custom speech: the typed text becomes the sound; the word's marks do not fit it.
    openPanel(tileWith(kShalom, SoundSource::tts, std::nullopt, kShalomMarked));
    chooseVoice(VoiceMode::customTts);
    processPendingEvents();
    // Still one after an extra round of events: the marks are dropped in the same change that sets
    // the source, not in a later one. The typing below adds further changes, so the count has to
    // be taken before it.
    EXPECT_EQ(changes.size(), 1u);
    EXPECT_EQ(tile.soundSource, SoundSource::custom);
    EXPECT_EQ(tile.nikudText, std::nullopt);
    // Each key is reported with the ends trimmed, so the last space leaves the path at "hello"
    // although the field holds " hello ".
    QTest::keyClicks(panel->customSpeechField(), QStringLiteral(" hello "));
    EXPECT_EQ(tile.soundPath, QStringLiteral("hello"));

    // Back to speech: marks that fit the word stay.
    openPanel(tileWith(kShalom, SoundSource::custom, kShalom, kShalomMarked));
    chooseVoice(VoiceMode::tts);
    EXPECT_EQ(tile.nikudText, kShalomMarked);
    EXPECT_EQ(tile.soundSource, SoundSource::tts);

    // To recording alone: nothing changes until a recording exists, and the marks section goes.
    openPanel(tileWith(kShalom, SoundSource::custom, QStringLiteral("hi")));
    // The panel and the tile part ways on purpose here: the panel shows the recording section
    // while the tile still speaks "hi", so a person who never records loses nothing.
    chooseVoice(VoiceMode::recording);
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(tile.soundSource, SoundSource::custom);
    EXPECT_EQ(tile.soundPath, QStringLiteral("hi"));
    EXPECT_FALSE(panel->nikudSection()->isVisible());
    EXPECT_TRUE(panel->recordingSection()->isVisible());
}

TEST_F(ContentPanelTest, LeavingARunningRecordingCancelsItAndRemovesItsFile)
{
    openPanel(tileWith(kShalom, SoundSource::recorded, QStringLiteral("media/audio/old.wav")));
    panel->recordingSection()->toggleRecording();
    // Recording starts some time after the toggle, so the test waits for it. Switching earlier
    // would test leaving a recording that had not begun.
    ASSERT_TRUE(waitUntil([&] { return panel->recordingSection()->isRecording(); }));
    ASSERT_EQ(audioFiles().size(), 1);

    chooseVoice(VoiceMode::tts);
    // The file is removed after the click has returned, so the empty folder is waited for and not
    // checked at once.
    ASSERT_TRUE(waitUntil([&] { return audioFiles().isEmpty(); }));
    EXPECT_FALSE(panel->recordingSection()->isRecording());
    EXPECT_EQ(tile.soundSource, SoundSource::tts);
    EXPECT_EQ(tile.soundPath, std::nullopt);
}

TEST_F(ContentPanelTest, AfterRemovingTheRecordingTheTileSpeaksItsWord)
{
    openPanel(tileWith(kShalom, SoundSource::recorded, QStringLiteral("media/audio/old.wav")));
    // The removal goes out as a change, and the owner hands back inputs whose source is now tts.
    // The panel must not take its mode from those inputs, or the segment would jump from 2 to 0.
    panel->recordingSection()->removeRecording();
    processPendingEvents();
    EXPECT_EQ(tile.soundSource, SoundSource::tts);
    EXPECT_EQ(tile.soundPath, std::nullopt);
    // The voice stays on recording, so the record button is still there.
    EXPECT_EQ(panel->voiceChoice()->selected(), 2);
    EXPECT_TRUE(panel->recordingSection()->isVisible());
}

TEST_F(ContentPanelTest, ACommittedWordTakesItsOwnVowelMarksOnlyWhenItHasNone)
{
    struct Case {
        const char *name;
        QString word;
        SoundSource source;
        std::optional<QString> soundPath;
        std::optional<QString> nikud;
        QString answer;
        std::optional<QString> expected;
    };
    // The first row meets each condition and every later row breaks one. The row with marks
    // present uses marks that differ from the override's, so an overwrite would be seen. The
    // one-letter row has a usable answer, so only the length of the word can hold it back.
    const Case cases[] = {
        {"all conditions met", kShalom, SoundSource::tts, std::nullopt, std::nullopt, kShalomMarked, kShalomMarked},
        {"recording", kShalom, SoundSource::recorded, QStringLiteral("a.wav"), std::nullopt, kShalomMarked,
         std::nullopt},
        {"marks present", kShalom, SoundSource::tts, std::nullopt, QString::fromUtf8("שְׁלוֹם"), kShalomMarked,
         QString::fromUtf8("שְׁלוֹם")},
        {"one letter", QString::fromUtf8("ש"), SoundSource::tts, std::nullopt, std::nullopt, QString::fromUtf8("שָׁ"),
         std::nullopt},
        {"empty answer", kShalom, SoundSource::tts, std::nullopt, std::nullopt, QString(), std::nullopt},
    };
    for (const Case &c : cases) {
        // The override is in place before the panel opens, so the commit finds this row's answer
        // and not that of the row before.
        overrideNikud(c.word, c.answer);
        openPanel(tileWith(c.word, c.source, c.soundPath, c.nikud));
        runTask(panel->commitText());
        processPendingEvents();
        EXPECT_EQ(tile.nikudText, c.expected) << c.name;
    }
}

TEST_F(ContentPanelTest, AnOverridesMarksAreKeptWhileTheEditorGoesOnShowingTheLetters)
{
    overrideNikud(kShalom, kShalomMarked);
    openPanel(tileWith(kShalom));
    runTask(panel->commitText());
    processPendingEvents();
    // From here on the tile has marks and the editor has none, which is the state the remaining
    // checks are about. The test stops if it was not reached.
    ASSERT_EQ(tile.nikudText, kShalomMarked);
    // The same word: the editor keeps its bare letters and reports nothing.
    EXPECT_EQ(buildNikudString(panel->nikudEditor()->state().letters), kShalom);
    EXPECT_EQ(tile.nikudText, kShalomMarked);
    // "Play" speaks the tile's marks.
    ASSERT_NE(panel->nikudEditor()->playButton(), nullptr);
    // Tile and editor disagree at this point, so the spoken text shows which one is used: the
    // editor's letters would give kShalom without marks.
    panel->nikudEditor()->playButton()->click();
    processPendingEvents();
    EXPECT_EQ(speech->spoken, QStringList{kShalomMarked});
}

TEST_F(ContentPanelTest, StoredMarksOfAnotherWordAreClearedAfterTheFirstFrame)
{
    openPanel(tileWith(kShalom, SoundSource::tts, std::nullopt, kDogMarked));
    // Clearing comes after the panel is up, hence the wait. The next check shows that it reached
    // the owner as a reported change.
    ASSERT_TRUE(waitUntil([&] { return !tile.nikudText; }));
    ASSERT_FALSE(changes.empty());

    // Changing the word's letters drops its marks; white space alone keeps them.
    openPanel(tileWith(kShalom, SoundSource::tts, std::nullopt, kShalomMarked));
    // The round of events after this edit matters: marks are dropped with a delay, so a check made
    // at once would pass even if they were about to go.
    panel->wordEdit()->setText(kShalom + QStringLiteral(" "));
    processPendingEvents();
    EXPECT_EQ(tile.nikudText, kShalomMarked);
    panel->wordEdit()->setText(kDog);
    ASSERT_TRUE(waitUntil([&] { return !tile.nikudText; }));
}

TEST_F(ContentPanelTest, APickedWordGivesThePictureOnlyWhenItIsMatchedFromTheWord)
{
    ImageSuggestion entry = test::catalogueEntry(kDog, QStringLiteral("verb"));
    // An id of its own lets the checks below trace the picture's id back to this entry.
    entry.arasaacId = 42;
    // A new tile: its picture is matched from the word.
    openPanel(tileWith(QString()));
    runTask(panel->applySuggestion(entry, WordCategory::verb));
    EXPECT_EQ(tile.category, WordCategory::verb);
    EXPECT_EQ(tile.imagePath, entry.imagePath);
    EXPECT_EQ(tile.arasaacId, 42);
    EXPECT_EQ(tile.imageSource, ImageSource::arasaac);
    // The tile now has a picture but stays unpinned, so it still counts as matched from the word
    // and a later pick may replace it.
    EXPECT_FALSE(tile.imagePinned);

    // A picture picked by hand stays; only the category follows the word.
    TileEditState pinned = tileWith(QString());
    pinned.imagePath = QStringLiteral("assets/pictures/cat.png");
    pinned.imagePinned = true;
    openPanel(pinned);
    runTask(panel->applySuggestion(entry, WordCategory::verb));
    EXPECT_EQ(tile.category, WordCategory::verb);
    EXPECT_EQ(tile.imagePath, QStringLiteral("assets/pictures/cat.png"));
    EXPECT_TRUE(tile.imagePinned);
    // Without a category the tile keeps its own.
    runTask(panel->applySuggestion(entry, std::nullopt));
    EXPECT_EQ(tile.category, WordCategory::verb);
}

// Noun is only what the choice displays for red. Had it been written back, merely opening the tile
// would have changed its colour.
TEST_F(ContentPanelTest, AGradientCategoryShowsNounButStaysUntilAPick)
{
    TileEditState red = tileWith(kShalom);
    red.category = WordCategory::red;
    openPanel(red);
    EXPECT_EQ(panel->categoryChoice()->shown(), WordCategory::noun);
    EXPECT_EQ(panel->categoryChoice()->currentText(), QStringLiteral("Noun"));
    EXPECT_EQ(tile.category, WordCategory::red);
    EXPECT_TRUE(changes.empty());

    // Sending the signal stands in for the person's pick from the list. The last entry is
    // functionWord, whose label is "Core".
    panel->categoryChoice()->activated(CategoryChoice::kCategories.size() - 1);
    EXPECT_EQ(tile.category, WordCategory::functionWord);
    EXPECT_EQ(panel->categoryChoice()->currentText(), QStringLiteral("Core"));
}

} // namespace
} // namespace kivoru
