/*
 * Shows a fixed palette as clickable colour squares and lays them out in wrapping rows or on one
 * scrolling line. A swatch is identified by its index in the palette, from which its colour, name
 * and mark are derived. The picker creates the buttons once and moves the same ones between two
 * layouts when the window's shape or the requested mode changes. A click only emits selected();
 * the ring and check mark move when the owner calls setCurrentColor().
 */
#include "presentation/widgets/background_color_picker.h"

#include "core/l10n/app_localizations.h"
#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/widgets/app_icons.h"
#include "presentation/widgets/box_shadow.h"
#include "presentation/widgets/horizontal_overflow_scroller.h"
#include "presentation/widgets/reading_line_layout.h"
#include "presentation/widgets/window_resize_watch.h"
#include "presentation/widgets/wrap_layout.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace kivoru {

// Position matters: index 0 gets its own tooltip and reset mark. A key also needs an entry in
// bgColorName(), or the raw key is shown as the name.
const std::array<BackgroundSwatch, 15> kBackgroundSwatches{{
    {"#FAF8F5", "cream"},
    {"#FFFFFF", "white"},
    {"#FFF8E1", "lightYellow"},
    {"#FFF3E0", "lightOrange"},
    {"#FCE4EC", "lightPink"},
    {"#F3E5F5", "lightPurple"},
    {"#E8EAF6", "lightBlue"},
    {"#E0F7FA", "lightCyan"},
    {"#E8F5E9", "lightGreen"},
    {"#EFEBE9", "lightBrown"},
    {"#ECEFF1", "lightGray"},
    {"#616161", "darkGray"},
    {"#37474F", "darkBlueGray"},
    {"#263238", "almostBlack"},
    {"#000000", "black"},
}};

namespace {

// The gap between the squares; the buttons' shadow room makes up the rest.
constexpr int kSwatchGap = 8 - 2 * BackgroundSwatchButton::kShadowRoom;
constexpr double kSwatchRadius = 12;
constexpr double kSwatchMarkSize = 20;
constexpr Argb kSwatchDarkInk = 0xFF2D3436;
constexpr Argb kSwatchLightInk = 0xFFFFFFFF;
// Above this relative luminance a swatch takes the dark check mark.
constexpr double kSwatchLightLuminance = 0.4;

} // namespace

QString bgColorName(const QWidget *context, const QString &key)
{
    const AppLocalizations &texts = l10nOr(context, AppLanguage::he);
    using Name = QString (AppLocalizations::*)() const;
    // The table holds member function pointers rather than texts, so it is built once and still
    // answers in the language found at each call.
    static const std::pair<const char *, Name> names[] = {
        {"cream", &AppLocalizations::bgColorCream},
        {"white", &AppLocalizations::bgColorWhite},
        {"lightYellow", &AppLocalizations::bgColorLightYellow},
        {"lightOrange", &AppLocalizations::bgColorLightOrange},
        {"lightPink", &AppLocalizations::bgColorLightPink},
        {"lightPurple", &AppLocalizations::bgColorLightPurple},
        {"lightBlue", &AppLocalizations::bgColorLightBlue},
        {"lightCyan", &AppLocalizations::bgColorLightCyan},
        {"lightGreen", &AppLocalizations::bgColorLightGreen},
        {"lightBrown", &AppLocalizations::bgColorLightBrown},
        {"lightGray", &AppLocalizations::bgColorLightGray},
        {"darkGray", &AppLocalizations::bgColorDarkGray},
        {"darkBlueGray", &AppLocalizations::bgColorDarkBlueGray},
        {"almostBlack", &AppLocalizations::bgColorAlmostBlack},
        {"black", &AppLocalizations::bgColorBlack},
    };
    for (const auto &[name, text] : names)
        if (key == QLatin1String(name))
            return (texts.*text)();
    return key;
}

SwatchMark swatchMarkFor(int index, Argb color, bool selected)
{
    if (!selected)
        return index == 0 ? SwatchMark::colorReset : SwatchMark::none;
    if (index == 0)
        return SwatchMark::checkDark;
    // White has luminance 1 and takes the dark mark; #616161 has about 0.12 and takes the light
    // one.
    return relativeLuminance(color) > kSwatchLightLuminance ? SwatchMark::checkDark : SwatchMark::checkLight;
}

