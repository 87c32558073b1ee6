#pragma once

// Wraps the board content. Lays the view of the running effect over it at full size (a fresh
// view for every generation), lets touches through to the board for the effects that are not
// games, and performs the spin-and-shake of the whole content. One frame ticker drives the
// spin and the current view.

#include "presentation/board/game_effects/effect_curves.h"
#include "presentation/board/game_effects/effect_environment.h"
#include "presentation/board/game_effects/effect_view_factory.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <chrono>

namespace kivoru {

class GameEffectView;
class GameEffectsController;
class SpinShakeLayer;

class GameEffectsHost : public QWidget {
    Q_OBJECT
public:
    static constexpr int spinDurationMs = 1600;
    static constexpr int frameIntervalMs = 16;

    // `child` (the board content) becomes the host's child and fills it.
    GameEffectsHost(GameEffectsController *controller, QWidget *child,
                    EffectEnvironment environment = EffectEnvironment::defaults(), QWidget *parent = nullptr);
    ~GameEffectsHost() override;

    GameEffectsController *controller() const { return m_controller; }
    // Listens to `controller` instead of the current one; the shown effect goes.
    void setController(GameEffectsController *controller);
    QWidget *child() const { return m_child; }
    const EffectEnvironment &environment() const { return m_environment; }
    // Replaces the builder of effect views (createEffectView by default).
    void setViewFactory(EffectViewFactory factory);

    // The view over the board, or null; the generation it was built for (-1 without one).
    GameEffectView *currentView() const { return m_view; }
    int viewGeneration() const { return m_view ? m_viewGeneration : -1; }

    bool spinning() const { return m_spinRunning; }
    // 0 to 1 over the spin's 1,600 ms; back to 0 when the spin is stopped early.
    double spinValue() const { return m_spinValue; }
    effect_curves::SpinShakePose spinPose() const;
    // Whether the transformed picture of the content currently covers the real content.
    bool spinLayerVisible() const;

    // One frame: reads the clock, moves the spin and the current view. The ticker calls it
    // every frame while something runs.
    void tick();
    bool tickerActive() const { return m_ticker.isActive(); }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void onControllerChanged();
    void rebuild();
    void removeView();
    void startSpin();
    void stopSpin();
    void onSpinTick(double value);
    void updateTicker();
    std::chrono::milliseconds now() const;

    EffectEnvironment m_environment;
    QPointer<GameEffectsController> m_controller;
    QMetaObject::Connection m_controllerConnection;
    QPointer<QWidget> m_child;
    EffectViewFactory m_factory;
    SpinShakeLayer *m_spinLayer = nullptr;
    QPointer<GameEffectView> m_view;
    int m_viewGeneration = -1;
    std::chrono::milliseconds m_viewStart{0};
    QTimer m_ticker;

    bool m_spinRunning = false;
    std::chrono::milliseconds m_spinStart{0};
    double m_spinValue = 0;
    bool m_shakeStarted = false;
    int m_lastShakeStep = -1;
};

} // namespace kivoru
