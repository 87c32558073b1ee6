/*
 * Plays the folder dialogs with simulated clicks and keys and checks what they hand back: name and
 * colour, boards to add, target folder, board border, delete confirmation. The show functions
 * return a task that has already put its dialog on the window, so a test acts on the dialog first
 * and only then waits for the answer. An answer without a value means the user backed out, while
 * an empty string is a real answer, "outside folders" or "no border". Each round of a loop must
 * end its dialog, as the next round looks for the open one again.
 */
#include "presentation/home/folder_dialogs.h"

#include "home_tools_fixture.h"
#include "presentation/home/collection_color_choices.h"
#include "support/bounded_task.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <vector>

namespace kivoru {
namespace {

using test::processPendingEvents;
using test::runWithin;
using test::valueWithin;
using test::waitUntil;

// A folder as the shared const entity the dialogs take. Without a colour the field stays unset,
// which the details dialog shows as the first swatch and the move dialog as the palette's primary.
BoardEntityPtr folderDialogFolder(const QString &id, const QString &name, std::optional<QString> color = std::nullopt)
{
    BoardEntity folder = test::namedBoard(id, name, {.folderColor = color});
    folder.isFolder = true;
    return std::make_shared<const BoardEntity>(std::move(folder));
}

// A board that isn't a folder; without a folderId it lies outside folders. A locked one is left
// out by addBoardsCandidates.
BoardEntityPtr folderDialogBoard(const QString &id, const QString &name, std::optional<QString> folderId = std::nullopt,
                                 bool locked = false)
{
    BoardEntity board = test::namedBoard(id, name, {.folderId = folderId});
    board.isLocked = locked;
    return std::make_shared<const BoardEntity>(std::move(board));
}

// Keeps the order and any duplicates, so comparing with a list checks the order as well as the
// content.
QStringList candidateIdsOf(const std::vector<BoardEntityPtr> &boards)
{
    QStringList ids;
    for (const BoardEntityPtr &board : boards)
        ids << board->id;
    return ids;
}

// Shows the window up front and finds parts of the open dialog. The finders search afresh at each
// call, because a pick shows the colour choices anew and a pointer kept from before would not be
// the one on screen.
class FolderDialogsTest : public test::HomeToolsFixture {
protected:
    FolderDialogsTest() { window.show(); }

