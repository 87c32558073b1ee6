#include "presentation/widgets/reorderable_board_grid.h"

#include "core/l10n/app_localizations.h"
#include "core/theme/app_theme.h"
#include "presentation/board/game_effects/effect_environment.h"
#include "presentation/home/collection_geometry.h"
#include "presentation/theme/app_fonts.h"
#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/widgets/ui_clock.h"

#include <QAbstractScrollArea>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace kivoru {

namespace {
// A press that wanders further than this before the long press is due is no long press.
constexpr double kReorderPressSlop = 18;
constexpr double kReorderHighlightRadius = 16;
constexpr double kReorderPlateRadius = 12;
constexpr double kReorderPlateInset = 12;

std::vector<QString> reorderIdsOf(const std::vector<BoardEntityPtr> &boards)
{
    std::vector<QString> ids;
    ids.reserve(boards.size());
    for (const BoardEntityPtr &board : boards)
        ids.push_back(board->id);
    return ids;
}
} // namespace

// One card's place in the grid: the card, and over it the drop highlight and the folder plate;
// while its card is being dragged, the dashed empty slot instead of the card.
class BoardGridSlot : public QWidget, public BoardDropTarget {
public:
    BoardGridSlot(ReorderableBoardGrid *grid, BoardEntityPtr board, QWidget *card)
        : QWidget(grid), m_grid(grid), m_board(std::move(board)), m_card(card), m_overlay(new Overlay(this))
    {
        card->setParent(this);
        card->show();
        m_overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_overlay->hide();
    }
    ~BoardGridSlot() override { m_registration.leave(); }

    const BoardEntityPtr &board() const { return m_board; }
    QWidget *card() const { return m_card; }
    const BoardGridDragPtr &payload() const { return m_payload; }
    void setPayload(BoardGridDragPtr payload) { m_payload = std::move(payload); }

    void setEmpty(bool empty)
    {
        if (empty == m_empty)
            return;
        m_empty = empty;
        if (m_card)
            m_card->setVisible(!empty);
        update();
    }
    bool isEmptySlot() const { return m_empty; }
    bool isHighlighted() const { return m_highlighted; }
    bool showsFolderPlate() const { return m_plate; }

    QWidget *dropWidget() const override { return const_cast<BoardGridSlot *>(this); }
    bool acceptsDrop(const BoardGridDrag &drag) const override { return m_grid->slotAccepts(*m_board, drag); }
    void dragEntered(const BoardGridDrag &drag) override
    {
        m_highlighted = true;
        m_plate = m_grid->folderDrop(*m_board, drag);
        m_overlay->raise();
        m_overlay->show();
        m_overlay->update();
    }
    void dragLeft() override
    {
        m_highlighted = false;
        m_plate = false;
        m_overlay->hide();
    }
    void dropped(BoardGridDrag &drag) override { m_grid->dropOnSlot(m_board->id, drag); }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        if (m_card)
            m_card->setGeometry(rect());
        m_overlay->setGeometry(rect());
    }
    void paintEvent(QPaintEvent *) override
    {
        if (!m_empty)
            return;
        // Measuring the dashes along the rounded outline is costly; the drawing is kept for
        // its size and colour and the pointer's moves only place it again.
        const QColor color = toQColor(colors(this).textMuted);
        const qreal ratio = devicePixelRatioF();
        if (m_dashed.isNull() || m_dashed.deviceIndependentSize() != QSizeF(size()) || m_dashedColor != color ||
            m_dashed.devicePixelRatio() != ratio) {
            m_dashed = QPixmap(size() * ratio);
            m_dashed.setDevicePixelRatio(ratio);
            m_dashed.fill(Qt::transparent);
            QPainter dashes(&m_dashed);
            paintDashedSlot(dashes, size(), color);
            m_dashedColor = color;
        }
        QPainter painter(this);
        painter.drawPixmap(0, 0, m_dashed);
    }
    void showEvent(QShowEvent *) override { m_registration.shown(this); }
    void hideEvent(QHideEvent *) override
    {
        if (m_highlighted)
            dragLeft();
        m_registration.leave();
    }

