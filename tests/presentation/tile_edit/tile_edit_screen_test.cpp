// The tile editor page over a real store: its two layouts and the switch between them, the live
// preview, and the ways out (save, a refused save, delete, cancel).

#include "presentation/home/home_tools_fixture.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/tile_edit/appearance_panel.h"
#include "presentation/tile_edit/tile_edit_screen.h"
#include "presentation/tiles/word_tile.h"
#include "presentation/widgets/snack_bar.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace kivoru {
namespace {

using test::processPendingEvents;
using test::waitUntil;

// Runs `tilePreviewSize` over a table of spans and rooms, then checks the text that `tileSpanText`
// gives for a span. No widget or store is needed, since both are plain functions.
TEST(TilePreviewSizeTest, FitsTheSpansIntoTheLayoutsRoom)
{
    struct Case {
        int columns;
        int rows;
        double maxWidth;
        double maxHeight;
        double width;
        double height;
    };
    // A single cell is 1.4 times as wide as high. In a 340 by 300 room it stays at 224 by 160,
    // although 340 by 242.86 would fit, and in 120 by 84 the height limits it: 84 * 1.4 = 117.6.
    // The numbers for two cells work out with the second one counting as 1.05: 340 / (2.05 * 1.4)
    // = 118.47 high, and 300 * 1.4 / 2.05 = 204.88 wide.
    const Case cases[] = {
        {1, 1, 340, 300, 224, 160},
        {1, 1, 120, 84, 117.6, 84},
        {2, 1, 340, 300, 340, 118.47},
        {1, 2, 340, 300, 204.88, 300},
    };
    for (const Case &c : cases) {
        const QSizeF size = tilePreviewSize(c.columns, c.rows, c.maxWidth, c.maxHeight);
        // The table holds values rounded to two decimals, such as 118.47 for 118.4668, so an exact
        // comparison would fail.
        EXPECT_NEAR(size.width(), c.width, 0.01) << c.columns << "x" << c.rows;
        EXPECT_NEAR(size.height(), c.height, 0.01) << c.columns << "x" << c.rows;
    }
    // A tile of one cell has no span text. The larger spans use the sign "×" rather than the
    // letter x, hence the UTF-8 decoding.
    EXPECT_EQ(tileSpanText(1, 1), QString());
    EXPECT_EQ(tileSpanText(2, 1), QString::fromUtf8("2×1"));
    EXPECT_EQ(tileSpanText(2, 3), QString::fromUtf8("2×3"));
}

// Holds one open page at a time and records how it closes. Each test calls `open`, works the page
// through its accessors, then reads `closes` and `results`.
class TileEditScreenTest : public test::HomeToolsFixture {
protected:
    TileEditScreenTest()
    {
        // The tests compare literal English texts such as "Edit tile", so the language must not
        // depend on the machine.
        setLocalizationScope(&window, QLocale(QStringLiteral("en")));
        auto *layout = new QVBoxLayout(&window);
        // Without margins the page gets the window's full size, which the tests at 599 and 600
        // pixels rely on.
        layout->setContentsMargins(0, 0, 0, 0);
    }
    ~TileEditScreenTest() override
    {
        // The page goes while the window, the container and the members its callback writes to
        // still exist. Events left over then run before the base fixture is torn down.
        delete screen;
        processPendingEvents();
    }

    // Without a tile the request is for a new one at cell 1, 1 of a 6 by 4 grid; with a tile the
    // page edits that one.
    TileEditRequest request(TileEntityPtr tile = nullptr) const
    {
        TileEditRequest made;
        made.boardId = QStringLiteral("board-1");
        made.tile = std::move(tile);
        made.gridColumn = 1;
        made.gridRow = 1;
        made.gridColumns = 6;
        made.gridRows = 4;
        return made;
    }
    // The span of 2 by 3 is what the page's span label must show as "2×3", and "t1" is the id that
    // a delete must hand back.
    static TileEntityPtr existingTile()
    {
        TileEntity tile;
        tile.id = QStringLiteral("t1");
        tile.boardId = QStringLiteral("board-1");
        tile.wordHebrew = QStringLiteral("apple");
        tile.gridColumnSpan = 2;
        tile.gridRowSpan = 3;
        tile.source = QStringLiteral("manual");
        return std::make_shared<const TileEntity>(tile);
    }
    // Replaces whatever page was open and resets the records, so a test can call it several times
    // and `closes` counts for the latest page alone.
    TileEditScreen *open(TileEditRequest made, QSize size = QSize(1200, 800))
    {
        delete screen;
        results.clear();
        closes = 0;
        // The callback just records the result and leaves the page in the window, which lets a
        // test click a button again after the page has closed.
        screen = new TileEditScreen(container, std::move(made), nullptr,
                                    [this](QWidget *, std::optional<TileEditResult> result) {
                                        ++closes;
                                        results.push_back(std::move(result));
                                    });
        window.layout()->addWidget(screen);
        window.resize(size);
        window.show();
        // Showing and resizing post events whose handling can post more, so several turns run
        // before a test reads the layout.
        for (int turn = 0; turn < 3; ++turn)
            processPendingEvents();
        return screen;
    }
    // Resizes the page that is already open, where `open` would build a new one and lose what was
    // typed.
    void resizeTo(QSize size)
    {
        window.resize(size);
        for (int turn = 0; turn < 3; ++turn)
            processPendingEvents();
    }

