/*
 * Turns the controller's current effect into something on screen. Each changed() signal leads to
 * onControllerChanged(), which starts or stops the spin and lets rebuild() bring the view in line
 * with the controller's generation. tick() reads the clock once per frame, moves the spin and the
 * view from their own start times, and ends a completed spin through the controller. A view ends
 * by its finished() signal, which hands its own generation to the controller; the change then
 * comes back by the same path and removes the view.
 */
#include "presentation/board/game_effects/game_effects_host.h"

#include "presentation/board/game_effects/game_effect_view.h"
#include "presentation/board/game_effects/game_effects_controller.h"

#include <QPainter>
#include <QResizeEvent>

#include <numbers>

namespace kivoru {

namespace {

// What the descriptor of a game with an outcome asks to run when the outcome shows.
std::function<void()> effectOutcomeListener(const GameEffectPtr &effect)
{
    if (const auto *dice = dynamic_cast<const DiceRollEffect *>(effect.get())) {
        return dice->onResult;
    }
    if (const auto *coin = dynamic_cast<const CoinTossEffect *>(effect.get())) {
        return coin->onResult;
    }
    // Empty for the other descriptors, which rebuild() tests before it connects resultShown().
    return {};
}

} // namespace

// Covers the board content with a picture of it, taken once when the spin starts, drawn
// turned, scaled and moved. The real widgets stay where they are underneath and keep every
// touch (the layer lets them through).
class SpinShakeLayer final : public QWidget {
public:
    explicit SpinShakeLayer(QWidget *parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Qt then skips erasing the background, so paintEvent() has to fill the whole rectangle
        // itself.
        setAttribute(Qt::WA_OpaquePaintEvent);
        hide();
    }

    void begin(const QPixmap &picture, QColor background)
    {
        m_picture = picture;
        m_background = background;
        m_pose = {};
        show();
        raise();
        update();
    }
    void end()
    {
        hide();
        m_picture = QPixmap();
        m_pose = {};
    }
    void setPose(const effect_curves::SpinShakePose &pose)
    {
        m_pose = pose;
        update();
    }
    const effect_curves::SpinShakePose &pose() const { return m_pose; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), m_background);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPointF centre = QRectF(rect()).center();
        // Scaled first, then turned, both about the centre, then moved sideways.
        painter.translate(centre.x() + m_pose.offsetX, centre.y());
        // QPainter applies the call written last to the picture first, so these lines read in
        // reverse. The pose's angle is in radians: π / 2 becomes 90 degrees.
        painter.rotate(m_pose.angle * 180 / std::numbers::pi);
        painter.scale(m_pose.scale, m_pose.scale);
        painter.translate(-centre);
        painter.drawPixmap(QPointF(0, 0), m_picture);
    }

private:
    QPixmap m_picture;
    QColor m_background;
    effect_curves::SpinShakePose m_pose;
};

GameEffectsHost::GameEffectsHost(GameEffectsController *controller, QWidget *child, EffectEnvironment environment,
                                 QWidget *parent)
    : QWidget(parent), m_environment(std::move(environment)), m_child(child), m_factory(createEffectView)
{
    // Filled in when left empty, because now() and startSpin() use the clock and the haptics
    // without a test.
    if (!m_environment.clock) {
        m_environment.clock = steadyEffectClock();
    }
    if (!m_environment.haptics) {
        m_environment.haptics = desktopHaptics();
    }
    if (m_child) {
        m_child->setParent(this);
        m_child->setGeometry(rect());
        m_child->show();
    }
    m_spinLayer = new SpinShakeLayer(this);
    m_spinLayer->setGeometry(rect());
    m_ticker.setInterval(frameIntervalMs);
    m_ticker.setTimerType(Qt::PreciseTimer);
    connect(&m_ticker, &QTimer::timeout, this, &GameEffectsHost::tick);
    // Comes last: if the controller already runs an effect, this call starts its spin or builds
    // its view at once, which needs the child, the layer and the ticker in place.
    setController(controller);
}