BackgroundSwatchButton::BackgroundSwatchButton(int index, QWidget *parent) : QAbstractButton(parent), m_index(index)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    retranslate();
}

// The index is not range-checked here, so it must be from 0 to 14.
QString BackgroundSwatchButton::colorText() const
{
    return QString::fromLatin1(kBackgroundSwatches[std::size_t(m_index)].colorText);
}

Argb BackgroundSwatchButton::color() const
{
    return colorFromHex(colorText());
}

// The picker calls this on all swatches at each change; the early return limits repainting to
// those whose state flips. The size stays the same, because the shadow room is reserved whether
// selected or not.
void BackgroundSwatchButton::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

void BackgroundSwatchButton::setSide(int side)
{
    if (m_side == side)
        return;
    m_side = side;
    // The size hint depends on the side, so the layout must ask for it again; a repaint alone
    // would leave the old cell size.
    updateGeometry();
    update();
}

QSize BackgroundSwatchButton::sizeHint() const
{
    // A side of 48 gives 48 + 2 * 4 = 56 in each direction.
    return {m_side + 2 * kShadowRoom, m_side + 2 * kShadowRoom};
}

QRectF BackgroundSwatchButton::square() const
{
    return {double(kShadowRoom), double(kShadowRoom), double(m_side), double(m_side)};
}

void BackgroundSwatchButton::changeEvent(QEvent *event)
{
    QAbstractButton::changeEvent(event);
    // The texts are looked up with this widget as context, so a new parent can mean another
    // language.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::ParentChange)
        retranslate();
}

void BackgroundSwatchButton::retranslate()
{
    const QString key = QString::fromLatin1(kBackgroundSwatches[std::size_t(m_index)].key);
    setToolTip(m_index == 0 ? l10nOr(this, AppLanguage::he).boardSettingsCreamDefault() : bgColorName(this, key));
    // The button has no text of its own, so the tooltip doubles as the name for screen readers.
    setAccessibleName(toolTip());
}

void BackgroundSwatchButton::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = colors(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double border = m_selected ? 3 : 1;
    const QRectF box = square();
    // Painted before the fill, so the square covers the part of the shadow that lies under it.
    if (m_selected) {
        BoxShadow shadow(toQColor(withAlpha(palette.primary, 60)), {0, 0}, 6);
        shadow.paint(painter, box, kSwatchRadius);
    }
    QPainterPath shape;
    shape.addRoundedRect(box, kSwatchRadius, kSwatchRadius);
    painter.fillPath(shape, toQColor(color()));
    // A pen stroke is centred on its path, so the path is inset by half the width to keep the
    // border inside the square. A border of 3 moves it in by 1.5 and reduces the corner radius
    // from 12 to 10.5, which keeps the outer corner aligned with the fill.
    const QRectF edge = box.adjusted(border / 2, border / 2, -border / 2, -border / 2);
    painter.setPen(QPen(toQColor(m_selected ? palette.primary : palette.border), border));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(edge, kSwatchRadius - border / 2, kSwatchRadius - border / 2);
    const QRectF markBox(box.center().x() - kSwatchMarkSize / 2, box.center().y() - kSwatchMarkSize / 2,
                         kSwatchMarkSize, kSwatchMarkSize);
    switch (mark()) {
    case SwatchMark::none:
        break;
    case SwatchMark::checkDark:
        paintAppIcon(painter, AppIcon::check, markBox, toQColor(kSwatchDarkInk));
        break;
    case SwatchMark::checkLight:
        paintAppIcon(painter, AppIcon::check, markBox, toQColor(kSwatchLightInk));
        break;
    case SwatchMark::colorReset:
        paintAppIcon(painter, AppIcon::colorReset, markBox, toQColor(palette.textSecondary));
        break;
    }
}

