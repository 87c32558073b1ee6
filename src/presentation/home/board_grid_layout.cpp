/*
 * Places cards in equal columns and leaves room after one row for the band of an open folder.
 * boardGridGeometry() is the pure calculation; the widget feeds it the card count, columns, aspect
 * ratio and current room, both for heightForWidth() and for moving its children. Every setter
 * stores its values and calls relayout(), which starts an animation when the wanted room changes.
 * Each animation step calls relayout() again, and a changed total height is passed on to the
 * parent through updateGeometry().
 */
#include "presentation/home/board_grid_layout.h"

#include <QEasingCurve>
#include <QEvent>
#include <QResizeEvent>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace kivoru {

// Walks down with y: first part, band, second part, inset. Width 400, 5 items, 2 columns and
// aspect ratio 1 give cards of (384 - 16) / 2 = 184 at x 8 and 208. With splitIndex 2 and a band
// of 100, the first row ends at 192, the band at 292, the other two rows at 676, and the height is
// 684.
BoardGridGeometry boardGridGeometry(double width, int itemCount, int columns, double aspectRatio,
                                    std::optional<int> expansionAfterIndex, std::optional<double> expansionHeight,
                                    Qt::LayoutDirection direction)
{
    BoardGridGeometry geometry;
    columns = std::max(1, columns);
    geometry.split = boardGridSplit(itemCount, columns, expansionAfterIndex);
    const double inner = std::max(0.0, width - 2 * kBoardGridInset);
    const double cardWidth = std::max(0.0, (inner - (columns - 1) * kBoardGridSpacing) / columns);
    const double cardHeight = aspectRatio > 0 ? cardWidth / aspectRatio : cardWidth;
    double y = kBoardGridInset;
    auto placeGrid = [&](int first, int end) {
        const int count = end - first;
        // An empty part must return early: with no rows, the formula below would take one spacing
        // away from y.
        if (count <= 0)
            return;
        // i starts from 0 in each part, so the cards after the band begin a new row at the start
        // edge.
        for (int i = 0; i < count; ++i) {
            const int row = i / columns;
            const int column = i % columns;
            double x = kBoardGridInset + column * (cardWidth + kBoardGridSpacing);
            if (direction == Qt::RightToLeft)
                x = width - x - cardWidth;
            geometry.cards.emplace_back(x, y + row * (cardHeight + kBoardGridSpacing), cardWidth, cardHeight);
        }
        const int rows = (count + columns - 1) / columns;
        y += rows * cardHeight + (rows - 1) * kBoardGridSpacing;
    };
    placeGrid(0, geometry.split.splitIndex);
    if (geometry.split.hasExpansion) {
        // The band touches the rows above and below it with no extra spacing.
        // targetExpansionHeight() repeats the rule for a missing band, so the two have to change
        // together.
        const double height =
            expansionHeight ? *expansionHeight : (geometry.split.hasSecondGrid() ? kBoardGridGap : 0.0);
        geometry.expansion = QRectF(kBoardGridInset, y, inner, height);
        y += height;
    } else if (geometry.split.hasSecondGrid()) {
        y += kBoardGridSpacing;
    }
    placeGrid(geometry.split.splitIndex, itemCount);
    geometry.height = y + kBoardGridInset;
    return geometry;
}

BoardGridLayout::BoardGridLayout(QWidget *parent) : QWidget(parent), m_expansionAnimation(new QVariantAnimation(this))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_expansionAnimation->setDuration(static_cast<int>(kExpansionAnimation.count()));
    m_expansionAnimation->setEasingCurve(QEasingCurve::InOutCubic);
    connect(m_expansionAnimation, &QVariantAnimation::valueChanged, this, [this] { relayout(); });
    // Reached only when an animation runs to its end, as stop() in mid-run doesn't emit finished.
    // A band that was closing is dropped here, once its room has reached the final size.
    connect(m_expansionAnimation, &QVariantAnimation::finished, this, [this] {
        if (m_leavingChild)
            m_leavingChild->deleteLater();
        m_leavingChild = nullptr;
        relayout();
    });
}

BoardGridLayout::~BoardGridLayout()
{
    // The animation is a child object and is destroyed only after this class's members are gone,
    // so it is stopped first and can't call relayout() in between.
    m_expansionAnimation->stop();
}

void BoardGridLayout::setColumnWidthOffset(int extra)
{
    m_columnWidthOffset = extra;
    relayout();
}

bool BoardGridLayout::expansionAnimating() const
{
    return m_expansionAnimation->state() == QAbstractAnimation::Running;
}

double BoardGridLayout::shownExpansionHeight() const
{
    return expansionAnimating() ? m_expansionAnimation->currentValue().toDouble() : targetExpansionHeight(width());
}

double BoardGridLayout::targetExpansionHeight(int width) const
{
    const BoardGridSplit split =
        boardGridSplit(static_cast<int>(m_cards.size()), columnsFor(width), m_expansionAfterIndex);
    if (!split.hasExpansion)
        return 0;
    if (m_expandedChild) {
        const int inner = std::max(0, width - 2 * static_cast<int>(kBoardGridInset));
        return m_expandedChild->hasHeightForWidth() ? m_expandedChild->heightForWidth(inner)
                                                    : m_expandedChild->sizeHint().height();
    }
    return split.hasSecondGrid() ? kBoardGridGap : 0.0;
}

