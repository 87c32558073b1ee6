/*
 * Shows a strip with round buttons, a scrollable row of word chips and an edit button that fills
 * up while it is held. ReadingLine keeps the current inputs, and relayout() hands them to the
 * child widgets and gives those their places; it runs on new inputs, on a resize and on a change
 * of style or direction. The children run their own press, scroll and width animations and report
 * clicks back as signals, which ReadingLine passes on as requests. It does not change the entries
 * itself: the result of a request comes back through setInputs().
 */
#include "presentation/widgets/reading_line.h"

#include "domain/board_language.h"
#include "domain/script_detector.h"
#include "presentation/theme/app_style.h"
#include "presentation/theme/responsive_context.h"
#include "presentation/widgets/easing.h"
#include "presentation/widgets/sideways_wheel.h"

#include <QEasingCurve>
#include <QFontMetricsF>
#include <QHash>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QSvgRenderer>
#include <QTextLayout>
#include <QTimer>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace kivoru {

namespace {

// In logical pixels, sideways only: a press that moves 10 or less is still a tap when it is
// released on its chip.
constexpr double kLineDragThreshold = 10;
constexpr int kEditWidthMs = 160;

// Material icons (Apache License 2.0, as shipped in assets/icons): outline forms in a
// 24-unit box.
const char *buttonIconPath(ReadingLineButton::Icon icon)
{
    switch (icon) {
    case ReadingLineButton::Icon::home:
        return "m12 5.69 5 4.5V18h-2v-6H9v6H7v-7.81l5-4.5M12 3 2 12h3v8h6v-6h2v6h6v-8h3L12 3z";
    case ReadingLineButton::Icon::back:
        return "M20 11H7.83l5.59-5.59L12 4l-8 8 8 8 1.41-1.41L7.83 13H20v-2z";
    case ReadingLineButton::Icon::close:
        return "M19 6.41 17.59 5 12 10.59 6.41 5 5 6.41 10.59 12 5 17.59 6.41 19 12 13.41 17.59 19 19 17.59 13.41 "
               "12 19 6.41z";
    case ReadingLineButton::Icon::backspace:
        return "M22 3H7c-.69 0-1.23.35-1.59.88L0 12l5.41 8.11c.36.53.9.89 1.59.89h15c1.1 0 2-.9 2-2V5c0-1.1-.9-2-2-"
               "2zm0 16H7.07L2.4 12l4.66-7H22v14zm-11.59-2L14 13.41 17.59 17 19 15.59 15.41 12 19 8.41 17.59 7 14 "
               "10.59 10.41 7 9 8.41 12.59 12 9 15.59z";
    case ReadingLineButton::Icon::speaker:
        return "M3 9v6h4l5 5V4L7 9H3zm7-.17v6.34L7.83 13H5v-2h2.83L10 8.83zM16.5 12A4.5 4.5 0 0 0 14 7.97v8.05c1.48-"
               ".73 2.5-2.25 2.5-4.02zM14 3.23v2.06c2.89.86 5 3.54 5 6.71s-2.11 5.85-5 6.71v2.06c4.01-.91 7-4.49 7-"
               "8.77 0-4.28-2.99-7.86-7-8.77z";
    case ReadingLineButton::Icon::zoomIn:
        return "M15.5 14h-.79l-.28-.27A6.471 6.471 0 0 0 16 9.5 6.5 6.5 0 1 0 9.5 16c1.61 0 3.09-.59 4.23-1.57l.27."
               "28v.79l5 4.99L20.49 19l-4.99-5zm-6 0C7.01 14 5 11.99 5 9.5S7.01 5 9.5 5 14 7.01 14 9.5 11.99 14 9.5 "
               "14zm.5-7H9v2H7v1h2v2h1v-2h2V9h-2z";
    case ReadingLineButton::Icon::zoomOut:
        return "M15.5 14h-.79l-.28-.27A6.471 6.471 0 0 0 16 9.5 6.5 6.5 0 1 0 9.5 16c1.61 0 3.09-.59 4.23-1.57l.27."
               "28v.79l5 4.99L20.49 19l-4.99-5zm-6 0C7.01 14 5 11.99 5 9.5S7.01 5 9.5 5 14 7.01 14 9.5 11.99 14 9.5 "
               "14zM7 9h5v1H7z";
    }
    return "";
}

constexpr const char *kLockPath =
    "M18 8h-1V6c0-2.76-2.24-5-5-5S7 3.24 7 6v2H6c-1.1 0-2 .9-2 2v10c0 1.1.9 2 2 2h12c1.1 0 2-.9 2-2V10c0-1.1-.9-2-"
    "2-2zM9 6c0-1.66 1.34-3 3-3s3 1.34 3 3v2H9V6zm9 14H6V10h12v10zm-6-3c1.1 0 2-.9 2-2s-.9-2-2-2-2 .9-2 2 .9 2 2 2z";
constexpr const char *kEditPath =
    "m14.06 9.02.92.92L5.92 19H5v-.92l9.06-9.06M17.66 3c-.25 0-.51.1-.7.29l-1.83 1.83 3.75 3.75 1.83-1.83a.996.996 "
    "0 0 0 0-1.41l-2.34-2.34c-.2-.2-.45-.29-.71-.29zm-3.6 3.19L3 17.25V21h3.75L17.81 9.94l-3.75-3.75z";

// Draws a 24-unit icon path into `box` in one colour; rendered pictures are kept per path,
// colour and size.
void paintIconPath(QPainter &painter, const char *path, const QRectF &box, const QColor &colour, bool mirrored)
{
    if (box.width() <= 0 || box.height() <= 0)
        return;
    // The picture is rendered in device pixels so that it stays sharp: a box of 24 at a ratio of
    // 1.5 gives 36 by 36. At least one pixel is kept, because a tiny box must not give an empty
    // image.
    const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QSize pixels(std::max(1, int(std::ceil(box.width() * dpr))), std::max(1, int(std::ceil(box.height() * dpr))));
    static QHash<QString, QImage> cache;
    const QString key = QStringLiteral("%1|%2|%3x%4")
                            .arg(QString::fromLatin1(path).left(40))
                            .arg(colour.rgba())
                            .arg(pixels.width())
                            .arg(pixels.height());
    QImage image = cache.value(key);
    if (image.isNull()) {
        const QByteArray svg = QByteArrayLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\">"
                                                 "<path fill=\"") +
                               colour.name(QColor::HexRgb).toLatin1() + QByteArrayLiteral("\" fill-opacity=\"") +
                               QByteArray::number(colour.alphaF()) + QByteArrayLiteral("\" d=\"") + path +
                               QByteArrayLiteral("\"/></svg>");
        QSvgRenderer renderer(svg);
        image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        renderer.render(&p, QRectF(QPointF(0, 0), QSizeF(pixels)));
        p.end();
        image.setDevicePixelRatio(dpr);
        // The whole cache is dropped once it holds more than 256 pictures. The current one is
        // inserted afterwards and is also held in the local variable, so this draw does not depend
        // on the cache.
        if (cache.size() > 256)
            cache.clear();
        cache.insert(key, image);
    }
    painter.save();
    if (mirrored) {
        // Together the two steps send x to 2 * centre - x, which flips the icon inside its own
        // box. With the centre at 30, a left edge at 18 lands on 42. The kept picture is never
        // mirrored itself, so one rendering serves both directions.
        painter.translate(box.center().x() * 2, 0);
        painter.scale(-1, 1);
    }
    painter.drawImage(box, image);
    painter.restore();
}

