/*
 * Paints the appearance panel's option buttons by hand and builds its stepper row from ordinary
 * tool buttons and a label. The options share one base that keeps the mark as Qt's checked state
 * and draws the outline and chip face, which each subclass's paintEvent() combines with its own
 * sample, symbol or name. Neither options nor steppers change a value themselves: a click is only
 * emitted, and the host answers through setMarked() or setValueText(). Options look up their
 * colours at each paint, while the stepper holds ready-coloured icons that restyle() must rebuild.
 */
#include "presentation/tile_edit/appearance_controls.h"

#include "core/theme/app_palette.h"
#include "presentation/theme/app_fonts.h"
#include "presentation/theme/app_style.h"
#include "presentation/tile_edit/appearance_rules.h"
#include "presentation/tiles/tile_placeholder.h"
#include "presentation/widgets/app_icons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QToolButton>

namespace kivoru {

namespace {

constexpr double kSwatchCorner = 10;
constexpr double kSwatchSymbolSize = 20;
constexpr double kChipCorner = 12;
// The display chips use this size plus one, so a change here affects both kinds of chip.
constexpr int kChipNameSize = 13;
constexpr int kShapeChipWidth = 80;
constexpr int kShapeChipHeight = 84;
constexpr int kDisplayChipHeight = 44;
constexpr int kDisplayIconSize = 20;
constexpr int kStepButtonSide = 40;
constexpr int kStepValueWidth = 130;

QRectF centredBox(QPointF centre, double width, double height)
{
    return {centre.x() - width / 2, centre.y() - height / 2, width, height};
}

// A plus or minus drawn as strokes, for the stepper buttons.
QIcon stepSymbol(bool plus, const QColor &color)
{
    // The strokes are given in a 24-unit square. The pixmap has 48 by 48 real pixels at ratio 2,
    // so the line from 6 to 18 covers pixels 12 to 36 and stays sharp on dense screens.
    constexpr int side = 24;
    QPixmap pixmap(side * 2, side * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 2.5, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(6, 12), QPointF(18, 12));
    if (plus)
        painter.drawLine(QPointF(12, 6), QPointF(12, 18));
    // Painting has to be finished before the icon shares the pixmap.
    painter.end();
    return QIcon(pixmap);
}

// The display chips' pictures: the board's own mode, picture and word, word alone, picture alone.
void paintDisplayIcon(QPainter &painter, std::optional<TileDisplayMode> mode, const QRectF &box, const QColor &color)
{
    // Returning here also keeps `*mode` below from being read when there is no mode.
    if (!mode) {
        paintAppIcon(painter, AppIcon::refresh, box, color);
        return;
    }
    // The pictures are laid out on a 24-unit grid scaled to the box: in a 20 px icon one unit is
    // about 0.83 px.
    const double unit = box.width() / 24;
    auto wordLines = [&](double top, int count) {
        painter.save();
        painter.setPen(QPen(color, 2 * unit, Qt::SolidLine, Qt::RoundCap));
        for (int i = 0; i < count; ++i) {
            const double y = top + i * 5 * unit;
            const double inset = i == count - 1 ? 7 * unit : 4 * unit;
            painter.drawLine(QPointF(box.left() + 4 * unit, y), QPointF(box.right() - inset, y));
        }
        painter.restore();
    };
    switch (*mode) {
    case TileDisplayMode::pictureAndWord:
        // The picture takes units 0 to 16 of the height, which leaves 4 units down to the word's
        // line at 20.
        paintTilePlaceholder(painter, QRectF(box.left() + 4 * unit, box.top(), 16 * unit, 16 * unit),
                             TilePictureKind::placeholderPicture, color);
        wordLines(box.top() + 20 * unit, 1);
        break;
    case TileDisplayMode::wordOnly:
        // The three lines fall at units 7, 12 and 17, so the block is centred on the grid's
        // middle.
        wordLines(box.top() + 7 * unit, 3);
        break;
    case TileDisplayMode::pictureOnly:
        paintTilePlaceholder(painter, box, TilePictureKind::placeholderPicture, color);
        break;
    }
}

} // namespace

AppearanceOption::AppearanceOption(QWidget *parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    // Fixes focus to both Tab and click, where QAbstractButton would take the policy from the
    // platform's style.
    setFocusPolicy(Qt::StrongFocus);
    // Checkable, so that assistive technology hears which option is marked.
    setCheckable(true);
}

// Setting the checked state emits toggled() on a change but not clicked(), so a host that listens
// to clicked() can mark options without hearing its own change back.
void AppearanceOption::setMarked(bool marked)
{
    setChecked(marked);
}

// The base class would flip the checked state on a click. Left empty, clicked() still goes out but
// the mark stays as it was, so tapping the marked option does not unmark it.
void AppearanceOption::nextCheckState()
{
    // The host decides the mark: a tap only reports.
}

// Draws the face before the outline, so that the border lies on top. The painter is left without a
// pen and with the face's brush: callers must set their own before drawing more.
void AppearanceOption::paintChip(QPainter &painter, const QRectF &chip, double radius) const
{
    const AppPalette &palette = colors(this);
    painter.setPen(Qt::NoPen);
    painter.setBrush(toQColor(isMarked() ? withAlpha(palette.primary, 30) : palette.surface));
    painter.drawRoundedRect(chip, radius, radius);
    paintOutline(painter, chip, radius);
}

// A pen's stroke is centred on its path, so the path is moved in by half the border to keep the
// whole stroke inside `box`. With a 10 px corner, a marked border of 3 gives an inset of 1.5 and a
// radius of 8.5, a plain one 0.5 and 9.5. The radius is held at zero or above for corners smaller
// than half the border.
void AppearanceOption::paintOutline(QPainter &painter, const QRectF &box, double radius) const
{
    const AppPalette &palette = colors(this);
    const double border = isMarked() ? kMarkedBorder : kPlainBorder;
    painter.save();
    painter.setPen(QPen(toQColor(isMarked() ? palette.primary : palette.border), border));
    painter.setBrush(Qt::NoBrush);
    const QRectF edge = box.adjusted(border / 2, border / 2, -border / 2, -border / 2);
    painter.drawRoundedRect(edge, std::max(0.0, radius - border / 2), std::max(0.0, radius - border / 2));
    painter.restore();
}

// The colours are copied, so the span needs to live only for this call; the panel passes one that
// points at a loop's local variable.
AppearanceSwatch::AppearanceSwatch(Kind kind, std::span<const Argb> colors, QWidget *parent)
    : AppearanceOption(parent), m_kind(kind), m_colors(colors.begin(), colors.end())
{
}

void AppearanceSwatch::setSampleLetter(const QString &letter)
{
    m_letter = letter;
    update();
}

// The default option keeps its reset symbol even when marked, so only its border shows the mark.
// On a text swatch the check replaces the sample letter.
SwatchSymbol AppearanceSwatch::symbol() const
{
    switch (m_kind) {
    case Kind::defaultOption:
        return SwatchSymbol::colorReset;
    case Kind::text:
        return isMarked() ? SwatchSymbol::check : SwatchSymbol::letter;
    case Kind::background:
    case Kind::border:
    case Kind::gradient:
        break;
    }
    return isMarked() ? SwatchSymbol::check : SwatchSymbol::none;
}

// The default, background and gradient inks do not depend on the swatch's own colours; text and
// border swatches choose theirs by contrast with the fill.
Argb AppearanceSwatch::ink() const
{
    switch (m_kind) {
    case Kind::defaultOption:
        return colors(this).textSecondary;
    case Kind::background:
        return appearance::kBackgroundCheckInk;
    case Kind::gradient:
        return 0xFFFFFFFFu;
    case Kind::text:
    case Kind::border:
        break;
    }
    // White stands in when there is no colour, since front() on an empty vector is undefined.
    return appearance::contrastInkOn(m_colors.empty() ? 0xFFFFFFFFu : m_colors.front());
}

void AppearanceSwatch::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = colors(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, kSwatchCorner, kSwatchCorner);
    // A swatch of another kind that was given no colours is also filled this way, which keeps the
    // branches below from reading an empty list.
    if (m_kind == Kind::defaultOption || m_colors.empty()) {
        painter.fillPath(shape, toQColor(palette.background));
    } else if (m_kind == Kind::gradient) {
        QLinearGradient gradient(box.topLeft(), box.bottomRight());
        // Spreads the colours evenly from 0 to 1: three colours sit at 0, 0.5 and 1. A single
        // colour goes to 0, which avoids dividing zero by zero.
        const int last = int(m_colors.size()) - 1;
        for (int i = 0; i <= last; ++i)
            gradient.setColorAt(last == 0 ? 0 : double(i) / last, toQColor(m_colors[std::size_t(i)]));
        painter.fillPath(shape, gradient);
    } else {
        painter.fillPath(shape, toQColor(m_colors.front()));
    }
    paintOutline(painter, box, kSwatchCorner);
    const QRectF symbolBox = centredBox(box.center(), kSwatchSymbolSize, kSwatchSymbolSize);
    const QColor inkColor = toQColor(ink());
    switch (symbol()) {
    case SwatchSymbol::none:
        break;
    case SwatchSymbol::colorReset:
        paintAppIcon(painter, AppIcon::colorReset, symbolBox, inkColor);
        break;
    case SwatchSymbol::check:
        paintAppIcon(painter, AppIcon::check, symbolBox, inkColor);
        break;
    case SwatchSymbol::letter:
        painter.setPen(inkColor);
        painter.setFont(appFont(20, QFont::Bold));
        painter.drawText(box, Qt::AlignCenter, m_letter);
        break;
    }
}