    // Null if no dialog is open or it has no such child, so callers can assert on the result
    // before using it.
    template <typename T> T *inDialog(const QString &name)
    {
        DialogBarrier *dialog = openDialog();
        return dialog ? dialog->findChild<T *>(name) : nullptr;
    }
    // Null if no dialog is open or the open one has no colour choices. The waits after a pick test
    // for this before they read the swatches.
    CollectionColorChoices *choices()
    {
        DialogBarrier *dialog = openDialog();
        return dialog ? dialog->findChild<CollectionColorChoices *>() : nullptr;
    }
    // Index of the first selected swatch, or -1 if there is none, the value that the border cases
    // use for "No border". As the cases show, index 0 is #5A9A5A, 2 is #00897B and 5 is #E53935.
    static int markedSwatch(const CollectionColorChoices &shown)
    {
        for (std::size_t i = 0; i < shown.swatches().size(); ++i) {
            if (shown.swatches()[i]->isSelected())
                return int(i);
        }
        return -1;
    }
};

// One round of the name test. An empty `start` means creating a folder, any other editing one of
// that name; `answered` is read only where saving is enabled.
struct FolderNameCase {
    const char *label;
    QString start;
    QString typed;
    bool saveEnabled;
    QString answered;
};

TEST_F(FolderDialogsTest, DetailsSaveOnlyAFilledNameTrimmedAndCut)
{
    // Built from the limit itself, so the case with one more character stays exactly one over when
    // the limit changes. The final y must be missing from the answer.
    const QString longest(kFolderNameMaxLength, QLatin1Char('x'));
    const std::vector<FolderNameCase> cases{
        {"blank", {}, {}, false, {}},
        {"spaces only", {}, QStringLiteral("   "), false, {}},
        {"surrounding spaces", {}, QStringLiteral("  Games  "), true, QStringLiteral("Games")},
        {"one over the limit", {}, longest + QLatin1Char('y'), true, longest},
        {"folder's name emptied to spaces", QStringLiteral("Food"), QStringLiteral(" "), false, {}},
    };
    for (const FolderNameCase &c : cases) {
        SCOPED_TRACE(c.label);
        BoardEntityPtr folder = c.start.isEmpty() ? nullptr : folderDialogFolder(QStringLiteral("f"), c.start);
        // The dialog is open when this returns, but the task is still pending. Waiting on it
        // before a key or button has ended the dialog would get no answer.
        QCoro::Task<std::optional<FolderDetails>> asking = showFolderDetails(&window, language, folder);
        auto *field = inDialog<QLineEdit>(QStringLiteral("folder-name"));
        auto *save = inDialog<QPushButton>(QStringLiteral("save"));
        ASSERT_TRUE(field && save);
        EXPECT_EQ(field->text(), c.start);
        // With everything selected, the typed text replaces the folder's name. Where there is
        // nothing to type, Delete empties the field instead.
        field->selectAll();
        if (c.typed.isEmpty())
            QTest::keyClick(field, Qt::Key_Delete);
        else
            QTest::keyClicks(field, c.typed);
        EXPECT_EQ(save->isEnabled(), c.saveEnabled);
        // Return does what "Save" does; with a blank name it answers nothing and the dialog stays.
        QTest::keyClick(field, Qt::Key_Return);
        test::processPendingEvents();
        // With a blank name the task is still pending, so the round cancels the dialog itself.
        // That ends the task without a value and clears the window for the next case.
        if (!c.saveEnabled) {
            ASSERT_NE(openDialog(), nullptr);
            QTest::mouseClick(inDialog<QPushButton>(QStringLiteral("cancel")), Qt::LeftButton);
            EXPECT_FALSE(test::valueWithin(std::move(asking)).has_value());
            continue;
        }
        const std::optional<FolderDetails> answer = test::valueWithin(std::move(asking));
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->name, c.answered);
    }
}

// `startsMarked` and `picked` are swatch indexes. With `picked` unset, the colour marked at the
// start is saved as it is.
struct FolderColorCase {
    const char *label;
    BoardEntityPtr folder;
    int startsMarked;
    std::optional<int> picked;
    QString answered;
};

TEST_F(FolderDialogsTest, DetailsColourStartsAtTheFoldersOrTheFirstAndFollowsThePick)
{
    const std::vector<FolderColorCase> cases{
        {"new folder", nullptr, 0, std::nullopt, QStringLiteral("#5A9A5A")},
        {"folder without colour", folderDialogFolder(QStringLiteral("f"), QStringLiteral("Food")), 0, std::nullopt,
         QStringLiteral("#5A9A5A")},
        {"folder with red", folderDialogFolder(QStringLiteral("f"), QStringLiteral("Food"), QStringLiteral("#E53935")),
         5, std::nullopt, QStringLiteral("#E53935")},
        {"teal picked", folderDialogFolder(QStringLiteral("f"), QStringLiteral("Food")), 0, 2,
         QStringLiteral("#00897B")},
    };
    for (const FolderColorCase &c : cases) {
        SCOPED_TRACE(c.label);
        QCoro::Task<std::optional<FolderDetails>> asking = showFolderDetails(&window, language, c.folder);
        ASSERT_TRUE(choices());
        // The details dialog has no choice for "no colour", unlike the border dialog: a folder
        // without one is saved with the first swatch's.
        EXPECT_EQ(choices()->noneChoice(), nullptr);
        EXPECT_EQ(markedSwatch(*choices()), c.startsMarked);
        EXPECT_EQ(inDialog<QLabel>(QStringLiteral("title"))->text(),
                  c.folder ? QStringLiteral("Folder name and color") : QStringLiteral("Create folder"));
        if (c.picked) {
            QTest::mouseClick(choices()->swatches()[std::size_t(*c.picked)], Qt::LeftButton);
            // Waits until the pick is marked before saving. `choices()` is tested first because
            // the old choices may be gone before the new ones stand.
            ASSERT_TRUE(test::waitUntil([&] { return choices() && markedSwatch(*choices()) == *c.picked; }));
        }
        // Needed for the new folder, whose blank name would keep "Save" off. For the others the
        // text only changes the name, which isn't checked here.
        QTest::keyClicks(inDialog<QLineEdit>(QStringLiteral("folder-name")), QStringLiteral("Toys"));
        QTest::mouseClick(inDialog<QPushButton>(QStringLiteral("save")), Qt::LeftButton);
        const std::optional<FolderDetails> answer = test::valueWithin(std::move(asking));
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->color, c.answered);
    }
}

