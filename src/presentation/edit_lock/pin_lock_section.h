#pragma once

#include "platform/provider_container.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QToolButton;

namespace kivoru {

class PinLockNotifier;
class PinPad;
class SettingsHeading;

// Opens the dialog that takes a new code twice. Gives the confirmed code, or none when
// cancelled or closed by a tap outside.
QCoro::Task<std::optional<QString>> showSetPinDialog(QWidget *context);

// Asks whether to remove the lock code; true only for "Remove".
QCoro::Task<bool> confirmPinRemoval(QWidget *context);

// The content of the set-code dialog.
class SetPinDialog : public QWidget {
    Q_OBJECT
public:
    explicit SetPinDialog(QWidget *parent = nullptr);

    // Every step has a pad of its own, made fresh with no digits.
    PinPad *pinPad() const { return m_pad; }
    QLabel *titleLabel() const { return m_title; }
    QPushButton *cancelButton() const { return m_cancel; }
    const std::optional<QString> &firstEntry() const { return m_firstEntry; }

    void _onEntered(const QString &code);

signals:
    // The same new code was entered twice.
    void confirmed(const QString &code);
    void cancelRequested();

protected:
    void changeEvent(QEvent *event) override;

private:
    void showStep();

    std::optional<QString> m_firstEntry;
    std::optional<QString> m_errorText;
    QLabel *m_title = nullptr;
    PinPad *m_pad = nullptr;
    QPushButton *m_cancel = nullptr;
};

// The settings section that sets, shows, changes and removes the lock code. It follows
// pinLockProvider of the container, which must outlive it.
class PinLockSection : public QWidget {
    Q_OBJECT
public:
    explicit PinLockSection(ProviderContainer &container, QWidget *parent = nullptr);

    QPushButton *setButton() const { return m_set; }
    QLabel *codeBox() const { return m_codeBox; }
    QToolButton *showToggle() const { return m_toggle; }
    QPushButton *changeButton() const { return m_change; }
    QPushButton *removeButton() const { return m_remove; }
    bool isCodeShown() const { return m_codeShown; }

    void _setOrChangePin();
    void _removePin();

protected:
    void changeEvent(QEvent *event) override;

private:
    void rebuild();
    void retranslate();

    std::shared_ptr<PinLockNotifier> m_pinLock;
    ProviderSubscription m_subscription;
    std::optional<QString> m_pin;
    bool m_codeShown = false;
    SettingsHeading *m_heading = nullptr;
    QPushButton *m_set = nullptr;
    QWidget *m_codeView = nullptr;
    QLabel *m_codeBox = nullptr;
    QToolButton *m_toggle = nullptr;
    QPushButton *m_change = nullptr;
    QPushButton *m_remove = nullptr;
};

} // namespace kivoru