GameEffectsHost::~GameEffectsHost()
{
    m_ticker.stop();
    if (m_controller) {
        disconnect(m_controllerConnection);
    }
    if (m_view) {
        // The view is a child widget and outlives this body until QWidget's destructor deletes it;
        // detached, it emits no finished() or resultShown() in between.
        m_view->detach();
    }
}

void GameEffectsHost::setController(GameEffectsController *controller)
{
    if (controller == m_controller && m_controllerConnection) {
        return;
    }
    if (m_controllerConnection) {
        disconnect(m_controllerConnection);
        m_controllerConnection = {};
    }
    // The old view goes before the switch. Otherwise rebuild() could keep it when the new
    // controller's generation happens to equal the old one's.
    removeView();
    stopSpin();
    m_controller = controller;
    if (m_controller) {
        m_controllerConnection =
            connect(m_controller, &GameEffectsController::changed, this, &GameEffectsHost::onControllerChanged);
    }
    onControllerChanged();
}

void GameEffectsHost::setViewFactory(EffectViewFactory factory)
{
    m_factory = factory ? std::move(factory) : EffectViewFactory(createEffectView);
}

effect_curves::SpinShakePose GameEffectsHost::spinPose() const
{
    return effect_curves::spinShakePoseAt(m_spinValue);
}

bool GameEffectsHost::spinLayerVisible() const
{
    return !m_spinLayer->isHidden();
}

std::chrono::milliseconds GameEffectsHost::now() const
{
    return m_environment.clock->now();
}

void GameEffectsHost::onControllerChanged()
{
    const GameEffectPtr current = m_controller ? m_controller->current() : GameEffectPtr();
    // The second test keeps a further changed() from starting a running spin over again.
    if (isEffect<SpinShakeEffect>(current) && !m_spinRunning) {
        startSpin();
        rebuild();
        return;
    }
    if (!current && m_spinRunning) {
        stopSpin();
    }
    rebuild();
}

void GameEffectsHost::rebuild()
{
    const GameEffectPtr current = m_controller ? m_controller->current() : GameEffectPtr();
    if (!effectHasView(current)) {
        removeView();
        updateTicker();
        return;
    }
    const int generation = m_controller->generation();
    // The view on screen already belongs to this generation and keeps its start time. Fireworks
    // over fireworks raise the generation, say from 4 to 5, and so get a fresh view.
    if (m_view && m_viewGeneration == generation) {
        updateTicker();
        return;
    }
    removeView();
    QPointer<GameEffectsController> controller = m_controller;
    // Holds its own generation and a guarded pointer, so a late call cannot end a newer effect and
    // does nothing once the controller is gone.
    auto finishGeneration = [controller, generation] {
        if (controller) {
            controller->finish(generation);
        }
    };
    GameEffectView *view = m_factory ? m_factory(current, m_environment, this) : nullptr;
    if (!view) {
        // Nothing to show for this effect: end it after this change has been handled, so that
        // it does not hold the board.
        QTimer::singleShot(0, this, finishGeneration);
        updateTicker();
        return;
    }
    connect(view, &GameEffectView::finished, this, finishGeneration);
    // The one who asked for a game of chance hears when its outcome shows (to speak it).
    if (std::function<void()> onResult = effectOutcomeListener(current)) {
        connect(view, &GameEffectView::resultShown, this, std::move(onResult));
    }
    // setParent() hides a widget whose parent changes, so show() has to follow.
    view->setParent(this);
    view->setAttribute(Qt::WA_TransparentForMouseEvents, !view->capturesInput());
    view->setGeometry(rect());
    m_view = view;
    m_viewGeneration = generation;
    m_viewStart = now();
    view->show();
    view->raise();
    if (view->capturesInput()) {
        view->setFocus(Qt::OtherFocusReason);
    }
    // Puts the view at time 0 without waiting for the ticker. m_view and its generation are set by
    // now, so a view that finished in this very call would be found and removed by the nested
    // rebuild().
    view->advance(std::chrono::milliseconds(0));
    updateTicker();
}

