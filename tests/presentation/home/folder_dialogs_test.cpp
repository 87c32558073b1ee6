#include "presentation/home/folder_dialogs.h"

#include "home_tools_fixture.h"
#include "presentation/home/collection_color_choices.h"
#include "support/bounded_task.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace kivoru {
namespace {

using test::processPendingEvents;
using test::runWithin;
using test::valueWithin;
using test::waitUntil;

BoardEntityPtr folderDialogFolder(const QString &id, const QString &name, std::optional<QString> color = std::nullopt)
{
    BoardEntity folder = test::namedBoard(id, name, {.folderColor = color});
    folder.isFolder = true;
    return std::make_shared<const BoardEntity>(std::move(folder));
}

BoardEntityPtr folderDialogBoard(const QString &id, const QString &name, std::optional<QString> folderId = std::nullopt,
                                 bool locked = false)
{
    BoardEntity board = test::namedBoard(id, name, {.folderId = folderId});
    board.isLocked = locked;
    return std::make_shared<const BoardEntity>(std::move(board));
}

QStringList candidateIdsOf(const std::vector<BoardEntityPtr> &boards)
{
    QStringList ids;
    for (const BoardEntityPtr &board : boards)
        ids << board->id;
    return ids;
}

class FolderDialogsTest : public test::HomeToolsFixture {
protected:
    FolderDialogsTest() { window.show(); }

    template <typename T> T *inDialog(const QString &name)
    {
        DialogBarrier *dialog = openDialog();
        return dialog ? dialog->findChild<T *>(name) : nullptr;
    }
    CollectionColorChoices *choices()
    {
        DialogBarrier *dialog = openDialog();
        return dialog ? dialog->findChild<CollectionColorChoices *>() : nullptr;
    }
    static int markedSwatch(const CollectionColorChoices &shown)
    {
        for (std::size_t i = 0; i < shown.swatches().size(); ++i) {
            if (shown.swatches()[i]->isSelected())
                return int(i);
        }
        return -1;
    }
};

struct FolderNameCase {
    const char *label;
    QString start;
    QString typed;
    bool saveEnabled;
    QString answered;
};

TEST_F(FolderDialogsTest, DetailsSaveOnlyAFilledNameTrimmedAndCut)
{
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
        QCoro::Task<std::optional<FolderDetails>> asking = showFolderDetails(&window, language, folder);
        auto *field = inDialog<QLineEdit>(QStringLiteral("folder-name"));
        auto *save = inDialog<QPushButton>(QStringLiteral("save"));
        ASSERT_TRUE(field && save);
        EXPECT_EQ(field->text(), c.start);
        field->selectAll();
        if (c.typed.isEmpty())
            QTest::keyClick(field, Qt::Key_Delete);
        else
            QTest::keyClicks(field, c.typed);
        EXPECT_EQ(save->isEnabled(), c.saveEnabled);
        // Return does what "Save" does; with a blank name it answers nothing and the dialog stays.
        QTest::keyClick(field, Qt::Key_Return);
        test::processPendingEvents();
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
        EXPECT_EQ(choices()->noneChoice(), nullptr);
        EXPECT_EQ(markedSwatch(*choices()), c.startsMarked);
        EXPECT_EQ(inDialog<QLabel>(QStringLiteral("title"))->text(),
                  c.folder ? QStringLiteral("Folder name and color") : QStringLiteral("Create folder"));
        if (c.picked) {
            QTest::mouseClick(choices()->swatches()[std::size_t(*c.picked)], Qt::LeftButton);
            ASSERT_TRUE(test::waitUntil([&] { return choices() && markedSwatch(*choices()) == *c.picked; }));
        }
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

    dialog.show();
    dialog.resize(700, 500);
    test::processPendingEvents();
    QTest::mouseClick(row(QStringLiteral("cards")), Qt::LeftButton);
    QTest::keyClicks(search, QStringLiteral("DI"));
    EXPECT_EQ(dialog.shownIds(), (QStringList{QStringLiteral("dice"), QStringLiteral("dinner")}));
    QTest::mouseClick(row(QStringLiteral("dinner")), Qt::LeftButton);
    EXPECT_EQ(add->text(), QStringLiteral("Add boards (2)"));
    EXPECT_TRUE(add->isEnabled());
    EXPECT_TRUE(empty->isHidden());

    search->clear();
    QTest::keyClicks(search, QStringLiteral("zz"));
    EXPECT_TRUE(dialog.shownIds().isEmpty());
    EXPECT_FALSE(empty->isHidden());
    EXPECT_EQ(empty->text(), QStringLiteral("No more boards to add. Create a new board, then add it to the folder."));
    EXPECT_EQ(add->text(), QStringLiteral("Add boards (2)"));

    // Unticking leaves the other tick; the answer keeps the order of ticking.
    search->clear();
    test::processPendingEvents();
    QTest::mouseClick(row(QStringLiteral("dice")), Qt::LeftButton);
    QTest::mouseClick(row(QStringLiteral("dinner")), Qt::LeftButton);
    EXPECT_TRUE(row(QStringLiteral("cards"))->findChild<QCheckBox *>()->isChecked());
    QTest::mouseClick(add, Qt::LeftButton);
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

    for (const bool confirm : {false, true}) {
        SCOPED_TRACE(confirm ? "confirmed" : "cancelled");
        QCoro::Task<> adding = showAddBoardsToFolder(&window, container, folder, allBoards());
        DialogBarrier *dialog = openDialog();
        ASSERT_TRUE(dialog);
        test::processPendingEvents();
        QTest::mouseClick(dialog->findChild<QWidget *>(QStringLiteral("add-board-a")), Qt::LeftButton);
        QTest::mouseClick(dialog->findChild<QWidget *>(QStringLiteral("add-board-b")), Qt::LeftButton);
        QTest::mouseClick(dialogButton(confirm ? QStringLiteral("add") : QStringLiteral("cancel")), Qt::LeftButton);
        test::runWithin(std::move(adding));
        const std::optional<QString> into = confirm ? std::optional(QStringLiteral("f")) : std::nullopt;
        EXPECT_EQ(folderOf(QStringLiteral("a")), into);
        EXPECT_EQ(folderOf(QStringLiteral("b")), confirm ? into : std::optional(QStringLiteral("g")));
        EXPECT_EQ(folderOf(QStringLiteral("c")), std::nullopt);
    }
}

} // namespace
} // namespace kivoru