private:
    class Overlay : public QWidget {
    public:
        explicit Overlay(BoardGridSlot *slot) : QWidget(slot), m_slot(slot) {}

    protected:
        void paintEvent(QPaintEvent *) override
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            const AppPalette &palette = colors(this);
            QColor fill = toQColor(palette.primary);
            fill.setAlpha(35);
            QColor border = toQColor(palette.primary);
            border.setAlpha(120);
            painter.setPen(QPen(border, 2));
            painter.setBrush(fill);
            painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), kReorderHighlightRadius,
                                    kReorderHighlightRadius);
            if (!m_slot->m_plate)
                return;
            const QString text = l10n(this).homeMoveIntoFolder();
            const QFont font = appFont(AppTextScale{}.labelLarge);
            const QFontMetricsF metrics(font);
            const double maxText = std::max(0.0, width() - 4 * kReorderPlateInset);
            const QString shown = metrics.elidedText(text, Qt::ElideRight, maxText);
            const QSizeF textSize(metrics.horizontalAdvance(shown), metrics.height());
            const QSizeF plateSize = textSize + QSizeF(2 * kReorderPlateInset, 2 * kReorderPlateInset);
            const QRectF plate(QPointF(width() - plateSize.width(), height() - plateSize.height()) / 2, plateSize);
            painter.setPen(Qt::NoPen);
            painter.setBrush(toQColor(palette.primary));
            painter.drawRoundedRect(plate, kReorderPlateRadius, kReorderPlateRadius);
            painter.setFont(font);
            painter.setPen(toQColor(palette.onPrimary));
            painter.drawText(plate, Qt::AlignCenter, shown);
        }

    private:
        BoardGridSlot *m_slot;
    };

    ReorderableBoardGrid *m_grid;
    BoardEntityPtr m_board;
    QPointer<QWidget> m_card;
    Overlay *m_overlay;
    BoardGridDragPtr m_payload;
    BoardDropRegistration m_registration{this};
    QPixmap m_dashed;
    QColor m_dashedColor;
    bool m_empty = false;
    bool m_highlighted = false;
    bool m_plate = false;
};

ReorderableBoardGrid::ReorderableBoardGrid(BoardDragTokenPtr collectionToken, ItemBuilder itemBuilder, QWidget *parent)
    : BoardGridLayout(parent), m_collectionToken(std::move(collectionToken)), m_itemBuilder(std::move(itemBuilder)),
      m_haptics(desktopHaptics()), m_gridToken(std::make_shared<const BoardDragToken>()),
      m_longPress(new UiDelay(kLongPress, this))
{
    connect(m_longPress, &UiDelay::timeout, this, [this] {
        if (m_pressedSlot)
            startDrag(m_pressedSlot);
    });
}

ReorderableBoardGrid::~ReorderableBoardGrid()
{
    // A drag that started here ends with its grid, telling nobody.
    m_closing = true;
    if (m_activeDrag) {
        BoardDragController *controller = BoardDragController::of(this);
        if (controller->currentDrag() == m_activeDrag.get())
            controller->cancel();
    }
}

void ReorderableBoardGrid::setBoards(std::vector<BoardEntityPtr> boards)
{
    m_boards = std::move(boards);
    if (!m_dragIndex && m_localOrder) {
        const std::vector<QString> local = reorderIdsOf(*m_localOrder);
        const std::vector<QString> incoming = reorderIdsOf(m_boards);
        if (local == incoming) {
            m_localOrder.reset();
        } else {
            std::vector<QString> localSorted = local;
            std::vector<QString> incomingSorted = incoming;
            std::sort(localSorted.begin(), localSorted.end());
            std::sort(incomingSorted.begin(), incomingSorted.end());
            if (localSorted != incomingSorted)
                m_localOrder.reset();
        }
    }
    rebuild();
}

void ReorderableBoardGrid::setExpandedChild(std::optional<QString> afterId, QWidget *child)
{
    m_expansionAfterId = std::move(afterId);
    m_expandedChild = child;
    rebuild();
}

void ReorderableBoardGrid::setScrollArea(QAbstractScrollArea *scrollArea)
{
    m_scrollArea = scrollArea;
}

void ReorderableBoardGrid::setHaptics(std::shared_ptr<Haptics> haptics)
{
    m_haptics = std::move(haptics);
}

void ReorderableBoardGrid::dropLocalOrder()
{
    if (!m_localOrder)
        return;
    m_localOrder.reset();
    rebuild();
}

std::vector<BoardEntityPtr> ReorderableBoardGrid::displayBoards() const
{
    return m_localOrder ? *m_localOrder : m_boards;
}

int ReorderableBoardGrid::indexOf(const QString &boardId) const
{
    const std::vector<BoardEntityPtr> &shown = m_localOrder ? *m_localOrder : m_boards;
    for (std::size_t i = 0; i < shown.size(); ++i)
        if (shown[i]->id == boardId)
            return static_cast<int>(i);
    return -1;
}

