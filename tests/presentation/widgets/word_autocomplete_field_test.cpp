/*
 * Types into a word field backed by a scripted catalogue and follows the whole path: text to
 * query, answer to suggestion list, then a pick, a commit or a dismissal. The fixture owns the
 * catalogue, the window and the records of picks and commits, which the field's signals fill.
 * Tests can hold the catalogue's answers back and release them in a chosen order, which makes late
 * replies repeatable. Events have to be processed after each input before the outcome is read.
 */
#include "presentation/widgets/word_autocomplete_field.h"

#include "support/event_loop.h"
#include "support/scripted_catalogue.h"

#include <QLineEdit>
#include <QListWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace kivoru {
namespace {

using test::catalogueEntry;
using test::processPendingEvents;
using test::ScriptedCatalogue;

// One suggestionSelected signal as received; an empty category means the field reported none.
struct Picked {
    QString word;
    std::optional<WordCategory> category;
};

// A window 400 × 500 with the field at a chosen height; the window is shown and active.
class WordAutocompleteFieldTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Answers are keyed by the whole query text. "car" has no category name, and "cat" appears
        // under both queries, so a test telling the two lists apart has to look at the second
        // word.
        catalogue->answers[QStringLiteral("ca")] = {catalogueEntry(QStringLiteral("cat"), QStringLiteral("noun")),
                                                    catalogueEntry(QStringLiteral("car"))};
        catalogue->answers[QStringLiteral("cat")] = {catalogueEntry(QStringLiteral("cat"), QStringLiteral("noun")),
                                                     catalogueEntry(QStringLiteral("catch"), QStringLiteral("verb"))};
        window.resize(400, 500);
    }

    // Called by each test rather than by SetUp, so that a test can script answers, add sibling
    // widgets or choose the position first. The left edge 20, width 300 and height 48 set here are
    // what the geometry checks below count on.
    WordAutocompleteField *makeField(int top = 20, WordAutocompleteField::Options options = {})
    {
        field = new WordAutocompleteField(catalogue, options, &window);
        field->setGeometry(20, top, 300, 48);
        QObject::connect(field, &WordAutocompleteField::suggestionSelected, field,
                         [this](const ImageSuggestion &s, std::optional<WordCategory> c) {
                             picks.push_back({s.word, c});
                         });
        QObject::connect(field, &WordAutocompleteField::committed, field, [this] { ++commits; });
        window.show();
        field->show();
        window.activateWindow();
        // Focus is requested after the window is shown and activated, and the events are then
        // processed, so typing starts from a settled state.
        field->lineEdit()->setFocus();
        processPendingEvents();
        return field;
    }
    void type(const QString &text)
    {
        QTest::keyClicks(field->lineEdit(), text);
        processPendingEvents();
    }
    // The list may not exist at all or may exist hidden; both count as not shown.
    bool listShown() const { return field->suggestionList() && field->suggestionList()->isVisible(); }
    QStringList listedWords() const
    {
        // Reads the list's contents whether or not it is visible, so an empty result does not by
        // itself mean that the list is closed.
        QStringList words;
        if (field->suggestionList())
            for (const ImageSuggestion &s : field->suggestionList()->suggestions())
                words << s.word;
        return words;
    }

    std::shared_ptr<ScriptedCatalogue> catalogue = std::make_shared<ScriptedCatalogue>();
    QWidget window;
    // Not owned through this pointer: the field is a descendant of the window, which destroys it.
    WordAutocompleteField *field = nullptr;
    std::vector<Picked> picks;
    int commits = 0;
};

// Fast typing: the answer to an older text that arrives after the newer one is dropped.
TEST_F(WordAutocompleteFieldTest, OnlyTheNewestTextsAnswerCounts)
{
    makeField();
    catalogue->holding = true;
    type(QStringLiteral("ca"));
    type(QStringLiteral("t"));
    // Typing goes letter by letter, yet "c" alone is missing here because it is below the minimum
    // length. The position in this list is the index used to release an answer.
    ASSERT_EQ(catalogue->queries, (std::vector<QString>{QStringLiteral("ca"), QStringLiteral("cat")}));
    EXPECT_TRUE(field->isSearching());

    // Answers are released newest first. The answer for "cat" ends the search; the one for "ca",
    // arriving afterwards, must neither replace the list with cat and car nor restart the spinner.
    catalogue->release(1);
    processPendingEvents();
    EXPECT_FALSE(field->isSearching());
    EXPECT_EQ(listedWords(), (QStringList{QStringLiteral("cat"), QStringLiteral("catch")}));

    catalogue->release(0);
    processPendingEvents();
    EXPECT_EQ(listedWords(), (QStringList{QStringLiteral("cat"), QStringLiteral("catch")}));
    EXPECT_FALSE(field->isSearching());
}