TEST(AddBoardsCandidatesTest, OffersLooseAndOtherFoldersBoardsInOrder)
{
    const BoardEntityPtr target = folderDialogFolder(QStringLiteral("f"), QStringLiteral("Food"));
    // Holds one entry for each reason to be left out: the target itself, another folder, a locked
    // board outside or inside a folder, and a board already in the target. The two that remain
    // must keep the order of this list.
    const std::vector<BoardEntityPtr> collection{
        folderDialogBoard(QStringLiteral("loose"), QStringLiteral("Loose")),
        target,
        folderDialogFolder(QStringLiteral("g"), QStringLiteral("Games")),
        folderDialogBoard(QStringLiteral("locked"), QStringLiteral("Locked"), std::nullopt, true),
        folderDialogBoard(QStringLiteral("inside"), QStringLiteral("Inside"), QStringLiteral("f")),
        folderDialogBoard(QStringLiteral("elsewhere"), QStringLiteral("Elsewhere"), QStringLiteral("g")),
        folderDialogBoard(QStringLiteral("lockedElsewhere"), QStringLiteral("Locked too"), QStringLiteral("g"), true),
    };
    EXPECT_EQ(candidateIdsOf(addBoardsCandidates(*target, collection)),
              (QStringList{QStringLiteral("loose"), QStringLiteral("elsewhere")}));
}

TEST_F(FolderDialogsTest, AddBoardsSearchKeepsHiddenTicksAndNamesTheHoldingFolder)
{
    const BoardEntityPtr target = folderDialogFolder(QStringLiteral("f"), QStringLiteral("Food"));
    const std::vector<BoardEntityPtr> collection{
        target,
        folderDialogFolder(QStringLiteral("g"), QStringLiteral("Games")),
        folderDialogBoard(QStringLiteral("cards"), QStringLiteral("Cards"), QStringLiteral("g")),
        folderDialogBoard(QStringLiteral("dice"), QStringLiteral("Dice")),
        folderDialogBoard(QStringLiteral("dinner"), QStringLiteral("dinner")),
    };
    // Built directly and not through showAddBoardsToFolder, so the test sees the signals
    // themselves and the dialog is still there after confirming, ready for the cancel at the end.
    AddBoardsToFolderDialog dialog(container, target, collection, &window);
    QStringList confirmed;
    int cancelled = 0;
    QObject::connect(&dialog, &AddBoardsToFolderDialog::confirmed, [&](const QStringList &ids) { confirmed = ids; });
    QObject::connect(&dialog, &AddBoardsToFolderDialog::cancelled, [&] { ++cancelled; });
    const auto row = [&](const QString &id) { return dialog.findChild<QWidget *>(QStringLiteral("add-board-") + id); };
    const auto subtitle = [&](const QString &id) {
        return row(id)->findChild<QLabel *>(QStringLiteral("subtitle"))->text();
    };
    auto *add = dialog.findChild<QPushButton *>(QStringLiteral("add"));
    auto *search = dialog.findChild<QLineEdit *>(QStringLiteral("search"));
    auto *empty = dialog.findChild<QLabel *>(QStringLiteral("empty"));
    ASSERT_TRUE(add && search && empty);
    ASSERT_TRUE(row(QStringLiteral("cards")) && row(QStringLiteral("dice")) && row(QStringLiteral("dinner")));
    EXPECT_EQ(row(QStringLiteral("g")), nullptr);
    EXPECT_EQ(dialog.findChild<QLabel *>(QStringLiteral("title"))->text(), QStringLiteral("Add boards · Food"));
    EXPECT_EQ(subtitle(QStringLiteral("cards")), QStringLiteral("Games"));
    EXPECT_EQ(subtitle(QStringLiteral("dice")), QStringLiteral("Outside folders"));
    EXPECT_EQ(row(QStringLiteral("dice"))->findChild<QWidget *>(QStringLiteral("board-row-preview"))->size(),
              QSize(64, 64));
    EXPECT_FALSE(add->isEnabled());
    EXPECT_EQ(add->text(), QStringLiteral("Add boards (0)"));

    // The dialog is shown, sized and laid out before the clicks, since QTest::mouseClick aims at
    // the middle of a widget and so depends on its geometry.
    dialog.show();
    dialog.resize(700, 500);
    test::processPendingEvents();
    QTest::mouseClick(row(QStringLiteral("cards")), Qt::LeftButton);
    // Hides the ticked Cards row: "DI" matches Dice and dinner whatever the case. Ticking dinner
    // then gives 2, because the hidden tick still counts.
    QTest::keyClicks(search, QStringLiteral("DI"));
    EXPECT_EQ(dialog.shownIds(), (QStringList{QStringLiteral("dice"), QStringLiteral("dinner")}));
    QTest::mouseClick(row(QStringLiteral("dinner")), Qt::LeftButton);
    EXPECT_EQ(add->text(), QStringLiteral("Add boards (2)"));
    EXPECT_TRUE(add->isEnabled());
    EXPECT_TRUE(empty->isHidden());

    search->clear();
    // Nothing matches, so the empty text appears although there are boards to add, and the count
    // stays at 2.
    QTest::keyClicks(search, QStringLiteral("zz"));
    EXPECT_TRUE(dialog.shownIds().isEmpty());
    EXPECT_FALSE(empty->isHidden());
    EXPECT_EQ(empty->text(), QStringLiteral("No more boards to add. Create a new board, then add it to the folder."));
    EXPECT_EQ(add->text(), QStringLiteral("Add boards (2)"));

    // Unticking leaves the other tick; the answer keeps the order of ticking.
    search->clear();
    // The rows come back with the cleared search and need their places before the next clicks.
    test::processPendingEvents();
    QTest::mouseClick(row(QStringLiteral("dice")), Qt::LeftButton);
    QTest::mouseClick(row(QStringLiteral("dinner")), Qt::LeftButton);
    EXPECT_TRUE(row(QStringLiteral("cards"))->findChild<QCheckBox *>()->isChecked());
    QTest::mouseClick(add, Qt::LeftButton);
    // The ticks went cards, dinner, dice, and then dinner was taken off again, which leaves cards
    // before dice.
    EXPECT_EQ(confirmed, (QStringList{QStringLiteral("cards"), QStringLiteral("dice")}));
    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("cancel")), Qt::LeftButton);
    EXPECT_EQ(cancelled, 1);
}

