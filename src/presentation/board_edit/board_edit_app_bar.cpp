/*
 * Draws and places the editor's bar without a Qt layout: positions are worked out from left to
 * right, then mirrored for right-to-left. setInputs is the way in for state: it stores the inputs,
 * passes colours, sizes and flags to the children, lets retranslate choose the texts and ends with
 * relayout. Resizes and language or direction changes rerun the later steps from the stored
 * inputs. The two buttons paint themselves, and their clicks leave as signals of the bar.
 */
#include "presentation/board_edit/board_edit_app_bar.h"

#include "core/theme/app_palette.h"
#include "presentation/board_edit/edit_grid_layout.h"
#include "presentation/theme/app_fonts.h"
#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/widgets/app_icons.h"
#include "presentation/widgets/help_bubble.h"
#include "presentation/widgets/progress_ring.h"

#include <QEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kivoru {

namespace {

// The Save button gets this fixed width whatever its label measures; a longer translation fades
// out instead of pushing the title aside.
constexpr int kSaveSlotWidth = 170;
constexpr int kSaveSlotWidthPhone = 132;
constexpr int kSaveIconSize = 42;
constexpr int kSaveIconSizePhone = 28;
constexpr int kSaveFontSize = 28;
constexpr int kSaveFontSizePhone = 18;
constexpr int kSaveRingSize = 32;
constexpr int kSavePadding = 8;
constexpr int kSaveIconGap = 8;
constexpr int kSaveLabelFade = 24;
constexpr int kTitleSize = 28;
constexpr int kTitleSizePhone = 20;
constexpr int kEditModeSize = 28;
constexpr int kTrailingGap = 24;
constexpr int kTrailingGapPhone = 8;
constexpr int kTrailingSpacing = 8;
constexpr int kTitleMargin = 16;
constexpr int kPhoneLandscapeBarHeight = 44;
constexpr double kHelpIconSize = 26;
constexpr double kMagnifierBorder = 2.5;
constexpr double kMagnifierIcon = 24;
constexpr int kMagnifierOnFillAlpha = 30;
// The magnifier switch when on: the palette's dark green in every look.
constexpr Argb kMagnifierOnColor = kLightPalette.primaryDark;

// Flips a rectangle horizontally inside a parent of the given width; y and size stay. A 170 wide
// box at x = 0 in a bar of 800 moves to x = 630.
QRect mirroredIn(const QRect &rect, int width, bool rtl)
{
    return rtl ? QRect(width - rect.x() - rect.width(), rect.y(), rect.width(), rect.height()) : rect;
}

} // namespace

// --- Save button ---------------------------------------------------------------------------------

BoardEditSaveButton::BoardEditSaveButton(QWidget *parent) : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("boardEditSave"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    m_ring = new ProgressRing(kSaveRingSize, 3, toQColor(m_foreground), this);
    m_ring->hide();
}

void BoardEditSaveButton::setLook(Argb foreground, bool phone, bool saving)
{
    m_foreground = foreground;
    m_phone = phone;
    m_saving = saving;
    m_ring->setColor(toQColor(foreground));
    m_ring->setVisible(saving);
    // A disabled button emits no click, so a second save cannot be started here while one runs. It
    // also dims the label in paintEvent.
    setEnabled(!saving);
    setFont(appFont(phone ? kSaveFontSizePhone : kSaveFontSize, 600));
    // The icon size depends on `phone`, and a change of look need not resize the button, so the
    // ring is placed here as well as in resizeEvent.
    placeRing();
    update();
}

void BoardEditSaveButton::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    placeRing();
}

void BoardEditSaveButton::placeRing()
{
    const int icon = m_phone ? kSaveIconSizePhone : kSaveIconSize;
    const QRect iconBox(kSavePadding, (height() - icon) / 2, icon, icon);
    const QRect box = mirroredIn(iconBox, width(), layoutDirection() == Qt::RightToLeft);
    // QRect::center rounds down, and the + 1 makes up for it with even sizes. A 42 px icon box at
    // x = 8 spans 8 to 49 with centre 28, so the ring starts at 13 and ends at 44, five pixels in
    // from both sides. On phones the ring is larger than the 28 px icon and overhangs it by two
    // pixels.
    m_ring->setGeometry(
        QRect(QPoint(box.center().x() - kSaveRingSize / 2 + 1, box.center().y() - kSaveRingSize / 2 + 1),
              QSize(kSaveRingSize, kSaveRingSize)));
}

void BoardEditSaveButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QColor colour = toQColor(m_foreground);
    if (isDown() && isEnabled())
        painter.fillRect(rect(), QColor(colour.red(), colour.green(), colour.blue(), 24));

    const int icon = m_phone ? kSaveIconSizePhone : kSaveIconSize;
    // The same box as in placeRing; the two have to agree, or the symbol and the ring would sit in
    // different places.
    const QRect iconBox = mirroredIn(QRect(kSavePadding, (height() - icon) / 2, icon, icon), width(), rtl);
    // While saving, the ring child occupies this spot.
    if (!m_saving)
        paintAppIcon(painter, AppIcon::save, iconBox, colour);

    // The label fills what is left and fades out at its end when it does not fit.
    const int labelStart = kSavePadding + icon + kSaveIconGap;
    // With a 42 px icon in a 170 px button the label starts at 58 and has 104 px; on phones it
    // starts at 44 in 132 px and has 80. A button too narrow for a label stops here, before an
    // image without a valid size is created.
    const int labelWidth = width() - labelStart - kSavePadding;
    if (labelWidth <= 0)
        return;
    const QFontMetrics metrics(font());
    const QString label = text();
    const int textWidth = metrics.horizontalAdvance(label);
    // The label is drawn on its own transparent image because the fade below erases pixels; done
    // directly on the button it would erase the bar behind the text too. The image is sized in
    // device pixels so the text stays sharp on scaled screens.
    QImage image(QSize(labelWidth, height()) * devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatioF());
    image.fill(Qt::transparent);
    {
        // The inner scope ends this painter before the image is drawn onto the button.
        QPainter p(&image);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setFont(font());
        p.setPen(colour);
        p.setLayoutDirection(layoutDirection());
        // Right to left, the text is held at the right edge, so the overflow is cut at its end,
        // not its start: 130 px of text in 104 px starts at x = -26.
        const int x = rtl ? labelWidth - textWidth : 0;
        // The rectangle is exactly as wide as the text, so the horizontal alignment cannot shift
        // it.
        p.drawText(QRect(x, 0, textWidth, height()), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, label);
        if (textWidth > labelWidth) {
            // The gradient runs from opaque to transparent over the last 24 px: from x = 80 to 104
            // in a 104 px label, or from 24 down to 0 when mirrored. DestinationIn multiplies the
            // text by the gradient's alpha, and filling just this strip leaves the rest of the
            // label as it is.
            const double fadeStart = rtl ? kSaveLabelFade : labelWidth - kSaveLabelFade;
            QLinearGradient fade(fadeStart, 0, rtl ? 0 : labelWidth, 0);
            fade.setColorAt(0, Qt::black);
            fade.setColorAt(1, Qt::transparent);
            p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            p.fillRect(rtl ? QRectF(0, 0, kSaveLabelFade, height())
                           : QRectF(labelWidth - kSaveLabelFade, 0, kSaveLabelFade, height()),
                       fade);
        }
    }
    const QRect labelBox = mirroredIn(QRect(labelStart, 0, labelWidth, height()), width(), rtl);
    // Set after the icon is painted, so it dims the label alone.
    if (!isEnabled())
        painter.setOpacity(0.6);
    painter.drawImage(labelBox.topLeft(), image);
}

// --- Magnifier switch ----------------------------------------------------------------------------

BoardEditMagnifierButton::BoardEditMagnifierButton(QWidget *parent) : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("boardEditMagnifier"));
    setCursor(Qt::PointingHandCursor);
    setFixedSize(38, 38);
}

void BoardEditMagnifierButton::setLook(bool on, Argb foreground)
{
    m_on = on;
    m_foreground = foreground;
    update();
}

