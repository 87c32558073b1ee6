// The picture section of the tile editor's content panel with an owner that merges its changes
// as the editor does: the picture matched from the word, the catalogue search and its stale
// answers, hits picked by hand, "None", uploads and earlier uploads.

#include "presentation/tile_edit/content_panel.h"
#include "presentation/tile_edit/picture_choice_section.h"
#include "presentation/tile_edit/previous_images_sheet.h"
#include "presentation/widgets/dialog_barrier.h"
#include "presentation/widgets/horizontal_overflow_scroller.h"
#include "support/run_task.h"
#include "voice_recording_fixture.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <ostream>

namespace kivoru {
namespace {

using test::processPendingEvents;
using test::waitUntil;

// The search tests also type beginnings of this word, "b", "ba" and "bal", so changing it means
// changing those literals with it.
const QString kBall = QStringLiteral("ball");
const QString kBallPath = QStringLiteral("assets/images/kivoru/101.png");
const QString kCatPath = QStringLiteral("assets/images/kivoru/202.png");

// Builds one catalogue answer. Leaving out the kivoru id matters: the strip names an entry
// "symbol-id:101" when it has one and "symbol-path:" plus the path when it does not.
ImageSuggestion hit(const QString &word, const QString &path, std::optional<int> kivoruId,
                    std::optional<int> arasaacId = std::nullopt)
{
    ImageSuggestion entry;
    entry.word = word;
    entry.imagePath = path;
    entry.kivoruId = kivoruId;
    entry.arasaacId = arasaacId;
    return entry;
}

// The picture values of a tile as the editor holds them.
struct TilePictureValues {
    // With these defaults TilePictureValues{} stands for a tile that has no picture and has not
    // been told to stay without one.
    ImageSource source = ImageSource::arasaac;
    QString path;
    std::optional<int> kivoruId;
    std::optional<int> arasaacId;
    // Tells two empty pictures apart: with an empty path, true means "None" was chosen and must
    // stay, false means the word simply has no picture.
    bool pinned = false;
    // Compares the five fields together, so an identifier left over from an earlier picture fails
    // a test even when the path is right.
    friend bool operator==(const TilePictureValues &, const TilePictureValues &) = default;
};

// Lets a failed EXPECT_EQ print readable values. An absent identifier is printed as -1.
std::ostream &operator<<(std::ostream &out, const TilePictureValues &picture)
{
    return out << "source " << int(picture.source) << " path '" << picture.path.toStdString() << "' kivoru "
               << picture.kivoruId.value_or(-1) << " arasaac " << picture.arasaacId.value_or(-1) << " pinned "
               << picture.pinned;
}

// Plays the owner of the section. A change goes from the section to the handler set in
// openSection, is merged into the tile, and comes back as new inputs. Tests therefore check the
// tile for what would be stored and the section for what is shown.
class PictureChoiceSectionTest : public test::VoiceRecordingFixture {
protected:
    void TearDown() override
    {
        // The section was built on the fixture's container and sits in its window, so it goes
        // before the base class tears down. The pointer is null if no test opened a section, and
        // delete then does nothing.
        delete choice;
        processPendingEvents();
        VoiceRecordingFixture::TearDown();
    }

