// The tile editor's save and delete over faked reads and a recording analytics client: the
// checks and their texts, the picture look-up of a new tile, the tile handed back, the page
// closing while the save waits and a failing read. No widget.
#include "presentation/tile_edit/tile_edit_save.h"

#include "core/l10n/app_localizations.h"
#include "data/services/analytics_service.h"
#include "data/services/debug_log_service.h"
#include "presentation/theme/localization_scope.h"
#include "support/bounded_task.h"
#include "support/fake_analytics_client.h"
#include "support/held_calls.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace kivoru {
namespace {

using test::FakeAnalyticsClient;

// The catalogue and the sort order as the save reads them; either may fail or be held.
struct SaveTestReads {
    // The arguments of one look-up, kept so a test can check what was asked for as well as how
    // often.
    struct LookUp {
        QString word;
        QString category;
        QString language;
    };
    std::vector<LookUp> lookUps;
    QString picture = QStringLiteral("assets/images/arasaac/11.png");
    bool failLookUp = false;
    test::HeldCalls lookUpHold;
    // The value for a board without tiles: the next order is one higher, so the first tile gets 0.
    std::int64_t maxSortOrder = -1;
    bool failSortOrder = false;
    int sortOrderReads = 0;
    test::HeldCalls sortOrderHold;
    // Answers the save's question whether its page is still there; a test clears it while a read
    // is held.
    bool open = true;

    QCoro::Task<QString> lookUp(QString word, QString category, QString language)
    {
        // Recorded before the wait, so a look-up that is held or about to fail counts as well.
        lookUps.push_back({word, category, language});
        // The outcome is fixed when the call begins. A test that changes the flag or the picture
        // during the wait affects only later calls.
        const bool fail = failLookUp;
        const QString answer = picture;
        QCoro::Task<> pass = lookUpHold.pass();
        co_await pass;
        // Thrown after the wait, so the error reaches the save through the task it awaits, as that
        // of a real read would.
        if (fail)
            throw std::runtime_error("catalogue unreadable");
        co_return answer;
    }

    // The board id is not looked at, since each test has a single board. Counting, waiting and
    // failing work as in lookUp.
    QCoro::Task<std::int64_t> readMaxSortOrder(QString)
    {
        ++sortOrderReads;
        const bool fail = failSortOrder;
        const std::int64_t answer = maxSortOrder;
        QCoro::Task<> pass = sortOrderHold.pass();
        co_await pass;
        if (fail)
            throw std::runtime_error("database locked");
        co_return answer;
    }
};

TileEntityPtr saveTestTile(const TileEntityChanges &changes = {})
{
    // The values are chosen to stand out: a verb, the source "ai", both flags set, order 7 and
    // times of 100 and 200 seconds. A save that put in its own values instead of keeping these
    // would be noticed.
    TileEntity base{.id = QStringLiteral("t1"),
                    .boardId = QStringLiteral("b1"),
                    .wordHebrew = QStringLiteral("dog"),
                    .wordCategory = WordCategory::verb,
                    .imagePath = QStringLiteral("assets/images/arasaac/3.png"),
                    .conceptId = QStringLiteral("concept-dog"),
                    .source = QStringLiteral("ai"),
                    .isAnchored = true,
                    .isDynamicRow = true,
                    .sortOrder = 7,
                    .createdAt = DateTime::fromSecondsSinceEpoch(100),
                    .updatedAt = DateTime::fromSecondsSinceEpoch(200)};
    return std::make_shared<const TileEntity>(base.copyWith(changes));
}

TileEntityPtr saveTestWordTile(const QString &word)
{
    // The word serves as the id too, so tiles with different words are different tiles.
    return saveTestTile({.id = word, .wordHebrew = word});
}

TileEditRequest saveTestRequest(TileEntityPtr tile = nullptr, std::vector<TileEntityPtr> tiles = {})
{
    // Without a tile the request asks for a new one. The list of tiles is the board's present
    // content, from which the look-up's language is worked out.
    return TileEditRequest{.boardId = QStringLiteral("b1"),
                           .tile = std::move(tile),
                           .gridColumn = 0,
                           .gridRow = 0,
                           .gridColumns = 6,
                           .gridRows = 4,
                           .tiles = std::move(tiles)};
}

// A new tile with a word, as the editor holds it before Save.
TileEditState saveTestNewState(const QString &word = QStringLiteral("cat"))
{
    // The state brings its own tile id, which the saved tile is expected to carry.
    TileEditState state = TileEditState::initial(saveTestRequest());
    state.word = word;
    return state;
}

// None when the event lacks the property. An empty optional equals no value, so a missing property
// fails a comparison without further checks.
std::optional<AnalyticsValue> saveTestProperty(const FakeAnalyticsClient::Call &call, const char *key)
{
    for (const auto &[name, value] : call.properties) {
        if (name == QLatin1String(key))
            return value;
    }
    return std::nullopt;
}

class TileEditSaveTest : public ::testing::Test {
protected:
    TileEditSaveServices services()
    {
        // Built afresh for every save. The interface language is copied at that moment, while the
        // open flag and the clock are read from the fixture when the save asks for them.
        TileEditSaveServices s;
        SaveTestReads *r = &reads;
        s.lookUpPicture = [r](QString word, QString category, QString language) {
            return r->lookUp(std::move(word), std::move(category), std::move(language));
        };
        s.maxSortOrder = [r](QString boardId) { return r->readMaxSortOrder(std::move(boardId)); };
        s.analytics = analytics;
        s.interfaceLanguage = interfaceLanguage;
        s.boardCreationMethod = [] { return QStringLiteral("template"); };
        s.isOpen = [r] { return r->open; };
        s.clock = [this] { return now; };
        return s;
    }

