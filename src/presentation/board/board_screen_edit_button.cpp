// The board screen's edit button: a tap, a 2,200 ms hold, or with an edit code the code dialog,
// and the help bubble that explains the lock. The lock itself lives in the screen's model.

#include "presentation/board/board_screen.h"

#include "platform/owned_task.h"
#include "presentation/board/board_screen_model.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/widgets/help_bubble.h"
#include "presentation/widgets/reading_line.h"

#include <QPointer>
#include <QVariantAnimation>

#include <utility>

namespace kivoru {

bool BoardScreen::editLocked() const
{
    return m_model->editLocked();
}

void BoardScreen::closeHelp()
{
    if (const QPointer<HelpOverlay> help = std::exchange(_dismissEditHelp, nullptr))
        help->dismiss();
}

void BoardScreen::openHelp()
{
    QWidget *button = m_readingLine ? m_readingLine->editButton() : nullptr;
    if (!button || !button->isVisible())
        return;
    HelpOverlay *help = m_hooks.showHelp(button, l10nOr(this, AppLanguage::he).boardEditLockedHelp());
    _dismissEditHelp = help;
    if (!help)
        return;
    connect(help, &HelpOverlay::closed, this, [this, help] {
        // Closed by a press or its timer: the next tap on the button is a tap again.
        if (_dismissEditHelp == help)
            _dismissEditHelp = nullptr;
    });
}

void BoardScreen::resetHold()
{
    _lockProgressController->stop();
    _lockProgressController->setCurrentTime(0);
    m_readingLine->setHoldProgress(0);
}

void BoardScreen::onEditLongPressStart()
{
    _suppressNextEditTap = !_dismissEditHelp.isNull();
    closeHelp();
    _lockProgressController->stop();
    _lockProgressController->setDirection(QAbstractAnimation::Forward);
    _lockProgressController->start();
}

void BoardScreen::onEditLongPressCancel()
{
    if (_lockProgressController->state() != QAbstractAnimation::Running)
        return;
    resetHold();
}

void BoardScreen::onEditCodeGateDown()
{
    closeHelp();
    if (!m_model->editLocked())
        return;
    _suppressNextEditTap = true;
    gateEditUnlock();
}

void BoardScreen::onEditTap()
{
    if (m_arguments.inspect)
        return;
    if (_suppressNextEditTap) {
        _suppressNextEditTap = false;
        return;
    }
    if (!m_model->editLocked()) {
        m_model->openEditor();
        return;
    }
    continueWith(m_model->editCode(), this, [this](std::optional<QString> pin) {
        if (m_disposing)
            return;
        if (!pin) {
            closeHelp();
            openHelp();
            return;
        }
        gateEditUnlock();
    });
}

void BoardScreen::onUnlockLongPressCompleted()
{
    if (m_arguments.inspect)
        return;
    // A desktop has no haptic engine; the filled progress is the feedback.
    closeHelp();
    const bool wasLocked = m_model->editLocked();
    continueWith(m_model->editCode(), this, [this, wasLocked](std::optional<QString> pin) {
        if (m_disposing)
            return;
        resetHold();
        if (wasLocked && pin) {
            gateEditUnlock();
            return;
        }
        m_model->setEditLocked(!m_model->editLocked());
        if (wasLocked)
            m_model->openEditor();
        else
            _suppressNextEditTap = true;
    });
}

void BoardScreen::gateEditUnlock()
{
    continueWith(m_hooks.unlockDialog(this, m_container), this, [this](bool unlocked) {
        if (m_disposing || !unlocked)
            return;
        m_model->setEditLocked(false);
        m_model->openEditor();
    });
}

} // namespace kivoru