    // Becomes null when the page is destroyed, so the deletes in `open` and the destructor do
    // nothing if there is no page.
    QPointer<TileEditScreen> screen;
    // One entry per close; an entry without a value means the page was cancelled.
    std::vector<std::optional<TileEditResult>> results;
    int closes = 0;
};

// 599 is a phone, 600 is not; crossing the boundary builds the panels anew and keeps what was
// typed. Delete and the report button are there only for an existing tile.
TEST_F(TileEditScreenTest, TheLayoutFollowsTheWindowAndTheStateSurvives)
{
    struct Case {
        const char *name;
        bool existing;
        QSize size;
        bool phone;
    };
    // The width stays at 1000 or more, so it is the height that turns the page into the phone
    // layout: 599 does, 600 does not.
    const Case cases[] = {
        {"new, wide", false, {1200, 800}, false},         {"existing, wide", true, {1200, 800}, false},
        {"new, 599 high", false, {1000, 599}, true},      {"existing, 599 high", true, {1000, 599}, true},
        {"existing, 600 high", true, {1000, 600}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        open(request(c.existing ? existingTile() : nullptr), c.size);
        EXPECT_EQ(screen->isPhoneLayout(), c.phone);
        EXPECT_EQ(screen->deleteButton() != nullptr, c.existing);
        EXPECT_EQ(screen->reportButton() != nullptr, c.existing);
        EXPECT_EQ(screen->tabs() != nullptr, c.phone);
        EXPECT_EQ(screen->titleLabel()->text(), c.existing ? QString("Edit tile") : QString("New tile"));
        EXPECT_EQ(screen->saveButton()->text(), c.existing ? QString("Save") : QString("Add"));
        EXPECT_EQ(screen->spanLabel()->text(), c.existing ? QString::fromUtf8("2×3") : QString());
    }

    open(request(), {1200, 800});
    // Typed through key events, so the text takes the same path into the page's state as a user's
    // input.
    QTest::keyClicks(screen->wordField(), QStringLiteral("ban"));
    resizeTo({1000, 599});
    ASSERT_TRUE(screen->isPhoneLayout());
    // The field is asked for again because the switch built new panels, and a pointer taken before
    // it could be dangling.
    EXPECT_EQ(screen->wordField()->text(), QString("ban"));
    // The tabs switch the panels; both stay alive.
    QPointer<QLineEdit> word = screen->wordField();
    // `word` would turn null if changing tabs destroyed the field, so the assertion below must
    // come before it is read.
    screen->tabs()->setCurrentIndex(1);
    EXPECT_EQ(screen->tabPages()->currentIndex(), 1);
    screen->tabs()->setCurrentIndex(0);
    ASSERT_TRUE(word);
    EXPECT_EQ(word->text(), QString("ban"));
    resizeTo({1200, 800});
    EXPECT_FALSE(screen->isPhoneLayout());
    EXPECT_EQ(screen->wordField()->text(), QString("ban"));
}

// The preview follows every keystroke and every appearance change.
TEST_F(TileEditScreenTest, ThePreviewFollowsTheEdits)
{
    open(request());
    ASSERT_TRUE(screen->preview());
    // An empty word is shown as "..." in the preview.
    EXPECT_EQ(screen->preview()->tile().wordHebrew, QString("..."));
    EXPECT_EQ(screen->preview()->size(), QSize(224, 160));
    // The leading space shows that the preview trims the word: " pear" becomes "pear".
    QTest::keyClicks(screen->wordField(), QStringLiteral(" pear"));
    EXPECT_EQ(screen->preview()->tile().wordHebrew, QString("pear"));
    // Emitting the panel's signal stands in for picking a colour. The new value must reach the
    // preview and also come back to the panel as its input.
    emit screen->appearancePanel()->backgroundColorChanged(QStringLiteral("#FFCDD2"));
    EXPECT_EQ(screen->preview()->tile().backgroundColor, QString("#FFCDD2"));
    EXPECT_EQ(screen->appearancePanel()->inputs().backgroundColor, QString("#FFCDD2"));
    emit screen->appearancePanel()->shapeChanged(TileShape::circle);
    EXPECT_EQ(screen->preview()->tile().tileShape, TileShape::circle);
}

TEST_F(TileEditScreenTest, TheWaysOut)
{
    // A blank word is refused in an error snack bar; the page stays.
    open(request());
    QTest::keyClicks(screen->wordField(), QStringLiteral("   "));
    QTest::mouseClick(screen->saveButton(), Qt::LeftButton);
    // The snack bar may not be there right after the click, so the test waits for it before
    // reading its message.
    ASSERT_TRUE(waitUntil([&] { return SnackBar::current(screen) != nullptr; }));
    EXPECT_EQ(SnackBar::current(screen)->message(), QString("Please enter a word"));
    EXPECT_TRUE(SnackBar::current(screen)->isError());
    EXPECT_EQ(closes, 0);

    // A word saves a new tile at the tapped cell.
    screen->wordField()->setText(QStringLiteral("  pear "));
    QTest::mouseClick(screen->saveButton(), Qt::LeftButton);
    // Saving may finish after the click returns, so the close is waited for, unlike the delete and
    // cancel below.
    ASSERT_TRUE(waitUntil([&] { return closes == 1; }));
    ASSERT_TRUE(results.front());
    // `get_if` gives null if the page closed with another kind of result, so a wrong way out fails
    // the assertion instead of throwing.
    const auto *saved = std::get_if<TileEditSaved>(&*results.front());
    ASSERT_TRUE(saved);
    // The spaces around "  pear " are gone from the saved word.
    EXPECT_EQ(saved->tile.wordHebrew, QString("pear"));
    EXPECT_EQ(saved->tile.boardId, QString("board-1"));
    EXPECT_EQ(saved->tile.gridColumn, 1);
    EXPECT_EQ(saved->tile.gridRow, 1);
    EXPECT_EQ(saved->tile.source, QString("manual"));

    // Delete hands back the tile's id at once; cancel hands back nothing.
    open(request(existingTile()));
    QTest::mouseClick(screen->deleteButton(), Qt::LeftButton);
    ASSERT_EQ(closes, 1);
    ASSERT_TRUE(results.front());
    EXPECT_EQ(std::get<TileEditDeleted>(*results.front()).id, QString("t1"));

    open(request(existingTile()));
    QTest::mouseClick(screen->cancelButton(), Qt::LeftButton);
    ASSERT_EQ(closes, 1);
    // The close is reported, but its result is empty, which tells a cancel from a save or a
    // delete.
    EXPECT_FALSE(results.front());
    // A page closes once.
    QTest::mouseClick(screen->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(closes, 1);
}

// Both layouts in every language, saved next to the test binary (tile_edit_shots/*.png).
TEST_F(TileEditScreenTest, ScreenshotsOfBothLayoutsInEveryLanguage)
{
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/tile_edit_shots");
    QDir().mkpath(dir);
    for (const char *locale : {"en", "he", "ar"}) {
        // 560 is below the 600 boundary, so the second size gives the phone layout and each
        // language gets one picture of each.
        for (const QSize size : {QSize(1280, 800), QSize(900, 560)}) {
            setLocalizationScope(&window, QLocale(QString::fromLatin1(locale)));
            open(request(existingTile()), size);
            // The condition is never true, so this simply gives the page time to settle before it
            // is grabbed; the result does not matter.
            waitUntil([] { return false; }, 200);
            const QString name = QStringLiteral("/tile_edit_%1_%2.png")
                                     .arg(QString::fromLatin1(locale), screen->isPhoneLayout() ? "phone" : "tablet");
            // The picture is not compared with anything; the test fails only if it cannot be
            // written.
            ASSERT_TRUE(window.grab().save(dir + name));
        }
    }
}

} // namespace
} // namespace kivoru
