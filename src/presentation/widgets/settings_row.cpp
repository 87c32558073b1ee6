/*
 * Places a label, an optional reset button and a control by its own arithmetic instead of a
 * QLayout. geometryFor() computes the boxes for a width without moving anything; heightForWidth()
 * reports its height and place() applies its boxes, so the announced and the actual layout agree.
 * Boxes are left to right until place() mirrors them. Whatever changes a part's size has to lead
 * to both updateGeometry() and place(), which setLabel() and the LayoutRequest handler call
 * together.
 */
#include "presentation/widgets/settings_row.h"

#include "core/l10n/app_localizations.h"
#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/widgets/app_icons.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QToolButton>

#include <algorithm>

namespace kivoru {

namespace {

constexpr int kSettingsRowMinHeight = 48;
constexpr int kSettingsRowPadding = 12;
constexpr int kSettingsRowControlBelowGap = 8;
constexpr int kSettingsRowLabelControlGap = 16;
constexpr int kSettingsRowResetGap = 4;
constexpr int kSettingsRowResetIconSize = 22;
constexpr int kSettingsRowResetButtonSide = 36;

} // namespace

SettingsRow::SettingsRow(const QString &label, QWidget *control, SettingsRowControl kind, bool resettable,
                         bool isDefault, QWidget *parent)
    : QWidget(parent), m_label(new QLabel(label, this)), m_control(control), m_kind(kind), m_isDefault(isDefault)
{
    m_label->setWordWrap(true);
    // The row becomes the control's parent and so deletes it with itself.
    m_control->setParent(this);
    if (resettable) {
        m_reset = new QToolButton(this);
        m_reset->setAutoRaise(true);
        m_reset->setFixedSize(kSettingsRowResetButtonSide, kSettingsRowResetButtonSide);
        m_reset->setIconSize(QSize(kSettingsRowResetIconSize, kSettingsRowResetIconSize));
        m_reset->setCursor(Qt::PointingHandCursor);
        connect(m_reset, &QToolButton::clicked, this, &SettingsRow::resetRequested);
    }
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Layouts consult this flag of the policy before they ask for heightForWidth().
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    restyle();
}

void SettingsRow::setLabel(const QString &label)
{
    m_label->setText(label);
    updateGeometry();
    // Needed as well as updateGeometry(): if the row's size stays the same, no resize event comes
    // to move the parts.
    place();
}

void SettingsRow::setDefault(bool isDefault)
{
    if (m_isDefault == isDefault)
        return;
    m_isDefault = isDefault;
    restyle();
}

int SettingsRow::labelNaturalWidth() const
{
    // A word-wrapped label's own size hint is narrower than its text on one line, and its
    // wrapping needs a little more than the text's advance. Measured in the font its style
    // gives it.
    m_label->ensurePolished();
    // At such a width nothing wraps, so this is the height without wrapping that the loop compares
    // against.
    const int oneLine = m_label->heightForWidth(QWIDGETSIZE_MAX / 2);
    int natural = m_label->fontMetrics().horizontalAdvance(m_label->text()) + 2 * m_label->margin();
    // Widens pixel by pixel until the label stops wrapping, by 8 at most: an advance of 100 with
    // no margin ends between 100 and 108.
    for (int slack = 0; slack < 8 && m_label->heightForWidth(natural) > oneLine; ++slack)
        ++natural;
    return natural;
}

SettingsRow::Geometry SettingsRow::geometryFor(int width) const
{
    Geometry g;
    // As a layout would size it: its hint within its own minimum and maximum sizes.
    m_control->ensurePolished();
    QSize control = m_control->sizeHint().expandedTo(m_control->minimumSizeHint());
    // The last step turns the -1 of an invalid size hint into 0.
    control = control.expandedTo(m_control->minimumSize()).boundedTo(m_control->maximumSize()).expandedTo({0, 0});
    const bool oneLine = width >= kOneLineWidth || m_kind == SettingsRowControl::toggleSwitch;
    const int resetWidth = m_reset ? kSettingsRowResetGap + kSettingsRowResetButtonSide : 0;
    const int resetHeight = m_reset ? kSettingsRowResetButtonSide : 0;
    if (oneLine) {
        // The control takes its own width while the label keeps at least a third of the line.
        const int shared = std::max(0, width - resetWidth - kSettingsRowLabelControlGap);
        // Example with a reset button at width 600: shared is 600 - 40 - 16 = 544. A 300 wide
        // label keeps 181, so a control wanting 500 gets 363. A 150 wide label keeps its 150, and
        // a control wanting 200 gets 200.
        const int labelKeeps = std::min(labelNaturalWidth(), shared / 3);
        const int controlWidth = std::min(control.width(), shared - labelKeeps);
        // Room the control doesn't use goes back to the label, which may thus exceed its third.
        // The minimum of 1 keeps the width positive in very narrow rows.
        const int labelRoom = std::max(1, width - controlWidth - kSettingsRowLabelControlGap - resetWidth);
        const int labelWidth = std::min(labelNaturalWidth(), labelRoom);
        const int labelHeight = m_label->heightForWidth(labelWidth);
        // The tallest part sets the line and the others are centred on it. With heights of 20, 36
        // and 32, the line is 36, the row 60, and the label starts at 12 + 8 = 20.
        const int line = std::max({labelHeight, resetHeight, control.height()});
        g.height = std::max(kSettingsRowMinHeight, kSettingsRowPadding + line + kSettingsRowPadding);
        // More than the padding when the minimum height applies: a line of 20 would make 44, so
        // the row is 48 and the line starts at 14.
        const int middle = (g.height - line) / 2;
        g.label = QRect(0, middle + (line - labelHeight) / 2, labelWidth, labelHeight);
        if (m_reset)
            g.reset = QRect(labelWidth + kSettingsRowResetGap, middle + (line - resetHeight) / 2,
                            kSettingsRowResetButtonSide, kSettingsRowResetButtonSide);
        g.control = QRect(width - controlWidth, middle + (line - control.height()) / 2, controlWidth, control.height());
        return g;
    }
    const int labelRoom = std::max(1, width - resetWidth);
    const int labelWidth = std::min(labelNaturalWidth(), labelRoom);
    const int labelHeight = m_label->heightForWidth(labelWidth);
    const int line = std::max(labelHeight, resetHeight);
    g.label = QRect(0, kSettingsRowPadding + (line - labelHeight) / 2, labelWidth, labelHeight);
    if (m_reset)
        g.reset = QRect(labelWidth + kSettingsRowResetGap, kSettingsRowPadding + (line - resetHeight) / 2,
                        kSettingsRowResetButtonSide, kSettingsRowResetButtonSide);
    // A control whose policy lets it expand fills the line below the label; others keep their
    // hinted width, cut to the row's.
    const bool stretches = (m_control->sizePolicy().horizontalPolicy() & QSizePolicy::ExpandFlag) != 0;
    const int controlWidth = stretches ? width : std::min(control.width(), width);
    g.control = QRect(0, kSettingsRowPadding + line + kSettingsRowControlBelowGap, controlWidth, control.height());
    // QRect::bottom() is the last row of pixels inside, hence the + 1. With a 20 high label, no
    // reset button and a 40 high control, the control starts at 40, its bottom is 79 and the row
    // is 92 high.
    g.height = std::max(kSettingsRowMinHeight, g.control.bottom() + 1 + kSettingsRowPadding);
    return g;
}

int SettingsRow::heightForWidth(int width) const
{
    return geometryFor(width).height;
}

QSize SettingsRow::sizeHint() const
{
    // Hints at the narrowest width that has one line for every kind of control.
    return {kOneLineWidth, heightForWidth(kOneLineWidth)};
}

QSize SettingsRow::minimumSizeHint() const
{
    // A width of 0 lets a layout shrink the row below kOneLineWidth, where the control moves down.
    return {0, kSettingsRowMinHeight};
}

bool SettingsRow::event(QEvent *event)
{
    // A part whose size changed (the control once it is polished, a new label) asks for this.
    if (event->type() == QEvent::LayoutRequest) {
        // Qt posts this event to the parent when a child calls updateGeometry(). Without a QLayout
        // to act on it, the row passes the change upward and moves its parts itself.
        updateGeometry();
        place();
        return true;
    }
    return QWidget::event(event);
}

void SettingsRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void SettingsRow::place()
{
    const Geometry g = geometryFor(width());
    const Qt::LayoutDirection direction = layoutDirection();
    m_label->setGeometry(QStyle::visualRect(direction, rect(), g.label));
    if (m_reset)
        m_reset->setGeometry(QStyle::visualRect(direction, rect(), g.reset));
    m_control->setGeometry(QStyle::visualRect(direction, rect(), g.control));
}

void SettingsRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The divider takes the row's last line of pixels, inside the bottom padding.
    painter.fillRect(QRect(0, height() - 1, width(), 1), toQColor(colors(this).divider));
}