QFont chipFont(double pixelSize)
{
    QFont font;
    font.setFamilies(appFontFamilies());
    // Pixel sizes are whole numbers above zero, so 18.4 becomes 18 and anything that rounds below
    // 1 becomes 1. measure() and paintChip() both get their fonts here; a word fits its chip only
    // while the two ask for the same size.
    font.setPixelSize(std::max(1, int(std::lround(pixelSize))));
    font.setWeight(QFont::Medium);
    return font;
}

// How a round button of the line is drawn at diameter d.
struct ReadingLineButtonLook {
    QColor fill;
    QColor icon;
    QColor border;
    double borderWidth = 0;
    double iconSize = 0;
};

// White (black in high contrast) with the icon and a ring in the button's colour, faded while
// disabled; an emphasised one has a thicker, stronger ring.
ReadingLineButtonLook outlinedButtonLook(Argb colour, bool enabled, bool emphasised, bool highContrast, double d)
{
    ReadingLineButtonLook look;
    look.fill = highContrast ? Qt::black : Qt::white;
    const Argb icon = enabled ? colour : withAlpha(colour, highContrast ? 90 : 60);
    look.icon = toQColor(icon);
    look.borderWidth = emphasised ? 3.5 : (highContrast ? 2.5 : 2);
    // In high contrast the ring takes the icon's colour, which is already faded while disabled.
    // Otherwise its alpha is chosen apart from the icon's, so that the ring can be weaker than the
    // icon or, when emphasised, stronger.
    if (highContrast)
        look.border = look.icon;
    else
        look.border = toQColor(withAlpha(icon, enabled ? (emphasised ? 220 : 120) : (emphasised ? 80 : 40)));
    look.iconSize = outlinedIconSize(d, emphasised);
    return look;
}

// Filled with the button's colour; a white ring in high contrast.
ReadingLineButtonLook filledButtonLook(Argb colour, Argb iconColour, bool highContrast, double d)
{
    // There is no enabled flag here: a filled button looks the same while its action is off, in
    // line with mousePressEvent(), which still lets it be pressed. Outside high contrast the
    // border width stays 0 and paintEvent() skips the ring.
    ReadingLineButtonLook look;
    look.fill = toQColor(colour);
    look.icon = toQColor(iconColour);
    if (highContrast) {
        look.border = Qt::white;
        look.borderWidth = 2;
    }
    look.iconSize = filledIconSize(d);
    return look;
}

// Green icon and a wide green ring on white (black in high contrast), faded while disabled.
ReadingLineButtonLook speakButtonLook(bool enabled, bool highContrast, double d)
{
    ReadingLineButtonLook look;
    const Argb base = highContrast ? kHighContrastPalette.success : 0xFF388E3C;
    const Argb colour = enabled ? base : withAlpha(base, highContrast ? 90 : 60);
    look.icon = toQColor(colour);
    look.borderWidth = 4;
    look.border = highContrast ? look.icon : toQColor(withAlpha(colour, enabled ? 200 : 80));
    look.fill = highContrast ? Qt::black : Qt::white;
    look.iconSize = speakIconSize(d);
    return look;
}

// Body text sizes of the look.
constexpr double kSmallBody = 16;
constexpr double kLargeBody = 20;

} // namespace

// ---------------------------------------------------------------------------------------------
// ReadingLineButton

ReadingLineButton::ReadingLineButton(Kind kind, QWidget *parent) : QWidget(parent), m_kind(kind)
{
    m_press = new QVariantAnimation(this);
    m_press->setDuration(kButtonPressMs);
    m_press->setEasingCurve(easingCurve(Easing::easeInOut));
    // m_scale holds the scale now on screen, which is also where animateTo() begins the next
    // animation.
    connect(m_press, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_scale = value.toDouble();
        update();
    });
}

void ReadingLineButton::setColours(Argb colour, Argb iconColour)
{
    m_colour = colour;
    m_iconColour = iconColour;
    update();
}

void ReadingLineButton::setActionEnabled(bool enabled)
{
    m_enabled = enabled;
    // A button that is disabled while held drops its press and grows back, so the later release
    // finds m_pressed false and triggers nothing. A filled button keeps its press; its release is
    // stopped by the m_enabled test in mouseReleaseEvent() instead.
    if (!m_enabled && m_kind != Kind::filled && m_pressed) {
        m_pressed = false;
        animateTo(1.0);
    }
    update();
}

void ReadingLineButton::animateTo(double scale)
{
    // The animation begins at the current scale and not at a fixed end, so a quick release in the
    // middle of the press turns round without a jump.
    m_press->stop();
    m_press->setStartValue(m_scale);
    m_press->setEndValue(scale);
    m_press->start();
}

void ReadingLineButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double d = std::min(width(), height());
    // With the origin in the middle, the scale shrinks the button towards its centre, and the
    // circle and icon box can be written around zero.
    painter.translate(width() / 2.0, height() / 2.0);
    painter.scale(m_scale, m_scale);
    const QRectF circle(-d / 2, -d / 2, d, d);
    const bool enabled = isActionEnabled();

    ReadingLineButtonLook look;
    switch (m_kind) {
    case Kind::outlined:
        look = outlinedButtonLook(m_colour, enabled, m_emphasised, m_highContrast, d);
        break;
    case Kind::filled:
        look = filledButtonLook(m_colour, m_iconColour, m_highContrast, d);
        break;
    case Kind::speak:
        look = speakButtonLook(enabled, m_highContrast, d);
        break;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(look.fill);
    painter.drawEllipse(circle);
    const double borderWidth = look.borderWidth;
    if (borderWidth > 0) {
        painter.setPen(QPen(look.border, borderWidth));
        painter.setBrush(Qt::NoBrush);
        // A pen is centred on its path, so the ring is moved in by half its width to keep its
        // outer edge on the circle. With d = 60 and a ring of 4 the path is 56 across and the ring
        // still ends at 60, inside the widget.
        painter.drawEllipse(circle.adjusted(borderWidth / 2, borderWidth / 2, -borderWidth / 2, -borderWidth / 2));
    }
    const QRectF iconBox(-look.iconSize / 2, -look.iconSize / 2, look.iconSize, look.iconSize);
    paintIconPath(painter, buttonIconPath(m_icon), iconBox, look.icon, m_mirrored);
}

void ReadingLineButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // A disabled button passes the press on to its parent by ignoring it. A filled one takes the
    // press and shows the animation even while disabled, but does not trigger.
    if (!isActionEnabled() && m_kind != Kind::filled) {
        event->ignore();
        return;
    }
    m_pressed = true;
    animateTo(kButtonPressedScale);
}

void ReadingLineButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_pressed)
        return;
    m_pressed = false;
    // The button grows back before the tests below, so a release outside it or on a disabled one
    // also ends the pressed look.
    animateTo(1.0);
    const bool inside = rect().contains(event->position().toPoint());
    if (!inside || !m_enabled)
        return;
    // A receiver may take this button away; nothing of it is touched after the signal.
    emit triggered();
}

// ---------------------------------------------------------------------------------------------
// ReadingLineChips

ReadingLineChips::ReadingLineChips(QWidget *parent) : QWidget(parent)
{
    m_scroll = new QVariantAnimation(this);
    m_scroll->setDuration(kChipScrollMs);
    m_scroll->setEasingCurve(easingCurve(Easing::easeOut));
    // Each step is clamped to the range of that moment. The row may get shorter or wider while the
    // scroll runs, and the end value set at its start could then lie past the last chip.
    connect(m_scroll, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_offset = std::clamp(value.toDouble(), 0.0, maxOffset());
        update();
    });
    m_pulse = new QVariantAnimation(this);
    // The pulse serves as a clock: spaceOpacity() reads its current time, and the value itself is
    // not used. It still has to change from step to step, since valueChanged is what asks for the
    // repaint.
    m_pulse->setStartValue(0.0);
    m_pulse->setEndValue(1600.0);
    m_pulse->setDuration(1600);
    m_pulse->setLoopCount(-1);
    connect(m_pulse, &QVariantAnimation::valueChanged, this, [this] {
        // Just the bar is repainted, with 2 pixels around it for its smoothed edges, because this
        // runs for as long as the bar is shown.
        if (const std::optional<QRectF> space = spaceRect())
            update(space->toAlignedRect().adjusted(-2, -2, 2, 2));
    });
}

void ReadingLineChips::setInputs(Inputs inputs)
{
    m_in = std::move(inputs);
    QStringList words;
    for (const TileEntityPtr &entry : m_in.entries)
        words << entry->wordHebrew;
    m_direction = sentenceDirectionOf(words);
    // The order is fixed: measure() reads the new entries, place() needs the sizes from measure(),
    // and the scroll range used below comes from the content width that place() sets.
    measure();
    place();
    const int count = int(m_in.entries.size());
    // This compares with the previous count, so it has to come before m_count is overwritten.
    // While m_count is negative there is nothing to compare with, and the row does not scroll.
    const bool grew = m_count >= 0 && readingLineScrollsToEnd(m_count, count);
    m_count = count;
    // A running scroll is left alone, since its own steps clamp the offset; otherwise a row that
    // got shorter has to be pulled back into range here.
    if (m_scroll->state() != QAbstractAnimation::Running)
        m_offset = std::clamp(m_offset, 0.0, maxOffset());
    if (m_in.showSpace) {
        if (m_pulse->state() != QAbstractAnimation::Running)
            m_pulse->start();
    } else {
        m_pulse->stop();
    }
    if (grew) {
        // After this frame: the strip places the chips first.
        QTimer::singleShot(0, this, [this] { scrollToEnd(); });
    }
    showPictures();
    update();
}

void ReadingLineChips::setPictureLookup(TilePictureLookup lookup)
{
    m_pictures = std::move(lookup);
    showPictures();
    update();
}

// Gives the side of the chip's square picture in device pixels, or nothing for a chip without one.
// The box may be smaller than the natural chip, and the ratio of the widths is the scale. A
// picture of 48 at a ratio of 2, in a chip shrunk from 100 to 75 wide, needs 48 * 2 * 0.75 = 72
// pixels. showPictures() and paintChip() both use this, so that the size announced is the size
// painted.
std::optional<int> ReadingLineChips::chipPicturePixels(const QRectF &box, int index, double dpr) const
{
    const ReadingLineChipContent c =
        readingLineChipContent(*m_in.entries[std::size_t(index)], m_in.displayMode, m_in.metrics);
    if (!c.picture)
        return std::nullopt;
    const QSizeF natural = m_sizes[std::size_t(index)];
    const double scale = natural.width() > 0 ? box.width() / natural.width() : 1.0;
    return std::max(1, int(std::ceil(c.pictureHeight * dpr * scale)));
}

