#include "presentation/language_cover.h"

#include "presentation/theme/app_style.h"

#include <QApplication>
#include <QEasingCurve>
#include <QEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace kivoru {

namespace {

QEasingCurve coverCurve()
{
    // The toolkit curve of the look: cubic Bézier (0.42, 0) (0.58, 1).
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
    return curve;
}

bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

// The widget an event for `object` lands in: the object itself, or for a shortcut or an
// action the widget that owns it.
QWidget *widgetOf(QObject *object)
{
    for (QObject *o = object; o; o = o->parent()) {
        if (o->isWidgetType())
            return static_cast<QWidget *>(o);
    }
    return nullptr;
}

} // namespace

LanguageCover::LanguageCover(QWidget *parent) : QWidget(parent), m_animation(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("languageCover"));
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    setAttribute(Qt::WA_NoSystemBackground, true);
    setFocusPolicy(Qt::NoFocus);
    m_animation->setDuration(fadeMs);
    m_animation->setEasingCurve(coverCurve());
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setOpacity(value.toDouble()); });
    connect(m_animation, &QVariantAnimation::finished, this, [this] {
        setOpacity(m_animation->endValue().toDouble());
        if (!m_covering && m_opacity <= 0)
            hide();
    });
    hide();
}

LanguageCover::~LanguageCover()
{
    if (m_covering)
        qApp->removeEventFilter(this);
}

void LanguageCover::setColor(Argb color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void LanguageCover::setCovering(bool covering)
{
    if (covering == m_covering)
        return;
    m_covering = covering;
    setAttribute(Qt::WA_TransparentForMouseEvents, !covering);
    if (covering) {
        // Swallows what would reach the window's other widgets (keys, shortcuts, overlays
        // placed beside the root view), not only what lands on the box itself.
        qApp->installEventFilter(this);
        show();
        raise();
    } else {
        qApp->removeEventFilter(this);
    }
    m_animation->stop();
    m_animation->setStartValue(m_opacity);
    m_animation->setEndValue(covering ? 1.0 : 0.0);
    m_animation->start();
}

void LanguageCover::setOpacity(double opacity)
{
    m_opacity = opacity;
    update();
}

void LanguageCover::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setOpacity(m_opacity);
    painter.fillRect(rect(), toQColor(m_color));
}

bool LanguageCover::event(QEvent *event)
{
    // What lands on the box stays there.
    if (m_covering && isUserInput(event->type())) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

bool LanguageCover::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_covering || watched == this || !isUserInput(event->type()))
        return false;
    QWidget *target = widgetOf(watched);
    if (!target || target->window() != window())
        return false;
    // An accepted override keeps a shortcut from firing.
    event->accept();
    return true;
}

} // namespace kivoru