// Below the minimum length (after trimming) nothing is searched, and a running search or shown
// list goes away.
TEST_F(WordAutocompleteFieldTest, ShortTextsSearchNothingAndClearTheList)
{
    makeField();
    // Three characters, but one letter once trimmed, so no query goes out.
    type(QStringLiteral(" c "));
    EXPECT_TRUE(catalogue->queries.empty());
    EXPECT_FALSE(field->isSearching());
    EXPECT_FALSE(listShown());

    field->lineEdit()->clear();
    type(QStringLiteral("ca"));
    ASSERT_TRUE(listShown());
    field->lineEdit()->backspace();
    processPendingEvents();
    EXPECT_FALSE(listShown()) << "one letter removes the list";

    catalogue->holding = true;
    // The backspace above left "c" in the field, so this letter makes "ca" again, now with its
    // answer held back.
    type(QStringLiteral("a"));
    ASSERT_TRUE(field->isSearching());
    field->lineEdit()->backspace();
    processPendingEvents();
    EXPECT_FALSE(field->isSearching()) << "the spinner goes with the search";
    catalogue->releaseAll();
    processPendingEvents();
    EXPECT_FALSE(listShown()) << "the late answer opens nothing";
}

TEST_F(WordAutocompleteFieldTest, NoResultsAndFailedSearchesShowNoList)
{
    // "xy" is scripted to fail, while "zz" simply has no answer scripted. Both must end without a
    // list, and the failure must also stop the spinner. The successful "ca" between them shows
    // that an empty result does not block later searches.
    catalogue->failing = {QStringLiteral("xy")};
    makeField();
    type(QStringLiteral("zz"));
    EXPECT_FALSE(listShown());
    field->lineEdit()->clear();
    type(QStringLiteral("ca"));
    ASSERT_TRUE(listShown());
    field->lineEdit()->clear();
    type(QStringLiteral("xy"));
    EXPECT_FALSE(listShown());
    EXPECT_FALSE(field->isSearching());
}

TEST_F(WordAutocompleteFieldTest, TextSetByTheOwnerSearchesLikeTypedText)
{
    makeField();
    field->setText(QStringLiteral("cat"));
    processPendingEvents();
    // The text arrives whole, so there is a single query and none for "ca" on the way.
    EXPECT_EQ(catalogue->queries, std::vector<QString>{QStringLiteral("cat")});
    EXPECT_TRUE(listShown());
}

// A pick puts the word in the field, closes the list, searches nothing, and reports the
// category: none without a name, noun for a name nobody knows.
TEST_F(WordAutocompleteFieldTest, APickReportsItsCategoryWithoutANewSearch)
{
    // The four rows cover a known name, an unknown one that falls back to noun, no name at all,
    // and an upper-case DESCRIPTOR that is read as adjective.
    catalogue->answers[QStringLiteral("bo")] = {catalogueEntry(QStringLiteral("book"), QStringLiteral("verb")),
                                                catalogueEntry(QStringLiteral("bowl"), QStringLiteral("kitchenware")),
                                                catalogueEntry(QStringLiteral("box")),
                                                catalogueEntry(QStringLiteral("boy"), QStringLiteral("DESCRIPTOR"))};
    const struct {
        int row;
        std::optional<WordCategory> category;
    } cases[] = {{0, WordCategory::verb}, {1, WordCategory::noun}, {2, std::nullopt}, {3, WordCategory::adjective}};
    makeField();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.row);
        picks.clear();
        // The same field serves all four rounds, so the previous pick is cleared before typing.
        // The count of searches is taken after the list has opened, which leaves any further query
        // to the pick itself.
        field->lineEdit()->clear();
        type(QStringLiteral("bo"));
        ASSERT_TRUE(listShown());
        const std::size_t searches = catalogue->queries.size();
        // Copied before the click, since the pick closes the list.
        const QString expected = field->suggestionList()->suggestions()[std::size_t(c.row)].word;
        auto *rows = field->suggestionList()->findChild<QListWidget *>();
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualItemRect(rows->item(c.row)).center());
        processPendingEvents();
        ASSERT_EQ(picks.size(), 1u);
        EXPECT_EQ(picks[0].word, expected);
        EXPECT_EQ(picks[0].category, c.category);
        EXPECT_EQ(field->text(), expected);
        EXPECT_EQ(catalogue->queries.size(), searches) << "the picked word starts no search";
        EXPECT_FALSE(listShown());
        // The counter is not reset between rounds, so this holds for all picks so far.
        EXPECT_EQ(commits, 0) << "a press on the list is not a press outside";
    }
}