// Covers every placed chip, also those scrolled out of view, and needs place() to have run, since
// the pixel size depends on the placed width.
void ReadingLineChips::showPictures() const
{
    const double dpr = devicePixelRatioF();
    const std::vector<QRectF> rects = chipRects();
    for (std::size_t i = 0; i < rects.size() && i < m_in.entries.size(); ++i)
        if (const std::optional<int> px = chipPicturePixels(rects[i], int(i), dpr))
            m_pictures.showAt(*m_in.entries[i], QSize(*px, *px));
}

// Gives the natural size, before a phone scales the chip down; an index out of range gives an
// invalid size.
QSizeF ReadingLineChips::chipSize(int index) const
{
    return index >= 0 && index < int(m_sizes.size()) ? m_sizes[std::size_t(index)] : QSizeF();
}

void ReadingLineChips::measure()
{
    m_sizes.clear();
    for (const TileEntityPtr &entry : m_in.entries) {
        const ReadingLineChipContent c = readingLineChipContent(*entry, m_in.displayMode, m_in.metrics);
        double contentW = 0;
        double contentH = 0;
        if (c.picture) {
            contentW = c.pictureHeight;
            contentH = c.pictureHeight;
            if (c.word) {
                const QFontMetricsF metrics(chipFont(kSmallBody));
                contentW = std::max(contentW, metrics.horizontalAdvance(entry->wordHebrew));
                // The 2 is the gap between picture and word that paintChip() leaves as well. A
                // picture of 48 over a text line of 19 gives 69, and 77 with the margin added
                // below.
                contentH += 2 + metrics.height();
            }
        } else {
            const QFontMetricsF metrics(chipFont(kLargeBody * c.wordScale));
            contentW = metrics.horizontalAdvance(entry->wordHebrew);
            contentH = metrics.height();
        }
        // The 8 is a margin of 4 above and 4 below, which paintChip() takes off again. Sizes are
        // rounded up so that a word is not cut: 53.2 of text with 12 of padding on each side gives
        // 77.2, so 78.
        m_sizes.emplace_back(std::ceil(contentW + 2 * c.horizontalPadding), std::ceil(contentH + 8));
    }
}

// Uses the natural heights and not the placed ones. ReadingLine feeds this into the layout that
// gives the row its height, and the placed heights already depend on that height.
double ReadingLineChips::tallestChip() const
{
    double tallest = 0;
    for (const QSizeF &size : m_sizes)
        tallest = std::max(tallest, size.height());
    return tallest;
}

double ReadingLineChips::maxOffset() const
{
    // Zero when all the content fits, which also turns off dragging.
    return std::max(0.0, m_contentWidth - width());
}

// Lays the chips out as distances from the start of reading, whatever the direction; chipRects()
// turns these into x positions. Chips of 60 and 80 begin at 0 and 64, and the content is 148 wide,
// as the last chip has its gap of 4 too.
void ReadingLineChips::place()
{
    m_placed.clear();
    double start = 0;
    for (const QSizeF &natural : m_sizes) {
        // On a phone a chip too tall for the strip is scaled down to fit.
        const double scale =
            (m_in.phone && natural.height() > height() && natural.height() > 0) ? height() / natural.height() : 1.0;
        const QSizeF size = natural * scale;
        m_placed.emplace_back(start, size);
        start += size.width() + 4;
    }
    // The 20 makes room for the space bar: 8 free, the 4 of the bar and 8 after it, all beyond the
    // last chip's gap. spaceRect() places the bar by the same numbers.
    m_contentWidth = start + (m_in.showSpace && !m_sizes.empty() ? 20 : 0);
}

std::vector<QRectF> ReadingLineChips::chipRects() const
{
    std::vector<QRectF> rects;
    const bool rtl = m_direction == Qt::RightToLeft;
    for (const auto &[begin, size] : m_placed) {
        // In right-to-left text the first chip sits at the right end: with a content of 148, a
        // chip of 60 that begins at 0 gets 148 - 0 - 60 = 88. The scroll offset is applied after
        // this.
        const double contentX = rtl ? m_contentWidth - begin - size.width() : begin;
        const double x = scrolledX(contentX, m_contentWidth, width(), m_offset, m_direction);
        rects.emplace_back(x, (height() - size.height()) / 2, size.width(), size.height());
    }
    return rects;
}

std::optional<QRectF> ReadingLineChips::spaceRect() const
{
    // The bar is placed next to the last chip, so with no entries there is no bar and rects.back()
    // is not reached.
    if (!m_in.showSpace || m_in.entries.empty())
        return std::nullopt;
    const std::vector<QRectF> rects = chipRects();
    const QRectF last = rects.back();
    const bool rtl = m_direction == Qt::RightToLeft;
    // 4 after the chip, then 8 free, the 4-wide bar.
    const double x = rtl ? last.left() - 4 - 8 - 4 : last.right() + 4 + 8;
    // The bar's top on a whole pixel.
    const int top = (height() - 44) / 2;
    return QRectF(x, top, 4, 44);
}

double ReadingLineChips::spaceOpacity() const
{
    return spaceIndicatorOpacity(m_pulse->currentTime());
}

void ReadingLineChips::setOffset(double offset)
{
    // A running scroll is stopped first, or its next step would overwrite the offset that a drag
    // or the wheel has just set.
    m_scroll->stop();
    m_offset = std::clamp(offset, 0.0, maxOffset());
    update();
}

// Where the row will come to rest: the end of a running scroll, or the present offset when nothing
// moves.
double ReadingLineChips::scrollTarget() const
{
    return isScrolling() ? m_scrollTarget : m_offset;
}

bool ReadingLineChips::isScrolling() const
{
    return m_scroll->state() == QAbstractAnimation::Running;
}

void ReadingLineChips::scrollToEnd()
{
    const double end = maxOffset();
    // Less than half a pixel would not be seen, so no animation is started for it.
    if (std::abs(end - m_offset) < 0.5)
        return;
    m_scroll->stop();
    m_scrollTarget = end;
    m_scroll->setStartValue(m_offset);
    m_scroll->setEndValue(end);
    m_scroll->start();
}

