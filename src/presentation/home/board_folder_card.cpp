/*
 * Draws one folder of a collection as a card and turns clicks on it into signals. Positions come
 * from folderCardLayout(), which knows only left to right; painting, previews and hit testing all
 * call it again with the current size and pass the result through mirrored(). Each previewed
 * member has a BoardTilesWatch, held at the same index as its board in the member list.
 * setMembers() builds these watches, showPreviews() tells them their cells, and paintEvent() lets
 * them draw there. The card doesn't open or close itself on a click: it emits toggled(), and
 * setExpanded() changes its look.
 */
#include "presentation/home/board_folder_card.h"

#include "core/theme/argb.h"
#include "presentation/home/board_card.h"
#include "presentation/home/board_preview.h"
#include "presentation/home/collection_geometry.h"
#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace kivoru {

namespace {

constexpr int kMaxPreviews = 6;

// Three points make the arrow, and the sign of dir flips them vertically. A 32 by 32 box gives w =
// 16 and h = 8, so the down arrow starts 4 above the centre and has its tip 4 below it. The
// painter's pen and brush stay changed afterwards.
void paintChevron(QPainter &painter, const QRectF &box, const QColor &color, bool up)
{
    QPainterPath path;
    const double w = box.width() * 0.5;
    const double h = box.height() * 0.25;
    const QPointF c = box.center();
    const double dir = up ? -1 : 1;
    path.moveTo(c.x() - w / 2, c.y() - dir * h / 2);
    path.lineTo(c.x(), c.y() + dir * h / 2);
    path.lineTo(c.x() + w / 2, c.y() - dir * h / 2);
    painter.setPen(QPen(color, std::max(2.0, box.width() / 10), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}

} // namespace

// Works from the edges inward: header at the top, footer at the bottom, previews in what is left
// between them with a gap of 8 on both sides. For 300 by 260 on the wide layout with the add
// button, the content is x 12 to 288 and y 22 to 248, the header ends at 54, the footer starts at
// 216, and the previews get 62 to 208. Lengths that a tiny card would make negative are held at 0.
FolderCardLayout folderCardLayout(const QSizeF &size, bool phone, bool withAddButton)
{
    FolderCardLayout layout;
    const QRectF content(12, 22, std::max(0.0, size.width() - 24), std::max(0.0, size.height() - 34));
    const double icon = phone ? 24 : 32;
    const double headerHeight = std::max(icon, phone ? 26.0 : 30.0);
    const double footerHeight = icon;
    layout.header = QRectF(content.left(), content.top(), content.width(), headerHeight);
    layout.icon = QRectF(content.left(), content.top() + (headerHeight - icon) / 2, icon, icon);
    layout.name = QRectF(layout.icon.right() + 8, content.top(),
                         std::max(0.0, content.right() - layout.icon.right() - 8), headerHeight);
    layout.footer = QRectF(content.left(), content.bottom() - footerHeight, content.width(), footerHeight);
    layout.previews = QRectF(content.left(), layout.header.bottom() + 8, content.width(),
                             std::max(0.0, layout.footer.top() - 8 - layout.header.bottom() - 8));
    layout.chevron = QRectF(content.right() - icon, layout.footer.top(), icon, icon);
    double countEnd = layout.chevron.left();
    if (withAddButton) {
        const double button = phone ? 28 : 32;
        const double gap = phone ? 4 : 8;
        // The button is placed before the chevron and centred on the footer line. On a phone it is
        // 28 high in a footer of 24, so it reaches 2 beyond the footer above and below.
        layout.addButton = QRectF(layout.chevron.left() - gap - button,
                                  layout.footer.top() + (footerHeight - button) / 2, button, button);
        countEnd = layout.addButton.left();
    }
    // The count takes what the buttons leave. In the 300 wide example the chevron starts at 256
    // and the add button at 216, so the count runs from 12 to 212.
    layout.count =
        QRectF(content.left(), layout.footer.top(), std::max(0.0, countEnd - content.left() - 4), footerHeight);
    return layout;
}

// The folder argument has been moved from by the time the body runs, so the body reads m_folder.
// setMembers() comes last because it computes preview cells, which need m_withAddButton to be set.
BoardFolderCard::BoardFolderCard(ProviderContainer &container, BoardEntityPtr folder,
                                 std::vector<BoardEntityPtr> members, bool expanded, bool withAddButton,
                                 TilePictureSource *pictures, QWidget *parent)
    : QWidget(parent), m_container(container), m_pictures(pictures), m_folder(std::move(folder)), m_expanded(expanded),
      m_withAddButton(withAddButton)
{
    setObjectName(QStringLiteral("folder-toggle-") + m_folder->id);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(m_folder->name);
    setAccessibleDescription(accessibilityHint());
    setMembers(std::move(members));
}

void BoardFolderCard::setExpanded(bool expanded)
{
    if (expanded == m_expanded)
        return;
    m_expanded = expanded;
    setAccessibleDescription(accessibilityHint());
    update();
}

void BoardFolderCard::setWithAddButton(bool withAddButton)
{
    if (withAddButton == m_withAddButton)
        return;
    m_withAddButton = withAddButton;
    showPreviews();
    update();
}

// Rebuilds the watches from scratch, at most kMaxPreviews of them, so that m_previews[i] belongs
// to m_members[i] again. Nine members give six watches, and the other three appear only in the
// badge and the count. Changing m_members elsewhere without this step would break the pairing by
// index.
void BoardFolderCard::setMembers(std::vector<BoardEntityPtr> members)
{
    m_members = std::move(members);
    m_previews.clear();
    const int shown = std::min<int>(kMaxPreviews, static_cast<int>(m_members.size()));
    for (int i = 0; i < shown; ++i)
        m_previews.push_back(std::make_unique<BoardTilesWatch>(m_container, this, m_members[i]->id, m_pictures));
    showPreviews();
    update();
}

// Cells are computed at the origin, moved into the preview area and mirrored last, because
// mirrored() needs card coordinates. The result can be shorter than m_previews if the grid returns
// fewer cells, so callers loop over the cells and not over the watches.
std::vector<QRectF> BoardFolderCard::previewCells() const
{
    const int shown = static_cast<int>(m_previews.size());
    const FolderCardLayout layout = folderCardLayout(size(), width() < 220, m_withAddButton);
    const FolderPreviewGrid grid = folderPreviewGrid(shown, layout.previews.size());
    std::vector<QRectF> cells;
    for (int i = 0; i < shown && i < static_cast<int>(grid.cells.size()); ++i)
        cells.push_back(mirrored(grid.cells[i].translated(layout.previews.topLeft())));
    return cells;
}

void BoardFolderCard::showPreviews()
{
    if (m_previews.empty())
        return;
    const std::vector<QRectF> cells = previewCells();
    for (std::size_t i = 0; i < cells.size(); ++i)
        m_previews[i]->showPreview(cells[i], m_members[i], devicePixelRatioF());
}

void BoardFolderCard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    showPreviews();
}

// The header only forward-declares BoardTilesWatch, and destroying the unique_ptrs needs the
// complete type, so the destructor has to be defined in this source file.
BoardFolderCard::~BoardFolderCard() = default;

QColor BoardFolderCard::folderColor() const
{
    const Argb primary = colors(this).primary;
    return toQColor(m_folder->folderColor ? colorFromHex(*m_folder->folderColor, primary) : primary);
}

// Names what a click will do, not the present state: an open card says collapse. It must therefore
// be set again whenever m_expanded or the language changes.
QString BoardFolderCard::accessibilityHint() const
{
    const AppLocalizations &texts = l10nOr(this, AppLanguage::he);
    return m_expanded ? texts.homeCollapseFolder() : texts.homeExpandFolder();
}

// Reflects a rectangle about the middle of the card. In a card 300 wide, an icon from 12 to 44
// moves to 256 to 288. Applying it twice restores the input, so the cells of previewCells() must
// not be mirrored again. An empty rectangle, such as the add button's when there is none, comes
// back as it is.
QRectF BoardFolderCard::mirrored(const QRectF &rect) const
{
    if (layoutDirection() != Qt::RightToLeft || rect.isEmpty())
        return rect;
    return QRectF(width() - rect.right(), rect.top(), rect.width(), rect.height());
}

void BoardFolderCard::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = colors(this);
    const QColor color = folderColor();
    const QColor surface = toQColor(palette.surface);
    const bool phone = width() < 220;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    FolderTabBorder border;
    border.radius = 16;
    border.tabHeight = 10;
    if (m_expanded) {
        border.width = 0;
        border.bottomRadius = 0.0;
    } else {
        border.color = color;
        border.width = 1;
    }
    const QRectF bounds = rect();
    const QPainterPath outline = border.outerPath(bounds, layoutDirection());
    // The clip stays on for the rest of the painting, so nothing drawn later can leave the tabbed
    // outline. The border follows the fill and the press shade, which would otherwise cover it.
    painter.setClipPath(outline);
    painter.fillPath(outline, blendOver(color, m_expanded ? 40 : 18, surface));
    if (m_pressed)
        painter.fillPath(outline, QColor(0, 0, 0, 20));
    border.paint(painter, bounds, layoutDirection());