bool BoardEditMagnifierButton::hitButton(const QPoint &position) const
{
    const QPointF centre = QRectF(rect()).center();
    const QPointF offset = QPointF(position) - centre;
    // Limits presses to the circle instead of the square widget. With a radius of 19, the corner
    // at (0, 0) is about 26.9 px from the centre and does not count.
    return std::hypot(offset.x(), offset.y()) <= width() / 2.0;
}

void BoardEditMagnifierButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colour = toQColor(m_on ? kMagnifierOnColor : m_foreground);
    // The pen is centred on the outline, so the circle is inset by half the border, 1.25 px, to
    // keep the outer edge inside the widget.
    const QRectF circle = QRectF(rect()).adjusted(kMagnifierBorder / 2, kMagnifierBorder / 2, -kMagnifierBorder / 2,
                                                  -kMagnifierBorder / 2);
    // When off, the painter keeps its default empty brush and the circle stays hollow.
    if (m_on)
        painter.setBrush(toQColor(withAlpha(kMagnifierOnColor, kMagnifierOnFillAlpha)));
    painter.setPen(QPen(colour, kMagnifierBorder));
    painter.drawEllipse(circle);
    const QRectF iconBox(QPointF(0, 0), QSizeF(kMagnifierIcon, kMagnifierIcon));
    paintAppIcon(painter, m_on ? AppIcon::zoomOut : AppIcon::zoomIn,
                 iconBox.translated(QRectF(rect()).center() - iconBox.center()), colour);
}

// --- The bar -------------------------------------------------------------------------------------

BoardEditAppBar::BoardEditAppBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("boardEditAppBar"));
    m_save = new BoardEditSaveButton(this);
    connect(m_save, &QAbstractButton::clicked, this, &BoardEditAppBar::saveRequested);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("boardEditTitle"));
    m_title->setAlignment(Qt::AlignCenter);
    m_editMode = new QLabel(this);
    m_editMode->setObjectName(QStringLiteral("boardEditModeLabel"));
    m_editMode->setFont(appFont(kEditModeSize, 600));
    m_magnifier = new BoardEditMagnifierButton(this);
    connect(m_magnifier, &QAbstractButton::clicked, this, &BoardEditAppBar::magnifierToggleRequested);
    retranslate();
    // Reaches into all four children, so it has to come after they are created.
    setInputs(m_in);
}

// The bubble is replaced when its text changes, so a caller should fetch it anew instead of
// keeping the pointer.
HelpBubble *BoardEditAppBar::helpBubble() const
{
    return m_help.data();
}

int BoardEditAppBar::barHeight() const
{
    if (m_in.phone && m_in.phoneLandscape)
        return kPhoneLandscapeBarHeight;
    return int(std::lround(themeOf(this).appBar.toolbarHeight));
}

void BoardEditAppBar::setInputs(const BoardEditAppBarInputs &inputs)
{
    // Stored first, because barHeight, retranslate and relayout read m_in instead of the argument.
    m_in = inputs;
    setFixedHeight(barHeight());
    const QColor foreground = toQColor(m_in.foreground);
    for (QLabel *label : {m_title, m_editMode}) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, foreground);
        label->setPalette(palette);
    }
    m_title->setFont(titleFont(AppLanguage::he, m_in.phone ? kTitleSizePhone : kTitleSize));
    // The label may show a shortened name, so the tooltip carries the full one.
    m_title->setToolTip(m_in.title);
    m_save->setLook(m_in.foreground, m_in.phone, m_in.saving);
    m_editMode->setVisible(!m_in.phone);
    m_magnifier->setVisible(m_in.phone);
    m_magnifier->setLook(m_in.magnifierOn, m_in.foreground);
    retranslate();
    // Comes after the fonts, texts and help bubble are set, since it measures them. It is called
    // directly because an unchanged bar size brings no resize event.
    relayout();
    update();
}