QWidget *ReorderableBoardGrid::slotFor(const QString &boardId) const
{
    for (const QPointer<BoardGridSlot> &slot : m_slots)
        if (slot && slot->board()->id == boardId)
            return slot;
    return nullptr;
}

void ReorderableBoardGrid::rebuild()
{
    const std::vector<BoardEntityPtr> &shown = m_localOrder ? *m_localOrder : m_boards;
    std::vector<QPointer<BoardGridSlot>> previous = std::move(m_slots);
    m_slots.clear();
    std::vector<QWidget *> widgets;
    widgets.reserve(shown.size());
    const QString dragged = m_dragIndex && m_activeDrag ? m_activeDrag->board->id : QString();
    for (const BoardEntityPtr &board : shown) {
        BoardGridSlot *slot = nullptr;
        // A slot keeps its card while its board is the same value.
        for (QPointer<BoardGridSlot> &old : previous)
            if (old && old->board() == board) {
                slot = old;
                old = nullptr;
                break;
            }
        if (!slot) {
            QWidget *card = m_itemBuilder(board);
            slot = new BoardGridSlot(this, board, card);
            watchCard(card);
        }
        // The running drag keeps its payload; every other card gets a new one.
        if (!(m_activeDrag && slot->payload() == m_activeDrag))
            slot->setPayload(std::make_shared<BoardGridDrag>(
                BoardGridDrag{.board = board, .gridToken = m_gridToken, .collectionToken = m_collectionToken}));
        slot->setEmpty(!dragged.isEmpty() && board->id == dragged);
        widgets.push_back(slot);
        m_slots.emplace_back(slot);
    }
    // Slots of boards no longer shown leave the drop targets at once; setCards deletes them.
    for (const QPointer<BoardGridSlot> &old : previous)
        if (old)
            old->hide();
    setCards(std::move(widgets));
    std::optional<int> after;
    if (m_expansionAfterId) {
        const int index = indexOf(*m_expansionAfterId);
        if (index >= 0)
            after = index;
    }
    // The child stays the host's while no board of it is shown: kept, hidden, not dropped.
    setExpansion(after, m_expandedChild.data());
    if (m_expandedChild && !after)
        m_expandedChild->hide();
}

void ReorderableBoardGrid::watchCard(QWidget *card)
{
    card->installEventFilter(this);
    for (QWidget *child : card->findChildren<QWidget *>())
        child->installEventFilter(this);
}

BoardGridSlot *ReorderableBoardGrid::slotOfWatched(QObject *watched) const
{
    for (QObject *o = watched; o && o != this; o = o->parent())
        if (auto *slot = dynamic_cast<BoardGridSlot *>(o))
            return slot->parent() == this ? slot : nullptr;
    return nullptr;
}

bool ReorderableBoardGrid::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            break;
        if (BoardGridSlot *slot = slotOfWatched(watched)) {
            m_pressedSlot = slot;
            m_pressGlobal = m_lastGlobal = mouse->globalPosition().toPoint();
            m_longPress->start();
        }
        break;
    }
    case QEvent::MouseMove: {
        if (!m_longPress->isActive())
            break;
        auto *mouse = static_cast<QMouseEvent *>(event);
        m_lastGlobal = mouse->globalPosition().toPoint();
        const QPoint travel = m_lastGlobal - m_pressGlobal;
        if (std::hypot(double(travel.x()), double(travel.y())) > kReorderPressSlop) {
            m_longPress->stop();
            m_pressedSlot = nullptr;
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        m_longPress->stop();
        m_pressedSlot = nullptr;
        break;
    default:
        break;
    }
    return false;
}

bool ReorderableBoardGrid::folderDrop(const BoardEntity &target, const BoardGridDrag &drag) const
{
    return target.isFolder && drag.board && !drag.board->isFolder && drag.collectionToken == m_collectionToken &&
           drag.board->folderId != std::optional<QString>(target.id);
}

bool ReorderableBoardGrid::crossDrop(const BoardEntity &target, const BoardGridDrag &drag) const
{
    return !target.isFolder && drag.board && !drag.board->isFolder && drag.gridToken != m_gridToken &&
           drag.collectionToken == m_collectionToken;
}

bool ReorderableBoardGrid::slotAccepts(const BoardEntity &target, const BoardGridDrag &drag) const
{
    if (folderDrop(target, drag) || crossDrop(target, drag))
        return true;
    return drag.gridToken == m_gridToken && drag.board && drag.board->id != target.id;
}