TEST_F(FolderDialogsTest, AddBoardsMovesTheTickedBoardsIntoTheFolderOnlyOnConfirm)
{
    BoardEntity folderValue = test::namedBoard(QStringLiteral("f"), QStringLiteral("Food"));
    folderValue.isFolder = true;
    BoardEntity otherValue = test::namedBoard(QStringLiteral("g"), QStringLiteral("Games"));
    otherValue.isFolder = true;
    const BoardEntityPtr folder = add(folderValue);
    add(otherValue);
    add(test::namedBoard(QStringLiteral("a"), QStringLiteral("Apples")));
    add(test::namedBoard(QStringLiteral("b"), QStringLiteral("Balls"), {.folderId = QStringLiteral("g")}));
    add(test::namedBoard(QStringLiteral("c"), QStringLiteral("Cups")));
    const auto folderOf = [&](const QString &id) { return stored(id)->folderId; };

    // Cancelling comes first because it must leave the store as it was for the second round. The
    // other way round, a and b would already be in the folder and no longer be offered.
    for (const bool confirm : {false, true}) {
        SCOPED_TRACE(confirm ? "confirmed" : "cancelled");
        QCoro::Task<> adding = showAddBoardsToFolder(&window, container, folder, allBoards());
        DialogBarrier *dialog = openDialog();
        ASSERT_TRUE(dialog);
        test::processPendingEvents();
        QTest::mouseClick(dialog->findChild<QWidget *>(QStringLiteral("add-board-a")), Qt::LeftButton);
        QTest::mouseClick(dialog->findChild<QWidget *>(QStringLiteral("add-board-b")), Qt::LeftButton);
        QTest::mouseClick(dialogButton(confirm ? QStringLiteral("add") : QStringLiteral("cancel")), Qt::LeftButton);
        // Returns once the whole task is done, the moves included, so the store can be read right
        // after.
        test::runWithin(std::move(adding));
        const std::optional<QString> into = confirm ? std::optional(QStringLiteral("f")) : std::nullopt;
        EXPECT_EQ(folderOf(QStringLiteral("a")), into);
        // b starts in g, so confirming changes its folder and cancelling leaves it at g. c is not
        // ticked in either round and stays outside.
        EXPECT_EQ(folderOf(QStringLiteral("b")), confirm ? into : std::optional(QStringLiteral("g")));
        EXPECT_EQ(folderOf(QStringLiteral("c")), std::nullopt);
    }
}

