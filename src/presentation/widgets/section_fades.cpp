/*
 * Animates the opening and closing of a section by running 0-to-1 values through
 * QVariantAnimation. Each class owns one animation, built by sectionAnimation and started through
 * runAnimation, and its valueChanged signal drives the repainting. A reversal starts from the
 * value showing at that moment, so the picture doesn't jump. When start and target are equal, the
 * animation isn't started and finished() doesn't come, so code that waits for the end has to
 * handle that case itself.
 */
#include "presentation/widgets/section_fades.h"

#include "presentation/theme/app_style.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace kivoru {

namespace {

// The parent owns the animation, so it goes away together with the widget or effect it drives.
QVariantAnimation *sectionAnimation(QObject *parent)
{
    auto *animation = new QVariantAnimation(parent);
    animation->setDuration(static_cast<int>(kSectionFade.count()));
    animation->setEasingCurve(QEasingCurve::InOutCubic);
    return animation;
}

// Starts `animation` from `from` to `to`, or lands on `to` at once when there is nothing to move.
void runAnimation(QVariantAnimation *animation, double from, double to)
{
    // Stopped first, so that the equal case below leaves it idle: FadeScaleEffect::animateTo reads
    // state() afterwards to learn whether finished() is still to come.
    animation->stop();
    animation->setStartValue(from);
    animation->setEndValue(to);
    if (from == to) {
        emit animation->valueChanged(to);
        return;
    }
    animation->start();
}

// Falls back to `idle` when stopped, as currentValue() is then unset or a leftover of the last
// run.
double runningValue(const QVariantAnimation *animation, double idle)
{
    return animation->state() == QAbstractAnimation::Running ? animation->currentValue().toDouble() : idle;
}

} // namespace

SectionChevron::SectionChevron(bool expanded, QWidget *parent)
    : QWidget(parent), m_turn(sectionAnimation(this)), m_expanded(expanded)
{
    setObjectName(QStringLiteral("section-chevron"));
    setFixedSize(28, 28);
    connect(m_turn, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

double SectionChevron::closedness() const
{
    return runningValue(m_turn, m_expanded ? 0.0 : 1.0);
}

void SectionChevron::setExpanded(bool expanded)
{
    if (expanded == m_expanded)
        return;
    // Read before m_expanded changes, because at rest closedness() is derived from that flag.
    // Reopening a closed chevron gives from = 1; read afterwards it would be 0, equal to the
    // target, and the turn would be skipped.
    const double from = closedness();
    m_expanded = expanded;
    runAnimation(m_turn, from, expanded ? 0.0 : 1.0);
}

double SectionChevron::angle() const
{
    // A quarter turn toward the reading direction: counter-clockwise points right.
    return (layoutDirection() == Qt::RightToLeft ? 90.0 : -90.0) * closedness();
}

void SectionChevron::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The origin moves to the centre before the rotation, so the chevron turns in place. Its
    // points lie less than 8 from the origin, which keeps it inside the 28 box at any angle.
    painter.translate(QRectF(rect()).center());
    painter.rotate(angle());
    QPainterPath path;
    path.moveTo(-7, -3);
    path.lineTo(0, 4);
    path.lineTo(7, -3);
    painter.setPen(QPen(toQColor(colors(this).textSecondary), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(path);
}

FadeScaleEffect::FadeScaleEffect(double shown, double baseOpacity, QObject *parent)
    : QGraphicsEffect(parent), m_animation(sectionAnimation(this)), m_shown(std::clamp(shown, 0.0, 1.0)),
      m_baseOpacity(baseOpacity)
{
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setShown(value.toDouble()); });
    connect(m_animation, &QVariantAnimation::finished, this, &FadeScaleEffect::arrived);
}

void FadeScaleEffect::animateTo(double target)
{
    // Passes both settings explicitly, since the shared animation keeps whatever the last call
    // gave it.
    animateTo(target, kSectionFade, QEasingCurve::InOutCubic);
}

void FadeScaleEffect::animateTo(double target, std::chrono::milliseconds duration, const QEasingCurve &curve)
{
    m_animation->setDuration(static_cast<int>(duration.count()));
    m_animation->setEasingCurve(curve);
    const double to = std::clamp(target, 0.0, 1.0);
    // Starts from m_shown, so a call in mid-flight continues from there. The run it cuts short
    // doesn't report arrived().
    runAnimation(m_animation, m_shown, to);
    if (m_animation->state() != QAbstractAnimation::Running)
        emit arrived();
}

bool FadeScaleEffect::isAnimating() const
{
    return m_animation->state() == QAbstractAnimation::Running;
}

void FadeScaleEffect::setShown(double shown)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    update();
}

