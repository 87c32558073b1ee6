#pragma once

// The home's lock button: "Edit mode" with a closed lock while locked, an open lock while
// unlocked. Locked without a code, holding it 2,200 ms unlocks (the hold fills the button
// from the bottom); with a code a press asks for it; unlocked, a tap locks.

#include "platform/provider_container.h"
#include "presentation/home/home_logic.h"
#include "presentation/widgets/help_bubble.h"

#include <QAbstractButton>

class QVariantAnimation;

namespace kivoru {

class LockButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kHoldMs = 2200;

    explicit LockButton(ProviderContainer &container, QWidget *parent = nullptr);
    ~LockButton() override;

    bool isLocked() const;
    // The hold's progress, 0 to 1.
    double holdProgress() const;
    bool isHoldRunning() const;
    bool isHelpShowing() const { return !_dismissHelp.isNull(); }
    // Opens the lock help bubble at the button (also used by create buttons on a locked home).
    void showLockHelp();
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void run(const LockButtonMachine::Actions &actions);
    void _onLongPressCompleted();
    void _toggle();
    void _gateUnlock(bool fromHold);
    bool hasCode() const;

    ProviderContainer &m_container;
    LockButtonMachine m_machine;
    QVariantAnimation *_unlockController;
    // The lock help bubble while it shows.
    QPointer<HelpOverlay> _dismissHelp;
    // The bubble was closed by the press that is being delivered now.
    bool m_helpClosedByPress = false;
    ProviderSubscription m_lockSub;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace kivoru