    TileEditSaveOutcome save(const TileEditState &state, const TileEditRequest &request)
    {
        // The save is a coroutine; valueWithin runs it to its end and hands back its value.
        return test::valueWithin(saveTileEdit(state, request, services()));
    }

    // The saved tile; fails the test when the save handed back none.
    TileEntity savedTile(const TileEditState &state, const TileEditRequest &request)
    {
        // If there is no result a blank tile is returned, so the caller's comparisons fail in the
        // ordinary way and nothing is dereferenced.
        const TileEditSaveOutcome outcome = save(state, request);
        EXPECT_EQ(outcome.status, TileEditSaveStatus::saved);
        return outcome.result ? outcome.result->tile : TileEntity{};
    }

    std::vector<FakeAnalyticsClient::Call> events(const char *name) const
    {
        std::vector<FakeAnalyticsClient::Call> found;
        for (const auto &call : client->calls) {
            // The client records other kinds of calls as well, so both the kind and the name have
            // to match.
            if (call.kind == FakeAnalyticsClient::Kind::capture && call.name == QLatin1String(name))
                found.push_back(call);
        }
        return found;
    }

    SaveTestReads reads;
    // Declared ahead of the service, so it is in force before the service is built. The client
    // must likewise come before the service that takes it.
    test::ScopedAnalyticsReady ready{true};
    std::shared_ptr<FakeAnalyticsClient> client = std::make_shared<FakeAnalyticsClient>();
    std::shared_ptr<AnalyticsService> analytics = std::make_shared<AnalyticsService>(client);
    // Arabic, because the boards in the look-up test are Hebrew or English: an "ar" in the result
    // can only come from this fallback.
    AppLanguage interfaceLanguage = AppLanguage::ar;
    // Far from the 100 and 200 seconds of the stored tile, so a new time is told apart from a kept
    // one.
    DateTime now = DateTime::fromSecondsSinceEpoch(5000);
};

TEST_F(TileEditSaveTest, ChecksRefuseInOrderWithTheirTexts)
{
    struct Case {
        const char *name;
        std::function<void(TileEditState &)> edit;
        // None for a state that must be saved.
        std::optional<TileEditRefusal> refusal;
        QString english;
    };
    const Case cases[] = {
        {"picture-only with a picture needs no word",
         [](TileEditState &s) {
             // The word may be missing only if the tile shows just its picture and has one. The
             // next two cases each take away one of these conditions.
             s.word.clear();
             s.displayMode = TileDisplayMode::pictureOnly;
             s.imagePath = QStringLiteral("p.png");
         },
         std::nullopt,
         {}},
        {"picture-only without a picture",
         [](TileEditState &s) {
             s.word.clear();
             s.displayMode = TileDisplayMode::pictureOnly;
         },
         TileEditRefusal::noWord, QStringLiteral("Please enter a word")},
        {"the board's display mode with a picture",
         [](TileEditState &s) {
             // With no display mode of its own the tile follows the board's, so the picture does
             // not excuse the missing word.
             s.word.clear();
             s.imagePath = QStringLiteral("p.png");
         },
         TileEditRefusal::noWord, QStringLiteral("Please enter a word")},
        {"a blank word before a missing board",
         [](TileEditState &s) {
             // Two faults at once: a word of nothing but blanks and a navigation without a board.
             // The word is checked first and gives the message.
             s.word = QStringLiteral("  \t ");
             s.tileAction = TileAction::navigate;
         },
         TileEditRefusal::noWord, QStringLiteral("Please enter a word")},
        {"navigate without a board", [](TileEditState &s) { s.tileAction = TileAction::navigate; },
         TileEditRefusal::noTargetBoard, QStringLiteral("Please choose a target board")},
        {"navigate and return without a board",
         [](TileEditState &s) {
             // The return option changes the action that gets saved, but a target is needed all
             // the same.
             s.tileAction = TileAction::navigate;
             s.returnAfterTap = true;
         },
         TileEditRefusal::noTargetBoard, QStringLiteral("Please choose a target board")},
        {"dynamic row without a board", [](TileEditState &s) { s.tileAction = TileAction::loadDynamicRow; },
         TileEditRefusal::noTargetBoard, QStringLiteral("Please choose a target board")},
        {"an app without its application",
         [](TileEditState &s) {
             s.tileAction = TileAction::openApp;
             // An app target that is present but empty counts as missing.
             s.appTarget = QString();
         },
         TileEditRefusal::noApp, QStringLiteral("Please choose an app")},
        {"a website with a blank inside",
         [](TileEditState &s) {
             s.tileAction = TileAction::openUrl;
             // A blank inside the address is refused, while the last case has blanks only around
             // it and is accepted.
             s.websiteText = QStringLiteral("example .com");
         },
         TileEditRefusal::invalidWebsite, QStringLiteral("Please enter a valid website address")},
        {"a website of another scheme",
         [](TileEditState &s) {
             s.tileAction = TileAction::openUrl;
             s.websiteText = QStringLiteral("ftp://x.org");
         },
         TileEditRefusal::invalidWebsite, QStringLiteral("Please enter a valid website address")},
        {"a website host without a dot",
         [](TileEditState &s) {
             s.tileAction = TileAction::openUrl;
             // A host needs a dot, so a single name is not taken for a website.
             s.websiteText = QStringLiteral("localhost");
         },
         TileEditRefusal::invalidWebsite, QStringLiteral("Please enter a valid website address")},
        {"a website with blanks around it",
         [](TileEditState &s) {
             s.tileAction = TileAction::openUrl;
             s.websiteText = QStringLiteral(" example.com ");
         },
         std::nullopt,
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The client and the reads belong to the fixture and are shared by the cases, so they are
        // emptied to keep the checks below about this case alone.
        client->calls.clear();
        reads.lookUps.clear();
        // The state starts out valid, with the word "cat", and each case then spoils only what it
        // is about.
        TileEditState state = saveTestNewState();
        c.edit(state);
        const TileEditSaveOutcome outcome = save(state, saveTestRequest());
        // The optional is compared as a whole, so a case expected to pass also fails here if it is
        // refused.
        EXPECT_EQ(outcome.refusal, c.refusal);
        if (!c.refusal) {
            EXPECT_EQ(outcome.status, TileEditSaveStatus::saved);
            continue;
        }
        EXPECT_EQ(outcome.status, TileEditSaveStatus::refused);
        EXPECT_FALSE(outcome.result);
        EXPECT_EQ(tileEditSaveMessage(l10nFor(AppLanguage::en), outcome), c.english);
        // A refused save reads and reports nothing.
        EXPECT_TRUE(reads.lookUps.empty());
        EXPECT_TRUE(client->calls.empty());
    }
}

TEST_F(TileEditSaveTest, StoresTheNormalisedTargetOfItsActionOnly)
{
    struct Case {
        const char *name;
        TileAction action;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"a website without scheme gets https", TileAction::openUrl, QStringLiteral("https://example.com")},
        {"an app keeps its application", TileAction::openApp, QStringLiteral("com.example.app")},
        {"any other action stores no target", TileAction::addWord, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TileEditState state = saveTestNewState();
        state.tileAction = c.action;
        // Website and app are both filled in every case, so only the action can decide which of
        // them is stored. The third action leaves both out.
        state.websiteText = QStringLiteral(" example.com ");
        state.appTarget = QStringLiteral("com.example.app");
        EXPECT_EQ(savedTile(state, saveTestRequest()).actionTarget, c.expected);
    }
}

TEST_F(TileEditSaveTest, NewTileLooksUpItsPictureInTheBoardsLanguage)
{
    struct Case {
        const char *name;
        // The words already on the board. Of the Hebrew board's three words one is Latin, and "he"
        // is still expected; blank words have no say.
        std::vector<QString> boardWords;
        std::function<void(TileEditState &)> edit;
        // The language asked for; none when nothing is looked up.
        std::optional<QString> language;
    };
    const Case cases[] = {
        {"a Hebrew board",
         {QStringLiteral("כלב"), QStringLiteral("חתול"), QStringLiteral("ok")},
         [](TileEditState &) {},
         QStringLiteral("he")},
        {"an English board",
         {QStringLiteral("dog"), QStringLiteral("   ")},
         [](TileEditState &) {},
         QStringLiteral("en")},
        {"blank words give the interface language",
         {QString(), QStringLiteral("  ")},
         [](TileEditState &) {},
         QStringLiteral("ar")},
        {"an empty board gives the interface language", {}, [](TileEditState &) {}, QStringLiteral("ar")},
        {"a picture chosen as none",
         {QStringLiteral("dog")},
         [](TileEditState &s) { s.imagePinned = true; },
         std::nullopt},
        {"a camera tile",
         {QStringLiteral("dog")},
         [](TileEditState &s) { s.tileAction = TileAction::openCamera; },
         std::nullopt},
        {"a picture already there",
         {QStringLiteral("dog")},
         [](TileEditState &s) { s.imagePath = QStringLiteral("mine.png"); },
         std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reads.lookUps.clear();
        std::vector<TileEntityPtr> boardTiles;
        for (const QString &word : c.boardWords)
            boardTiles.push_back(saveTestWordTile(word));
        // The blanks around the word must be gone by the time the catalogue is asked.
        TileEditState state = saveTestNewState(QStringLiteral("  cat "));
        // Not the default category, so the check on the name passed to the look-up shows that it
        // comes from the state.
        state.category = WordCategory::emotion;
        c.edit(state);
        const TileEntity tile = savedTile(state, saveTestRequest(nullptr, boardTiles));
        if (!c.language) {
            // Nothing was asked, so the picture stays what the editor held: empty for the pinned
            // and the camera case, "mine.png" for the last.
            EXPECT_TRUE(reads.lookUps.empty());
            EXPECT_EQ(tile.imagePath, state.imagePath);
            continue;
        }
        // Asserted, since the next lines read the first entry.
        ASSERT_EQ(reads.lookUps.size(), 1u);
        EXPECT_EQ(reads.lookUps[0].word, QStringLiteral("cat"));
        EXPECT_EQ(reads.lookUps[0].category, QStringLiteral("emotion"));
        EXPECT_EQ(reads.lookUps[0].language, *c.language);
        EXPECT_EQ(tile.imagePath, reads.picture);
    }
}

TEST_F(TileEditSaveTest, ExistingTileIsNeverLookedUp)
{
    // The picture is empty, which would start a look-up for a new tile. An existing tile without a
    // picture is taken as the user left it.
    TileEditState state = TileEditState::initial(saveTestRequest(saveTestTile({.imagePath = QString()})));
    const TileEntity tile = savedTile(state, saveTestRequest(saveTestTile({.imagePath = QString()})));
    EXPECT_TRUE(reads.lookUps.empty());
    EXPECT_TRUE(tile.imagePath.isEmpty());
}

// The catalogue names its own pictograms by their asset path; the tile gets the pictogram's id
// with it, since tiles draw catalogue pictures by id. Another path brings no id.
TEST_F(TileEditSaveTest, AnOwnPictogramFoundComesWithItsId)
{
    reads.picture = QStringLiteral("assets/images/kivoru/100231.png");
    const TileEntity own = savedTile(saveTestNewState(), saveTestRequest());
    EXPECT_EQ(own.imagePath, QString("assets/images/kivoru/100231.png"));
    // The id is the number in the file name: kivoru/100231.png gives 100231.
    EXPECT_EQ(own.kivoruId, 100231);
    reads.picture = QStringLiteral("assets/images/arasaac/11.png");
    const TileEntity legacy = savedTile(saveTestNewState(), saveTestRequest());
    // The file name 11.png is a number as well, but the path lies in another folder, so no id is
    // taken from it.
    EXPECT_EQ(legacy.kivoruId, std::nullopt);
}

TEST_F(TileEditSaveTest, PictureNotFoundLeavesAnEmptyCatalogueSource)
{
    // An empty answer means that the catalogue has no picture for the word. This is no failure,
    // and the tile is still saved.
    reads.picture.clear();
    TileEditState state = saveTestNewState();
    // A source without a path: the editor names pixabay but holds no picture, so the look-up still
    // takes place.
    state.imageSource = ImageSource::pixabay;
    const TileEntity tile = savedTile(state, saveTestRequest());
    EXPECT_EQ(reads.lookUps.size(), 1u);
    EXPECT_TRUE(tile.imagePath.isEmpty());
    // With no picture to credit, the saved tile goes back to the catalogue as its source.
    EXPECT_EQ(tile.imageSource, ImageSource::arasaac);
    // The report counts the picture the editor held, not the look-up's.
    const auto created = events("tile_created");
    ASSERT_EQ(created.size(), 1u);
    // The state's pixabay gives true here, although the saved tile says arasaac.
    EXPECT_EQ(saveTestProperty(created[0], "hasCustomImage"), AnalyticsValue(true));
}

TEST_F(TileEditSaveTest, PlacementKeepsTheTileInsideTheGridWithItsSpans)
{
    struct Case {
        const char *name;
        int column, row, colSpan, rowSpan, gridColumns, gridRows;
        int expectedColumn, expectedRow;
    };
    // The start moves back until the span fits. Three columns in a grid of 6 can start at column 3
    // at the latest, so 5 becomes 3. Two rows in a single row would give -1 and are held at 0, as
    // are eight columns in 6. Row 3 of 4 fits a span of one and stays.
    const Case cases[] = {
        {"3 x 2 at column 5 of 6", 5, 0, 3, 2, 6, 4, 3, 0},
        {"two rows in the one-row band", 2, 0, 1, 2, 6, 1, 2, 0},
        {"wider than the grid", 4, 3, 8, 1, 6, 4, 0, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TileEntityPtr tile = saveTestTile(
            {.gridColumn = c.column, .gridRow = c.row, .gridColumnSpan = c.colSpan, .gridRowSpan = c.rowSpan});
        TileEditRequest request = saveTestRequest(tile);
        // The position is set in the request as well as in the tile, so the two agree.
        request.gridColumn = c.column;
        request.gridRow = c.row;
        request.gridColumns = c.gridColumns;
        request.gridRows = c.gridRows;
        const TileEntity saved = savedTile(TileEditState::initial(request), request);
        EXPECT_EQ(saved.gridColumn, c.expectedColumn);
        EXPECT_EQ(saved.gridRow, c.expectedRow);
        // Only the position is adjusted. A span larger than the grid is stored as it is and not
        // cut down.
        EXPECT_EQ(saved.gridColumnSpan, c.colSpan);
        EXPECT_EQ(saved.gridRowSpan, c.rowSpan);
    }
}

TEST_F(TileEditSaveTest, NewTileFollowsTheBoardsHighestSortOrder)
{
    struct Case {
        // -1 is an empty board, whose first tile gets 0; a highest order of 4 gives 5.
        std::int64_t highest;
        int expected;
    };
    for (const Case c : {Case{-1, 0}, Case{4, 5}}) {
        SCOPED_TRACE(c.highest);
        client->calls.clear();
        reads.maxSortOrder = c.highest;
        TileEditState state = saveTestNewState(QStringLiteral(" cat "));
        // A recording makes hasCustomAudio true in the report below.
        state.soundSource = SoundSource::recorded;
        state.soundPath = QStringLiteral("media/audio/c.wav");
        const TileEntity tile = savedTile(state, saveTestRequest());
        EXPECT_EQ(tile.sortOrder, c.expected);
        EXPECT_EQ(tile.id, state.tileId);
        EXPECT_EQ(tile.wordHebrew, QStringLiteral("cat"));
        EXPECT_EQ(tile.source, QStringLiteral("manual"));
        EXPECT_EQ(tile.soundPath, state.soundPath);
        // Both times come from the one clock, so a new tile starts with equal creation and update
        // times.
        EXPECT_EQ(tile.createdAt, now);
        EXPECT_EQ(tile.updatedAt, now);
        EXPECT_FALSE(tile.conceptId);
        const auto created = events("tile_created");
        ASSERT_EQ(created.size(), 1u);
        EXPECT_EQ(saveTestProperty(created[0], "boardCreationMethod"), AnalyticsValue(QStringLiteral("template")));
        // The state was given no category, so the default is reported.
        EXPECT_EQ(saveTestProperty(created[0], "category"), AnalyticsValue(QStringLiteral("noun")));
        EXPECT_EQ(saveTestProperty(created[0], "hasCustomAudio"), AnalyticsValue(true));
        // The look-up did find a picture for this tile, but it is not one the user chose and does
        // not count as custom.
        EXPECT_EQ(saveTestProperty(created[0], "hasCustomImage"), AnalyticsValue(false));
        EXPECT_EQ(saveTestProperty(created[0], "tileAction"), AnalyticsValue(QStringLiteral("addWord")));
        EXPECT_TRUE(events("tile_edited").empty());
    }
}

TEST_F(TileEditSaveTest, ExistingTileKeepsItsIdentityAndDropsItsConcept)
{
    // The tile starts with a recording, a display mode and marked text, so that clearing them can
    // be seen.
    const TileEntityPtr tile = saveTestTile({.soundSource = SoundSource::recorded,
                                             .soundPath = QStringLiteral("media/audio/d.wav"),
                                             .displayMode = TileDisplayMode::wordOnly,
                                             .nikudText = QStringLiteral("marks")});
    const TileEditRequest request = saveTestRequest(tile);
    // The changes go through the state's own methods, as the editor makes them. An empty sound
    // path and marks given as none both mean that the value is removed, not that it is left alone.
    const TileEditState state =
        TileEditState::initial(request)
            .handleContentChanged({.soundPath = QString(), .soundSource = SoundSource::tts, .nikudText = std::nullopt})
            .onDisplayModeChanged(std::nullopt);
    TileEditState renamed = state;
    // The word differs from the stored "dog" and has blanks around it, which must be trimmed from
    // the tile and the report alike.
    renamed.word = QStringLiteral(" puppy ");
    const TileEntity saved = savedTile(renamed, request);
    // From here to the flags everything must be the stored tile's: an edit may not move the tile
    // to another board, re-order it or change its origin.
    EXPECT_EQ(saved.id, tile->id);
    EXPECT_EQ(saved.boardId, tile->boardId);
    EXPECT_EQ(saved.source, tile->source);
    EXPECT_EQ(saved.sortOrder, tile->sortOrder);
    EXPECT_EQ(saved.createdAt, tile->createdAt);
    EXPECT_EQ(saved.isAnchored, tile->isAnchored);
    EXPECT_EQ(saved.isDynamicRow, tile->isDynamicRow);
    EXPECT_EQ(saved.updatedAt, now);
    // The stored concept belonged to "dog" and does not stay with a tile that now says "puppy".
    EXPECT_FALSE(saved.conceptId);
    EXPECT_EQ(saved.wordHebrew, QStringLiteral("puppy"));
    // Values given as none clear the stored ones.
    EXPECT_FALSE(saved.soundPath);
    EXPECT_EQ(saved.soundSource, SoundSource::tts);
    EXPECT_FALSE(saved.displayMode);
    EXPECT_FALSE(saved.nikudText);
    // The tile keeps its order of 7, so there is no reason to ask for the board's highest.
    EXPECT_EQ(reads.sortOrderReads, 0);
    const auto edited = events("tile_edited");
    ASSERT_EQ(edited.size(), 1u);
    EXPECT_EQ(saveTestProperty(edited[0], "tileWord"), AnalyticsValue(QStringLiteral("puppy")));
    // The report carries both words, so the earlier one has to be taken from the request's tile
    // and not from the edited state.
    EXPECT_EQ(saveTestProperty(edited[0], "tileWordBefore"), AnalyticsValue(QStringLiteral("dog")));
    EXPECT_EQ(saveTestProperty(edited[0], "tileSource"), AnalyticsValue(QStringLiteral("ai")));
    EXPECT_TRUE(events("tile_created").empty());
}

TEST_F(TileEditSaveTest, NavigationValuesFollowTheAction)
{
    struct Case {
        const char *name;
        // The action of the tile as stored; the one further down is what the save must give after
        // the edit.
        TileAction stored;
        std::function<void(TileEditState &)> edit;
        TileAction action;
        std::optional<QString> navigationBoardId;
        bool speakOnNavigate;
    };
    // The first case makes no edit: the return option has to survive being read into the state and
    // put together again on saving.
    const Case cases[] = {
        {"navigate and return comes back unchanged", TileAction::navigateAndReturn, [](TileEditState &) {},
         TileAction::navigateAndReturn, QStringLiteral("b2"), true},
        {"navigate made to return", TileAction::navigate, [](TileEditState &s) { s.returnAfterTap = true; },
         TileAction::navigateAndReturn, QStringLiteral("b2"), true},
        {"navigation changed to a word", TileAction::navigate,
         [](TileEditState &s) { s.tileAction = TileAction::addWord; }, TileAction::addWord, std::nullopt, false},
        {"dynamic row never speaks", TileAction::loadDynamicRow, [](TileEditState &) {}, TileAction::loadDynamicRow,
         QStringLiteral("b2"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts with board b2 and speaking turned on. A missing board or a false flag
        // in the saved tile is therefore the save's doing, not the starting value.
        const TileEditRequest request = saveTestRequest(
            saveTestTile({.tileAction = c.stored, .navigationBoardId = QStringLiteral("b2"), .speakOnNavigate = true}));
        TileEditState state = TileEditState::initial(request);
        c.edit(state);
        const TileEntity saved = savedTile(state, request);
        EXPECT_EQ(saved.tileAction, c.action);
        // A word tile loses the board. The dynamic row keeps it, because it loads that board, but
        // gives up speaking.
        EXPECT_EQ(saved.navigationBoardId, c.navigationBoardId);
        EXPECT_EQ(saved.speakOnNavigate, c.speakOnNavigate);
    }
}

TEST_F(TileEditSaveTest, PageClosedWhileAReadWaitsHandsBackNothing)
{
    struct Case {
        const char *name;
        // Points at the hold to use, so one loop body can stop the save at either of its reads.
        test::HeldCalls SaveTestReads::*hold;
        // Closed during the look-up, the save does not go on to the sort order.
        int sortOrderReads;
    };
    const Case cases[] = {
        {"during the picture look-up", &SaveTestReads::lookUpHold, 0},
        {"during the sort-order read", &SaveTestReads::sortOrderHold, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        client->calls.clear();
        // The case before has closed the page, so it is opened again for this one.
        reads.open = true;
        reads.sortOrderReads = 0;
        (reads.*c.hold).holding = true;
        QCoro::Task<TileEditSaveOutcome> saving = saveTileEdit(saveTestNewState(), saveTestRequest(), services());
        // The save has run as far as the held read. Without this check the page could be closed
        // before the save had started waiting, which would test something else.
        ASSERT_EQ((reads.*c.hold).waiting(), 1);
        // The page closes first and the read is let go afterwards, so the save finds the page gone
        // as soon as it continues.
        reads.open = false;
        (reads.*c.hold).release();
        const TileEditSaveOutcome outcome = test::valueWithin(std::move(saving));
        EXPECT_EQ(outcome.status, TileEditSaveStatus::closed);
        EXPECT_FALSE(outcome.result);
        // A closed page has nowhere to show a message, so there is none, unlike a refusal or a
        // failure.
        EXPECT_FALSE(tileEditSaveMessage(l10nFor(AppLanguage::en), outcome));
        EXPECT_TRUE(client->calls.empty());
        // 0 when the page closed during the look-up, since the second read must not start; 1 when
        // it closed during that read.
        EXPECT_EQ(reads.sortOrderReads, c.sortOrderReads);
    }
}

TEST_F(TileEditSaveTest, FailedReadIsReportedAndASecondSaveWorks)
{
    struct Case {
        const char *name;
        // Points at the flag that makes one of the two reads throw.
        bool SaveTestReads::*fail;
    };
    const Case cases[] = {
        {"the picture look-up", &SaveTestReads::failLookUp},
        {"the sort-order read", &SaveTestReads::failSortOrder},
    };
    // A word that would not turn up in a log line by chance, so finding it means that the user's
    // text was written there.
    const QString word = QStringLiteral("secretword");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        client->calls.clear();
        // The log is shared by the whole process, so entries from earlier cases or tests are
        // removed first.
        DebugLogService::shared().clear();
        const TileEditState state = saveTestNewState(word);
        reads.*c.fail = true;
        const TileEditSaveOutcome failed = save(state, saveTestRequest());
        // The exception does not leave the save; it comes back as a status with a message for the
        // user.
        EXPECT_EQ(failed.status, TileEditSaveStatus::failed);
        EXPECT_FALSE(failed.result);
        EXPECT_EQ(tileEditSaveMessage(l10nFor(AppLanguage::en), failed), l10nFor(AppLanguage::en).changeNotSaved());
        EXPECT_TRUE(client->calls.empty());
        const QList<DebugLogEntry> logged = DebugLogService::shared().entries();
        // An empty log would let the loop below pass without looking at anything. The failure must
        // be recorded, just without the tile's word.
        ASSERT_FALSE(logged.isEmpty());
        for (const DebugLogEntry &entry : logged)
            EXPECT_FALSE(entry.formatted().contains(word));

        reads.*c.fail = false;
        // The same state is saved again, which works only if the failed attempt has not used it
        // up.
        const TileEntity tile = savedTile(state, saveTestRequest());
        EXPECT_EQ(tile.wordHebrew, word);
        // The second attempt keeps the id, so trying again does not create another tile.
        EXPECT_EQ(tile.id, state.tileId);
        // One event for two attempts: the failed one reported nothing.
        EXPECT_EQ(events("tile_created").size(), 1u);
    }
}

TEST_F(TileEditSaveTest, DeleteHandsBackTheExistingTilesId)
{
    // A tile that was never saved has nothing to delete, so there is neither a result nor a
    // report.
    EXPECT_FALSE(deleteEditedTile(saveTestRequest(), analytics.get()));
    EXPECT_TRUE(client->calls.empty());

    // Deleting reads nothing and gives its result at once, so no task has to be waited for.
    const std::optional<TileEditResult> result = deleteEditedTile(saveTestRequest(saveTestTile()), analytics.get());
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, TileEditResult(TileEditDeleted{QStringLiteral("t1")}));
    const auto deleted = events("tile_deleted");
    ASSERT_EQ(deleted.size(), 1u);
    // The word comes from the stored tile in the request; no edited state is passed in.
    EXPECT_EQ(saveTestProperty(deleted[0], "tileWord"), AnalyticsValue(QStringLiteral("dog")));
}

} // namespace
} // namespace kivoru