void SettingsRow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    switch (event->type()) {
    case QEvent::LanguageChange:
    case QEvent::ParentChange:
    case QEvent::LayoutDirectionChange:
        // Restyling precedes placing because the label's font decides the widths that place()
        // measures.
        restyle();
        place();
        break;
    default:
        break;
    }
}

void SettingsRow::restyle()
{
    const AppTheme theme = themeOf(this);
    AppStyle::setTextStyle(m_label, theme.text.bodyLarge);
    // The label is styled by now; the rest concerns the reset button.
    if (!m_reset)
        return;
    const AppPalette &palette = colors(this);
    m_reset->setEnabled(!m_isDefault);
    // Drawn in its own colour in both states, so the style does not grey it once more.
    QIcon icon = appIcon(AppIcon::refresh, toQColor(m_isDefault ? palette.textMuted : palette.primary),
                         kSettingsRowResetIconSize);
    // Registers each normal pixmap for the disabled state too, since QIcon would otherwise have
    // the style generate a greyed one.
    for (const QSize size : icon.availableSizes())
        icon.addPixmap(icon.pixmap(size), QIcon::Disabled);
    m_reset->setIcon(icon);
    m_reset->setToolTip(l10nOr(this, AppLanguage::he).boardSettingsResetToDefault());
    // The button shows an icon without text, so assistive technology gets its name from here.
    m_reset->setAccessibleName(m_reset->toolTip());
}

} // namespace kivoru
