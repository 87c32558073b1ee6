/*
 * Draws a button whose state follows from the stored label, loading flag and action flag. Each
 * setter stores its value and calls refresh(), which works out the enabled state, the text and the
 * ring from all of them, so the setters can be called in any order.
 */
#include "presentation/auth/primary_button.h"

#include "presentation/auth/auth_support.h"
#include "presentation/theme/app_fonts.h"
#include "presentation/theme/app_style.h"
#include "presentation/widgets/progress_ring.h"

#include <QEvent>

namespace kivoru {

PrimaryButton::PrimaryButton(QWidget *parent) : QPushButton(parent), m_ring(new ProgressRing(20, 2.5, Qt::white, this))
{
    setObjectName(QStringLiteral("PrimaryButton"));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(52);
    setFont(appFont({18, 600, {}}));
    // Disabled keeps the brand colour, paler, so that the white ring stays visible.
    setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: #FFFFFF; border: none; "
                                 "border-radius: 12px; padding: 0 16px; }"
                                 "QPushButton:pressed { background-color: #6DA36D; }"
                                 "QPushButton:disabled { background-color: %2; "
                                 "color: rgba(255, 255, 255, 200); }")
                      .arg(cssColor(kAuthBrandGreen), cssColor(withAlpha(kAuthBrandGreen, 140))));
    // A child appears together with its parent unless it was hidden explicitly, so without this
    // the ring would show before any loading.
    m_ring->hide();
}

void PrimaryButton::setLabel(const QString &label)
{
    m_label = label;
    setAccessibleName(label);
    refresh();
}

void PrimaryButton::setLoading(bool loading)
{
    m_loading = loading;
    refresh();
}

void PrimaryButton::setActionEnabled(bool enabled)
{
    m_actionEnabled = enabled;
    refresh();
}

void PrimaryButton::refresh()
{
    // Both flags count: the end of loading does not enable a button whose action is switched off.
    setEnabled(m_actionEnabled && !m_loading);
    setText(m_loading ? QString() : directedLabel(m_label, this));
    m_ring->setVisible(m_loading);
    // Centres the ring: at 300 by 52 pixels, a ring 20 pixels square sits at (140, 16).
    m_ring->move((width() - m_ring->width()) / 2, (height() - m_ring->height()) / 2);
}

void PrimaryButton::resizeEvent(QResizeEvent *event)
{
    QPushButton::resizeEvent(event);
    // A new width from the layout does not pass through refresh(), so the ring is centred again
    // here.
    m_ring->move((width() - m_ring->width()) / 2, (height() - m_ring->height()) / 2);
}

void PrimaryButton::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LayoutDirectionChange)
        refresh();
    QPushButton::changeEvent(event);
}

} // namespace kivoru
