#include "home_screen_fixture.h"
#include "presentation/home/board_folder_card.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

namespace kivoru {
namespace {

using test::runTask;
using test::waitUntil;

class HomeFolderAddBoardsTest : public test::HomeScreenFixture {
protected:
    std::optional<QString> folderOf(const QString &id)
    {
        BoardEntityPtr found;
        runTask([](std::shared_ptr<BoardRepository> repository, QString boardId, BoardEntityPtr &out) -> QCoro::Task<> {
            out = co_await repository->getBoardById(boardId);
        }(container->read(boardRepositoryProvider), id, found));
        return found ? found->folderId : std::nullopt;
    }
    // Presses the add button of an open folder card where the card draws it.
    static void pressAddButton(BoardFolderCard *card)
    {
        const QRectF button = folderCardLayout(card->size(), card->width() < 220, true).addButton;
        ASSERT_FALSE(button.isEmpty());
        QPointF at = button.center();
        if (card->layoutDirection() == Qt::RightToLeft)
            at.setX(card->width() - at.x());
        QTest::mouseClick(card, Qt::LeftButton, {}, at.toPoint());
    }
};

TEST_F(HomeFolderAddBoardsTest, TheOpenFolderCardsAddButtonFillsTheFolder)
{
    start(AppLanguage::he);
    setLocked(false);
    BoardEntity folder = test::namedBoard(QStringLiteral("f"), QStringLiteral("Food"));
    folder.isFolder = true;
    add(folder);
    add(test::namedBoard(QStringLiteral("m"), QStringLiteral("Meals"), {.folderId = QStringLiteral("f")}));
    add(test::namedBoard(QStringLiteral("a"), QStringLiteral("Apples")));
    BoardFolderCard *card = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (card = home()->sections()->folderCardFor(QStringLiteral("f"))); }));
    QTest::mouseClick(card, Qt::LeftButton);
    // The open card settles first: the sections may lay out (or make the card anew) a few
    // times after the folder opens, and a press at a place computed for a card that is still
    // changing lands elsewhere.
    QPointer<BoardFolderCard> settled;
    QSize settledSize;
    QElapsedTimer quiet;
    ASSERT_TRUE(test::waitUntil([&] {
        BoardFolderCard *now = home()->sections()->folderCardFor(QStringLiteral("f"));
        if (!now || !now->isExpanded() || !now->isVisible()) {
            settled = nullptr;
            return false;
        }
        if (now != settled || now->size() != settledSize) {
            settled = now;
            settledSize = now->size();
            quiet.start();
            return false;
        }
        return quiet.elapsed() >= 200;
    }));

    pressAddButton(settled);
    QWidget *row = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        DialogBarrier *dialog = openDialog();
        return dialog && (row = dialog->findChild<QWidget *>(QStringLiteral("add-board-a")));
    }));
    // The folder's own member is not offered again.
    EXPECT_EQ(openDialog()->findChild<QWidget *>(QStringLiteral("add-board-m")), nullptr);
    QTest::mouseClick(row, Qt::LeftButton);
    QTest::mouseClick(openDialog()->findChild<QAbstractButton *>(QStringLiteral("add")), Qt::LeftButton);
    EXPECT_TRUE(test::waitUntil([&] { return folderOf(QStringLiteral("a")) == QStringLiteral("f"); }));
    EXPECT_TRUE(test::waitUntil([&] { return openDialog() == nullptr; }));
}

} // namespace
} // namespace kivoru