// The list opens under the field unless under 140 px remain below and over 140 above; it is
// as wide as the field and 4 px away from it.
TEST_F(WordAutocompleteFieldTest, TheListOpensAboveOnlyNearTheBottomEdge)
{
    // The window is 500 high and the field 48. At 300 there are 500 - 348 = 152 pixels below,
    // enough to stay under the field; at 340 just 112 remain with 340 above, so the list flips.
    const struct {
        int fieldTop;
        bool above;
    } cases[] = {{20, false}, {300, false}, {340, true}, {440, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fieldTop);
        // Removes the field of the previous round, which would otherwise stay in the window beside
        // the new one. In the first round the pointer is null and delete does nothing.
        delete field;
        makeField(c.fieldTop);
        type(QStringLiteral("ca"));
        ASSERT_TRUE(listShown());
        const QRect list = field->suggestionList()->geometry();
        EXPECT_EQ(field->listIsAbove(), c.above);
        EXPECT_EQ(list.width(), 300);
        EXPECT_EQ(list.left(), 20);
        // The 4 pixel gap is measured from the near edge: above a field at 340 the first row past
        // the list is 336, and below a field at 20 the list starts at 72.
        if (c.above)
            EXPECT_EQ(list.bottom() + 1, c.fieldTop - 4);
        else
            EXPECT_EQ(list.top(), c.fieldTop + 48 + 4);
        EXPECT_LE(list.height(), 220);
    }
}

TEST_F(WordAutocompleteFieldTest, TheListFollowsTheFieldAndStaysWithin220Pixels)
{
    std::vector<ImageSuggestion> many;
    // Thirty answers exceed both limits: the list keeps 20 of them and, being too tall for these,
    // stops at 220 pixels and scrolls.
    for (int i = 0; i < 30; ++i)
        many.push_back(catalogueEntry(QStringLiteral("word%1").arg(i)));
    catalogue->answers[QStringLiteral("wo")] = many;
    makeField();
    type(QStringLiteral("wo"));
    ASSERT_TRUE(listShown());
    EXPECT_EQ(field->suggestionList()->suggestions().size(), 20u) << "at most maxSuggestions";
    EXPECT_EQ(field->suggestionList()->height(), 220);
    // Moved while the list is open, so the list has to track its field: 60 + 48 + 4 = 112.
    field->move(20, 60);
    processPendingEvents();
    EXPECT_EQ(field->suggestionList()->geometry().top(), 60 + 48 + 4);
}

// Typing is finished by Enter and by a press outside the field and its list; Enter on a row
// reached with the arrow keys picks it instead.
TEST_F(WordAutocompleteFieldTest, EnterAndPressesOutsideCommit)
{
    // An empty part of the window to press on, placed clear of the field and created before it.
    auto *outside = new QWidget(&window);
    outside->setGeometry(20, 400, 100, 40);
    makeField();
    QString submitted;
    QObject::connect(field, &WordAutocompleteField::submitted, field, [&](const QString &t) { submitted = t; });

    type(QStringLiteral("ca"));
    ASSERT_TRUE(listShown());
    // No row has been chosen with the arrows, so Enter submits the typed text as it stands.
    QTest::keyClick(field->lineEdit(), Qt::Key_Return);
    processPendingEvents();
    EXPECT_EQ(commits, 1);
    EXPECT_EQ(submitted, QStringLiteral("ca"));
    EXPECT_FALSE(listShown());

    QTest::mouseClick(field->lineEdit(), Qt::LeftButton);
    EXPECT_EQ(commits, 1) << "a press on the field itself";
    QTest::mouseClick(outside, Qt::LeftButton);
    EXPECT_EQ(commits, 2);

    // The press outside ended the edit, so focus is given back before a new one starts.
    field->lineEdit()->setFocus();
    processPendingEvents();
    field->lineEdit()->clear();
    type(QStringLiteral("cat"));
    ASSERT_TRUE(listShown());
    // The first Down reaches "cat" and the second "catch". Enter then picks that row, and the
    // commit count stays at 2.
    QTest::keyClick(field->lineEdit(), Qt::Key_Down);
    QTest::keyClick(field->lineEdit(), Qt::Key_Down);
    QTest::keyClick(field->lineEdit(), Qt::Key_Return);
    processPendingEvents();
    EXPECT_EQ(commits, 2);
    ASSERT_EQ(picks.size(), 1u);
    EXPECT_EQ(picks[0].word, QStringLiteral("catch"));

    // The pick left "catch" in the field, so this makes "catcher", which has no scripted answer
    // and therefore no list.
    type(QStringLiteral("er"));
    ASSERT_TRUE(field->suggestionList() == nullptr || !listShown());
    field->setText(QStringLiteral("ca"));
    processPendingEvents();
    ASSERT_TRUE(listShown());
    QTest::keyClick(field->lineEdit(), Qt::Key_Escape);
    EXPECT_FALSE(listShown()) << "Escape closes the list";
    EXPECT_EQ(commits, 2) << "without finishing the typing";
}

