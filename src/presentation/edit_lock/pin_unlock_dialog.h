#pragma once

#include "domain/services/auth_service.h"
#include "platform/provider_container.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kivoru {

class PinLockNotifier;
class PinPad;
class ProgressRing;

// Opens the unlock dialog over the window of `context`: the PIN pad, and a way to recover
// the code by signing in (through authServiceProvider). Gives true only when the dialog
// closed with the right code or with "Unlock" after a recovery; a tap outside, Escape or the
// window closing give false. Callers first await PinLockNotifier::ensureLoaded and open the
// dialog only when a code is set.
QCoro::Task<bool> showPinUnlockDialog(QWidget *context, ProviderContainer &container);

// The recovery form: sign in to see the code. With an account signed in on the device the
// e-mail is fixed to it; without one any account may be used, and stays signed in.
class PinRecoveryForm : public QWidget {
    Q_OBJECT
public:
    PinRecoveryForm(std::shared_ptr<PinLockNotifier> pinLock, std::shared_ptr<AuthService> auth,
                    QWidget *parent = nullptr);

    QLineEdit *emailField() const { return _emailController; }
    QLineEdit *passwordField() const { return m_password; }
    QPushButton *backButton() const { return m_back; }
    QPushButton *signInButton() const { return m_signIn; }
    QPushButton *unlockButton() const { return m_unlock; }
    std::optional<QString> errorText() const { return m_errorText; }
    bool isBusy() const { return m_busy; }
    const std::optional<QString> &revealedCode() const { return m_revealed; }
    bool hasSession() const { return _hasSession; }

    void _submit();

signals:
    // "Back" to the pad.
    void backRequested();
    // "Unlock" under the revealed code.
    void unlocked();

protected:
    void changeEvent(QEvent *event) override;

private:
    void buildEntry();
    void _buildRevealed();
    void setBusy(bool busy);
    void setError(std::optional<QString> text);
    void retranslate();

    std::shared_ptr<PinLockNotifier> m_pinLock;
    std::shared_ptr<AuthService> m_auth;
    bool _hasSession = false;
    bool m_busy = false;
    std::optional<QString> m_errorText;
    std::optional<QString> m_revealed;

    QWidget *m_entry = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_explanation = nullptr;
    QLineEdit *_emailController = nullptr;
    QLineEdit *m_password = nullptr;
    QWidget *m_errorGap = nullptr;
    QLabel *m_error = nullptr;
    QPushButton *m_back = nullptr;
    QPushButton *m_signIn = nullptr;
    ProgressRing *m_ring = nullptr;
    QWidget *m_revealedView = nullptr;
    QLabel *m_revealedHeading = nullptr;
    QPushButton *m_unlock = nullptr;
};

// The content of the unlock dialog: the PIN pad, or the recovery form.
class PinUnlockDialog : public QWidget {
    Q_OBJECT
public:
    PinUnlockDialog(std::shared_ptr<PinLockNotifier> pinLock, std::shared_ptr<AuthService> auth,
                    QWidget *parent = nullptr);

    bool isRecoveryShown() const { return m_recoveryShown; }
    // The pad while the pad is shown, else null.
    PinPad *pinPad() const { return m_pad; }
    // The recovery form while it is shown, else null.
    PinRecoveryForm *recoveryForm() const { return m_recovery; }
    QPushButton *forgotButton() const { return m_forgot; }
    QLabel *titleLabel() const { return m_title; }

    void _onPinEntered(const QString &code);

signals:
    // The right code was entered, or "Unlock" was chosen after a recovery.
    void unlocked();

protected:
    void changeEvent(QEvent *event) override;

private:
    void showRecovery(bool shown);
    QWidget *_buildPinEntry();

    std::shared_ptr<PinLockNotifier> m_pinLock;
    std::shared_ptr<AuthService> m_auth;
    bool m_recoveryShown = false;
    std::optional<QString> m_errorText;
    QWidget *m_content = nullptr;
    QLabel *m_title = nullptr;
    PinPad *m_pad = nullptr;
    QPushButton *m_forgot = nullptr;
    PinRecoveryForm *m_recovery = nullptr;
};

} // namespace kivoru
