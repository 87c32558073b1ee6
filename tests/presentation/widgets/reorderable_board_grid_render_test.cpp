#include "presentation/widgets/reorderable_board_grid.h"

#include "core/theme/app_palette.h"
#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"
#include "support/boards.h"
#include "support/color_near.h"
#include "support/manual_ui_clock.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

namespace kivoru {
namespace {

using namespace std::chrono_literals;

// Frames of a drag across a collection (the lifted card, the dashed slot it left, the highlight
// of a board and the plate over a folder), left to right and right to left, saved in
// "board_reorder" beside the test program for a person to look at.

class ReorderShotCard : public QWidget {
public:
    ReorderShotCard(BoardEntityPtr board, QWidget *parent = nullptr) : QWidget(parent), m_board(std::move(board)) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(0xB0, 0xB8, 0xC0), 1));
        painter.setBrush(m_board->isFolder ? QColor(0xFF, 0xE0, 0x90) : QColor(0xF4, 0xF6, 0xF8));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
        painter.setPen(Qt::black);
        painter.drawText(rect().adjusted(0, 0, 0, -12), Qt::AlignHCenter | Qt::AlignBottom, m_board->name);
    }

private:
    BoardEntityPtr m_board;
};

struct ReorderShotDirection {
    const char *name;
    Qt::LayoutDirection direction;
    const char *locale;
};

class ReorderableBoardGridRenderTest : public ::testing::TestWithParam<ReorderShotDirection> {
protected:
    static QString folder()
    {
        const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/board_reorder");
        QDir().mkpath(dir);
        return dir;
    }
};

TEST_P(ReorderableBoardGridRenderTest, FramesOfADrag)
{
    test::ManualUiClock clock;
    QWidget window;
    window.resize(720, 420);
    window.setAutoFillBackground(true);
    window.setLayoutDirection(GetParam().direction);
    setLocalizationScope(&window, QLocale(QString::fromLatin1(GetParam().locale)));
    auto *grid = new ReorderableBoardGrid(
        std::make_shared<const BoardDragToken>(),
        [](const BoardEntityPtr &board) { return new ReorderShotCard(board); }, &window);
    grid->setColumns(4, 1.2);
    std::vector<BoardEntityPtr> boards;
    for (const char *id : {"1", "2", "3", "4", "5", "6", "7", "8"}) {
        BoardEntity board = test::boardValue(QString::fromLatin1(id));
        board.isFolder = board.id == QStringLiteral("6");
        boards.push_back(std::make_shared<const BoardEntity>(std::move(board)));
    }
    grid->setBoards(boards);
    grid->setGeometry(0, 0, 720, grid->heightForWidth(720));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    const auto centre = [&](const char *id) {
        QWidget *slot = grid->slotFor(QString::fromLatin1(id));
        return slot->mapTo(&window, slot->rect().center());
    };
    QWidget *start = grid->slotFor(QStringLiteral("2"));
    // Held near its top edge, the lifted card hangs below the pointer and leaves the middle of
    // the card under it in sight.
    const QPoint grip(start->width() / 2, 12);
    QTest::mousePress(start->childAt(grip), Qt::LeftButton, {}, grip);
    clock.advance(ReorderableBoardGrid::kLongPress);
    ASSERT_TRUE(grid->activeDrag());

    const AppPalette &palette = colors(&window);
    const QString name = QString::fromLatin1(GetParam().name);
    // 1. Lifted and moved aside: the dashed slot shows where the card was.
    const QPoint aside = centre("2") + QPoint(0, 90);
    QTest::mouseMove(&window, aside);
    QImage lifted = window.grab().toImage();
    ASSERT_TRUE(lifted.save(folder() + QStringLiteral("/lifted_%1.png").arg(name)));
    // The slot's dashed outline at the middle of its top edge, one pixel in: a dash starts at the
    // corner, so the middle may fall on a gap; some pixel along the edge carries the colour.
    const QRect slotRect(start->mapTo(&window, QPoint(0, 0)), start->size());
    bool dash = false;
    for (int x = slotRect.left() + 20; x < slotRect.right() - 20 && !dash; ++x)
        dash = test::colorNear(lifted.pixelColor(x, slotRect.top() + 1), toQColor(palette.textMuted), 40);
    EXPECT_TRUE(dash);
    EXPECT_NE(lifted.pixelColor(slotRect.center()), QColor(0xF4, 0xF6, 0xF8));

    // 2. Over a board: its highlight.
    QTest::mouseMove(&window, centre("4") + QPoint(0, 40));
    ASSERT_TRUE(window.grab().toImage().save(folder() + QStringLiteral("/over_board_%1.png").arg(name)));

    // 3. Over the folder: the plate in the primary colour at the folder card's middle.
    QWidget *folderSlot = grid->slotFor(QStringLiteral("6"));
    const QRect folderRect(folderSlot->mapTo(&window, QPoint(0, 0)), folderSlot->size());
    QTest::mouseMove(&window, QPoint(folderRect.center().x(), folderRect.bottom() - 8));
    QImage overFolder = window.grab().toImage();
    ASSERT_TRUE(overFolder.save(folder() + QStringLiteral("/over_folder_%1.png").arg(name)));
    ASSERT_TRUE(grid->activeDrag());
    // In the plate's padding above its text.
    const QImage plate = folderSlot->grab().toImage();
    EXPECT_TRUE(
        test::colorNear(plate.pixelColor(plate.width() / 2, plate.height() / 2 - 18), toQColor(palette.primary), 10));

    QTest::mouseRelease(&window, Qt::LeftButton, {}, centre("2"));
}

INSTANTIATE_TEST_SUITE_P(Directions, ReorderableBoardGridRenderTest,
                         ::testing::Values(ReorderShotDirection{"en", Qt::LeftToRight, "en"},
                                           ReorderShotDirection{"he", Qt::RightToLeft, "he"},
                                           ReorderShotDirection{"ar", Qt::RightToLeft, "ar"}),
                         [](const ::testing::TestParamInfo<ReorderShotDirection> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace kivoru