void FadeScaleEffect::draw(QPainter *painter)
{
    if (opacity() <= 0.0)
        return;
    // With a baseOpacity below 1 a whole widget still takes the pixmap path below, because its
    // opacity stays under 1.
    if (opacity() >= 1.0 && scale() >= 1.0) {
        drawSource(painter);
        return;
    }
    QPoint offset;
    const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset);
    const QPointF centre = sourceBoundingRect(Qt::LogicalCoordinates).center();
    painter->save();
    painter->setOpacity(painter->opacity() * opacity());
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // Scaling between the two translations keeps the centre fixed. At shown 0.5 with the default
    // settings, the pixmap is drawn at opacity 0.5 and 0.9 of its size.
    painter->translate(centre);
    painter->scale(scale(), scale());
    painter->translate(-centre);
    painter->drawPixmap(offset, pixmap);
    painter->restore();
}

class SectionBody::Veil : public QWidget {
public:
    explicit Veil(QWidget *parent) : QWidget(parent)
    {
        // Lets clicks through to the content while the veil lies over it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }
    void setCover(double cover)
    {
        m_cover = cover;
        // Hidden at cover 0, so a whole body has nothing painted over it.
        setVisible(cover > 0.0);
        raise();
        update();
    }
    double cover() const { return m_cover; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QColor color = palette().color(QPalette::Window);
        color.setAlphaF(static_cast<float>(m_cover));
        painter.fillRect(rect(), color);
    }

private:
    double m_cover = 0.0;
};

SectionBody::SectionBody(QWidget *content, QWidget *parent)
    : QWidget(parent), m_content(content), m_veil(nullptr), m_animation(sectionAnimation(this))
{
    setObjectName(QStringLiteral("section-body"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 16, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(content);
    m_veil = new Veil(this);
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { m_veil->setCover(1.0 - value.toDouble()); });
    // Also fires at the end of a fade-in, hence the flag. m_done is emptied before the call, so
    // the callback runs once and may itself start another fade.
    connect(m_animation, &QVariantAnimation::finished, this, [this] {
        if (!m_fadingOut)
            return;
        if (std::function<void()> done = std::exchange(m_done, {}))
            done();
    });
}

double SectionBody::shown() const
{
    return 1.0 - m_veil->cover();
}

void SectionBody::fadeIn()
{
    // A body that appears starts veiled; one going away turns back from where it is.
    const double from = m_fadingOut ? shown() : 0.0;
    m_fadingOut = false;
    m_done = {};
    runAnimation(m_animation, from, 1.0);
}

void SectionBody::fadeOut(std::function<void()> done)
{
    m_fadingOut = true;
    // Replaces a callback still waiting from an earlier fadeOut(), which then doesn't run.
    m_done = std::move(done);
    const double from = shown();
    runAnimation(m_animation, from, 0.0);
    // An already veiled body starts no animation, so the finished handler won't come and `done`
    // runs here, before fadeOut() returns.
    if (from == 0.0)
        if (std::function<void()> now = std::exchange(m_done, {}))
            now();
}

void SectionBody::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The veil is outside the layout, so it's sized by hand; it covers the 16 margin as well.
    m_veil->setGeometry(rect());
}

} // namespace kivoru