ShapeChip::ShapeChip(TileShape shape, QWidget *parent) : AppearanceOption(parent), m_shape(shape) {}

// Measures the name and adds 16 px, but never goes below the fixed chip width: a 50 px name gives
// 80 px, a 90 px name 106 px.
QSize ShapeChip::sizeHint() const
{
    const QFontMetrics metrics(appFont(kChipNameSize, QFont::Normal));
    return {std::max(kShapeChipWidth, metrics.horizontalAdvance(text()) + 16), kShapeChipHeight};
}

void ShapeChip::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = colors(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF chip = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    paintChip(painter, chip, kChipCorner);

    // The sample's middle is 30 px below the chip's top, so a 38 px sample spans 11 to 49 px and
    // ends above the name, which starts at 56.
    const QPointF centre(chip.center().x(), chip.top() + 30);
    const QRectF squareBox = centredBox(centre, 38, 38);
    QPainterPath sample;
    switch (m_shape) {
    case TileShape::rounded:
        sample.addRoundedRect(squareBox, 9, 9);
        break;
    case TileShape::square:
        sample.addRect(squareBox);
        break;
    case TileShape::circle:
        sample.addEllipse(squareBox);
        break;
    case TileShape::ellipse:
        sample.addEllipse(centredBox(centre, 56, 34));
        break;
    case TileShape::folder:
        sample.addRoundedRect(squareBox, 6, 6);
        break;
    }
    // paintChip() left no pen and the face's brush, so both are set anew for the sample.
    painter.setBrush(toQColor(palette.surfaceRaised));
    painter.setPen(QPen(toQColor(isMarked() ? palette.primary : palette.textSecondary), 1.5));
    painter.drawPath(sample);
    // The folder picture is drawn marked or not and only changes colour; showsCheck() is false for
    // this shape, so the two never overlap.
    if (m_shape == TileShape::folder)
        paintTilePlaceholder(painter, centredBox(centre, 26, 26), TilePictureKind::placeholderFolder,
                             toQColor(isMarked() ? palette.primary : palette.textSecondary));
    else if (showsCheck())
        paintAppIcon(painter, AppIcon::check, centredBox(centre, 22, 22), toQColor(palette.primary));

    painter.setPen(toQColor(palette.textPrimary));
    painter.setFont(appFont(kChipNameSize, isMarked() ? QFont::DemiBold : QFont::Normal));
    painter.drawText(QRectF(chip.left() + 4, chip.top() + 56, chip.width() - 8, chip.bottom() - chip.top() - 60),
                     Qt::AlignHCenter | Qt::AlignTop, text());
}

