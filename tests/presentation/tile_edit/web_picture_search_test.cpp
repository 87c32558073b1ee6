// The web picture search of the tile editor over a scripted backend, with an owner that merges
// the picture changes as the editor does: searching and paging, the newest search winning, the
// picture type, picking a hit with its saves, their waits on the interface clock and the
// rollback, and Save waiting for a picked picture to be kept.

#include "presentation/home/home_tools_fixture.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/tile_edit/content_panel.h"
#include "presentation/tile_edit/picture_choice_section.h"
#include "presentation/tile_edit/tile_edit_screen.h"
#include "presentation/tile_edit/web_picture_search.h"
#include "presentation/widgets/segmented_choice.h"
#include "support/manual_ui_clock.h"
#include "voice_recording_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <variant>

namespace kivoru {
namespace {

using test::ManualUiClock;
using test::processPendingEvents;
using test::ScriptedPictureBackend;

// Drives the web picture search through its widgets against a backend whose answers are queued in
// advance, and reads the effect from the cells, the labels and the tile. In the section tests the
// fixture plays the editor: it merges each reported change into tile and hands the result back as
// new inputs, which closes the loop that picking and rolling back depend on. A pick changes the
// tile first and is saved afterwards, with retries timed by a clock the tests move by hand. The
// last tests put the same search into the whole editor page and check how Save behaves while such
// a save is unfinished.
const QString kOldPath = QStringLiteral("assets/images/kivoru/101.png");

// Builds the detail of a rate limit refusal. Without a value the retry_after key is left out
// altogether, while 0 is still written, so the two cases reach the search as different answers.
Json rateLimited(std::optional<int> retryAfter)
{
    Json detail{{"code", "image_search_rate_limited"}};
    if (retryAfter)
        detail["retry_after"] = *retryAfter;
    return detail;
}

// Holds one picture section and the tile state it edits. openWeb() builds both afresh, so a test
// with several cases deletes choice and calls it again.
class WebPictureSearchTest : public test::VoiceRecordingFixture {
protected:
    void TearDown() override
    {
        // The section goes before the base class tears down what it uses, such as the container.
        // choice is a QPointer, so deleting it is harmless when a test never opened a section.
        delete choice;
        processPendingEvents();
        VoiceRecordingFixture::TearDown();
    }

    // The section of a tile showing a catalogue picture, with the "Web" chip tapped.
    WebPictureSearch *openWeb(const QString &word = QStringLiteral("cat"))
    {
        // Starts from an empty state, so that nothing picked in an earlier case is carried over.
        tile = TileEditState();
        tile.tileId = QStringLiteral("tile-7");
        tile.word = word;
        tile.imagePath = kOldPath;
        tile.kivoruId = 101;
        choice = new PictureChoiceSection(container, ContentPanelInputs::of(tile, true), word, word);
        // Without setInputs the section would never learn that the tile now has the picture it
        // reported, and the picked hit could not be marked as current. The section is also the
        // context object, so the connection ends with it.
        QObject::connect(choice, &PictureChoiceSection::changed, choice, [this](const TileContentChange &change) {
            tile = tile.handleContentChanged(change);
            choice->setInputs(ContentPanelInputs::of(tile, true));
        });
        window.layout()->addWidget(choice);
        window.resize(520, 800);
        window.show();
        processPendingEvents();
        choice->selectChip(ImageChip::web);
        processPendingEvents();
        return choice->webSearch();
    }
    WebPictureSearch *web() const { return choice->webSearch(); }
    // Goes through the button, and click() does nothing on a disabled one. While a search is
    // loading, a test has to use the Return key instead.
    void search(const QString &query)
    {
        web()->queryField()->setText(query);
        web()->searchButton()->click();
        processPendingEvents();
    }
    // The index counts from 0 but the scripted ids count from 1, so pick(1) chooses the hit p2.
    // at() throws if there are fewer cells, rather than reading past the end.
    void pick(int index)
    {
        web()->cells().at(std::size_t(index))->click();
        processPendingEvents();
    }
    // Counts the captured events of one name; other kinds of analytics calls are skipped, even if
    // they carry the same name.
    std::size_t captures(const QString &name) const
    {
        std::size_t count = 0;
        for (const test::FakeAnalyticsClient::Call &call : analytics->calls)
            count += call.kind == test::FakeAnalyticsClient::Kind::capture && call.name == name;
        return count;
    }