// Widgets found in both the old and the new list are kept; the others are deleted through the
// event loop, so a card whose own signal led here can still return from its handler.
void BoardGridLayout::setCards(std::vector<QWidget *> cards)
{
    for (const QPointer<QWidget> &card : m_cards)
        if (card && std::find(cards.begin(), cards.end(), card.data()) == cards.end())
            card->deleteLater();
    m_cards.clear();
    for (QWidget *card : cards) {
        card->setParent(this);
        // setParent() hides a widget that gets a new parent, so it has to be shown again.
        card->show();
        m_cards.emplace_back(card);
    }
    relayout();
}

void BoardGridLayout::setColumns(int columns, double aspectRatio)
{
    m_autoColumns = false;
    m_columns = std::max(1, columns);
    m_aspect = aspectRatio;
    relayout();
}

void BoardGridLayout::setAutoColumns(bool on, double textScaleFactor)
{
    m_autoColumns = on;
    m_textScale = textScaleFactor;
    relayout();
}

// A band replaced by another goes at once, while one closed without a successor moves to
// m_leavingChild if it is visible. Passing the present band again keeps it and only updates the
// index.
void BoardGridLayout::setExpansion(std::optional<int> expansionAfterIndex, QWidget *expandedChild)
{
    if (m_expandedChild && m_expandedChild != expandedChild) {
        // Shown, a closing band stays in its shrinking room until the animation ends.
        if (isVisible() && !expandedChild && m_expandedChild->isVisible()) {
            if (m_leavingChild)
                m_leavingChild->deleteLater();
            m_leavingChild = m_expandedChild;
        } else {
            m_expandedChild->deleteLater();
        }
    }
    // The new band takes over the room, so one that is still closing can't stay in it.
    if (expandedChild && m_leavingChild) {
        m_leavingChild->deleteLater();
        m_leavingChild = nullptr;
    }
    m_expansionAfterIndex = expansionAfterIndex;
    m_expandedChild = expandedChild;
    if (expandedChild) {
        expandedChild->setParent(this);
        expandedChild->show();
    }
    relayout();
}

int BoardGridLayout::columnsFor(int width) const
{
    return m_autoColumns ? collectionColumns(width + m_columnWidthOffset) : m_columns;
}

double BoardGridLayout::aspectFor(int width) const
{
    return m_autoColumns ? collectionAspectRatio(columnsFor(width), m_textScale) : m_aspect;
}

// While the animation runs, its current value is used for any width asked about. heightForWidth()
// thus reports the intermediate height, and the parent can follow the movement.
BoardGridGeometry BoardGridLayout::geometryFor(int width) const
{
    const double expansionHeight =
        expansionAnimating() ? m_expansionAnimation->currentValue().toDouble() : targetExpansionHeight(width);
    return boardGridGeometry(width, static_cast<int>(m_cards.size()), columnsFor(width), aspectFor(width),
                             m_expansionAfterIndex, expansionHeight, layoutDirection());
}

int BoardGridLayout::heightForWidth(int width) const
{
    return static_cast<int>(std::ceil(geometryFor(width).height));
}

QSize BoardGridLayout::sizeHint() const
{
    const int width = this->width() > 0 ? this->width() : 600;
    return {width, heightForWidth(width)};
}

void BoardGridLayout::relayout()
{
    // A new room after the expansion row grows or shrinks to it while the grid is shown.
    const double target = targetExpansionHeight(width());
    // On the first pass m_lastTarget is empty and differs from every height, so the target is
    // recorded without an animation.
    if (m_lastTarget != target) {
        // Must be read before stop(), which ends the running state. A band closed when its room
        // has grown to 120 of 200 shrinks from 120, not from 200.
        const std::optional<double> from =
            expansionAnimating() ? std::optional(m_expansionAnimation->currentValue().toDouble()) : m_lastTarget;
        // Stored before the animation is touched: a value change calls relayout() again, and that
        // inner pass must find the target already known or it would start over.
        m_lastTarget = target;
        m_expansionAnimation->stop();
        if (from && isVisible() && width() > 0) {
            m_expansionAnimation->setStartValue(*from);
            m_expansionAnimation->setEndValue(target);
            m_expansionAnimation->start();
        } else if (m_leavingChild) {
            m_leavingChild->deleteLater();
            m_leavingChild = nullptr;
        }
    }
    const BoardGridGeometry geometry = geometryFor(width());
    // A card deleted elsewhere leaves a null pointer that still counts, so its place stays empty
    // and the others keep theirs until the next setCards().
    for (std::size_t i = 0; i < m_cards.size() && i < geometry.cards.size(); ++i)
        if (m_cards[i])
            m_cards[i]->setGeometry(geometry.cards[i].toAlignedRect());
    // The band keeps its own height and is cut by the room it has.
    if (QWidget *child = m_expandedChild ? m_expandedChild.data() : m_leavingChild.data()) {
        const QRect box = geometry.expansion.toAlignedRect();
        child->setGeometry(box);
        child->raise();
    }
    // Only a new height concerns the parent; telling it on every pass would loop with nested grids.
    const int height = static_cast<int>(std::ceil(geometry.height));
    if (height != m_lastHeight) {
        m_lastHeight = height;
        updateGeometry();
    }
}

void BoardGridLayout::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

bool BoardGridLayout::event(QEvent *event)
{
    // The grid has no QLayout, so a child's updateGeometry() arrives here as a LayoutRequest. This
    // is how a band that grows by itself gets more room.
    if (event->type() == QEvent::LayoutDirectionChange || event->type() == QEvent::LayoutRequest)
        relayout();
    return QWidget::event(event);
}

} // namespace kivoru