// `board` holds the changes that give the board its kind, and `expected` the ids of the folders
// offered, in list order.
struct MoveCandidatesCase {
    const char *label;
    BoardEntityChanges board;
    QStringList expected;
};

class MoveToFolderCandidatesTest : public testing::TestWithParam<MoveCandidatesCase> {};

// Folders of every kind, in an order that no sorting gives.
std::vector<BoardEntityPtr> candidatesCollection()
{
    // The id serves as the name too. `kind` alone decides whether the folder is a plain one, a
    // template or one tied to another user.
    const auto folder = [](const char *id, BoardEntityChanges kind) {
        BoardEntity value = test::namedBoard(QString::fromLatin1(id), QString::fromLatin1(id), kind);
        value.isFolder = true;
        return std::make_shared<const BoardEntity>(std::move(value));
    };
    const QString managed = QStringLiteral("managed");
    // Two entries are offered in none of the cases: loose, which isn't a folder, and ctl, whose
    // role is "received". ctl shares its user with annaA and annaB, so the user alone doesn't make
    // a match.
    return {
        folder("zeta", {}),
        folder("tmplB", {.isTemplate = true}),
        folder("annaB", {.remoteRole = managed, .remoteCounterpartUserId = QStringLiteral("anna")}),
        folderDialogBoard(QStringLiteral("loose"), QStringLiteral("Loose")),
        folder("ctl", {.remoteRole = QStringLiteral("received"), .remoteCounterpartUserId = QStringLiteral("anna")}),
        folder("alpha", {}),
        folder("benA", {.remoteRole = managed, .remoteCounterpartUserId = QStringLiteral("ben")}),
        folder("annaA", {.remoteRole = managed, .remoteCounterpartUserId = QStringLiteral("anna")}),
        folder("tmplA", {.isTemplate = true}),
    };
}

TEST_P(MoveToFolderCandidatesTest, ListsFoldersOfTheSameKindInListOrder)
{
    const BoardEntity board = test::namedBoard(QStringLiteral("b"), QStringLiteral("Board"), GetParam().board);
    EXPECT_EQ(candidateIdsOf(moveToFolderCandidates(board, candidatesCollection())), GetParam().expected);
}

// The lambda at the end makes the label part of the test's name, which GoogleTest limits to
// letters, digits and underscores. These labels therefore have no spaces, unlike the ones used
// only for traces.
INSTANTIATE_TEST_SUITE_P(
    ByKind, MoveToFolderCandidatesTest,
    testing::Values(
        MoveCandidatesCase{"own", {}, {"zeta", "alpha"}},
        // The folder that holds the board is offered too.
        MoveCandidatesCase{"ownInAFolder", {.folderId = QStringLiteral("alpha")}, {"zeta", "alpha"}},
        MoveCandidatesCase{"template", {.isTemplate = true}, {"tmplB", "tmplA"}},
        MoveCandidatesCase{"managedForAnna",
                           {.remoteRole = QStringLiteral("managed"), .remoteCounterpartUserId = QStringLiteral("anna")},
                           {"annaB", "annaA"}},
        MoveCandidatesCase{"managedForSomeoneWithoutFolders",
                           {.remoteRole = QStringLiteral("managed"), .remoteCounterpartUserId = QStringLiteral("dan")},
                           {}},
        // A managed template has no folder of its kind.
        MoveCandidatesCase{"managedTemplate",
                           {.isTemplate = true,
                            .remoteRole = QStringLiteral("managed"),
                            .remoteCounterpartUserId = QStringLiteral("anna")},
                           {}}),
    [](const testing::TestParamInfo<MoveCandidatesCase> &info) { return std::string(info.param.label); });

// The options' names and texts in the order they stand.
std::vector<std::pair<QString, QString>> moveOptionsOf(const DialogBarrier &dialog)
{
    // Stays empty when the dialog has no options or they have no layout, so the caller's
    // comparison fails instead of the test crashing.
    std::vector<std::pair<QString, QString>> shown;
    auto *options = dialog.findChild<QWidget *>(QStringLiteral("options"));
    if (!options || !options->layout())
        return shown;
    for (int i = 0; i < options->layout()->count(); ++i) {
        // Layout items without a widget, such as spacers, and widgets of another type give null
        // here and are skipped.
        if (auto *option = qobject_cast<QToolButton *>(options->layout()->itemAt(i)->widget()))
            shown.emplace_back(option->objectName(), option->text());
    }
    return shown;
}