    QPointer<PictureChoiceSection> choice;
    TileEditState tile;
};

// The first visit to the chip searches the trimmed word, so " cat " is sent as "cat". Twenty hits
// are a full page and keep "More results" on offer; the 5 that follow make 25 cells and end the
// paging. Returning to the chip must not repeat the automatic search or reset the edited query.
TEST_F(WebPictureSearchTest, TheFirstWebChipSearchesTheWordOnceAndPagesAppend)
{
    pictureBackend->searchAnswers = {ScriptedPictureBackend::page(20), ScriptedPictureBackend::page(5, "p", 21, 2)};
    openWeb(QStringLiteral(" cat "));
    ASSERT_EQ(pictureBackend->searches.size(), 1u);
    EXPECT_EQ(pictureBackend->searches[0].query, QStringLiteral("cat"));
    EXPECT_EQ(pictureBackend->searches[0].page, 1);
    EXPECT_EQ(pictureBackend->searches[0].imageType, QStringLiteral("illustration"));
    EXPECT_EQ(web()->cells().size(), 20u);
    EXPECT_FALSE(web()->moreButton()->isHidden()) << "a full page may have a next one";
    EXPECT_EQ(web()->sourceLabel()->text(), QStringLiteral("Source: Library"));
    EXPECT_EQ(web()->resolvedQueryLabel()->text(), QStringLiteral("found"));
    EXPECT_EQ(captures(QStringLiteral("web_image_searched")), 1u);

    // The query edited, then "More results": the next page of the edited text, appended.
    web()->queryField()->setText(QStringLiteral("cats"));
    web()->moreButton()->click();
    processPendingEvents();
    ASSERT_EQ(pictureBackend->searches.size(), 2u);
    EXPECT_EQ(pictureBackend->searches[1].query, QStringLiteral("cats"));
    EXPECT_EQ(pictureBackend->searches[1].page, 2);
    EXPECT_EQ(web()->cells().size(), 25u);
    EXPECT_TRUE(web()->moreButton()->isHidden()) << "fewer than 20: the last page";

    // Back to the chip later: what is there stays, nothing is searched again.
    choice->selectChip(ImageChip::search);
    choice->selectChip(ImageChip::web);
    processPendingEvents();
    EXPECT_EQ(pictureBackend->searches.size(), 2u);
    EXPECT_EQ(web()->cells().size(), 25u);
    EXPECT_EQ(web()->queryField()->text(), QStringLiteral("cats"));
}

// A full first page offers a next one that may turn out empty. That ends the paging, but must not
// show the text for a search without results, since 20 cells are still on view.
TEST_F(WebPictureSearchTest, AnEmptyNextPageAddsNothingAndEndsThePaging)
{
    pictureBackend->searchAnswers = {ScriptedPictureBackend::page(20), ScriptedPictureBackend::page(0, "p", 21, 2)};
    openWeb();
    web()->moreButton()->click();
    processPendingEvents();
    EXPECT_EQ(web()->cells().size(), 20u);
    EXPECT_TRUE(web()->moreButton()->isHidden());
    EXPECT_TRUE(web()->emptyLabel()->isHidden()) << "the earlier pages are still there";
}

// Separates two kinds of emptiness: a word of blanks sends no search and shows no message, while a
// search answered with no hits shows the message and hides the results area.
TEST_F(WebPictureSearchTest, AnEmptyWordOrAnEmptyAnswer)
{
    openWeb(QStringLiteral("  "));
    EXPECT_TRUE(pictureBackend->searches.empty()) << "the first chip with an empty word searches nothing";
    EXPECT_TRUE(web()->emptyLabel()->isHidden());
    search(QStringLiteral("zzz"));
    EXPECT_FALSE(web()->emptyLabel()->isHidden());
    EXPECT_EQ(web()->emptyLabel()->text(), QStringLiteral("No images found"));
    EXPECT_TRUE(web()->resultsArea()->isHidden());
}

TEST_F(WebPictureSearchTest, OnlyTheNewestSearchIsShown)
{
    // With the answers held back, two searches can be under way at the same time, which is the
    // situation this test needs.
    pictureBackend->searchHold.holding = true;
    // The first answer goes to "dog" and the second to "dogs". Their sizes differ too, so 2 cells
    // rather than 3 or 5 means the older answer was neither shown nor mixed in.
    pictureBackend->searchAnswers = {ScriptedPictureBackend::page(3, "old"), ScriptedPictureBackend::page(2, "new")};
    // An empty word keeps the chip from searching by itself, which would take the first scripted
    // answer.
    openWeb(QStringLiteral(""));
    search(QStringLiteral("dog"));
    EXPECT_FALSE(web()->searchButton()->isEnabled()) << "disabled while loading";
    // The keyboard's search still starts a newer one.
    web()->queryField()->setText(QStringLiteral("dogs"));
    QTest::keyClick(web()->queryField(), Qt::Key_Return);
    processPendingEvents();
    ASSERT_EQ(pictureBackend->searchHold.waiting(), 2);
    pictureBackend->searchHold.release();
    processPendingEvents();
    ASSERT_EQ(web()->cells().size(), 2u);
    EXPECT_EQ(web()->cells()[0]->hit().id, QStringLiteral("new1"));
    EXPECT_TRUE(web()->searchButton()->isEnabled());
}

// Without a query the choice is only remembered, and the next search uses it. With one, changing
// the type searches again from page 1 and replaces all that was there: 20 and 20 hits become 4.
TEST_F(WebPictureSearchTest, TheTypeChoiceSearchesAgainOnlyWithAQuery)
{
    openWeb(QStringLiteral(""));
    web()->typeChoice()->segment(1)->click();
    processPendingEvents();
    EXPECT_TRUE(pictureBackend->searches.empty());
    EXPECT_TRUE(web()->state().photos);

    pictureBackend->searchAnswers = {ScriptedPictureBackend::page(20), ScriptedPictureBackend::page(20, "q", 21, 2),
                                     ScriptedPictureBackend::page(4, "i")};
    search(QStringLiteral("tree"));
    web()->moreButton()->click();
    processPendingEvents();
    web()->typeChoice()->segment(0)->click();
    processPendingEvents();
    ASSERT_EQ(pictureBackend->searches.size(), 3u);
    EXPECT_EQ(pictureBackend->searches[0].imageType, QStringLiteral("photo"));
    EXPECT_EQ(pictureBackend->searches[2].imageType, QStringLiteral("illustration"));
    EXPECT_EQ(pictureBackend->searches[2].page, 1) << "a new type starts over";
    EXPECT_EQ(web()->cells().size(), 4u);
}

// Each case loads a full page and lets the next one fail, so one test covers both the text for the
// failure and the keeping of the 20 earlier hits. A wait of 0 seconds reads like no wait given,
// and an answer that cannot be understood is shown as the search being unavailable.
TEST_F(WebPictureSearchTest, SearchFailuresShowTheirTextsAndKeepEarlierPages)
{
    struct Case {
        const char *name;
        ScriptedPictureBackend::Answer answer;
        QString text;
    };
    const Case cases[] = {
        {"offline", ScriptedPictureBackend::offline(), QStringLiteral("Web image search needs an internet connection")},
        {"rate limit with a wait", ScriptedPictureBackend::refusal(429, rateLimited(12)),
         QString::fromUtf8("You've reached the search limit \u2014 try again in 12 seconds")},
        {"rate limit without a wait", ScriptedPictureBackend::refusal(429, rateLimited(std::nullopt)),
         QString::fromUtf8("You've reached the search limit \u2014 try again in a minute")},
        {"rate limit of no time", ScriptedPictureBackend::refusal(429, rateLimited(0)),
         QString::fromUtf8("You've reached the search limit \u2014 try again in a minute")},
        {"blocked", ScriptedPictureBackend::refusal(400, Json{{"code", "image_search_blocked_term"}}),
         QStringLiteral("This word can't be searched")},
        {"unavailable", ScriptedPictureBackend::refusal(503, Json{{"code", "image_search_unavailable"}}),
         QString::fromUtf8("Search is unavailable right now \u2014 try again later")},
        {"an answer of the wrong shape", [] { return Json("nonsense"); },
         QString::fromUtf8("Search is unavailable right now \u2014 try again later")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        delete choice;
        // The first answer serves the automatic search and the second the "More results" press.
        pictureBackend->searchAnswers = {ScriptedPictureBackend::page(20), c.answer};
        openWeb();
        web()->moreButton()->click();
        processPendingEvents();
        EXPECT_FALSE(web()->failureLabel()->isHidden());
        EXPECT_EQ(web()->failureLabel()->text(), c.text);
        EXPECT_EQ(web()->cells().size(), 20u) << "a failed next page keeps the earlier one";
        EXPECT_TRUE(web()->emptyLabel()->isHidden());
    }
}

// A pick shows at once; the saves wait on the interface clock between attempts.
TEST_F(WebPictureSearchTest, SaveRetriesWaitTheBackendsTimeWithinTheirBounds)
{
    // The waits are at least 2 s after the first failure and 5 s after the second. A longer time
    // from the backend replaces them, up to 30 s: 12 stays 12 both times, 90 becomes 30, and 1 is
    // below both and changes nothing.
    struct Case {
        const char *name;
        std::optional<int> retryAfter;
        std::chrono::seconds firstWait;
        std::chrono::seconds secondWait;
    };
    const Case cases[] = {
        {"12 s", 12, std::chrono::seconds(12), std::chrono::seconds(12)},
        {"90 s is cut to 30", 90, std::chrono::seconds(30), std::chrono::seconds(30)},
        {"1 s is raised to the base", 1, std::chrono::seconds(2), std::chrono::seconds(5)},
        {"none given", std::nullopt, std::chrono::seconds(2), std::chrono::seconds(5)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        delete choice;
        // A new clock for each case, made before the pick so that the waits of its save run on it.
        ManualUiClock clock;
        pictureBackend->saves.clear();
        pictureBackend->searchAnswers = {ScriptedPictureBackend::page(3)};
        // Exactly three refusals, as the third attempt is the last one before the rollback.
        pictureBackend->saveAnswers = {ScriptedPictureBackend::refusal(429, rateLimited(c.retryAfter)),
                                       ScriptedPictureBackend::refusal(429, rateLimited(c.retryAfter)),
                                       ScriptedPictureBackend::refusal(429, rateLimited(c.retryAfter))};
        openWeb();
        pick(1);
        // The tile has already changed although the first save was refused. The catalogue number
        // must go too, or the tile would point to two pictures at once.
        EXPECT_EQ(tile.imagePath, QStringLiteral("pixabay://p2"));
        EXPECT_EQ(tile.imageSource, ImageSource::pixabay);
        EXPECT_FALSE(tile.kivoruId.has_value());
        EXPECT_TRUE(web()->cells()[1]->isCurrent());
        ASSERT_EQ(pictureBackend->saves.size(), 1u);

        // Checks 20 ms on either side of the moments a retry is due. With 12 s waits the clock
        // stands at 11.98, 12.02, 23.98 and 24.02 s, around the retries at 12 and 24 s; with the
        // base waits it stands at 1.98, 2.02, 6.98 and 7.02 s, around 2 and 7 s.
        clock.advance(c.firstWait - std::chrono::milliseconds(20));
        EXPECT_EQ(pictureBackend->saves.size(), 1u);
        clock.advance(std::chrono::milliseconds(40));
        EXPECT_EQ(pictureBackend->saves.size(), 2u);
        clock.advance(c.secondWait - std::chrono::milliseconds(40));
        EXPECT_EQ(pictureBackend->saves.size(), 2u);
        clock.advance(std::chrono::milliseconds(40));
        processPendingEvents();
        EXPECT_EQ(pictureBackend->saves.size(), 3u);

        // The third failure puts the old picture back and says why.
        EXPECT_EQ(tile.imagePath, kOldPath);
        // The rollback restores path, source and catalogue number together, not just the path.
        EXPECT_EQ(tile.imageSource, ImageSource::arasaac);
        EXPECT_EQ(tile.kivoruId, 101);
        EXPECT_FALSE(web()->failureLabel()->isHidden());
        EXPECT_EQ(pictureBackend->saves, (std::vector<QString>{"p2", "p2", "p2"}));
    }
}

// A blocked word would be refused again however often it was sent, so this answer skips the
// retries and rolls back at once. The choice itself is still counted as one selection.
TEST_F(WebPictureSearchTest, ARefusedWordRollsBackAfterOneAttempt)
{
    ManualUiClock clock;
    pictureBackend->searchAnswers = {ScriptedPictureBackend::page(3)};
    pictureBackend->saveAnswers = {ScriptedPictureBackend::refusal(400, Json{{"code", "image_search_blocked_term"}})};
    openWeb();
    pick(0);
    processPendingEvents();
    EXPECT_EQ(pictureBackend->saves.size(), 1u);
    EXPECT_EQ(tile.imagePath, kOldPath);
    EXPECT_EQ(web()->failureLabel()->text(), QStringLiteral("This word can't be searched"));
    EXPECT_EQ(captures(QStringLiteral("web_image_selected")), 1u);
    // Longer than the 30 s limit of a single wait, so a retry that had been planned after all
    // would have run by now.
    clock.advance(std::chrono::seconds(40));
    EXPECT_EQ(pictureBackend->saves.size(), 1u);

    // The next pick clears the failure; a kept picture stays.
    pick(2);
    EXPECT_TRUE(web()->failureLabel()->isHidden());
    EXPECT_EQ(tile.imagePath, QStringLiteral("pixabay://p3"));
}

// Another hit, or another kind of picture, while a save waits to retry: the waiting loop ends
// without touching the tile.
TEST_F(WebPictureSearchTest, AWaitingSaveEndsQuietlyWhenThePictureChanged)
{
    ManualUiClock clock;
    pictureBackend->searchAnswers = {ScriptedPictureBackend::page(3)};
    // Only the first save fails; p1 is left waiting for its retry while the save of p2 goes
    // through.
    pictureBackend->saveAnswers = {ScriptedPictureBackend::offline()};
    openWeb();
    pick(0);
    ASSERT_EQ(pictureBackend->saves, std::vector<QString>{"p1"});
    pick(1); // kept at once
    // Well past the 2 s after which p1 would be tried again. The loop must see that the tile has
    // moved on and stop, without a further save and without a rollback over p2.
    clock.advance(std::chrono::seconds(10));
    EXPECT_EQ(pictureBackend->saves, (std::vector<QString>{"p1", "p2"})) << "the first loop tried no more";
    EXPECT_EQ(tile.imagePath, QStringLiteral("pixabay://p2"));
    EXPECT_TRUE(web()->failureLabel()->isHidden());

    pictureBackend->saveAnswers = {ScriptedPictureBackend::offline()};
    pick(2);
    // The same with no new save involved: choosing no picture is enough to end the waiting loop.
    // The third save is the one attempt for p3.
    choice->selectChip(ImageChip::none);
    clock.advance(std::chrono::seconds(10));
    EXPECT_EQ(pictureBackend->saves.size(), 3u);
    EXPECT_TRUE(tile.imagePath.isEmpty()) << "no picture, as chosen; nothing rolled back";
}

// The editor page: Save waits while the picked picture is being kept.
class WebPictureSaveTest : public test::HomeToolsFixture {
protected:
    WebPictureSaveTest()
    {
        setLocalizationScope(&window, QLocale(QStringLiteral("en")));
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    // Deletes the page here because this body runs before the base fixture is destroyed, so the
    // container the page was built on is still alive.
    ~WebPictureSaveTest() override
    {
        delete screen;
        processPendingEvents();
    }
    // Opens the editor for an existing tile with a catalogue picture and goes straight to the web
    // search of its word. The tests script the search answer before calling this, since the search
    // starts in here.
    WebPictureSearch *openEditor()
    {
        TileEntity tile;
        tile.id = QStringLiteral("t1");
        tile.boardId = QStringLiteral("board-1");
        tile.wordHebrew = QStringLiteral("apple");
        tile.imagePath = kOldPath;
        tile.kivoruId = 101;
        tile.source = QStringLiteral("manual");
        TileEditRequest request;
        request.boardId = QStringLiteral("board-1");
        request.tile = std::make_shared<const TileEntity>(tile);
        request.gridColumns = 6;
        request.gridRows = 4;
        screen = new TileEditScreen(
            container, std::move(request), nullptr,
            [this](QWidget *, std::optional<TileEditResult> result) { results.push_back(std::move(result)); });
        window.layout()->addWidget(screen);
        window.resize(1200, 800);
        window.show();
        processPendingEvents();
        PictureChoiceSection *choice = screen->contentPanel()->pictureChoice();
        // The first "Web" chip searches the tile's word.
        choice->selectChip(ImageChip::web);
        processPendingEvents();
        return choice->webSearch();
    }
    // Gives the picture path of the last result. The markers in angle brackets cannot be mistaken
    // for a path, so a failed comparison tells whether the page had not closed with a result or
    // had closed without saving. The first check also protects the dereference below it.
    QString savedPath() const
    {
        if (results.empty() || !results.back())
            return QStringLiteral("<none>");
        const auto *saved = std::get_if<TileEditSaved>(&*results.back());
        return saved ? saved->tile.imagePath : QStringLiteral("<not saved>");
    }

    QPointer<TileEditScreen> screen;
    std::vector<std::optional<TileEditResult>> results;
};

// With the picture's save held back, pressing Save must neither close the page nor be possible a
// second time. Once the save is released the page closes by itself, without another press, and the
// tile carries the reference of the picked hit.
TEST_F(WebPictureSaveTest, SaveWaitsForTheKeepingAndClosesWithTheReference)
{
    pictureBackend->searchAnswers = {ScriptedPictureBackend::page(3)};
    WebPictureSearch *web = openEditor();
    pictureBackend->saveHold.holding = true;
    web->cells().at(0)->click();
    processPendingEvents();
    screen->saveButton()->click();
    processPendingEvents();
    EXPECT_TRUE(results.empty()) << "Save waits while the picture is being kept";
    EXPECT_FALSE(screen->saveButton()->isEnabled());
    pictureBackend->saveHold.release();
    ASSERT_TRUE(test::waitUntil([&] { return !results.empty(); }));
    EXPECT_EQ(savedPath(), QStringLiteral("pixabay://p1"));
}

// Save is pressed while the picture is still being retried. When the last attempt fails, the page
// must stay open and show the failure instead of silently saving the old picture; a second press
// then saves that old picture knowingly.
TEST_F(WebPictureSaveTest, SaveAfterAFailedKeepingStaysOpenWithTheOldPicture)
{
    ManualUiClock clock;
    pictureBackend->searchAnswers = {ScriptedPictureBackend::page(3)};
    pictureBackend->saveAnswers = {ScriptedPictureBackend::offline(), ScriptedPictureBackend::offline(),
                                   ScriptedPictureBackend::offline()};
    WebPictureSearch *web = openEditor();
    web->cells().at(0)->click();
    processPendingEvents();
    screen->saveButton()->click();
    processPendingEvents();
    // The two base waits are 2 + 5 = 7 s, so 8 s covers all three attempts in one step.
    clock.advance(std::chrono::seconds(8));
    processPendingEvents();
    EXPECT_EQ(pictureBackend->saves.size(), 3u);
    EXPECT_TRUE(results.empty()) << "the page stays open";
    // screen is a QPointer and turns null if the page was deleted. Stopping here protects the
    // lines below, as web is part of that page.
    ASSERT_TRUE(screen);
    EXPECT_FALSE(web->failureLabel()->isHidden());
    EXPECT_TRUE(screen->saveButton()->isEnabled());

    // Saved now, the tile keeps its old picture.
    screen->saveButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return !results.empty(); }));
    EXPECT_EQ(savedPath(), kOldPath);
}

} // namespace
} // namespace kivoru