    // The section for a tile with this picture and word, shown; every change it reports is
    // merged into `tile` and handed back.
    PictureChoiceSection *openSection(TilePictureValues picture, const QString &word, bool editing = true)
    {
        // Tests open sections in a loop. Deleting the previous one also ends its connection, so it
        // can no longer write into the new tile.
        delete choice;
        tile = TileEditState();
        tile.tileId = QStringLiteral("tile-7");
        tile.word = word;
        tile.imageSource = picture.source;
        tile.imagePath = picture.path;
        tile.kivoruId = picture.kivoruId;
        tile.arasaacId = picture.arasaacId;
        tile.imagePinned = picture.pinned;
        isEditing = editing;
        // Emptied for each opening, so the counts checked in a loop belong to one case.
        changes.clear();
        choice = new PictureChoiceSection(container, ContentPanelInputs::of(tile, editing), word, word);
        // The order matters: the change is merged first and the inputs are built from the merged
        // tile, otherwise the section would be handed its old picture back. The call is direct, so
        // a test can read the tile straight after the signal.
        QObject::connect(choice, &PictureChoiceSection::changed, choice, [this](const TileContentChange &change) {
            changes.push_back(change);
            tile = tile.handleContentChanged(change);
            choice->setInputs(ContentPanelInputs::of(tile, isEditing));
        });
        window.layout()->addWidget(choice);
        window.resize(520, 700);
        // isVisible() is true only when the ancestors are shown too, so the visibility checks
        // depend on this call.
        window.show();
        processPendingEvents();
        return choice;
    }
    // Reads the tile the owner holds, not the section, so a change the section shows but never
    // reports is noticed.
    TilePictureValues picture() const
    {
        return TilePictureValues{tile.imageSource, tile.imagePath, tile.kivoruId, tile.arasaacId, tile.imagePinned};
    }
    // Replaces the whole stored configuration with a single override. The arguments go into the
    // JSON unescaped and one after another, so a word or path must not contain quotes, backslashes
    // or markers such as %2.
    void overridePicture(const QString &word, int kivoruId, int arasaacId, const QString &path)
    {
        preferences->values[QStringLiteral("kivoru_app_config")] =
            QStringLiteral(
                R"({"word_overrides": [{"word": "%1", "kivoru_id": %2, "arasaac_id": %3, "imagePath": "%4"}]})")
                .arg(word)
                .arg(kivoruId)
                .arg(arasaacId)
                .arg(path);
        // The stored text was changed behind the provider's back, so it has to be told to drop
        // what it read before.
        container.read(wordOverridesProvider)->invalidate();
    }
    void typeSearch(const QString &text)
    {
        // setText emits textChanged but not textEdited, and the section has to start its search
        // from that.
        choice->searchField()->setText(text);
        processPendingEvents();
    }
    std::size_t photoEvents() const
    {
        // Tests compare this count before and after a step, because the recorded calls pile up
        // over the cases of a loop.
        std::size_t count = 0;
        for (const FakeAnalyticsClient::Call &call : analytics->calls)
            count += call.kind == FakeAnalyticsClient::Kind::capture && call.name == QStringLiteral("photo_added");
        return count;
    }
    // A picture file outside the media folder, as a file dialog gives it.
    QString pictureFile(const QString &name)
    {
        // A new QImage has undefined pixels, hence the fill. The name must end in a suffix such as
        // ".png", since save() takes the format from it.
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        const QString path = abs(name);
        EXPECT_TRUE(image.save(path));
        return path;
    }

