/*
 * Builds the content of the band's colour dialog: a centred title above a grid of fixed-size
 * swatch buttons, one per entry of tileBackgroundColors. The constructor creates the swatches in
 * palette order, marks the one matching the current colour and connects each click to chosen(hex).
 * Positions come from placeSwatches(), which runs again on a resize or a change of layout
 * direction. Texts come from retranslate(), which runs again on a language change and on showing.
 */
#include "presentation/board_edit/dynamic_row_band_parts.h"

#include "core/l10n/app_localizations.h"
#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/widgets/app_icons.h"
#include "presentation/widgets/dialog_controls.h"
#include "presentation/widgets/tile_palettes.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace kivoru {

namespace {

constexpr double kBandSwatchRadius = 10;

} // namespace

// --- Colour dialog ------------------------------------------------------------------------------

BandColorSwatch::BandColorSwatch(int index, bool marked, QWidget *parent)
    : QAbstractButton(parent), m_index(index), m_marked(marked)
{
    setFixedSize(kSide, kSide);
    setCursor(Qt::PointingHandCursor);
    retranslate();
}

void BandColorSwatch::retranslate()
{
    // m_index goes into the palette unchecked, so a swatch may only be built with an index below
    // tileBackgroundColors.size().
    setToolTip(colorDisplayName(this, QLatin1String(tileBackgroundColors[std::size_t(m_index)].key)));
}

void BandColorSwatch::changeEvent(QEvent *event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

void BandColorSwatch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppPalette &palette = colors(this);
    const double border = m_marked ? 3 : 1;
    // The pen is centred on the outline, so the box shrinks by half its width: 1.5 px when marked,
    // 0.5 px otherwise. Without this the widget's edge would clip the border.
    const QRectF box = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
    painter.setBrush(toQColor(tileBackgroundColors[std::size_t(m_index)].color()));
    painter.setPen(QPen(toQColor(m_marked ? palette.primary : palette.divider), border));
    painter.drawRoundedRect(box, kBandSwatchRadius, kBandSwatchRadius);
    if (m_marked) {
        // Insetting 12 px on each side of the 48 px swatch leaves a centred 24 × 24 check mark.
        const QRectF mark = QRectF(rect()).adjusted(12, 12, -12, -12);
        paintAppIcon(painter, AppIcon::check, mark, toQColor(palette.textPrimary));
    }
}

DynamicRowColorChooser::DynamicRowColorChooser(const std::optional<QString> &current, QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    m_title = centredLabel({20, 700, {}}, this);
    m_title->setText(title());
    column->addWidget(m_title);
    m_grid = new QWidget(this);
    const int perRow = (kWidth + kSpacing) / (BandColorSwatch::kSide + kSpacing);
    // Rounds up so that a partly filled last row gets its height. With 25 colours, perRow is 348 /
    // 56 = 6, rows is (25 + 5) / 6 = 5, and the grid is 5 × 48 + 4 × 8 = 272 px high.
    const int rows = (int(tileBackgroundColors.size()) + perRow - 1) / perRow;
    m_grid->setFixedSize(kWidth, rows * BandColorSwatch::kSide + (rows - 1) * kSpacing);
    for (std::size_t i = 0; i < tileBackgroundColors.size(); ++i) {
        const QString hex = QLatin1String(tileBackgroundColors[i].hex);
        // Without a current colour no swatch is marked. The comparison is case-sensitive.
        auto *swatch = new BandColorSwatch(int(i), current && *current == hex, m_grid);
        // The hex is captured by value because the loop's local is gone by the time of a click.
        connect(swatch, &QAbstractButton::clicked, this, [this, hex] { emit chosen(hex); });
        m_swatches.push_back(swatch);
    }
    column->addWidget(m_grid, 0, Qt::AlignHCenter);
    placeSwatches();
}

QString DynamicRowColorChooser::title() const
{
    return l10nOr(this, AppLanguage::he).dynamicRowBandColorTitle();
}

void DynamicRowColorChooser::placeSwatches()
{
    // Rows fill from the start edge: from the right, right to left.
    const int perRow = (kWidth + kSpacing) / (BandColorSwatch::kSide + kSpacing);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    for (std::size_t i = 0; i < m_swatches.size(); ++i) {
        const int row = int(i) / perRow;
        const int place = int(i) % perRow;
        const int start = place * (BandColorSwatch::kSide + kSpacing);
        // Right to left, place 0 stands at 340 - 0 - 48 = 292 and place 5 at 340 - 280 - 48 = 12,
        // so the spare 12 px always lie at the row's end.
        const int x = rtl ? kWidth - start - BandColorSwatch::kSide : start;
        m_swatches[i]->move(x, row * (BandColorSwatch::kSide + kSpacing));
    }
}

void DynamicRowColorChooser::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeSwatches();
}

void DynamicRowColorChooser::retranslate()
{
    m_title->setText(title());
    for (BandColorSwatch *swatch : m_swatches)
        swatch->retranslate();
}

void DynamicRowColorChooser::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The constructor set the texts before the widget was necessarily in its final parent, so they
    // are read again once it is shown.
    retranslate();
}

void DynamicRowColorChooser::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    if (event->type() == QEvent::LayoutDirectionChange)
        placeSwatches();
}

} // namespace kivoru