    const FolderCardLayout layout = folderCardLayout(size(), phone, m_withAddButton);
    // Header: folder icon and name.
    const QRectF icon = mirrored(layout.icon);
    paintMiniFolder(painter, icon.adjusted(2, 4, -2, -4), m_expanded ? color.lighter(130) : color, color, 1.5);
    QFont nameFont = font();
    nameFont.setPixelSize(phone ? 20 : 24);
    nameFont.setWeight(QFont::ExtraBold);
    painter.setFont(nameFont);
    painter.setPen(toQColor(palette.textPrimary));
    const QRectF name = mirrored(layout.name);
    const QString elided = QFontMetricsF(nameFont).elidedText(m_folder->name, Qt::ElideRight, name.width());
    painter.drawText(
        name,
        static_cast<int>(Qt::AlignVCenter | (layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft)),
        elided);

    // Previews, or the new-folder icon for an empty folder.
    const int shown = static_cast<int>(m_previews.size());
    if (shown == 0) {
        const double side = std::min({64.0, layout.previews.width(), layout.previews.height()});
        QRectF box(0, 0, side, side * 0.8);
        // The box isn't mirrored: the preview area has equal margins left and right, so its centre
        // is the same in both directions.
        box.moveCenter(layout.previews.center());
        FolderTabBorder empty;
        empty.color = color;
        empty.width = 2;
        empty.radius = 6;
        empty.tabHeight = 5;
        empty.paint(painter, box, layoutDirection());
        painter.setPen(QPen(color, 2.5, Qt::SolidLine, Qt::RoundCap));
        const QPointF c = box.center() + QPointF(0, 3);
        painter.drawLine(c - QPointF(8, 0), c + QPointF(8, 0));
        painter.drawLine(c - QPointF(0, 8), c + QPointF(0, 8));
    } else {
        const std::vector<QRectF> cells = previewCells();
        for (int i = 0; i < static_cast<int>(cells.size()); ++i) {
            const QRectF cell = cells[std::size_t(i)];
            QPainterPath cellPath;
            cellPath.addRoundedRect(cell, 8, 8);
            painter.save();
            // Intersecting keeps the card's outline in force inside the cell. A plain replacement
            // would let a preview paint past the card's edge. The restore() after the preview also
            // drops the cell clip before the badge is drawn, so a wide badge isn't cut by the
            // cell.
            painter.setClipPath(cellPath, Qt::IntersectClip);
            painter.fillPath(cellPath, surface);
            m_previews[i]->paint(painter, cell, m_members[i]);
            painter.restore();
            const int hidden = static_cast<int>(m_members.size()) - shown;
            // Only the last preview carries the badge for members without one: 9 members with 6
            // previews show "+3" on the sixth cell.
            if (i == shown - 1 && hidden > 0) {
                QFont more = font();
                more.setPixelSize(16);
                more.setBold(true);
                const QString text = QStringLiteral("+") + QString::number(hidden);
                const QSizeF textSize = QFontMetricsF(more).size(0, text) + QSizeF(8, 8);
                QRectF badge(QPointF(), textSize);
                badge.moveCenter(cell.center());
                painter.setPen(Qt::NoPen);
                painter.setBrush(surface);
                painter.drawRoundedRect(badge, 6, 6);
                painter.setFont(more);
                painter.setPen(toQColor(palette.textPrimary));
                painter.drawText(badge, Qt::AlignCenter, text);
            }
        }
    }