    // Becomes null by itself when the section is destroyed, so deleting it again in the next
    // opening or in TearDown does no harm.
    QPointer<PictureChoiceSection> choice;
    // The owner's copy and the reference for what is stored. A test that edits it directly must
    // call setInputs afterwards, or the section keeps working with the old values.
    TileEditState tile;
    // Kept as a member because the handler passes it again with each change, long after
    // openSection has returned.
    bool isEditing = true;
    // The reports in order of arrival. Their number shows whether a step reported nothing, or
    // reported twice what belongs in one change.
    std::vector<TileContentChange> changes;
};

TEST_F(PictureChoiceSectionTest, TheWordsPictureFollowsTheRulesOfTheMatch)
{
    const TilePictureValues handPicked{ImageSource::arasaac, kCatPath, 202, 7, true};
    // Differs from noPicture below in the pin alone, and that is what makes the last case keep its
    // empty picture even when forced.
    const TilePictureValues none{ImageSource::arasaac, QString(), std::nullopt, std::nullopt, true};
    const TilePictureValues noPicture{ImageSource::arasaac, QString(), std::nullopt, std::nullopt, false};
    const TilePictureValues firstHit{ImageSource::arasaac, kBallPath, 101, 11, false};
    const TilePictureValues overridden{ImageSource::arasaac, QStringLiteral("assets/images/kivoru/303.png"), 303, 33,
                                       false};
    // openedWith is the word the section starts from and committed the word set afterwards.
    // Whether the two differ decides if an existing tile is matched again.
    struct Case {
        const char *name;
        TilePictureValues start;
        bool editing;
        QString openedWith;
        QString committed;
        bool force;
        bool withOverride;
        TilePictureValues expected;
        std::size_t changes;
    };
    // The second and third rows show what force does: both start from the pinned picture 202 with
    // the word "ball" unchanged. Without force, " ball " counts as the same word despite its
    // spaces and nothing is reported; with force the tile gets 101 and 11, unpinned, in one
    // change.
    const Case cases[] = {
        {"a new tile takes the first hit", noPicture, false, QString(), kBall, false, false, firstHit, 1},
        {"an existing tile with its word unchanged keeps a picture picked by hand", handPicked, true, kBall,
         QStringLiteral(" ball "), false, false, handPicked, 0},
        {"the reset replaces it even so", handPicked, true, kBall, kBall, true, false, firstHit, 1},
        {"a changed word matches again", handPicked, true, QStringLiteral("cat"), kBall, false, false, firstHit, 1},
        {"a one-letter word has no picture", firstHit, false, QString(), QStringLiteral("b"), false, false, noPicture,
         1},
        {"an override comes before the catalogue", noPicture, false, QString(), kBall, false, true, overridden, 1},
        {"a word the catalogue does not know has no picture", handPicked, true, kBall, QStringLiteral("zzz"), false,
         false, noPicture, 1},
        {"no picture chosen stays so, also when forced", none, true, kBall, QStringLiteral("cat"), true, false, none,
         0},
    };
    // The second hit is there to show that the match takes the first one. "zzz" and "cat" have no
    // answer here.
    catalogue->answers[kBall] = {hit(kBall, kBallPath, 101, 11), hit(QStringLiteral("balloon"), kCatPath, 202)};
    for (const Case &c : cases) {
        // Without this the override of one case would still decide the picture in the cases after
        // it.
        preferences->values.clear();
        container.read(wordOverridesProvider)->invalidate();
        if (c.withOverride)
            overridePicture(kBall, 303, 33, QStringLiteral("assets/images/kivoru/303.png"));
        delete choice;
        tile = TileEditState();
        openSection(c.start, c.openedWith, c.editing);
        // The match works on the word the section holds, so the word is set first. Setting it
        // reports nothing by itself, as the cases that expect no change show.
        choice->setWord(c.committed);
        runTask(choice->autoMatchImageFromText(c.force));
        processPendingEvents();
        EXPECT_EQ(picture(), c.expected) << c.name;
        // Catches a match that ends in the right picture but reports it needlessly or in several
        // steps.
        EXPECT_EQ(changes.size(), c.changes) << c.name;
    }
}

TEST_F(PictureChoiceSectionTest, OnlyTheNewestSymbolSearchIsShown)
{
    // The two queries get different words and identifiers, so the strip shows which answer it came
    // from.
    catalogue->answers[QStringLiteral("ba")] = {hit(QStringLiteral("bag"), QStringLiteral("assets/b/bag.png"), 5)};
    catalogue->answers[QStringLiteral("bal")] = {hit(kBall, kBallPath, 101)};
    openSection(TilePictureValues{}, QString(), false);
    // From here on the catalogue keeps its answers until they are released, which lets the test
    // choose their order.
    catalogue->holding = true;

    // "ba", then "bal": the older answer arrives last and is dropped.
    typeSearch(QStringLiteral("ba"));
    typeSearch(QStringLiteral("bal"));
    // Both searches must have reached the catalogue, or the order of release would prove nothing.
    // Index 0 is "ba" and index 1 is "bal".
    ASSERT_EQ(catalogue->waiting(), 2);
    catalogue->release(1);
    ASSERT_TRUE(waitUntil([&] { return !choice->symbolResults().empty(); }));
    catalogue->release(0);
    // The late answer must be delivered before the checks, otherwise they would pass without the
    // section having had to drop it.
    processPendingEvents();
    ASSERT_EQ(choice->symbolResults().size(), 1u);
    EXPECT_EQ(choice->symbolResults().front().word, kBall);
    ASSERT_EQ(choice->resultEntries().size(), 1u);
    EXPECT_EQ(choice->resultEntries().front()->objectName(), QStringLiteral("symbol-id:101"));

    // Down to "b": the results go, and the answer for "ba" still on its way is not shown.
    typeSearch(QStringLiteral("ba"));
    // One letter is too short for a search. The strip must empty at once, while the answer for
    // "ba" is still held back.
    typeSearch(QStringLiteral("b"));
    EXPECT_TRUE(choice->symbolResults().empty());
    EXPECT_FALSE(choice->resultStrip()->isVisible());
    catalogue->releaseAll();
    processPendingEvents();
    EXPECT_TRUE(choice->symbolResults().empty());
    // Searching changes no picture.
    EXPECT_TRUE(changes.empty());
}

TEST_F(PictureChoiceSectionTest, TheBuiltInPackLimitsTheSearchToItsOwnPictograms)
{
    // An absent limit means the search is not restricted, which differs from an empty set.
    struct Case {
        QString pack;
        std::optional<QSet<int>> limit;
    };
    const Case cases[] = {
        {QStringLiteral("kivoru"), QSet<int>{101, 102}},
        {QStringLiteral("other_pack"), std::nullopt},
    };
    for (const Case &c : cases) {
        imagePack = c.pack;
        // The pack was changed in the fixture's variable, so the provider has to read it again
        // before the next section is opened.
        container.invalidate(effectiveImagePackIdProvider);
        // Otherwise the wait below would be satisfied by the limit recorded in the previous case.
        catalogue->choiceLimits.clear();
        openSection(TilePictureValues{}, QString(), false);
        typeSearch(kBall);
        ASSERT_TRUE(waitUntil([&] { return !catalogue->choiceLimits.empty(); })) << c.pack.toStdString();
        EXPECT_EQ(catalogue->choiceLimits.back(), c.limit) << c.pack.toStdString();
    }
}

TEST_F(PictureChoiceSectionTest, AHitPickedFromTheStripIsPinnedUntilTheReset)
{
    // The second hit has no kivoru id, so picking it shows that the tile takes the identifiers of
    // the hit as they are, the missing one included.
    catalogue->answers[kBall] = {hit(kBall, kBallPath, 101, 11), hit(QStringLiteral("bat"), kCatPath, std::nullopt, 9)};
    catalogue->answers[QStringLiteral("dog")] = {hit(QStringLiteral("dog"), QStringLiteral("assets/d.png"), 7)};
    // The tile's word differs from the query on purpose: after the reset, a picture for "dog" can
    // only come from the word and not from the search.
    openSection(TilePictureValues{}, QStringLiteral("dog"), false);
    typeSearch(kBall);
    ASSERT_TRUE(waitUntil([&] { return choice->resultEntries().size() == 2; }));
    EXPECT_EQ(choice->resultEntries().back()->objectName(), QStringLiteral("symbol-path:") + kCatPath);

    QTest::mouseClick(choice->resultEntries().back(), Qt::LeftButton);
    processPendingEvents();
    // The picked hit gives its path and 9, leaves the kivoru id empty, and is pinned so that a
    // later match does not replace it.
    EXPECT_EQ(picture(), (TilePictureValues{ImageSource::arasaac, kCatPath, std::nullopt, 9, true}));
    EXPECT_EQ(choice->chosenMode(), ImageMode::search);
    EXPECT_TRUE(choice->symbolResults().empty());
    EXPECT_EQ(choice->searchField()->text(), kBall) << "the query stays";
    EXPECT_TRUE(choice->chip(ImageChip::search)->isMarked());
    ASSERT_TRUE(choice->symbolsPictureRow()->isVisible());
    EXPECT_EQ(choice->symbolsPictureRow()->label()->text(), QStringLiteral("Selected image"));
    ASSERT_TRUE(choice->symbolsPictureRow()->resetButton()->isEnabled());

    // The reset brings the word's own picture back, unpinned, and empties the search.
    choice->symbolsPictureRow()->resetButton()->click();
    // The reset looks the word up again and the answer may come later, so the test waits for the
    // tile to change before checking the rest.
    ASSERT_TRUE(waitUntil([&] { return tile.imagePath == QStringLiteral("assets/d.png"); }));
    EXPECT_FALSE(tile.imagePinned);
    EXPECT_EQ(tile.kivoruId, 7);
    EXPECT_EQ(choice->chosenMode(), ImageMode::fromText);
    EXPECT_TRUE(choice->searchField()->text().isEmpty());
    EXPECT_EQ(choice->symbolsPictureRow()->label()->text(), QStringLiteral("Current image"));
    // The picture is the word's own again, so there is nothing left to reset.
    EXPECT_FALSE(choice->symbolsPictureRow()->resetButton()->isEnabled());
}

TEST_F(PictureChoiceSectionTest, TheVideoChipGivesTheTileTheClipOfItsPictogramOrWord)
{
    const auto clipOf = [](int id, const QString &word) {
        AnimatedPictogram clip;
        clip.id = id;
        clip.word = word;
        return clip;
    };
    // The own pictogram's clip before the word's is a rule of clip_rules_test: here the tile's
    // own identifier goes through the process-wide identifier map.
    clips = {clipOf(10, QStringLiteral("dog")), clipOf(11, QStringLiteral("cat")), clipOf(12, QStringLiteral("dogs"))};
    // An absent clip means that none is found and the tile keeps its picture.
    struct Case {
        const char *name;
        TilePictureValues start;
        QString word;
        std::optional<int> clip;
    };
    // 101 is not the id of a clip here, so the word decides. " dog " is trimmed and gives 10; "do"
    // begins both "dog" and "dogs" and still gives nothing. The last tile keeps 12 although its
    // word would give 10.
    const Case cases[] = {
        {"else the exact word", {ImageSource::arasaac, kBallPath, 101}, QStringLiteral(" dog "), 10},
        {"never a part of a word", {ImageSource::arasaac, kBallPath, 101}, QStringLiteral("do"), std::nullopt},
        {"a tile with a clip keeps it",
         {ImageSource::animation, QStringLiteral("assets/animations/12.webp"), 12},
         QStringLiteral("dog"),
         12},
    };
    for (const Case &c : cases) {
        openSection(c.start, c.word);
        choice->selectChip(ImageChip::video);
        processPendingEvents();
        // The panel appears even when no clip was found, so the user can still pick one.
        ASSERT_NE(choice->clipPanel(), nullptr) << c.name;
        if (c.clip) {
            EXPECT_EQ(tile.imageSource, ImageSource::animation) << c.name;
            EXPECT_EQ(tile.kivoruId, c.clip) << c.name;
            EXPECT_EQ(tile.imagePath, QStringLiteral("assets/animations/%1.webp").arg(*c.clip)) << c.name;
            EXPECT_FALSE(tile.imagePinned) << c.name;
        } else {
            EXPECT_EQ(picture(), c.start) << c.name;
        }
        // A report is due only when a clip was newly given to the tile. One that already had a
        // clip must not be reported as changed.
        const bool preselects = c.start.source != ImageSource::animation && c.clip;
        EXPECT_EQ(changes.size(), preselects ? 1u : 0u) << c.name;
    }

    // Another clip keeps the playback options; a picture of another kind clears them.
    openSection({ImageSource::animation, QStringLiteral("assets/animations/10.webp"), 10}, QStringLiteral("dog"));
    tile.animationPlayMode = QStringLiteral("loop");
    tile.animationLineMode = QStringLiteral("static");
    // The playback options were written straight into the tile, so the section learns of them only
    // here.
    choice->setInputs(ContentPanelInputs::of(tile, true));
    // Stands in for a click in the panel. clips[1] is the clip with id 11.
    emit choice->clipPanel()->clipPicked(clips[1]);
    EXPECT_EQ(tile.kivoruId, 11);
    EXPECT_EQ(tile.animationPlayMode, QStringLiteral("loop"));
    emit choice->clipPanel()->lineModeChanged(QStringLiteral("onActivate"));
    EXPECT_EQ(tile.animationLineMode, QStringLiteral("onActivate"));
    // Leaving the clips must clear both playback options in the same change, or they would stay on
    // a tile that has no clip.
    choice->selectChip(ImageChip::none);
    EXPECT_EQ(tile.animationPlayMode, std::nullopt);
    EXPECT_EQ(tile.animationLineMode, std::nullopt);
    EXPECT_EQ(choice->clipPanel(), nullptr);
}

TEST_F(PictureChoiceSectionTest, NoneReportsAnEmptyPinnedPictureThatReopensAsNone)
{
    const TilePictureValues matched{ImageSource::arasaac, kBallPath, 101, 11, false};
    openSection(matched, kBall);
    choice->chip(ImageChip::none)->click();
    processPendingEvents();
    ASSERT_EQ(changes.size(), 1u);
    // "None" has no source of its own: it is stored as an empty path with the pin set, and both
    // identifiers are cleared.
    EXPECT_EQ(picture(), (TilePictureValues{ImageSource::arasaac, QString(), std::nullopt, std::nullopt, true}));
    EXPECT_TRUE(choice->chip(ImageChip::none)->isMarked());
    EXPECT_FALSE(choice->symbolsContent()->isVisible());
    EXPECT_FALSE(choice->uploadContent()->isVisible());

    // The same word under "Symbols": still no picture, still pinned.
    catalogue->answers[kBall] = {hit(kBall, kBallPath, 101, 11)};
    choice->chip(ImageChip::search)->click();
    processPendingEvents();
    EXPECT_EQ(picture(), (TilePictureValues{ImageSource::arasaac, QString(), std::nullopt, std::nullopt, true}));

    // Opened again, the tile shows "None".
    openSection(picture(), kBall);
    EXPECT_EQ(choice->effectiveMode(), ImageMode::none);
    EXPECT_TRUE(choice->chip(ImageChip::none)->isMarked());
}

TEST_F(PictureChoiceSectionTest, UploadKeepsThePictureUntilAFileIsPicked)
{
    const TilePictureValues matched{ImageSource::arasaac, kBallPath, 101, 11, false};
    // cancel leaves the picker with nothing to give, while fails makes it report an error. Both
    // must leave the tile alone.
    struct Case {
        const char *name;
        bool cancel;
        bool fails;
        bool picked;
    };
    const Case cases[] = {
        {"cancelled", true, false, false},
        {"the picker fails", false, true, false},
        {"a file is picked", false, false, true},
    };
    for (const Case &c : cases) {
        openSection(matched, kBall);
        choice->chip(ImageChip::external)->click();
        processPendingEvents();
        // Choosing the chip only switches the view. The tile keeps its pictogram until there is a
        // file to replace it.
        EXPECT_TRUE(changes.empty()) << c.name;
        EXPECT_TRUE(choice->chip(ImageChip::external)->isMarked()) << c.name;
        EXPECT_TRUE(choice->uploadContent()->isVisible()) << c.name;
        // The picture still held is a pictogram, so it must not be shown as an upload.
        EXPECT_FALSE(choice->uploadPictureRow()->isVisible()) << c.name;

        // The picker is shared by the cases, so what the previous one set is replaced here.
        picker->picks.clear();
        picker->fails = c.fails;
        if (!c.cancel && !c.fails)
            picker->picks.push_back(pictureFile(QStringLiteral("incoming.png")));
        const std::size_t eventsBefore = photoEvents();
        const std::size_t picksBefore = picker->sources.size();
        choice->galleryButton()->click();
        // The picker must have been asked before anything is checked. Otherwise the two cases that
        // expect no change would pass simply because nothing had happened yet.
        ASSERT_TRUE(waitUntil([&] { return picker->sources.size() > picksBefore; })) << c.name;
        processPendingEvents();
        EXPECT_EQ(picker->sources.back(), PickSource::gallery);
        if (!c.picked) {
            EXPECT_EQ(picture(), matched) << c.name;
            EXPECT_EQ(photoEvents(), eventsBefore) << c.name;
            // Opened again, the tile shows the mode of the picture it kept.
            openSection(picture(), kBall);
            // The upload mode was never stored, so it is gone after reopening and the unpinned
            // pictogram counts as matched from the word.
            EXPECT_EQ(choice->effectiveMode(), ImageMode::fromText) << c.name;
            continue;
        }
        ASSERT_TRUE(waitUntil([&] { return tile.imageSource == ImageSource::custom; })) << c.name;
        // The tile must point to a file in the media folder, by a relative path, and not to the
        // place the file was picked from.
        EXPECT_TRUE(tile.imagePath.startsWith(QStringLiteral("media/images/"))) << tile.imagePath.toStdString();
        EXPECT_TRUE(tile.imagePath.endsWith(QStringLiteral(".png"))) << tile.imagePath.toStdString();
        EXPECT_TRUE(QFile::exists(abs(tile.imagePath)));
        EXPECT_FALSE(tile.imagePinned);
        // The identifiers belonged to the pictogram and would contradict the uploaded picture if
        // they stayed.
        EXPECT_EQ(tile.kivoruId, std::nullopt);
        EXPECT_EQ(tile.arasaacId, std::nullopt);
        // The event may follow the change of the tile, so it is waited for. It must be exactly one
        // more than before.
        ASSERT_TRUE(waitUntil([&] { return photoEvents() == eventsBefore + 1; }));
        EXPECT_EQ(analytics->calls.back().properties,
                  (AnalyticsProperties{{QStringLiteral("source"), AnalyticsValue(QStringLiteral("gallery"))},
                                       {QStringLiteral("tileId"), AnalyticsValue(QStringLiteral("tile-7"))}}));
        EXPECT_TRUE(choice->uploadPictureRow()->isVisible());
        EXPECT_EQ(choice->uploadPictureRow()->label()->text(), QStringLiteral("Selected image"));
    }
}

TEST_F(PictureChoiceSectionTest, AnEarlierUploadIsTakenAsTheTilesOwnPicture)
{
    // An absent bank is a failed read and an empty one a successful read without uploads. In both
    // the button stays hidden.
    struct Case {
        const char *name;
        std::optional<std::vector<QString>> bank;
        bool offered;
    };
    const QString earlier = QStringLiteral("media/images/earlier.png");
    const Case cases[] = {
        {"none yet", std::vector<QString>{}, false},
        {"the read failed", std::nullopt, false},
        {"two uploads", std::vector<QString>{earlier, QStringLiteral("media/images/made.png")}, true},
    };
    for (const Case &c : cases) {
        imageBank = c.bank;
        // Done before the section is opened, so that it reads this case's bank and not the
        // previous one.
        container.invalidate(customImageBankProvider);
        const TilePictureValues made{ImageSource::aiGenerated, QStringLiteral("media/images/made.png"), std::nullopt,
                                     std::nullopt, false};
        openSection(made, kBall);
        processPendingEvents();
        // A generated picture counts as an upload when the mode is worked out, so this tile opens
        // under the upload chip.
        EXPECT_EQ(choice->effectiveMode(), ImageMode::external) << c.name;
        EXPECT_EQ(choice->previousImagesButton()->isVisible(), c.offered) << c.name;
        if (!c.offered)
            continue;
        choice->previousImagesButton()->click();
        processPendingEvents();
        ASSERT_NE(choice->previousImagesDialog(), nullptr);
        // Gives null if the dialog holds some other widget, which the next check reports instead
        // of crashing.
        auto *sheet = qobject_cast<PreviousImagesSheet *>(choice->previousImagesDialog()->content());
        ASSERT_NE(sheet, nullptr);
        ASSERT_EQ(sheet->previews().size(), 2u);
        // The previews keep the order of the bank. The second is current because its path is the
        // one the tile holds.
        EXPECT_FALSE(sheet->previews()[0]->isCurrent());
        EXPECT_TRUE(sheet->previews()[1]->isCurrent());
        // Neither file exists: both show the placeholder.
        EXPECT_FALSE(sheet->previews()[0]->isReadable());
        sheet->previews()[0]->click();
        processPendingEvents();
        // The source changes from generated to custom along with the path: an earlier upload is
        // stored like a newly picked file.
        EXPECT_EQ(picture(), (TilePictureValues{ImageSource::custom, earlier, std::nullopt, std::nullopt, false}));
        EXPECT_EQ(choice->previousImagesDialog(), nullptr);
    }
}

// The panel around the section: a committed word takes its picture only while the picture is
// matched from the word, and a picked word's picture follows the mode chosen in the section.
class ContentPanelPictureTest : public test::VoiceRecordingFixture {
protected:
    void TearDown() override
    {
        // As in the fixture above, the panel goes before the container and window it was built on.
        delete panel;
        processPendingEvents();
        VoiceRecordingFixture::TearDown();
    }
    // Opens the panel for a new tile, so editing is false both here and in the handler. As with
    // the section, a change is merged into the tile and handed back as inputs.
    void openPanel(const QString &word)
    {
        delete panel;
        tile = TileEditState();
        tile.tileId = QStringLiteral("tile-7");
        tile.word = word;
        panel = new ContentPanel(container, word, ContentPanelInputs::of(tile, false));
        QObject::connect(panel, &ContentPanel::changed, panel, [this](const TileContentChange &change) {
            tile = tile.handleContentChanged(change);
            panel->setInputs(ContentPanelInputs::of(tile, false));
        });
        window.layout()->addWidget(panel);
        window.resize(520, 900);
        window.show();
        processPendingEvents();
    }

