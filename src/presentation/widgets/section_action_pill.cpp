#include "presentation/widgets/section_action_pill.h"

#include "core/theme/app_theme.h"
#include "presentation/theme/app_fonts.h"
#include "presentation/theme/app_style.h"

#include <QPainter>
#include <QPainterPath>

namespace kivoru {

namespace {

constexpr int kIconSize = 18;
constexpr int kIconOnlySide = 40;
constexpr int kInsetXPill = 12;
constexpr int kInsetYPill = 4;
constexpr int kGapPill = 4;
constexpr double kRadiusPill = 12;
constexpr double kBorderWidth = 1.5;

QFont labelFont()
{
    return appFont(AppTextScale{}.labelLarge);
}

// The icon drawn as a silhouette in one colour, as the toolkit tints its icons.
QPixmap tintedIcon(const QIcon &icon, const QColor &color, qreal dpr)
{
    QPixmap source = icon.pixmap(QSize(kIconSize, kIconSize), dpr);
    QPixmap out(source.size());
    out.setDevicePixelRatio(source.devicePixelRatio());
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.drawPixmap(0, 0, source);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(out.rect(), color);
    return out;
}

} // namespace

SectionActionPill::SectionActionPill(Params params, QWidget *parent)
    : QAbstractButton(parent), m_params(std::move(params))
{
    setText(m_params.label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    if (m_params.iconOnly) {
        setFixedSize(kIconOnlySide, kIconOnlySide);
        setAccessibleName(m_params.label);
    }
    if (m_params.tooltip)
        setToolTip(*m_params.tooltip);
    else if (m_params.iconOnly)
        setToolTip(m_params.label);
}

void SectionActionPill::setActive(bool active)
{
    m_params.active = active;
    update();
}

QSize SectionActionPill::sizeHint() const
{
    if (m_params.iconOnly)
        return {kIconOnlySide, kIconOnlySide};
    const QFontMetrics metrics(labelFont());
    const int width = kInsetXPill + kIconSize + kGapPill + metrics.horizontalAdvance(m_params.label) + kInsetXPill;
    const int height = kInsetYPill + std::max(kIconSize, metrics.height()) + kInsetYPill;
    return {width, height};
}

void SectionActionPill::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = colors(this);
    const QColor primary = toQColor(palette.primary);
    const QColor foreground = m_params.active ? toQColor(palette.onPrimary) : primary;

    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box =
        QRectF(rect()).adjusted(kBorderWidth / 2, kBorderWidth / 2, -kBorderWidth / 2, -kBorderWidth / 2);
    QPainterPath shape;
    shape.addRoundedRect(box, kRadiusPill, kRadiusPill);
    p.fillPath(shape, m_params.active ? primary : toQColor(withAlpha(palette.primary, 51)));
    if (isDown()) {
        // The pressed overlay stays inside the rounded box.
        p.fillPath(shape, toQColor(withAlpha(m_params.active ? palette.onPrimary : palette.primary, 31)));
    }
    p.setPen(QPen(primary, kBorderWidth));
    p.drawPath(shape);

    const QPixmap icon = tintedIcon(m_params.icon, foreground, devicePixelRatioF());
    if (m_params.iconOnly) {
        p.drawPixmap(QPointF((width() - kIconSize) / 2.0, (height() - kIconSize) / 2.0), icon);
    } else {
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const QFontMetrics metrics(labelFont());
        const int textWidth = metrics.horizontalAdvance(m_params.label);
        const int contentWidth = kIconSize + kGapPill + textWidth;
        const int start = (width() - contentWidth) / 2;
        const int iconX = rtl ? width() - start - kIconSize : start;
        const int textX = rtl ? iconX - kGapPill - textWidth : iconX + kIconSize + kGapPill;
        p.drawPixmap(QPointF(iconX, (height() - kIconSize) / 2.0), icon);
        p.setFont(labelFont());
        p.setPen(foreground);
        p.drawText(QRect(textX, 0, textWidth, height()), Qt::AlignVCenter | Qt::AlignLeft, m_params.label);
    }
    if (hasFocus()) {
        p.setPen(QPen(foreground, 1, Qt::DotLine));
        p.drawRoundedRect(box.adjusted(3, 3, -3, -3), kRadiusPill - 3, kRadiusPill - 3);
    }
}

} // namespace kivoru