void GameEffectsHost::removeView()
{
    if (!m_view) {
        m_viewGeneration = -1;
        return;
    }
    GameEffectView *view = m_view;
    m_view = nullptr;
    m_viewGeneration = -1;
    view->detach();
    view->hide();
    // Deleted later, not here, because this can run inside the view's own finished() signal, while
    // its methods are still on the call stack.
    view->deleteLater();
}

void GameEffectsHost::startSpin()
{
    m_shakeStarted = false;
    m_lastShakeStep = -1;
    m_environment.haptics->feedback(Haptics::Kind::heavyImpact);
    m_spinRunning = true;
    m_spinValue = 0;
    m_spinStart = now();
    // The content is pictured once; the frames only move the picture.
    QPixmap picture = m_child ? m_child->grab() : QPixmap();
    m_spinLayer->setGeometry(rect());
    m_spinLayer->begin(picture, palette().color(QPalette::Window));
    updateTicker();
}

void GameEffectsHost::stopSpin()
{
    m_spinRunning = false;
    m_spinValue = 0;
    m_spinLayer->end();
    updateTicker();
}

void GameEffectsHost::onSpinTick(double value)
{
    m_spinValue = value;
    m_spinLayer->setPose(effect_curves::spinShakePoseAt(value));
    // Frames may jump past spinShare, so a threshold and a latch, not an exact match, make the
    // vibration come once.
    if (value >= effect_curves::spinShare && !m_shakeStarted) {
        m_shakeStarted = true;
        m_environment.haptics->feedback(Haptics::Kind::vibrate);
    }
    if (value > effect_curves::spinShare) {
        const int step = effect_curves::shakeStepAt(value);
        // Frames within one step give a single impact. If several steps pass between two frames,
        // they share one impact too.
        if (step != m_lastShakeStep) {
            m_lastShakeStep = step;
            m_environment.haptics->feedback(Haptics::Kind::mediumImpact);
        }
    }
}

void GameEffectsHost::tick()
{
    const std::chrono::milliseconds time = now();
    if (m_spinRunning) {
        // The share of the spin that has passed: 400 ms of 1,600 gives 0.25, and a late frame at
        // 1,700 ms is held at 1.
        const double value = std::clamp(static_cast<double>((time - m_spinStart).count()) / spinDurationMs, 0.0, 1.0);
        onSpinTick(value);
        if (value >= 1) {
            // The spin has come round to the plain form; end it for the generation of now.
            m_spinRunning = false;
            // As m_spinRunning is already false, the changed() that finish() sends does not call
            // stopSpin(), and spinValue() stays at 1 after a full run.
            m_spinLayer->end();
            if (m_controller) {
                m_controller->finish(m_controller->generation());
            }
        }
    }
    if (m_view) {
        // advance() may end the effect and clear m_view during the call; this pointer keeps naming
        // the view that is being moved.
        QPointer<GameEffectView> view = m_view;
        view->advance(time - m_viewStart);
    }
    updateTicker();
}

void GameEffectsHost::updateTicker()
{
    const bool needed = m_spinRunning || m_view;
    // A running ticker is left alone, since start() would restart its interval and put off the
    // next frame.
    if (needed && !m_ticker.isActive()) {
        m_ticker.start();
    } else if (!needed && m_ticker.isActive()) {
        m_ticker.stop();
    }
}

void GameEffectsHost::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const QRect area(QPoint(0, 0), event->size());
    if (m_child) {
        m_child->setGeometry(area);
    }
    // Only the layer follows the new size; a spin under way keeps the picture grabbed at its
    // start.
    m_spinLayer->setGeometry(area);
    if (m_view) {
        m_view->setGeometry(area);
    }
}

} // namespace kivoru
