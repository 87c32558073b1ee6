/*
 * Exercises the board search field in two settings: alone in a small window with its own provider
 * container, and inside a started home screen where its text decides which cards are visible. The
 * field and boardSearchQueryProvider have to stay in step both ways, so the tests write through
 * one and read through the other. The field's own writes are checked at once, while changes to the
 * home screen's sections and cards arrive through the event loop and are polled for with
 * waitUntil.
 */
#include "presentation/home/board_search_bar.h"

#include "home_screen_fixture.h"
#include "presentation/home/board_card.h"
#include "presentation/home/home_board_sections.h"
#include "presentation/home/home_providers.h"
#include "presentation/home/section_expand_notifier.h"
#include "support/bounded_task.h"

#include <QAction>
#include <QPointer>
#include <QTest>

#include <optional>

namespace kivoru {
namespace {

using test::HomeScreenFixture;
using test::processPendingEvents;
using test::waitUntil;

// The window is shown and activated before each test because a widget in an inactive window does
// not get the keyboard focus that the clear-button test relies on.
class BoardSearchBarTest : public testing::Test {
protected:
    void SetUp() override
    {
        window.resize(400, 80);
        window.show();
        window.activateWindow();
        processPendingEvents();
    }
    QString query() { return container.read(boardSearchQueryProvider); }

