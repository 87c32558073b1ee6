// A pointer move during a board drag over a collection of 200 cards (the feedback card moved,
// the path summed, the drop target under the pointer found among 200 registered cards, the
// highlight moved, and the page painted) against a still frame of the same page, with their ratio.

#include "median_reporter.h"

#include "presentation/widgets/reorderable_board_grid.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <thread>

namespace kivoru {

namespace {

constexpr int kReorderBenchCards = 200;

class ReorderBenchCard : public QWidget {
public:
    explicit ReorderBenchCard(BoardEntityPtr board) : m_board(std::move(board)) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QColor(0xB0, 0xB8, 0xC0));
        painter.setBrush(QColor(0xF4, 0xF6, 0xF8));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
        painter.setPen(Qt::black);
        painter.drawText(rect(), Qt::AlignCenter, m_board->name);
    }

private:
    BoardEntityPtr m_board;
};

struct ReorderBenchPage {
    QWidget window;
    QScrollArea *area = nullptr;
    ReorderableBoardGrid *grid = nullptr;
    QImage image;

    ReorderBenchPage()
    {
        window.resize(1200, 800);
        area = new QScrollArea(&window);
        area->setGeometry(window.rect());
        area->setWidgetResizable(true);
        grid = new ReorderableBoardGrid(std::make_shared<const BoardDragToken>(),
                                        [](const BoardEntityPtr &board) { return new ReorderBenchCard(board); });
        std::vector<BoardEntityPtr> boards;
        for (int i = 0; i < kReorderBenchCards; ++i) {
            BoardEntity board;
            board.id = QString::number(i);
            board.name = QStringLiteral("Board %1").arg(i);
            board.isFolder = i % 10 == 3;
            boards.push_back(std::make_shared<const BoardEntity>(std::move(board)));
        }
        grid->setBoards(std::move(boards));
        grid->setScrollArea(area);
        area->setWidget(grid);
        window.show();
        // Let the page lay itself out: the scroll area sizes the grid on its next turns.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while ((grid->width() < 100 || grid->height() < 1000) && std::chrono::steady_clock::now() < until) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        image = QImage(window.size(), QImage::Format_ARGB32_Premultiplied);
    }

    void paint() { window.render(&image); }

    // The card of the slot under a point of the window, or null.
    QWidget *cardAt(QPoint windowPos) const
    {
        for (int i = 0; i < kReorderBenchCards; ++i) {
            QWidget *slot = grid->slotFor(QString::number(i));
            if (slot && QRect(slot->mapTo(&window, QPoint(0, 0)), slot->size()).contains(windowPos))
                return slot->childAt(slot->mapFrom(&window, windowPos));
        }
        return nullptr;
    }
};

void sendReorderMouse(QWidget *target, QEvent::Type type, QPoint windowPos, QWidget &window)
{
    const QPoint global = window.mapToGlobal(windowPos);
    const QPointF local = target->mapFromGlobal(global);
    QMouseEvent event(type, local, global, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, {});
    QCoreApplication::sendEvent(target, &event);
}

void reorderStillFrame(benchmark::State &state)
{
    ReorderBenchPage page;
    page.paint();
    for (auto _ : state)
        page.paint();
}

void reorderDragMove(benchmark::State &state)
{
    ReorderBenchPage page;
    page.paint();
    // A card in the middle of the window, held through the long press (real time here).
    const QPoint from(200, 400);
    QWidget *card = page.cardAt(from);
    if (!card) {
        state.SkipWithError("no card under the pointer");
        return;
    }
    sendReorderMouse(card, QEvent::MouseButtonPress, from, page.window);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!page.grid->activeDrag() && std::chrono::steady_clock::now() < until) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!page.grid->activeDrag()) {
        state.SkipWithError("the drag did not start");
        return;
    }
    // Across the middle of the window, over a new card every few moves, never near an edge.
    int step = 0;
    for (auto _ : state) {
        const QPoint to(100 + (step * 37) % 1000, 250 + (step * 53) % 300);
        ++step;
        sendReorderMouse(&page.window, QEvent::MouseMove, to, page.window);
        page.paint();
    }
    sendReorderMouse(&page.window, QEvent::MouseButtonRelease, from, page.window);
}

} // namespace
} // namespace kivoru

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    using namespace kivoru;
    registerMillisecondBenchmark("reorder_still_frame", reorderStillFrame);
    registerMillisecondBenchmark("reorder_drag_move", reorderDragMove);
    MedianReporter reporter;
    runInterleavedBenchmarks(argc, argv, reporter);
    printMedianRatio(reporter, "reorder_drag_move", "reorder_still_frame", "drag pointer move / still frame");
    return 0;
}