void ReadingLineChips::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The phone scale depends on the height and the scroll range on the width, so the chips are
    // placed again. The natural sizes depend on neither, and measure() is not needed.
    place();
    if (!isScrolling())
        m_offset = std::clamp(m_offset, 0.0, maxOffset());
    showPictures();
}

void ReadingLineChips::paintChip(QPainter &painter, const QRectF &box, int index) const
{
    const TileEntity &tile = *m_in.entries[std::size_t(index)];
    const ReadingLineChipContent c = readingLineChipContent(tile, m_in.displayMode, m_in.metrics);
    const QSizeF natural = m_sizes[std::size_t(index)];
    const double scale = natural.width() > 0 ? box.width() / natural.width() : 1.0;
    painter.save();
    painter.translate(box.topLeft());
    // From here on everything is drawn in the natural size of the chip, and the painter shrinks it
    // to the box. Borders, padding and text therefore need no scaled numbers of their own.
    painter.scale(scale, scale);
    const QRectF chip(QPointF(0, 0), natural);
    const bool selected = m_in.selectedIndex && *m_in.selectedIndex == index;
    const double borderWidth = selected ? 2 : 1.5;
    // The chip is filled white in high contrast too, so its border comes from the light palette in
    // both modes.
    Argb border = m_in.highContrast ? kLightPalette.textPrimary : kLightPalette.primary;
    if (!selected)
        border = withAlpha(border, m_in.highContrast ? 150 : 128);
    painter.setPen(QPen(toQColor(border), borderWidth));
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(chip.adjusted(borderWidth / 2, borderWidth / 2, -borderWidth / 2, -borderWidth / 2), 12,
                            12);

    const QRectF content = chip.adjusted(c.horizontalPadding, 4, -c.horizontalPadding, -4);
    const QColor textColour = toQColor(kLightPalette.textPrimary);
    double textTop = content.top();
    if (c.picture) {
        const QRectF pictureBox(content.center().x() - c.pictureHeight / 2, content.top(), c.pictureHeight,
                                c.pictureHeight);
        const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        // The value is present here, because c.picture is the same condition that
        // chipPicturePixels() tests; the 1 is a mere fallback.
        const int px = chipPicturePixels(box, index, dpr).value_or(1);
        paintTilePicture(painter, pictureBox, m_pictures.pictureFor(tile, QSize(px, px)));
        textTop = pictureBox.bottom() + 2;
    }
    if (c.word) {
        const QFont font = chipFont(c.largeWord ? kLargeBody * c.wordScale : kSmallBody);
        painter.setFont(font);
        painter.setPen(textColour);
        QTextOption option(Qt::AlignHCenter | Qt::AlignTop);
        // The direction comes from the word itself and not from the widget, so that a word in
        // another script than its neighbours is still laid out correctly.
        option.setTextDirection(scriptDirectionOf(tile.wordHebrew));
        option.setWrapMode(QTextOption::NoWrap);
        // The box spans the full chip width, without the padding, and the word is centred in it. A
        // large word starts at the top of the content, a small one at textTop, which lies 2 below
        // the picture if there is one.
        const QRectF textBox(chip.left(), c.largeWord ? content.top() : textTop, chip.width(),
                             content.bottom() - (c.largeWord ? content.top() : textTop));
        painter.drawText(textBox, tile.wordHebrew, option);
    }
    painter.restore();
}

void ReadingLineChips::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const std::vector<QRectF> rects = chipRects();
    for (std::size_t i = 0; i < rects.size(); ++i) {
        // Chips fully out of view are skipped, but i goes on counting, because paintChip() uses it
        // to find the entry and the selection.
        if (rects[i].right() < 0 || rects[i].left() > width())
            continue;
        paintChip(painter, rects[i], int(i));
    }
    if (const std::optional<QRectF> space = spaceRect()) {
        // The bar comes last, since the opacity set here stays on the painter and would fade chips
        // drawn after it.
        painter.setOpacity(spaceOpacity());
        painter.setPen(Qt::NoPen);
        painter.setBrush(toQColor(kLightPalette.primary));
        painter.drawRoundedRect(*space, 2, 2);
    }
}

void ReadingLineChips::wheelEvent(QWheelEvent *event)
{
    // A positive step lowers the offset, towards the start of the line; setOffset() keeps the
    // result in range.
    scrollSidewaysWithWheel(event, maxOffset() > 0, 60, [this](double by) { setOffset(m_offset - by); });
}

void ReadingLineChips::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // A press is only recorded here, with -1 for a press beside the chips. Whether it is a tap or
    // a drag is settled by the move and release events.
    m_pressed = -1;
    const std::vector<QRectF> rects = chipRects();
    for (std::size_t i = 0; i < rects.size(); ++i)
        if (rects[i].contains(event->position()))
            m_pressed = int(i);
    m_pressPoint = event->position();
    m_pressOffset = m_offset;
    m_dragging = false;
}

void ReadingLineChips::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const double dx = event->position().x() - m_pressPoint.x();
    // Once a press has become a drag it stays one, even if the pointer comes back, so the release
    // does not tap a chip. A row that fits does not start a drag, and a long move inside one chip
    // still counts as a tap there.
    if (!m_dragging && std::abs(dx) > kLineDragThreshold && maxOffset() > 0)
        m_dragging = true;
    // The offset is worked out from where the press began and not from the last event, so clamping
    // at an end adds up no error. From an offset of 100, a move of 30 to the left gives 130 in
    // left-to-right text and 70 in right-to-left text.
    if (m_dragging)
        setOffset(m_pressOffset + (m_direction == Qt::RightToLeft ? dx : -dx));
}

void ReadingLineChips::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The press is copied and cleared before the signal, so a receiver that changes the row finds
    // no press left over.
    const int pressed = m_pressed;
    const bool dragged = m_dragging;
    m_pressed = -1;
    m_dragging = false;
    if (dragged || pressed < 0)
        return;
    // The entries may have changed or scrolled since the press, so the index is checked against
    // the present chips, and the pointer must still be on that chip.
    const std::vector<QRectF> rects = chipRects();
    if (pressed < int(rects.size()) && rects[std::size_t(pressed)].contains(event->position()))
        emit chipTapped(pressed);
}