// Whether the icon, drawn, holds `color` among its opaque pixels.
bool iconIsDrawnIn(const QIcon &icon, const QColor &color)
{
    // The loops below go by the image's own size, as the pixmap can differ from 24 by 24, for
    // instance on a screen with a higher pixel ratio.
    const QImage image = icon.pixmap(24, 24).toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Only opaque pixels hold the drawn colour exactly. Partly covered ones at the edges
            // may be rounded through their alpha and could miss the colour or match it by chance.
            if (pixel.alpha() == 255 && pixel.rgb() == color.rgb())
                return true;
        }
    }
    return false;
}

TEST_F(FolderDialogsTest, MoveToFolderOffersOutsideFoldersFirstThenEachFolder)
{
    // Games stands before Food, so the expected options show that the given order is kept and not
    // sorted by name.
    const std::vector<BoardEntityPtr> folders{
        folderDialogFolder(QStringLiteral("g"), QStringLiteral("Games"), QStringLiteral("#E53935")),
        folderDialogFolder(QStringLiteral("f"), QStringLiteral("Food")),
    };
    struct Case {
        const char *label;
        QString choose; // none: dismissed
        // A folder's id, an empty string for outside folders, or no value when dismissed. The last
        // two must stay distinct, as only one of them is a choice.
        std::optional<QString> answer;
    };
    const std::vector<Case> cases{
        {"outside folders", QStringLiteral("move-outside"), QStringLiteral("")},
        {"a folder", QStringLiteral("move-folder-f"), QStringLiteral("f")},
        {"dismissed", QString(), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        QCoro::Task<std::optional<QString>> asking = showMoveToFolder(&window, language, folders);
        DialogBarrier *dialog = openDialog();
        ASSERT_TRUE(dialog);
        EXPECT_EQ(inDialog<QLabel>(QStringLiteral("title"))->text(), QStringLiteral("Move to folder"));
        EXPECT_EQ(moveOptionsOf(*dialog), (std::vector<std::pair<QString, QString>>{
                                              {QStringLiteral("move-outside"), QStringLiteral("Outside folders")},
                                              {QStringLiteral("move-folder-g"), QStringLiteral("Games")},
                                              {QStringLiteral("move-folder-f"), QStringLiteral("Food")}}));
        // Each folder's icon in its colour; one without a colour in the palette's primary.
        EXPECT_TRUE(iconIsDrawnIn(inDialog<QToolButton>(QStringLiteral("move-folder-g"))->icon(), QColor(0xE53935)));
        EXPECT_TRUE(iconIsDrawnIn(inDialog<QToolButton>(QStringLiteral("move-folder-f"))->icon(),
                                  toQColor(colors(&window).primary)));
        if (c.choose.isEmpty())
            QTest::keyClick(dialog, Qt::Key_Escape);
        else
            QTest::mouseClick(inDialog<QToolButton>(c.choose), Qt::LeftButton);
        const std::optional<QString> answer = test::valueWithin(std::move(asking));
        EXPECT_EQ(answer, c.answer);
    }
}

TEST_F(FolderDialogsTest, MoveToFolderWithoutFoldersOffersOnlyOutsideFolders)
{
    // An empty list still opens the dialog, with one option that answers the same empty string as
    // before. Hebrew shows that the option's text follows the language passed in.
    QCoro::Task<std::optional<QString>> asking = showMoveToFolder(&window, AppLanguage::he, {});
    DialogBarrier *dialog = openDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(moveOptionsOf(*dialog), (std::vector<std::pair<QString, QString>>{
                                          {QStringLiteral("move-outside"), QStringLiteral("מחוץ לתיקיות")}}));
    QTest::mouseClick(inDialog<QToolButton>(QStringLiteral("move-outside")), Qt::LeftButton);
    EXPECT_EQ(test::valueWithin(std::move(asking)), std::optional(QStringLiteral("")));
}

struct BorderCase {
    const char *label;
    // Unset and empty both stand for a board without a border.
    std::optional<QString> current;
    // The swatch marked at the start; -1 for "No border".
    int startsMarked;
    // A swatch to pick, -1 for "No border", none to pick nothing.
    std::optional<int> picked;
    bool save;
    // No value means cancelled; an empty string means saved with "No border".
    std::optional<QString> answer;
};

TEST_F(FolderDialogsTest, BoardBorderStartsAtTheCurrentColourAndAnswersThePickOnSave)
{
    const std::vector<BorderCase> cases{
        {"colour kept", QStringLiteral("#E53935"), 5, std::nullopt, true, QStringLiteral("#E53935")},
        {"colour to no border", QStringLiteral("#E53935"), 5, -1, true, QStringLiteral("")},
        {"no border to teal", std::nullopt, -1, 2, true, QStringLiteral("#00897B")},
        {"empty counts as no border", QStringLiteral(""), -1, std::nullopt, true, QStringLiteral("")},
        {"pick then cancel", QStringLiteral("#E53935"), 5, 2, false, std::nullopt},
    };
    for (const BorderCase &c : cases) {
        SCOPED_TRACE(c.label);
        QCoro::Task<std::optional<QString>> asking = showBoardBorder(&window, language, c.current);
        ASSERT_TRUE(choices());
        EXPECT_EQ(inDialog<QLabel>(QStringLiteral("title"))->text(), QStringLiteral("Board border"));
        ASSERT_TRUE(choices()->noneChoice());
        EXPECT_EQ(choices()->noneChoice()->text(), QStringLiteral("No border"));
        EXPECT_EQ(markedSwatch(*choices()), c.startsMarked);
        // The swatches and "No border" exclude each other: at -1 no swatch is marked and this
        // choice is checked, at 5 it isn't.
        EXPECT_EQ(choices()->noneChoice()->isChecked(), c.startsMarked == -1);
        if (c.picked) {
            // The cast brings both arms of the conditional to the common base class, which is all
            // the click needs.
            QAbstractButton *pick = *c.picked < 0
                                        ? choices()->noneChoice()
                                        : static_cast<QAbstractButton *>(choices()->swatches()[std::size_t(*c.picked)]);
            QTest::mouseClick(pick, Qt::LeftButton);
            // The choices are shown anew with the pick marked.
            ASSERT_TRUE(test::waitUntil([&] { return choices() && markedSwatch(*choices()) == *c.picked; }));
        }
        // A pick counts only once it is saved: in the last case teal is already marked, and
        // "Cancel" still gives no value.
        QTest::mouseClick(inDialog<QPushButton>(c.save ? QStringLiteral("save") : QStringLiteral("cancel")),
                          Qt::LeftButton);
        const std::optional<QString> answer = test::valueWithin(std::move(asking));
        EXPECT_EQ(answer, c.answer);
    }
}

TEST_F(FolderDialogsTest, DeleteFolderAsksAndAnswersOnlyDeleteWithTrue)
{
    struct Case {
        const char *label;
        QString button; // none: dismissed
        // False covers both cancelling and dismissing, so a caller can't tell them apart.
        bool answer;
    };
    const std::vector<Case> cases{
        {"delete", QStringLiteral("confirm"), true},
        {"cancel", QStringLiteral("cancel"), false},
        {"dismissed", QString(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        QCoro::Task<bool> asking = confirmDeleteFolder(&window, language);
        DialogBarrier *dialog = openDialog();
        ASSERT_TRUE(dialog);
        EXPECT_EQ(inDialog<QLabel>(QStringLiteral("title"))->text(), QStringLiteral("Delete folder"));
        EXPECT_EQ(inDialog<QLabel>(QStringLiteral("text"))->text(),
                  QStringLiteral("The folder will be deleted. Its boards will remain available outside folders."));
        EXPECT_EQ(inDialog<QPushButton>(QStringLiteral("confirm"))->text(), QStringLiteral("Delete"));
        EXPECT_EQ(inDialog<QPushButton>(QStringLiteral("cancel"))->text(), QStringLiteral("Cancel"));
        if (c.button.isEmpty())
            QTest::keyClick(dialog, Qt::Key_Escape);
        else
            QTest::mouseClick(inDialog<QPushButton>(c.button), Qt::LeftButton);
        EXPECT_EQ(test::valueWithin(std::move(asking)), c.answer);
    }
}

} // namespace
} // namespace kivoru