void ReorderableBoardGrid::dropOnSlot(const QString &targetId, BoardGridDrag &drag)
{
    const int index = indexOf(targetId);
    if (index < 0)
        return;
    const std::vector<BoardEntityPtr> shown = displayBoards();
    const BoardEntityPtr target = shown[static_cast<std::size_t>(index)];
    if (folderDrop(*target, drag) && drag.moved) {
        drag.accepted = true;
        emit onDropIntoFolder(drag.board, target);
        return;
    }
    if (!crossDrop(*target, drag)) {
        if (drag.gridToken == m_gridToken)
            commitDrop(index);
        return;
    }
    if (!drag.moved)
        return;
    drag.accepted = true;
    std::vector<BoardEntityPtr> order = shown;
    std::erase_if(order, [&drag](const BoardEntityPtr &board) { return board->id == drag.board->id; });
    order.insert(order.begin() + std::min<std::ptrdiff_t>(index, static_cast<std::ptrdiff_t>(order.size())),
                 drag.board);
    emit onCrossDrop(drag.board, std::move(order));
}

void ReorderableBoardGrid::commitDrop(int index)
{
    if (!m_dragIndex || !m_moved || index == *m_dragIndex)
        return;
    std::vector<BoardEntityPtr> order = displayBoards();
    if (*m_dragIndex < 0 || *m_dragIndex >= static_cast<int>(order.size()) || index < 0 ||
        index >= static_cast<int>(order.size()))
        return;
    const BoardEntityPtr board = order[static_cast<std::size_t>(*m_dragIndex)];
    order.erase(order.begin() + *m_dragIndex);
    order.insert(order.begin() + index, board);
    m_localOrder = order;
    m_committed = true;
    rebuild();
    emit onReorder(std::move(order));
}

void ReorderableBoardGrid::startDrag(BoardGridSlot *slot)
{
    m_pressedSlot = nullptr;
    BoardDragController *controller = BoardDragController::of(this);
    const int index = indexOf(slot->board()->id);
    if (controller->isDragging() || index < 0 || !slot->payload())
        return;
    const BoardGridDragPtr payload = slot->payload();
    const QPixmap picture = slot->card() ? slot->card()->grab() : QPixmap();
    const QPoint grabOffset = slot->mapFromGlobal(m_lastGlobal);
    const BoardEntityPtr board = slot->board();
    BoardDragController::Source source;
    source.moved = [this](QPoint globalPos, double travel) { handleDragUpdate(globalPos, travel); };
    source.ended = [guard = QPointer<ReorderableBoardGrid>(this), board] {
        if (guard)
            guard->endDrag(board);
    };
    if (!controller->begin(payload, picture, slot->size(), grabOffset, m_lastGlobal, std::move(source)))
        return;
    m_activeDrag = payload;
    m_localOrder = displayBoards();
    m_dragIndex = index;
    m_committed = false;
    m_moved = false;
    m_dragDistance = 0;
    rebuild();
    if (m_haptics)
        m_haptics->feedback(Haptics::Kind::lightImpact);
}

void ReorderableBoardGrid::handleDragUpdate(QPoint globalPos, double travel)
{
    m_dragDistance += travel;
    if (m_dragDistance > kMoveThreshold && !m_moved)
        m_moved = true;
    if (m_activeDrag)
        m_activeDrag->moved = m_moved;
    handleAutoScroll(globalPos);
}

void ReorderableBoardGrid::handleAutoScroll(QPoint globalPos)
{
    if (!m_scrollArea)
        return;
    QScrollBar *bar = m_scrollArea->verticalScrollBar();
    QWidget *top = window();
    if (!bar || !top)
        return;
    const double y = top->mapFromGlobal(globalPos).y();
    const double height = top->height();
    // The desktop window has no safe-area insets.
    int offset = bar->value();
    if (y < kEdgeScrollZone)
        offset -= kEdgeScrollStep;
    else if (y > height - kEdgeScrollZone)
        offset += kEdgeScrollStep;
    else
        return;
    bar->setValue(std::clamp(offset, bar->minimum(), bar->maximum()));
}

void ReorderableBoardGrid::endDrag(const BoardEntityPtr &board)
{
    if (m_closing)
        return;
    const bool accepted = m_activeDrag && m_activeDrag->accepted;
    m_activeDrag.reset();
    const bool wasCommitted = m_committed;
    const bool wasMoved = m_moved;
    m_committed = false;
    m_dragIndex.reset();
    if (!(wasCommitted && !accepted))
        m_localOrder.reset();
    rebuild();
    if (!wasMoved && !wasCommitted && !accepted)
        emit onTap(board);
}

} // namespace kivoru