DisplayModeChip::DisplayModeChip(std::optional<TileDisplayMode> mode, QWidget *parent)
    : AppearanceOption(parent), m_mode(mode)
{
}

// Measures in the semi-bold font of the marked state, so the hint does not depend on the mark and
// the row does not reflow on a tap. A 60 px name gives 12 + 20 + 8 + 60 + 14 = 114 px.
QSize DisplayModeChip::sizeHint() const
{
    const QFontMetrics metrics(appFont(kChipNameSize + 1, QFont::DemiBold));
    return {12 + kDisplayIconSize + 8 + metrics.horizontalAdvance(text()) + 14, kDisplayChipHeight};
}

void DisplayModeChip::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = colors(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF chip = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    paintChip(painter, chip, kChipCorner);
    // Qt mirrors layouts but not hand-drawn content, so the icon and the name's box are placed
    // separately for each direction.
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    const double iconLeft = rightToLeft ? chip.right() - 12 - kDisplayIconSize : chip.left() + 12;
    const QRectF icon(iconLeft, chip.center().y() - kDisplayIconSize / 2.0, kDisplayIconSize, kDisplayIconSize);
    const QColor ink = toQColor(isMarked() ? palette.primary : palette.textSecondary);
    paintDisplayIcon(painter, m_mode, icon, ink);
    const QRectF name = rightToLeft
                            ? QRectF(chip.left() + 8, chip.top(), icon.left() - 8 - chip.left() - 8, chip.height())
                            : QRectF(icon.right() + 8, chip.top(), chip.right() - icon.right() - 16, chip.height());
    painter.setPen(toQColor(palette.textPrimary));
    painter.setFont(appFont(kChipNameSize + 1, isMarked() ? QFont::DemiBold : QFont::Normal));
    painter.drawText(name, Qt::AlignVCenter | (rightToLeft ? Qt::AlignRight : Qt::AlignLeft), text());
}