    QPointer<ContentPanel> panel;
    TileEditState tile;
};

TEST_F(ContentPanelPictureTest, TheChosenPictureModeDecidesWhatAWordBrings)
{
    // The catalogue gives one path for "ball" and the suggestion another, so each step shows which
    // of the two supplied the picture.
    catalogue->answers[kBall] = {hit(kBall, kBallPath, 101, 11)};
    const ImageSuggestion suggestion = hit(kBall, kCatPath, 202, 22);
    // Without a chip the panel stays in the mode it opens in, which matches the picture from the
    // word.
    struct Case {
        const char *name;
        std::optional<ImageChip> chip;
        QString afterCommit;
        QString afterSuggestion;
    };
    const Case cases[] = {
        {"matched from the word", std::nullopt, kBallPath, kCatPath},
        {"upload chosen", ImageChip::external, QString(), QString()},
    };
    for (const Case &c : cases) {
        openPanel(QString());
        // The mode is chosen before the word is committed, since that choice decides whether the
        // word may bring a picture.
        if (c.chip)
            panel->pictureChoice()->chip(*c.chip)->click();
        panel->wordEdit()->setText(kBall);
        runTask(panel->commitText());
        processPendingEvents();
        EXPECT_EQ(tile.imagePath, c.afterCommit) << c.name;
        // In the first case this replaces the picture found by the commit, going from 101 to 202.
        // In the second the path stays empty.
        runTask(panel->applySuggestion(suggestion, WordCategory::verb));
        processPendingEvents();
        EXPECT_EQ(tile.imagePath, c.afterSuggestion) << c.name;
        // The chosen mode holds back the picture alone; the category of the suggestion is taken in
        // both cases.
        EXPECT_EQ(tile.category, WordCategory::verb) << c.name;
    }
}

} // namespace
} // namespace kivoru
