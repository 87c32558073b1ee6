#include "presentation/widgets/end_side_panel.h"

#include "presentation/theme/app_style.h"
#include "presentation/widgets/dialog_barrier.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace kivoru {

namespace {

// The panel's surface; presses on it stay in the panel.
class SidePanelSurface : public QWidget {
public:
    explicit SidePanelSurface(QWidget *parent) : QWidget(parent) { setAutoFillBackground(false); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), toQColor(colors(this).surface));
        if (colors(this).isHighContrast) {
            painter.setPen(QPen(toQColor(colors(this).border), 1));
            painter.drawRect(rect().adjusted(0, 0, -1, -1));
        }
    }
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override { event->accept(); }
};

} // namespace

EndSidePanel::EndSidePanel(QWidget *screen, QWidget *content)
    : QWidget(screen), m_surface(new SidePanelSurface(this)), m_content(content)
{
    setObjectName(QStringLiteral("end-side-panel"));
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::StrongFocus);
    // The content fills the surface; it keeps its own padding (a scroll bar runs along the edge).
    auto *layout = new QVBoxLayout(m_surface);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    screen->installEventFilter(this);
    relayout();
    show();
    raise();
    setFocus(Qt::OtherFocusReason);
}

QRect EndSidePanel::surfaceRect() const
{
    return m_surface->geometry();
}

void EndSidePanel::dismiss()
{
    if (m_closing)
        return;
    m_closing = true;
    hide();
    emit closed();
    deleteLater();
}

void EndSidePanel::relayout()
{
    const QWidget *screen = parentWidget();
    setGeometry(screen->rect());
    const int width = std::clamp(int(std::lround(screen->width() * 0.9)), 0, kMaxWidth);
    const int x = layoutDirection() == Qt::RightToLeft ? 0 : screen->width() - width;
    m_surface->setGeometry(x, 0, width, screen->height());
}

void EndSidePanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), DialogBarrier::scrimColor());
}

void EndSidePanel::mousePressEvent(QMouseEvent *event)
{
    m_pressedOnScrim = !m_surface->geometry().contains(event->position().toPoint());
    event->accept();
}

void EndSidePanel::mouseReleaseEvent(QMouseEvent *event)
{
    const bool onScrim = !m_surface->geometry().contains(event->position().toPoint());
    if (std::exchange(m_pressedOnScrim, false) && onScrim)
        dismiss();
    event->accept();
}

void EndSidePanel::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool EndSidePanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        relayout();
    return QWidget::eventFilter(watched, event);
}

void EndSidePanel::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange)
        relayout();
}

} // namespace kivoru