AppearanceStepper::AppearanceStepper(QWidget *parent)
    : QWidget(parent), m_minus(new QToolButton(this)), m_value(new QLabel(this)), m_plus(new QToolButton(this)),
      m_reset(new QToolButton(this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    for (QToolButton *button : {m_minus, m_plus, m_reset}) {
        button->setFixedSize(kStepButtonSide, kStepButtonSide);
        button->setAutoRaise(true);
        button->setIconSize(QSize(22, 22));
        button->setCursor(Qt::PointingHandCursor);
    }
    m_value->setAlignment(Qt::AlignCenter);
    // Keeps the plus button in place while the text changes, as long as the text fits this width.
    m_value->setMinimumWidth(kStepValueWidth);
    row->addWidget(m_minus);
    row->addWidget(m_value);
    row->addWidget(m_plus);
    row->addWidget(m_reset);
    // Takes up the spare width, so the controls stay together at the row's start.
    row->addStretch(1);
    // The signals carry no value: the host knows the current one and works out the next step.
    connect(m_minus, &QToolButton::clicked, this, &AppearanceStepper::minusClicked);
    connect(m_plus, &QToolButton::clicked, this, &AppearanceStepper::plusClicked);
    connect(m_reset, &QToolButton::clicked, this, &AppearanceStepper::resetClicked);
    restyle();
}

// The text is replaced on every call, but restyle() runs only when the default flag flips, as
// nothing else here affects the look. The flag starts false and the constructor styles the row for
// that, so a first call with false needs no restyling.
void AppearanceStepper::setValueText(const QString &text, bool isDefault)
{
    m_value->setText(text);
    if (m_default != isDefault) {
        m_default = isDefault;
        restyle();
    }
}

void AppearanceStepper::setResetTooltip(const QString &text)
{
    m_reset->setToolTip(text);
    m_reset->setAccessibleName(text);
}

// The icons and the label's colours were fixed at the last restyle(), so they are renewed when the
// style or the parent changes. restyle() touches only the child widgets and so does not trigger
// this handler again.
void AppearanceStepper::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::StyleChange)
        restyle();
}

void AppearanceStepper::restyle()
{
    const AppPalette &palette = colors(this);
    const QColor ink = toQColor(palette.textPrimary);
    m_minus->setIcon(stepSymbol(false, ink));
    m_plus->setIcon(stepSymbol(true, ink));
    m_reset->setIcon(appIcon(AppIcon::refresh, ink, 22));
    m_value->setFont(appFont(16, m_default ? QFont::Normal : QFont::DemiBold));
    // Starts from the label's present palette, so that only the text colour role changes.
    QPalette valueColors = m_value->palette();
    valueColors.setColor(QPalette::WindowText, toQColor(m_default ? palette.textSecondary : palette.textPrimary));
    m_value->setPalette(valueColors);
}

} // namespace kivoru