    // Footer: count, add button, chevron.
    QFont countFont = font();
    countFont.setPixelSize(16);
    painter.setFont(countFont);
    painter.setPen(toQColor(palette.textSecondary));
    const QRectF count = mirrored(layout.count);
    const QString countText = l10nOr(this, AppLanguage::he).homeFolderBoardCount(std::ssize(m_members));
    painter.drawText(
        count,
        static_cast<int>(Qt::AlignVCenter | (layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft)),
        QFontMetricsF(countFont).elidedText(countText, Qt::ElideRight, count.width()));
    if (m_withAddButton) {
        const QRectF add = mirrored(layout.addButton);
        painter.setPen(QPen(toQColor(palette.border), 1));
        painter.setBrush(surface);
        painter.drawEllipse(add);
        painter.setPen(QPen(toQColor(palette.textSecondary), 2, Qt::SolidLine, Qt::RoundCap));
        const QPointF c = add.center();
        painter.drawLine(c - QPointF(add.width() / 4, 0), c + QPointF(add.width() / 4, 0));
        painter.drawLine(c - QPointF(0, add.height() / 4), c + QPointF(0, add.height() / 4));
    }
    paintChevron(painter, mirrored(layout.chevron), color, m_expanded);
}

void BoardFolderCard::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // A left press isn't handed to QWidget, whose handler would ignore it and let it go on to the
    // parent. Keeping it here means the matching release arrives here too.
    m_pressed = true;
    update();
}

void BoardFolderCard::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_pressed)
        return QWidget::mouseReleaseEvent(event);
    // Cleared before the position is tested, so dragging off the card and letting go cancels the
    // click and still removes the press shade.
    m_pressed = false;
    update();
    const QPointF at = event->position();
    if (!rect().contains(at.toPoint()))
        return;
    // The layout must use the same 220 limit and the same mirroring as paintEvent(), or the button
    // would react beside where it is drawn. The test covers the button's whole square, including
    // the corners outside the circle.
    const FolderCardLayout layout = folderCardLayout(size(), width() < 220, m_withAddButton);
    if (m_withAddButton && mirrored(layout.addButton).contains(at)) {
        emit addBoardsRequested(m_folder->id);
        return;
    }
    emit toggled(m_folder->id);
}

void BoardFolderCard::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    switch (event->type()) {
    case QEvent::LanguageChange:
        setAccessibleDescription(accessibilityHint());
        break;
    // A change of direction moves the cells to the other side without a resize, so the watches
    // have to be told their places again.
    case QEvent::LayoutDirectionChange:
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::PaletteChange:
        showPreviews();
        break;
    default:
        break;
    }
}

} // namespace kivoru