// ---------------------------------------------------------------------------------------------
// LockableEditButton

LockableEditButton::LockableEditButton(QWidget *parent) : QWidget(parent)
{
    m_widthAnimation = new QVariantAnimation(this);
    m_widthAnimation->setDuration(kEditWidthMs);
    m_widthAnimation->setEasingCurve(easingCurve(Easing::easeOutCubic));
    // The button does not resize itself. It announces each new width, and ReadingLine::placeEdit()
    // sets the geometry from it.
    connect(m_widthAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_width = value.toDouble();
        emit widthChanged(m_width);
        update();
    });
}

void LockableEditButton::setState(bool editLocked, double size, bool phone, bool highContrast, double screenWidth)
{
    // Taken before m_size is overwritten. A new size sets the width at once, without animation,
    // and targetWidth() must by then see all the new values, which is why the fields are assigned
    // first.
    const bool sizeChanged = size != m_size;
    m_locked = editLocked;
    m_size = size;
    m_phone = phone;
    m_highContrast = highContrast;
    m_screenWidth = screenWidth;
    if (sizeChanged) {
        m_widthAnimation->stop();
        m_width = targetWidth();
        emit widthChanged(m_width);
    }
    update();
}

bool LockableEditButton::isExpanded() const
{
    return editButtonExpanded(m_phone, m_progress);
}

double LockableEditButton::targetWidth() const
{
    return editButtonWidth(m_phone, m_progress, m_size, m_screenWidth);
}

void LockableEditButton::setProgress(double progress)
{
    // targetWidth() depends on m_progress, so it is read before and after the change. The
    // animation restarts only when the target differs; if each progress step restarted it, the
    // width would keep falling behind. It sets out from the present width, so a hold that is
    // broken off shrinks back smoothly.
    const double target = targetWidth();
    m_progress = std::clamp(progress, 0.0, 1.0);
    const double newTarget = targetWidth();
    if (newTarget != target) {
        m_widthAnimation->stop();
        m_widthAnimation->setStartValue(m_width);
        m_widthAnimation->setEndValue(newTarget);
        m_widthAnimation->start();
    }
    update();
}

void LockableEditButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppPalette &palette = colors(this);
    const QRectF box(rect());
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // The radius is held to half the shorter side so that the corner arcs fit in the box. A size
    // of 60 gives 30 when expanded and 18 otherwise.
    const double radius = std::min(isExpanded() ? m_size * 0.5 : m_size * 0.3, std::min(box.width(), box.height()) / 2);
    // Rounded on the start side, square on the end side (the strip's end edge).
    QPainterPath shape;
    const QRectF r = box;
    // Angles count anticlockwise from the right, so 90 is the top. The left-to-right outline runs
    // from 90 to 180 and on to 270 down the left side; the other one is its mirror image and
    // sweeps clockwise, hence the negative spans.
    if (!rtl) {
        shape.moveTo(r.right(), r.top());
        shape.lineTo(r.left() + radius, r.top());
        shape.arcTo(QRectF(r.left(), r.top(), 2 * radius, 2 * radius), 90, 90);
        shape.lineTo(r.left(), r.bottom() - radius);
        shape.arcTo(QRectF(r.left(), r.bottom() - 2 * radius, 2 * radius, 2 * radius), 180, 90);
        shape.lineTo(r.right(), r.bottom());
    } else {
        shape.moveTo(r.left(), r.top());
        shape.lineTo(r.right() - radius, r.top());
        shape.arcTo(QRectF(r.right() - 2 * radius, r.top(), 2 * radius, 2 * radius), 90, -90);
        shape.lineTo(r.right(), r.bottom() - radius);
        shape.arcTo(QRectF(r.right() - 2 * radius, r.bottom() - 2 * radius, 2 * radius, 2 * radius), 0, -90);
        shape.lineTo(r.left(), r.bottom());
    }
    shape.closeSubpath();
    painter.fillPath(shape, m_highContrast ? Qt::black : Qt::white);
    painter.save();
    // The clip keeps the rectangular progress fill inside the rounded corners.
    painter.setClipPath(shape);
    if (m_progress > 0) {
        const Argb base = m_locked ? palette.primary : palette.error;
        const QColor fill = toQColor(withAlpha(base, m_highContrast ? 110 : 60));
        // An expanded button fills along the reading direction, a collapsed one from the bottom
        // up. At a progress of 0.25, a width of 200 has 50 filled, from the right edge in a
        // right-to-left layout.
        if (isExpanded()) {
            const double w = box.width() * m_progress;
            painter.fillRect(QRectF(rtl ? box.right() - w : box.left(), box.top(), w, box.height()), fill);
        } else {
            const double h = box.height() * m_progress;
            painter.fillRect(QRectF(box.left(), box.bottom() - h, box.width(), h), fill);
        }
    }
    const double iconSize = m_size * 0.5;
    // The icon is centred in a square of m_size at the strip's end edge. That edge stays put while
    // the button widens, so the icon does not move with the animation.
    const double squareLeft = rtl ? box.left() : box.right() - m_size;
    const QRectF iconBox(squareLeft + (m_size - iconSize) / 2, box.center().y() - iconSize / 2, iconSize, iconSize);
    paintIconPath(painter, m_locked ? kLockPath : kEditPath, iconBox, toQColor(palette.textPrimary), false);
    // The clip is lifted before the outline is drawn, as it would cut away the outer half of the
    // pen.
    painter.restore();
    const QPen pen = m_highContrast ? QPen(toQColor(palette.textPrimary), 2.5)
                                    : QPen(toQColor(withAlpha(kLightPalette.textPrimary, 80)), 1.5);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
}

void LockableEditButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_pressed = true;
    emit pressed();
}

void LockableEditButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_pressed)
        return;
    // Cleared before the signals: if a receiver of tapped() hides the button, hideEvent() finds no
    // press and does not send a second cancelled(). The position is not tested, so a release away
    // from the button also counts as a tap.
    m_pressed = false;
    QPointer<LockableEditButton> self(this);
    emit tapped();
    // The tap may have taken the button away; the cancel still reaches whoever listens.
    if (self)
        emit cancelled();
}