    // Members are destroyed in reverse order: the window goes before the container and takes its
    // child, the bar, with it, so the container outlives the widget built on it.
    ProviderContainer container;
    QWidget window;
    BoardSearchBar *bar = new BoardSearchBar(container, &window);
};

// What typing writes: the text as typed, at once; the clear button while there is text; the
// direction of the text's script.
TEST_F(BoardSearchBarTest, TypingWritesTheTextAsItIs)
{
    // Two spaces count as text, so the clear button shows, yet they hold no letters and leave the
    // direction unchecked. The mixed case starts with three Latin letters followed by eight Hebrew
    // ones and is still expected right to left, so the first letter alone does not decide.
    const struct {
        const char *typed;
        bool clearShown;
        // None for a text without letters, which follows the interface's script.
        std::optional<Qt::LayoutDirection> direction;
    } cases[] = {
        {"  ", true, std::nullopt},      {" cat ", true, Qt::LeftToRight},
        {"חתול", true, Qt::RightToLeft}, {"cat חתול חתול", true, Qt::RightToLeft},
        {"قطة", true, Qt::RightToLeft},  {"", false, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        // insert() adds at the cursor, so without this the cases would pile up in one text. In the
        // last case nothing is inserted, and its checks rest on clear() having emptied the
        // provider too.
        bar->clear();
        bar->insert(QString::fromUtf8(c.typed));
        EXPECT_EQ(query(), QString::fromUtf8(c.typed)) << "written without waiting or trimming";
        EXPECT_EQ(bar->clearAction()->isVisible(), c.clearShown);
        if (c.direction) {
            EXPECT_EQ(bar->layoutDirection(), *c.direction);
        }
    }
}

TEST_F(BoardSearchBarTest, TheClearButtonEmptiesFieldAndTextAndDropsTheFocus)
{
    bar->setFocus();
    QTest::keyClicks(bar, QStringLiteral("food"));
    // Without this the later check that the focus is gone would also pass for a bar that never had
    // it.
    ASSERT_TRUE(test::waitUntil([&] { return bar->hasFocus(); }));
    bar->clearAction()->trigger();
    EXPECT_EQ(bar->text(), QString());
    EXPECT_EQ(query(), QString());
    EXPECT_FALSE(bar->hasFocus());
    EXPECT_FALSE(bar->clearAction()->isVisible());
}

TEST_F(BoardSearchBarTest, ATextEmptiedElsewhereEmptiesTheField)
{
    QTest::keyClicks(bar, QStringLiteral("food"));
    // Writes to the provider directly, past the bar, so the field can only empty by listening to
    // it.
    container.read(boardSearchQueryProvider.notifier())->setState(QString());
    processPendingEvents();
    EXPECT_EQ(bar->text(), QString());
    EXPECT_FALSE(bar->clearAction()->isVisible());
}

using HomeSearchScreenTest = HomeScreenFixture;

// Typed in the home's bar, a text shows the boards found by name and by tile word, in that
// order; emptied, the sections come back.
TEST_F(HomeSearchScreenTest, TheBarsTextShowsTheFoundBoards)
{
    start();
    // The name match is the older board, and "my boards" lists the newer first.
    add(test::namedBoard(QStringLiteral("named"), QStringLiteral("Giraffes")));
    add(test::namedBoard(QStringLiteral("worded"), QStringLiteral("Stuff")));
    // The board's own name, "Stuff", does not contain the search text, so this tile's word is what
    // has to bring it up. "GIRA" matches "Giraffes" and "giraffe" only if case is ignored.
    addTile(TileEntity{.id = QStringLiteral("t1"), .boardId = QStringLiteral("worded"), .wordHebrew = "giraffe"});
    ASSERT_NE(waitForCard(QStringLiteral("worded")), nullptr);
    auto *bar = home()->findChild<BoardSearchBar *>();
    ASSERT_NE(bar, nullptr);
    QTest::keyClicks(bar, QStringLiteral("GIRA"));
    // Hidden cards are skipped, since a search may hide a card without deleting it. The order is
    // that of the widget tree as findChildren walks it, not of positions on the screen.
    const auto shownCards = [&] {
        std::vector<QString> ids;
        for (BoardCard *card : home()->sections()->findChildren<BoardCard *>())
            if (card->isVisible())
                ids.push_back(card->board()->id);
        return ids;
    };
    // A section that was deleted and one that is merely hidden both count as not shown.
    const auto myBoardsShown = [&] {
        auto *section = home()->sections()->findChild<QWidget *>(QStringLiteral("home-section-") +
                                                                 SectionExpandNotifier::kMyBoards);
        return section && section->isVisible();
    };
    EXPECT_TRUE(test::waitUntil([&] { return !myBoardsShown(); })) << "search results stand alone";
    EXPECT_TRUE(test::waitUntil([&] { return shownCards() == std::vector<QString>{"named", "worded"}; }));
    const auto noneShown = [&] {
        auto *none = home()->sections()->findChild<QLabel *>(QStringLiteral("home-search-none"));
        return none && none->isVisible() && none->text() == QStringLiteral("No boards found");
    };
    EXPECT_FALSE(noneShown());
    // The keys add to what is already there, making the text "GIRAZZ", which neither the name nor
    // the tile word contains.
    QTest::keyClicks(bar, QStringLiteral("ZZ"));
    EXPECT_TRUE(test::waitUntil(noneShown)) << "a text matching nothing says so";
    EXPECT_TRUE(shownCards().empty());
    bar->clearAction()->trigger();
    EXPECT_TRUE(test::waitUntil(myBoardsShown));
}

// A write to a board of one section rebuilds that section only: the others keep their cards.
TEST_F(HomeSearchScreenTest, AWriteToAnotherSectionsBoardKeepsThisSectionsCards)
{
    start();
    add(test::namedBoard(QStringLiteral("own"), QStringLiteral("Food")));
    BoardEntity shape = test::namedBoard(QStringLiteral("tp"), QStringLiteral("Shape"), {.isTemplate = true});
    add(shape);
    // A QPointer turns null when its widget is deleted, which lets the test tell a card that was
    // kept from one that was rebuilt.
    const QPointer<BoardCard> ownCard = waitForCard(QStringLiteral("own"));
    ASSERT_TRUE(ownCard);
    const QString templatesName = QStringLiteral("home-section-") + SectionExpandNotifier::kTemplateBoards;
    const QPointer<QWidget> templates = home()->sections()->findChild<QWidget *>(templatesName);
    ASSERT_TRUE(templates);

    shape.name = QStringLiteral("Shapes");
    test::runWithin(container->read(boardRepositoryProvider)->updateBoard(shape));
    // The rebuild has to be seen first: checked any earlier, the card of the other section would
    // still be there whatever the write goes on to rebuild.
    ASSERT_TRUE(test::waitUntil([&] { return templates.isNull(); })) << "the templates section is built anew";
    EXPECT_TRUE(ownCard) << "my boards' card stays";
    EXPECT_EQ(home()->sections()->cardFor(QStringLiteral("own")), ownCard.data());
}

} // namespace
} // namespace kivoru
