#pragma once

// The back guard every root screen wears: a back attempt that the screen did not carry out
// itself (the Escape key, the mouse's back button) never leaves the screen by itself. While the
// screen handles back itself the guard asks it to (backRequested); otherwise it asks "Exit the
// app?" and closes
// the program only on "Exit", and only while guided mode is not active. While guided mode was
// last seen active, the back attempt is swallowed.

#include "presentation/widgets/dialog_barrier.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace kivoru {

class GuidedModeService;

class BackIntercept : public QWidget {
    Q_OBJECT
public:
    // The guard takes `child` (may be null) into itself, filling it.
    explicit BackIntercept(QWidget *child, QWidget *parent = nullptr);

    QWidget *child() const { return m_child; }
    // While set, a back attempt goes to the screen (backRequested) instead of the exit question.
    void setScreenHandlesBack(bool handles) { m_screenHandlesBack = handles; }
    bool screenHandlesBack() const { return m_screenHandlesBack; }

    // Where the guided-mode state is read; GuidedModeService::instance() unless set.
    void setGuidedMode(GuidedModeService *service) { m_guidedMode = service; }
    // How the program is closed; by default the guard's window is closed (the program ends
    // with its last window).
    void setCloseApplication(std::function<void()> close) { m_closeApplication = std::move(close); }

    // A back attempt: backRequested, or the exit question.
    void handleBack();
    // The exit question while one is open, else null.
    DialogBarrier *exitDialog() const { return m_dialog; }

signals:
    void backRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void confirmExit();
    GuidedModeService &guidedMode() const;

    bool m_screenHandlesBack = false;
    QPointer<QWidget> m_child;
    GuidedModeService *m_guidedMode = nullptr;
    std::function<void()> m_closeApplication;
    QPointer<DialogBarrier> m_dialog;
    bool m_confirming = false;
};

// Opens the "Exit the app?" question over the window of `context`; true only for "Exit".
QCoro::Task<bool> showExitQuestion(QWidget *context, QPointer<DialogBarrier> *opened = nullptr);

} // namespace kivoru