void LockableEditButton::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (!m_pressed)
        return;
    // A press that ends without a release is cancelled.
    m_pressed = false;
    emit cancelled();
}

// ---------------------------------------------------------------------------------------------
// ReadingLine

ReadingLine::ReadingLine(QWidget *parent) : QWidget(parent)
{
    m_home = new ReadingLineButton(ReadingLineButton::Kind::filled, this);
    m_clear = new ReadingLineButton(ReadingLineButton::Kind::outlined, this);
    m_clear->setIcon(ReadingLineButton::Icon::close);
    m_backspace = new ReadingLineButton(ReadingLineButton::Kind::outlined, this);
    m_backspace->setIcon(ReadingLineButton::Icon::backspace);
    m_backspace->setMirrored(true);
    m_speak = new ReadingLineButton(ReadingLineButton::Kind::speak, this);
    m_speak->setIcon(ReadingLineButton::Icon::speaker);
    m_magnifier = new ReadingLineButton(ReadingLineButton::Kind::outlined, this);
    m_magnifier->setEmphasised(true);
    m_chips = new ReadingLineChips(this);
    m_edit = new LockableEditButton(this);
    // Stays hidden until relayout() finds a place for it in the layout.
    m_edit->hide();
    connect(m_chips, &ReadingLineChips::chipTapped, this, [this](int index) {
        // The clip starts before the signal goes out, because a receiver may change the entries
        // and the index could then mean another word.
        if (m_source && index < int(m_in.entries.size()))
            m_source->playOnce(*m_in.entries[std::size_t(index)], TileAnimationContext::readingLine);
        emit chipTapped(index);
    });
    // The width also changes outside relayout(), with each step of the button's animation, and the
    // geometry has to follow.
    connect(m_edit, &LockableEditButton::widthChanged, this, [this] { placeEdit(); });
    connect(m_edit, &LockableEditButton::pressed, this, &ReadingLine::editPressed);
    connect(m_edit, &LockableEditButton::tapped, this, &ReadingLine::editTapped);
    connect(m_edit, &LockableEditButton::cancelled, this, &ReadingLine::editCancelled);
    connect(m_home, &ReadingLineButton::triggered, this, &ReadingLine::backOrHomeRequested);
    connect(m_clear, &ReadingLineButton::triggered, this, &ReadingLine::clearRequested);
    connect(m_backspace, &ReadingLineButton::triggered, this, &ReadingLine::onBackspace);
    connect(m_speak, &ReadingLineButton::triggered, this, &ReadingLine::speakRequested);
    connect(m_magnifier, &ReadingLineButton::triggered, this, &ReadingLine::magnifierToggleRequested);
    // With a fixed vertical policy a layout takes the height from sizeHint(), which works it out
    // from the inputs.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

bool ReadingLine::isPhone() const
{
    return ResponsiveContext::isPhone(this);
}

bool ReadingLine::highContrast() const
{
    return colors(this).isHighContrast;
}

Argb ReadingLine::stripColor() const
{
    return readingLineStripColor(m_in.pageColor, highContrast());
}

void ReadingLine::setPictureLookup(TilePictureLookup lookup)
{
    m_chips->setPictureLookup(std::move(lookup));
}

void ReadingLine::setPictureSource(TilePictureSource *source)
{
    // The previous source is cut off first, or its changes would go on repainting the chips.
    // Without a source the chips get an empty lookup.
    QObject::disconnect(m_sourceConnection);
    m_source = source;
    if (!source) {
        setPictureLookup({});
        return;
    }
    setPictureLookup(pictureLookupFrom(*source, TileAnimationContext::readingLine, {}));
    // The chips are the context object, so the connection ends with them; the handle is kept for
    // the next call of this method.
    m_sourceConnection =
        connect(source, &TilePictureSource::pictureChanged, m_chips, [chips = m_chips] { chips->update(); });
}

void ReadingLine::setHoldProgress(double progress)
{
    m_edit->setProgress(progress);
}

// Takes the width as an argument and changes nothing, so heightForWidth() can ask about widths the
// widget does not have. The result also depends on m_in and on the chips measured last.
ReadingLineLayout ReadingLine::computeLayout(double width) const
{
    const bool editShows = m_in.editable && m_in.editButton;
    return layoutReadingLine({.width = width,
                              .isPhone = isPhone(),
                              .isPhonePortrait = ResponsiveContext::isPhonePortrait(this),
                              .wordOnly = m_in.displayMode == ReadingLineDisplayMode::wordOnly,
                              .onTop = m_in.onTop,
                              .editable = m_in.editable,
                              .locked = m_in.locked,
                              .showEditButton = editShows,
                              .buttonScale = m_in.buttonScale,
                              .safeAreaBottom = m_in.safeAreaBottom,
                              .chipsContentHeight = m_chips->tallestChip(),
                              .direction = layoutDirection()});
}

void ReadingLine::setInputs(ReadingLineInputs inputs)
{
    m_in = std::move(inputs);
    relayout();
    // A word that arrives plays its clip once, after its first frame.
    std::vector<TileEntityPtr> arrived;
    // Entries are compared as pointers and not by their text, so another tile object with the same
    // word counts as an arrival, while an entry that only moved does not.
    for (const TileEntityPtr &entry : m_in.entries)
        if (std::find(m_shownEntries.begin(), m_shownEntries.end(), entry) == m_shownEntries.end())
            arrived.push_back(entry);
    // Recorded even without a source, so a source that is set later does not play the words
    // already there.
    m_shownEntries = m_in.entries;
    if (m_source && !arrived.empty()) {
        // The source may be gone by the time the timer fires, so it is held by a guarded pointer.
        // The list of arrivals is the lambda's own and is not touched by a further setInputs().
        QPointer<TilePictureSource> source = m_source;
        QTimer::singleShot(0, this, [source, arrived] {
            if (!source)
                return;
            for (const TileEntityPtr &entry : arrived)
                source->playOnce(*entry, TileAnimationContext::readingLine);
        });
    }
}

void ReadingLine::onBackspace()
{
    // relayout() enables the button by the same function, so the look of the button and what it
    // does agree.
    switch (readingLineBackspaceFor(m_in.entries.empty(), m_in.locked, m_in.letterBackspace, m_in.selectedIndex)) {
    case ReadingLineBackspace::disabled:
        break;
    case ReadingLineBackspace::backspaceLetter:
        emit backspaceLetterRequested();
        break;
    case ReadingLineBackspace::deleteLast:
        emit deleteRequested();
        break;
    case ReadingLineBackspace::removeSelected:
        // Removing the selected word is sent as a tap on its chip. This relies on removeSelected
        // being chosen only when an index is set.
        emit chipTapped(*m_in.selectedIndex);
        break;
    }
}

void ReadingLine::relayout()
{
    const bool phone = isPhone();
    const bool hc = highContrast();
    const AppPalette &palette = colors(this);
    const bool empty = m_in.entries.empty();
    const RLMetrics &metrics = RLMetrics::forScreen(phone);

    // The chips come before computeLayout(), which asks them for their tallest height; the other
    // way round the strip would get the height of the previous entries.
    m_chips->setInputs({.entries = m_in.entries,
                        .selectedIndex = m_in.selectedIndex,
                        .displayMode = m_in.displayMode,
                        .metrics = metrics,
                        .phone = phone,
                        .highContrast = hc,
                        .showSpace = m_in.locked && m_in.trailingSpace});
    // Read before m_layout is replaced, for the comparison at the end.
    const double previousHeight = m_layout.height;
    m_layout = computeLayout(width());

    m_home->setIcon(m_in.canGoBack ? ReadingLineButton::Icon::back : ReadingLineButton::Icon::home);
    // The back arrow points toward the start of the interface's reading direction.
    m_home->setMirrored(m_in.canGoBack && layoutDirection() == Qt::RightToLeft);
    m_home->setColours(hc ? kHighContrastPalette.primary : kLightPalette.primaryDark,
                       hc ? kHighContrastPalette.onPrimary : kLightPalette.onPrimary);
    m_home->setHighContrast(hc);
    m_home->setActionEnabled(true);

    m_clear->setColours(palette.error);
    m_clear->setHighContrast(hc);
    m_clear->setActionEnabled(!empty);

    m_backspace->setColours(palette.textPrimary);
    m_backspace->setHighContrast(hc);
    m_backspace->setActionEnabled(readingLineBackspaceFor(empty, m_in.locked, m_in.letterBackspace,
                                                          m_in.selectedIndex) != ReadingLineBackspace::disabled);

    m_speak->setHighContrast(hc);
    m_speak->setActionEnabled(!empty);

    m_magnifier->setIcon(m_in.magnifierOn ? ReadingLineButton::Icon::zoomOut : ReadingLineButton::Icon::zoomIn);
    m_magnifier->setColours(m_in.magnifierOn ? kLightPalette.primaryDark : palette.textPrimary);
    m_magnifier->setHighContrast(hc);
    m_magnifier->setActionEnabled(true);

    // A missing rectangle hides the widget. A present one is widened to whole pixels, so 10.4 to
    // 50.2 becomes 10 to 51.
    auto place = [](QWidget *widget, const std::optional<QRectF> &rect) {
        widget->setVisible(bool(rect));
        if (rect)
            widget->setGeometry(rect->toAlignedRect());
    };
    place(m_home, m_layout.home);
    place(m_clear, m_layout.clear);
    place(m_backspace, m_layout.backspace);
    place(m_speak, m_layout.speak);
    place(m_magnifier, m_layout.magnifier);
    // An empty line hides the chips even where the layout has room for them.
    place(m_chips, m_layout.chips.width() > 0 && !empty ? std::optional<QRectF>(m_layout.chips) : std::nullopt);

    const bool editShows = bool(m_layout.edit);
    if (editShows) {
        // A new size makes setState() announce the width, which runs placeEdit() at once, so
        // m_layout has to be current by now. The call below covers the case where the size is the
        // same but the strip has changed.
        m_edit->setState(m_in.editLocked, metrics.editSize, phone, hc, window()->width());
        placeEdit();
        m_edit->show();
        // The widening button grows over its neighbours, so it has to lie on top of them.
        m_edit->raise();
    } else {
        m_edit->hide();
    }
    // relayout() also runs on every resize, so the parent is asked for a new layout only when the
    // height has really changed.
    if (m_layout.height != previousHeight)
        updateGeometry();
    update();
}

void ReadingLine::placeEdit()
{
    if (!m_layout.edit)
        return;
    // The layout gives the top and the height; the width comes from the animation. The end edge
    // stays on the edge of the strip: in a strip of 800, a width of 60 starts at 740 and a width
    // of 200 at 600, while right-to-left starts at 0.
    const QRectF collapsed = *m_layout.edit;
    const double w = m_edit->currentWidth();
    const double x = layoutDirection() == Qt::RightToLeft ? 0 : width() - w;
    m_edit->setGeometry(QRectF(x, collapsed.top(), w, collapsed.height()).toAlignedRect());
}

QSize ReadingLine::sizeHint() const
{
    // The height belongs to the width that is returned with it, so both use the same w, which is
    // at least 600.
    const int w = std::max(width(), 600);
    return QSize(w, heightForWidth(w));
}

QSize ReadingLine::minimumSizeHint() const
{
    // The strip may become as narrow as the parent likes, but not lower than its layout needs at
    // the present width; 1 stands in before there is a width.
    return QSize(0, heightForWidth(std::max(width(), 1)));
}

int ReadingLine::heightForWidth(int width) const
{
    // Rounded up so that a fraction is not cut off: 72.3 becomes 73.
    return int(std::ceil(computeLayout(width).height));
}

void ReadingLine::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), toQColor(stripColor()));
}

void ReadingLine::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void ReadingLine::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Layout direction and colours are read in relayout() and handed on to the children from
    // there, so a repaint alone would leave those with the old values.
    switch (event->type()) {
    case QEvent::LayoutDirectionChange:
    case QEvent::StyleChange:
    case QEvent::PaletteChange:
        relayout();
        break;
    default:
        break;
    }
}

} // namespace kivoru