BackgroundColorPicker::BackgroundColorPicker(const QString &currentColor, QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_wrapHost = new QWidget(this);
    // kSwatchGap works out to 8 - 2 * 4 = 0: the visible 8 between squares comes from the shadow
    // room of two neighbours. A kShadowRoom above 4 would make the gap negative.
    auto *wrap = new WrapLayout(m_wrapHost, kSwatchGap, kSwatchGap);
    wrap->setContentsMargins(0, 0, 0, 0);
    wrap->setLinesAtStart(true);
    column->addWidget(m_wrapHost);
    for (int i = 0; i < int(kBackgroundSwatches.size()); ++i) {
        auto *swatch = new BackgroundSwatchButton(i, m_wrapHost);
        wrap->addWidget(swatch);
        m_swatches.push_back(swatch);
        connect(swatch, &QAbstractButton::clicked, this, [this, swatch] { emit selected(swatch->colorText()); });
    }
    // Comes last because it marks the buttons in m_swatches, which must already exist.
    setCurrentColor(currentColor);
}

// The scroller's height is fixed, so it has to follow the side. If the scroller does not exist
// yet, setLines() reads the current side when it creates it, so the two setters may be called in
// either order.
void BackgroundColorPicker::setSwatchSide(int side)
{
    for (BackgroundSwatchButton *swatch : m_swatches)
        swatch->setSide(side);
    if (m_scroller)
        m_scroller->setFixedHeight(side + 2 * BackgroundSwatchButton::kShadowRoom);
}

void BackgroundColorPicker::setLines(SwatchLines lines)
{
    if (m_lines == lines)
        return;
    m_lines = lines;
    // The line and the resize watch are created on the first request for this mode and kept
    // afterwards, so switching back and forth does not add a second watch.
    if (lines == SwatchLines::singleLineWhenWide && !m_scroller) {
        m_scroller = new HorizontalOverflowScroller(HorizontalOverflowScroller::kDefaultFadeWidth, this);
        m_scroller->setObjectName(QStringLiteral("swatchLine"));
        m_scroller->setFixedHeight(m_swatches.front()->side() + 2 * BackgroundSwatchButton::kShadowRoom);
        m_line = new QWidget;
        auto *row = new QHBoxLayout(m_line);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(kSwatchGap);
        m_scroller->setContent(m_line);
        m_scroller->hide();
        layout()->addWidget(m_scroller);
        new WindowResizeWatch(this, [this] { placeSwatches(); });
    }
    placeSwatches();
}

// Runs after a mode change and from the resize watch, and does work only when the arrangement
// flips. Until setLines() has built the line, `single` is false and equals m_singleLine, so the
// early return also keeps the null m_line and m_scroller from being used.
void BackgroundColorPicker::placeSwatches()
{
    const QSize window = this->window()->size();
    // A window of 800 by 600 gets the line; 600 by 800 and a square window wrap.
    const bool single = m_lines == SwatchLines::singleLineWhenWide && window.width() > window.height();
    if (single == m_singleLine)
        return;
    m_singleLine = single;
    // The swatches move between the wrapping rows and the line, in their order.
    for (QLayout *emptied : {m_wrapHost->layout(), m_line->layout()})
        while (QLayoutItem *item = emptied->takeAt(0))
            delete item;
    // Both layouts are empty at this point. Deleting a layout item leaves its widget alive, and it
    // also removes the stretch left from an earlier single line.
    QLayout *to = single ? m_line->layout() : m_wrapHost->layout();
    for (BackgroundSwatchButton *swatch : m_swatches)
        to->addWidget(swatch);
    // The stretch takes the spare width, so the swatches stay together at the start of the line.
    // The cast holds because setLines() gives m_line a QHBoxLayout.
    if (single)
        static_cast<QHBoxLayout *>(to)->addStretch(1);
    // Qt hides a widget when its parent changes, and adding it to the other layout does that.
    for (BackgroundSwatchButton *swatch : m_swatches)
        swatch->show();
    m_wrapHost->setVisible(!single);
    m_scroller->setVisible(single);
    updateGeometry();
}

void BackgroundColorPicker::setCurrentColor(const QString &colorText)
{
    // The text is kept as given, so "#faf8f5" selects the first swatch while currentColor() still
    // returns the lower-case form. No signal is emitted from here.
    m_current = colorText;
    for (BackgroundSwatchButton *swatch : m_swatches)
        swatch->setSelected(swatch->colorText().toUpper() == colorText.toUpper());
}

} // namespace kivoru