void BoardEditAppBar::setHelpText(const QString &text)
{
    // retranslate runs at each setInputs; without this test an open bubble would be destroyed and
    // rebuilt although its text is the same.
    if (m_help && m_help->helpText() == text)
        return;
    // The bubble keeps its text for its life: a new text takes a new bubble.
    delete m_help;
    m_help = new HelpBubble(text, toQColor(kLightPalette.info), kHelpIconSize, this);
    m_help->setObjectName(QStringLiteral("boardEditHelp"));
    // A child added to a visible parent stays hidden until shown. The new bubble has no position
    // yet, so relayout must follow.
    m_help->show();
}

void BoardEditAppBar::retranslate()
{
    const AppLocalizations &texts = l10nOr(this, AppLanguage::he);
    m_save->setText(texts.commonSave());
    m_editMode->setText(texts.homeEditMode());
    setHelpText(m_in.isProtected ? texts.boardEditHelpProtected() : texts.boardEditHelpEditable());
}

void BoardEditAppBar::relayout()
{
    const int w = width();
    const int h = height();
    const bool rtl = layoutDirection() == Qt::RightToLeft;

    const int leading = m_in.phone ? kSaveSlotWidthPhone : kSaveSlotWidth;
    m_save->setGeometry(mirroredIn(QRect(0, 0, std::min(leading, w), h), w, rtl));

    // The trailing row, from the end edge inwards: the gap, the help bubble, the magnifier
    // switch (phones) and "Edit mode" (elsewhere).
    int end = w - (m_in.phone ? kTrailingGapPhone : kTrailingGap);
    // Puts a widget against the current end, centred vertically, and moves the end inwards past it
    // and one gap. In an 800 px bar off phones, the end starts at 776; a 26 px bubble lands at x =
    // 750 and the next widget must end at 742.
    const auto placeFromEnd = [&](QWidget *widget, QSize size) {
        end -= size.width();
        widget->setGeometry(mirroredIn(QRect(end, (h - size.height()) / 2, size.width(), size.height()), w, rtl));
        end -= kTrailingSpacing;
    };
    if (m_help)
        placeFromEnd(m_help, m_help->sizeHint());
    // The choice has to match the visibility set in setInputs, or a hidden widget would take up
    // room.
    if (m_in.phone)
        placeFromEnd(m_magnifier, m_magnifier->sizeHint());
    else
        placeFromEnd(m_editMode, m_editMode->sizeHint());
    // Includes the gap after the last widget placed.
    const int trailing = w - end;

    // The title is centred on the bar while it fits between the two sides, else it takes the
    // room between them; one line, cut with an ellipsis.
    const int room = std::max(0, w - leading - trailing - 2 * kTitleMargin);
    const QFontMetrics metrics(m_title->font());
    // Shortened from the stored title and not from the label's text, so the full name returns when
    // the bar widens.
    const QString shown = metrics.elidedText(m_in.title, Qt::ElideRight, room);
    const int titleWidth = std::min(room, metrics.horizontalAdvance(shown) + 2);
    const int minX = leading + kTitleMargin;
    // Raised to at least minX because std::clamp needs its lower bound not to exceed the upper
    // one, which a very narrow bar would otherwise break.
    const int maxX = std::max(minX, w - trailing - kTitleMargin - titleWidth);
    // With a bar of 800, 170 taken at the start and 200 at the end, x may run from 186. A 300 px
    // title is centred at 250, below its limit of 284; a 390 px title would be centred at 205 but
    // is held at 194.
    const int x = std::clamp((w - titleWidth) / 2, minX, maxX);
    m_title->setText(shown);
    m_title->setGeometry(mirroredIn(QRect(x, 0, titleWidth, h), w, rtl));
}

void BoardEditAppBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), toQColor(m_in.background));
    if (!m_in.stripes)
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRect(rect());
    painter.setPen(QPen(toQColor(m_in.stripeColor), kStripeWidth, Qt::SolidLine, Qt::FlatCap));
    for (const QLineF &stripe : diagonalStripeLines(QSizeF(size())))
        painter.drawLine(stripe);
}

void BoardEditAppBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void BoardEditAppBar::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The mirroring is done by hand, so a direction change needs a new layout just as new text
    // widths do.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LayoutDirectionChange) {
        retranslate();
        relayout();
    }
}

} // namespace kivoru
