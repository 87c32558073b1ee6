// The tile editor's editing state: its first values, the content panel's and the appearance
// panel's changes, the target board's name and the action the tile gets. No widget.
#include "presentation/tile_edit/tile_edit_state.h"

#include "support/boards.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace kivoru {
namespace {

// Builds the stored tile these tests start from and lays a test's own changes over it. Its
// category is verb, not the noun a new tile starts with, so a state that ignored the tile would
// show. The creation and update times differ, 100 and 200, so that they can't be mixed up
// unnoticed.
TileEntityPtr stateTestTile(const TileEntityChanges &changes = {})
{
    const TileEntity base{.id = QStringLiteral("t1"),
                          .boardId = QStringLiteral("b1"),
                          .wordHebrew = QStringLiteral("dog"),
                          .wordCategory = WordCategory::verb,
                          .createdAt = DateTime::fromSecondsSinceEpoch(100),
                          .updatedAt = DateTime::fromSecondsSinceEpoch(200)};
    return std::make_shared<const TileEntity>(base.copyWith(changes));
}

// The column and row differ, 2 and 1, so swapping them would fail a test. A null tile asks for a
// new one.
TileEditRequest stateTestRequest(TileEntityPtr tile = nullptr)
{
    return TileEditRequest{.boardId = QStringLiteral("b1"),
                           .tile = std::move(tile),
                           .gridColumn = 2,
                           .gridRow = 1,
                           .gridColumns = 6,
                           .gridRows = 4};
}

TEST(TileEditStateTest, NewTileStartsFromTheRequestsCellWithAFreshId)
{
    // Two states from equal requests must get different ids; otherwise two new tiles on a board
    // would share one.
    const TileEditState first = TileEditState::initial(stateTestRequest());
    const TileEditState second = TileEditState::initial(stateTestRequest());
    EXPECT_FALSE(first.tileId.isEmpty());
    EXPECT_NE(first.tileId, second.tileId);
    EXPECT_EQ(first.gridColumn, 2);
    EXPECT_EQ(first.gridRow, 1);
    // These are the values a new tile has before the user touches anything, and the later tests
    // build on them through `initial`.
    EXPECT_EQ(first.category, WordCategory::noun);
    EXPECT_EQ(first.tileShape, TileShape::rounded);
    EXPECT_EQ(first.tileAction, TileAction::addWord);
    EXPECT_EQ(first.imageSource, ImageSource::arasaac);
    EXPECT_EQ(first.soundSource, SoundSource::tts);
    EXPECT_TRUE(first.imagePath.isEmpty());
    EXPECT_FALSE(first.imagePinned);
}

// Checks how a stored action is split into the action the editor holds and a separate return flag,
// and that `effectiveTileAction` joins the two again.
TEST(TileEditStateTest, ExistingTileHoldsItsActionTargetAndReturnFlag)
{
    struct Case {
        const char *name;
        // `stored` is the action in the tile and `held` the one in the state. They differ just for
        // `navigateAndReturn`, which is held as `navigate` with the flag set.
        TileAction stored;
        TileAction held;
        bool returnAfterTap;
        QString websiteText;
    };
    const Case cases[] = {
        // Any stored target but an app's fills the website text.
        {"navigateAndReturn is navigate with the flag", TileAction::navigateAndReturn, TileAction::navigate, true,
         QStringLiteral("target")},
        {"navigate keeps no flag", TileAction::navigate, TileAction::navigate, false, QStringLiteral("target")},
        {"a website", TileAction::openUrl, TileAction::openUrl, false, QStringLiteral("target")},
        {"an app fills no website text", TileAction::openApp, TileAction::openApp, false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets the same board, target and spans, so any difference in the state comes
        // from the action.
        const TileEntityPtr tile = stateTestTile({.tileAction = c.stored,
                                                  .navigationBoardId = QStringLiteral("b2"),
                                                  .actionTarget = QStringLiteral("target"),
                                                  .speakOnNavigate = true,
                                                  .gridColumnSpan = 3,
                                                  .gridRowSpan = 2});
        const TileEditState state = TileEditState::initial(stateTestRequest(tile));
        EXPECT_EQ(state.tileId, tile->id);
        EXPECT_EQ(state.word, tile->wordHebrew);
        EXPECT_EQ(state.category, WordCategory::verb);
        EXPECT_EQ(state.tileAction, c.held);
        EXPECT_EQ(state.returnAfterTap, c.returnAfterTap);
        // The round trip must give back the stored action: `navigate` with the flag becomes
        // `navigateAndReturn`, and `navigate` without it stays as it is.
        EXPECT_EQ(state.effectiveTileAction(), c.stored);
        // The app target is the stored target whatever the action.
        EXPECT_EQ(state.appTarget, QStringLiteral("target"));
        // For `openApp` the text stays empty, since its target names an app and would make no
        // sense as a website.
        EXPECT_EQ(state.websiteText, c.websiteText);
        EXPECT_EQ(state.navigationBoardId, QStringLiteral("b2"));
        // The tile stores the board's id but not its name, so the name is empty until
        // `resolveNavigationBoardName` is given the board.
        EXPECT_FALSE(state.navigationBoardName);
        EXPECT_TRUE(state.speakOnNavigate);
        EXPECT_EQ(state.colSpan, 3);
        EXPECT_EQ(state.rowSpan, 2);
    }
}

// A state with every content value set, so that a change that wrongly keeps or drops one shows.
TileEditState stateTestFullContent()
{
    TileEditState state = TileEditState::initial(stateTestRequest());
    // The picture is pinned, has both ids and uses the animation source, so dropping any of these
    // is visible against the defaults, where nothing is pinned and the source is `arasaac`.
    state.imagePath = QStringLiteral("old.png");
    state.imageSource = ImageSource::animation;
    state.imagePinned = true;
    state.kivoruId = 5;
    state.arasaacId = 7;
    state.soundPath = QStringLiteral("media/audio/a.wav");
    // Differs from the initial `tts`, so the case that goes back to `tts` really changes
    // something.
    state.soundSource = SoundSource::recorded;
    state.nikudText = QStringLiteral("marks");
    // With all three animation values set, a case can tell whether each was kept, dropped or
    // replaced.
    state.animationPlayMode = QStringLiteral("loop");
    state.animationLineMode = QStringLiteral("static");
    state.animationShowBackground = true;
    return state;
}

// Each case gives one change and the edits that should result from it. The expected state starts
// as a copy of the start, so a field that a case does not mention must come out unchanged.
TEST(TileEditStateTest, ContentChangeAppliesItsStepsInOrder)
{
    struct Case {
        const char *name;
        // A field left out of the change means "keep", while a field given as `nullopt` means
        // "clear". The cases for none and for nothing given hold these two apart.
        TileContentChange change;
        std::function<void(TileEditState &)> expected;
    };
    const Case cases[] = {
        {"a category alone touches no picture",
         {.category = WordCategory::emotion},
         [](TileEditState &s) { s.category = WordCategory::emotion; }},
        {"a new path without pin or ids unpins and drops both ids",
         {.imagePath = QStringLiteral("new.png")},
         [](TileEditState &s) {
             // A new picture makes the old pin and ids wrong, so they go unless the change brings
             // its own. The source is not given and stays `animation`, which is why the animation
             // values are kept here.
             s.imagePath = QStringLiteral("new.png");
             s.imagePinned = false;
             s.kivoruId.reset();
             s.arasaacId.reset();
         }},
        {"a new source with pin and ids takes them",
         {.imageSource = ImageSource::animation, .imagePinned = true, .kivoruId = 11, .arasaacId = 12},
         [](TileEditState &s) {
             // The source and the pin match the start already, so the ids are the visible
             // difference: 5 becomes 11 and 7 becomes 12.
             s.kivoruId = 11;
             s.arasaacId = 12;
         }},
        {"a still source drops the animation values",
         {.imagePath = QStringLiteral("p.jpg"), .imageSource = ImageSource::custom},
         [](TileEditState &s) {
             s.imagePath = QStringLiteral("p.jpg");
             s.imageSource = ImageSource::custom;
             s.imagePinned = false;
             s.kivoruId.reset();
             s.arasaacId.reset();
             // The source went from `animation` to `custom`, a still picture, for which the old
             // play mode, line mode and background have no use.
             s.animationPlayMode.reset();
             s.animationLineMode.reset();
             s.animationShowBackground.reset();
         }},
        {"animation values given with a still source still apply",
         {.imageSource = ImageSource::arasaac,
          .animationPlayMode = QStringLiteral("once"),
          .animationShowBackground = false},
         [](TileEditState &s) {
             s.imageSource = ImageSource::arasaac;
             s.imagePinned = false;
             s.kivoruId.reset();
             s.arasaacId.reset();
             // Shows the order of the steps: the still source first drops all three values, then
             // the given ones are applied. The play mode goes from "loop" through none to "once",
             // while the line mode, which is not given, stays empty. In the opposite order "once"
             // would be lost as well.
             s.animationPlayMode = QStringLiteral("once");
             s.animationLineMode.reset();
             s.animationShowBackground = false;
         }},
        {"an empty sound path clears it",
         {.soundPath = QString(), .soundSource = SoundSource::tts},
         [](TileEditState &s) {
             // An empty path is held as no path at all, so the rest of the state has a single way
             // to say that there is no sound.
             s.soundPath.reset();
             s.soundSource = SoundSource::tts;
         }},
        {"a sound path replaces it",
         {.soundPath = QStringLiteral("media/audio/b.wav")},
         [](TileEditState &s) { s.soundPath = QStringLiteral("media/audio/b.wav"); }},
        {"marks and animation values given as none clear them",
         {.nikudText = std::nullopt,
          .animationPlayMode = std::nullopt,
          .animationLineMode = std::nullopt,
          .animationShowBackground = std::nullopt},
         [](TileEditState &s) {
             // The source is still `animation`, so the values are cleared because the change says
             // so and not because of the source.
             s.nikudText.reset();
             s.animationPlayMode.reset();
             s.animationLineMode.reset();
             s.animationShowBackground.reset();
         }},
        {"marks given replace them",
         {.nikudText = QStringLiteral("other marks")},
         [](TileEditState &s) { s.nikudText = QStringLiteral("other marks"); }},
        {"nothing given keeps everything", {}, [](TileEditState &) {}},
    };
    // `handleContentChanged` returns a new state and leaves this one alone, so all the cases can
    // share it.
    const TileEditState start = stateTestFullContent();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TileEditState expected = start;
        c.expected(expected);
        // Comparing whole states also catches a change to a field the case did not expect. A
        // failure prints no values, so the trace with the case's name is what identifies it.
        EXPECT_TRUE(start.handleContentChanged(c.change) == expected);
    }
}

// Runs each appearance callback on a state whose values are all set, and compares the whole
// result, so a callback that also touches a neighbouring value fails.
TEST(TileEditStateTest, AppearanceCallbacksChangeOnlyTheirValues)
{
    using Reducer = std::function<TileEditState(const TileEditState &)>;
    struct Case {
        const char *name;
        // The category the state starts with. It matters for the default background, which treats
        // a gradient differently from a word category.
        WordCategory category;
        Reducer change;
        std::function<void(TileEditState &)> expected;
    };
    const QString red = QStringLiteral("#FF0000");
    const Case cases[] = {
        {"display mode back to the board's", WordCategory::noun,
         [](const TileEditState &s) { return s.onDisplayModeChanged(std::nullopt); },
         [](TileEditState &s) { s.displayMode.reset(); }},
        {"shape", WordCategory::noun, [](const TileEditState &s) { return s.onShapeChanged(TileShape::circle); },
         [](TileEditState &s) { s.tileShape = TileShape::circle; }},
        {"background colour", WordCategory::noun,
         [red](const TileEditState &s) { return s.onBackgroundColorChanged(red); },
         [red](TileEditState &s) { s.backgroundColor = red; }},
        {"a gradient is a category without background colour", WordCategory::noun,
         [](const TileEditState &s) { return s.onGradientSelected(WordCategory::ocean); },
         [](TileEditState &s) {
             // A gradient is stored in the category, so choosing one replaces the word category
             // and must also drop the background colour.
             s.category = WordCategory::ocean;
             s.backgroundColor.reset();
         }},
        {"default background leaves a gradient for noun", WordCategory::sunset,
         [](const TileEditState &s) { return s.onBackgroundDefault(); },
         [](TileEditState &s) {
             // `sunset` is itself the background, so clearing the colour alone would leave the
             // gradient showing; the category has to fall back to `noun`. The next case has
             // `verb`, which is no gradient and therefore stays.
             s.category = WordCategory::noun;
             s.backgroundColor.reset();
         }},
        {"default background keeps a word category", WordCategory::verb,
         [](const TileEditState &s) { return s.onBackgroundDefault(); },
         [](TileEditState &s) { s.backgroundColor.reset(); }},
        {"text colour", WordCategory::noun, [red](const TileEditState &s) { return s.onTextColorChanged(red); },
         [red](TileEditState &s) { s.textColor = red; }},
        {"border colour cleared", WordCategory::noun,
         [](const TileEditState &s) { return s.onBorderColorChanged(std::nullopt); },
         [](TileEditState &s) { s.borderColor.reset(); }},
        {"border width", WordCategory::noun, [](const TileEditState &s) { return s.onBorderWidthChanged(4.0); },
         [](TileEditState &s) { s.borderWidth = 4.0; }},
        {"text scale", WordCategory::noun, [](const TileEditState &s) { return s.onTextScaleChanged(1.5); },
         [](TileEditState &s) { s.textScale = 1.5; }},
        {"image scale cleared", WordCategory::noun,
         [](const TileEditState &s) { return s.onImageScaleChanged(std::nullopt); },
         [](TileEditState &s) { s.imageScale.reset(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TileEditState start = TileEditState::initial(stateTestRequest());
        start.category = c.category;
        // Each optional value is set, and to something other than what the cases assign, such as a
        // width of 2.0 against 4.0. Otherwise a callback that did nothing could pass.
        start.displayMode = TileDisplayMode::wordOnly;
        start.backgroundColor = QStringLiteral("#00FF00");
        start.textColor = QStringLiteral("#0000FF");
        start.borderColor = QStringLiteral("#111111");
        start.borderWidth = 2.0;
        start.textScale = 0.8;
        start.imageScale = 1.2;
        // Copied after the values are set, so it also carries the fresh tile id; a second call to
        // `initial` would give another id and the states could not be equal.
        TileEditState expected = start;
        c.expected(expected);
        EXPECT_TRUE(c.change(start) == expected);
    }
}

TEST(TileEditStateTest, OnlyBoardActionsNeedATargetBoard)
{
    // Walks the whole enum instead of a list, so an action added later is checked too and is
    // expected to need no board until it is named here.
    for (std::size_t i = 0; i < enumCount<TileAction>(); ++i) {
        const TileAction action = enumAt<TileAction>(i);
        const bool expected = action == TileAction::navigate || action == TileAction::navigateAndReturn ||
                              action == TileAction::loadDynamicRow;
        EXPECT_EQ(needsBoardTarget(action), expected) << enumName(action).toStdString();
    }
}

// A board counts as deleted once `deletedAt` has a value. It keeps its id, so the test below can
// offer a board that matches the target but is no longer live.
BoardEntityPtr stateTestDeletedBoard(const QString &id)
{
    BoardEntity board = test::boardValue(id);
    board.deletedAt = DateTime::fromSecondsSinceEpoch(5);
    return std::make_shared<const BoardEntity>(std::move(board));
}

TEST(TileEditStateTest, TargetBoardNameComesOnlyFromTheLiveHeldTarget)
{
    struct Case {
        const char *name;
        BoardEntityPtr board;
        std::optional<QString> expected;
    };
    // The name is taken when the board exists, is not deleted and has the id the state holds. The
    // last case is a board that arrives for b3 while the state holds b2: its name must not be
    // shown for the wrong target.
    const Case cases[] = {
        {"the live target", test::sharedBoard(QStringLiteral("b2")), QStringLiteral("Board b2")},
        {"a deleted target", stateTestDeletedBoard(QStringLiteral("b2")), std::nullopt},
        {"no board", nullptr, std::nullopt},
        {"another target picked meanwhile", test::sharedBoard(QStringLiteral("b3")), std::nullopt},
    };
    const TileEditState state = TileEditState::initial(stateTestRequest(
        stateTestTile({.tileAction = TileAction::navigate, .navigationBoardId = QStringLiteral("b2")})));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The method returns a new state, so each case starts again from the one that holds b2 and
        // no name.
        EXPECT_EQ(state.resolveNavigationBoardName(c.board).navigationBoardName, c.expected);
    }
}

// Checks what `buildTile` takes from the state, what from the request's tile and what from the
// given time.
TEST(TileEditStateTest, PreviewShowsTheHeldValuesWithTheEffectiveAction)
{
    const TileEntityPtr tile =
        stateTestTile({.tileAction = TileAction::navigateAndReturn, .navigationBoardId = QStringLiteral("b2")});
    TileEditState state = TileEditState::initial(stateTestRequest(tile));
    // Blanks count as no word, so the tile shows "..." rather than an empty label.
    state.word = QStringLiteral("   ");
    // The time is passed in, which keeps the expected dates exact.
    const DateTime now = DateTime::fromSecondsSinceEpoch(500);
    const TileEntity preview = buildTile(state, stateTestRequest(tile), now);
    EXPECT_EQ(preview.wordHebrew, QStringLiteral("..."));
    // The state holds `navigate` and the flag; the built tile must carry the joined action again.
    EXPECT_EQ(preview.tileAction, TileAction::navigateAndReturn);
    EXPECT_EQ(preview.sortOrder, 0);
    // An existing tile keeps its creation time of 100, while its update time moves from 200 to
    // 500.
    EXPECT_EQ(preview.createdAt, tile->createdAt);
    EXPECT_EQ(preview.updatedAt, now);

    state.word = QStringLiteral("  cat ");
    EXPECT_EQ(buildTile(state, stateTestRequest(), now).wordHebrew, QStringLiteral("cat"));
    // The creation time follows the request and not the state: the same state with a request that
    // has no tile gives 500 instead of 100.
    EXPECT_EQ(buildTile(state, stateTestRequest(), now).createdAt, now);
}

} // namespace
} // namespace kivoru