// A press reaches the window first, and a widget that takes the focus on a click takes it from
// the field before the press reaches the widget: the press still ends the edit, and a press on
// the list still picks.
TEST_F(WordAutocompleteFieldTest, APressOnAWidgetThatTakesTheFocusCommits)
{
    // A line edit accepts focus on a click, unlike the plain widget used as the outside area in
    // the test above.
    auto *other = new QLineEdit(&window);
    other->setGeometry(20, 400, 200, 40);
    makeField();
    type(QStringLiteral("ca"));
    ASSERT_TRUE(listShown());

    QWidget *row = field->suggestionList();
    const QPoint onList = row->mapTo(&window, QPoint(row->width() / 2, 12));
    // Sent to the native window instead of a widget, so that Qt itself finds the target and moves
    // the focus as it does for a real press. Twelve pixels below the list's top edge is meant to
    // hit its first row.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, onList);
    processPendingEvents();
    EXPECT_EQ(commits, 0) << "a press on the list is not a press outside";

    field->lineEdit()->setFocus();
    // A further letter after the pick gives the next press an edit to finish.
    type(QStringLiteral("t"));
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, other->geometry().center());
    processPendingEvents();
    EXPECT_EQ(commits, 1);
    EXPECT_TRUE(other->hasFocus());
    EXPECT_FALSE(listShown());
}

// A window the system never activated (a bare X display) gives the field no focus events, yet
// the typed word must still end with a press elsewhere.
TEST_F(WordAutocompleteFieldTest, APressOutsideCommitsAlsoInAnInactiveWindow)
{
    auto *outside = new QWidget(&window);
    outside->setGeometry(20, 400, 100, 40);
    makeField();
    // Another window takes the activation: the field keeps its place as its window's focus.
    QWidget other;
    other.resize(100, 100);
    other.show();
    other.activateWindow();
    processPendingEvents();
    // These two conditions are the situation under test: the window is inactive, yet the line edit
    // is still its focus widget. If either failed, the commit below could come from an ordinary
    // loss of focus.
    ASSERT_FALSE(window.isActiveWindow());
    ASSERT_EQ(window.focusWidget(), field->lineEdit());

    type(QStringLiteral("ca"));
    ASSERT_TRUE(listShown());
    QTest::mouseClick(outside, Qt::LeftButton);
    EXPECT_EQ(commits, 1);
    EXPECT_FALSE(listShown());
    // With the edit already finished, a second press outside has nothing left to commit.
    QTest::mouseClick(outside, Qt::LeftButton);
    EXPECT_EQ(commits, 1) << "one press ends one edit";
}

TEST_F(WordAutocompleteFieldTest, TheListClosesWhenTheScrollViewAroundScrolls)
{
    auto *scroll = new QScrollArea(&window);
    scroll->setGeometry(0, 0, 400, 300);
    auto *content = new QWidget;
    // Content 900 high in a view of 300 gives the scroll bar the range it needs to move by 40
    // below.
    content->setMinimumSize(380, 900);
    scroll->setWidget(content);
    WordAutocompleteField::Options options;
    options.dismissOnScroll = true;
    // Built by hand because makeField would parent the field to the window, where scrolling would
    // not move it. The pick and commit records are not connected here.
    field = new WordAutocompleteField(catalogue, options, content);
    field->setGeometry(20, 20, 300, 48);
    window.show();
    window.activateWindow();
    field->lineEdit()->setFocus();
    processPendingEvents();

    type(QStringLiteral("ca"));
    ASSERT_TRUE(listShown());
    // The scroll bar is moved from code, so the list must close because of the scrolling itself,
    // with no press or key involved.
    scroll->verticalScrollBar()->setValue(40);
    processPendingEvents();
    EXPECT_FALSE(listShown());
}

} // namespace
} // namespace kivoru
