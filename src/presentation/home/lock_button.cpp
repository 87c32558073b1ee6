/*
 * Turns presses, holds and code answers on the home's lock button into changes of
 * homeLockProvider, and paints the resulting state. Mouse events, the end of the hold animation
 * and a right code after a hold are reported to m_machine, and run() carries out the actions it
 * returns, in their order. The lock state is not kept here but read from the provider at each use,
 * and a subscription repaints the button when it changes. _toggle is the one place here that
 * writes it. Both the stored code and the code dialog answer later, so their continuations work
 * with a state that may have moved on.
 */
#include "presentation/home/lock_button.h"

#include "data/providers/service_providers.h"
#include "data/services/analytics_service.h"
#include "data/services/debug_log_service.h"
#include "platform/owned_task.h"
#include "presentation/edit_lock/pin_lock_notifier.h"
#include "presentation/edit_lock/pin_unlock_dialog.h"
#include "presentation/home/home_providers.h"
#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/widgets/app_icons.h"
#include "presentation/widgets/help_bubble.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVariantAnimation>

#include <utility>

namespace kivoru {

namespace {

// The stored lock code, once it has been read; none without a lock.
QCoro::Task<std::optional<QString>> loadedLockCode(std::shared_ptr<PinLockNotifier> notifier)
{
    // The notifier is held by value, so the coroutine frame keeps it alive while the code is still
    // loading.
    if (!notifier)
        co_return std::nullopt;
    std::optional<QString> code = co_await notifier->ensureLoaded();
    co_return code;
}

constexpr int kLabelSize = 28;
constexpr int kIconSize = 42;
// The hold's fill while unlocked.
constexpr Argb kUnlockedFill = 0xFFEF5350;
// Out of 255, so the fill tints the button at about 16 percent and the icon and label stay
// readable over it.
constexpr int kFillAlpha = 40;

QFont labelFontOf(const QFont &base)
{
    // Shared by sizeHint and paintEvent, so the width that is reserved is measured in the same
    // font the label is drawn in.
    QFont label = base;
    label.setPixelSize(kLabelSize);
    label.setWeight(QFont::DemiBold);
    return label;
}

} // namespace

LockButton::LockButton(ProviderContainer &container, QWidget *parent)
    : QAbstractButton(parent), m_container(container), _unlockController(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("home-lock-button"));
    setCursor(Qt::PointingHandCursor);
    _unlockController->setStartValue(0.0);
    _unlockController->setEndValue(1.0);
    _unlockController->setDuration(kHoldMs);
    connect(_unlockController, &QVariantAnimation::valueChanged, this, [this] { update(); });
    // The value is checked as well as the signal, so that only a fill that reached 1.0 counts as a
    // completed hold.
    connect(_unlockController, &QVariantAnimation::finished, this, [this] {
        if (_unlockController->currentValue().toDouble() >= 1.0)
            _onLongPressCompleted();
    });
    // The two states have different widths, so a change of the lock needs a new layout as well as
    // a repaint.
    m_lockSub = container.listen(homeLockProvider, [this](const auto &, const auto &) {
        updateGeometry();
        update();
    });
}

LockButton::~LockButton()
{
    // The member is emptied before the bubble is dismissed, so a closed signal raised by dismiss()
    // finds nothing left to clear.
    if (const QPointer<HelpOverlay> help = std::exchange(_dismissHelp, nullptr))
        help->dismiss();
}

bool LockButton::isLocked() const
{
    return m_container.read(homeLockProvider);
}

double LockButton::holdProgress() const
{
    // The animation runs linearly from 0 to 1 over kHoldMs, so 1,100 ms into the hold this is 0.5.
    return _unlockController->currentValue().toDouble();
}

bool LockButton::isHoldRunning() const
{
    return _unlockController->state() == QAbstractAnimation::Running;
}

bool LockButton::hasCode() const
{
    // Looks only at what the notifier holds now. While the stored code is still loading this can
    // say no; _onLongPressCompleted waits for the load and asks again.
    const std::shared_ptr<PinLockNotifier> pinLock = m_container.read(pinLockProvider.notifier());
    return pinLock && pinLock->pin().has_value();
}

QSize LockButton::sizeHint() const
{
    const QFont labelFont = labelFontOf(font());
    const int icon = kIconSize;
    // Unlocked there is only the icon: 42 + 20 by 42 + 12, so 62 by 54. Locked, a label 100 wide
    // gives 42 + 8 + 100 + 24 = 174 by 54; the 8 is the gap that paintEvent leaves between icon
    // and label.
    if (!isLocked())
        return {icon + 20, icon + 12};
    const double text = QFontMetricsF(labelFont).horizontalAdvance(l10nOr(this, AppLanguage::he).homeEditMode());
    return {static_cast<int>(icon + 8 + text + 24), icon + 12};
}

void LockButton::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = colors(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    const double progress = holdProgress();
    // The fill rises from the bottom edge, clipped to the rounded shape: at progress 0.5 a button
    // 54 high is filled over its lower 27. Clipping is switched off again before the icon and
    // label are drawn.
    if (progress > 0) {
        QPainterPath clip;
        clip.addRoundedRect(bounds, 20, 20);
        painter.setClipPath(clip);
        const double height = bounds.height() * progress;
        painter.fillRect(QRectF(bounds.left(), bounds.bottom() - height, bounds.width(), height),
                         toQColor(withAlpha(isLocked() ? palette.primary : kUnlockedFill, kFillAlpha)));
        painter.setClipping(false);
    }
    const bool locked = isLocked();
    const QColor color = toQColor(locked ? palette.textPrimary : palette.primary);
    const double icon = kIconSize;
    if (!locked) {
        QRectF box(0, 0, icon, icon);
        box.moveCenter(bounds.center());
        paintAppIcon(painter, AppIcon::lockOpen, box, color);
        return;
    }
    const QFont labelFont = labelFontOf(font());
    const QString label = l10nOr(this, AppLanguage::he).homeEditMode();
    const double textWidth = QFontMetricsF(labelFont).horizontalAdvance(label);
    const double total = icon + 8 + textWidth;
    // Icon, gap and label are centred as one group, and mirrored for right-to-left. With a width
    // of 200 and a label of 100 the group is 150 wide and starts at 25: left to right the icon is
    // at 25 and the text at 75, right to left the text is at 25 and the icon at 133.
    const double start = (bounds.width() - total) / 2;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QRectF iconBox(rtl ? bounds.width() - start - icon : start, (bounds.height() - icon) / 2, icon, icon);
    const QRectF textBox(rtl ? start : start + icon + 8, 0, textWidth + 2, bounds.height());
    paintAppIcon(painter, AppIcon::lockOutline, iconBox, color);
    painter.setFont(labelFont);
    painter.setPen(color);
    painter.drawText(textBox, Qt::AlignCenter, label);
}

void LockButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    setDown(true);
    // The bubble may already be gone when the press arrives, because the application's event
    // filter saw it first; the mark set in showLockHelp covers that case. Reading the mark also
    // clears it, so it serves one press.
    const bool closedHelp = isHelpShowing() || std::exchange(m_helpClosedByPress, false);
    run(m_machine.press(isLocked(), hasCode(), closedHelp));
}

void LockButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    setDown(false);
    // Letting go outside the button abandons the press, so it is reported as a cancel and not as a
    // release.
    if (!rect().contains(event->position().toPoint())) {
        run(m_machine.cancel());
        return;
    }
    // Whether the hold is still running separates a release before the fill was complete from one
    // after it.
    run(m_machine.release(isLocked(), isHoldRunning()));
}

void LockButton::run(const LockButtonMachine::Actions &actions)
{
    for (const LockButtonMachine::Action action : actions) {
        switch (action) {
        case LockButtonMachine::Action::closeHelp:
            if (const QPointer<HelpOverlay> help = std::exchange(_dismissHelp, nullptr))
                help->dismiss();
            break;
        case LockButtonMachine::Action::openCodeDialog:
            _gateUnlock(false);
            break;
        case LockButtonMachine::Action::gateAfterHold:
            _gateUnlock(true);
            break;
        case LockButtonMachine::Action::runHold:
            // stop() leaves the value where it was, so the time is set back too; otherwise the
            // fill would begin from the last hold's height.
            _unlockController->stop();
            _unlockController->setCurrentTime(0);
            _unlockController->start();
            break;
        case LockButtonMachine::Action::resetHold:
            _unlockController->stop();
            _unlockController->setCurrentTime(0);
            // Repaints even when setting the time back changed no value and so raised no
            // valueChanged.
            update();
            break;
        case LockButtonMachine::Action::toggle:
            _toggle();
            break;
        case LockButtonMachine::Action::showHelp:
            showLockHelp();
            break;
        }
    }
}

void LockButton::showLockHelp()
{
    // One bubble at a time: an earlier one goes before the new one is remembered.
    if (const QPointer<HelpOverlay> earlier = std::exchange(_dismissHelp, nullptr))
        earlier->dismiss();
    HelpOverlay *help = showMascotHelp(this, l10nOr(this, AppLanguage::he).homeLockHelp());
    _dismissHelp = help;
    connect(help, &HelpOverlay::dismissRequested, this, [this] {
        // A press anywhere closes the bubble from the application's event filter, before the
        // press reaches this button; a press here must still count as the one that closed it.
        // The mark lasts until that press has been delivered.
        m_helpClosedByPress = true;
        QMetaObject::invokeMethod(
            this, [this] { m_helpClosedByPress = false; }, Qt::QueuedConnection);
    });
    // The comparison matters when a newer bubble has replaced this one: the late closed signal of
    // the old bubble must not clear the pointer to the new one.
    connect(help, &HelpOverlay::closed, this, [this, help] {
        // Closed by a press or its timer: the next press on the lock is a press again.
        if (_dismissHelp == help)
            _dismissHelp = nullptr;
    });
}

void LockButton::_onLongPressCompleted()
{
    // The stored code may still be loading: wait for it before deciding.
    const bool locked = isLocked();
    // The lock state is taken when the hold ends and handed on with the code, so a change during
    // the load does not alter what this hold is judged by.
    continueWith(
        loadedLockCode(m_container.read(pinLockProvider.notifier())), this,
        [this, locked](std::optional<QString> code) { run(m_machine.holdCompleted(locked, code.has_value())); });
}

void LockButton::_gateUnlock(bool fromHold)
{
    // The lock is read again after the dialog, because it may have been opened meanwhile by
    // another route; going on to _toggle would then lock the home instead of unlocking it.
    continueWith(showPinUnlockDialog(this, m_container), this, [this, fromHold](bool unlocked) {
        // A wrong or dismissed dialog keeps the home locked.
        if (!unlocked || !isLocked())
            return;
        // An answer that follows a hold goes back through the machine, which chooses the next
        // actions; one that follows a plain press toggles at once.
        if (fromHold)
            run(m_machine.codeAnswered(true));
        else
            _toggle();
    });
}

void LockButton::_toggle()
{
    auto lock = m_container.read(homeLockProvider.notifier());
    // The provider's state is true while locked, so this is the new state and not the old one.
    const bool locked = !lock->state();
    lock->setState(locked);
    if (locked) {
        // A locked home keeps no selection: both the mode and the ticked boards are cleared, so
        // unlocking does not bring an old selection back.
        m_container.read(homeSelectionModeProvider.notifier())->setState(false);
        m_container.read(homeSelectedBoardIdsProvider.notifier())->setState({});
    }
    try {
        // Recorded after the state is set, so a failure here cannot undo or delay the change.
        if (auto analytics = m_container.read(analyticsServiceProvider))
            analytics->lockToggled(locked ? QStringLiteral("locked") : QStringLiteral("unlocked"));
    } catch (const std::exception &) {
        // Analytics never stands in the way of the lock.
        DebugLogService::shared().log(QStringLiteral("[Analytics] The lock change could not be recorded"),
                                      std::current_exception(), QStringLiteral("warn"));
    }
}

void LockButton::changeEvent(QEvent *event)
{
    QAbstractButton::changeEvent(event);
    // The label's width depends on the language, so the size is asked for again as well as the
    // paint.
    if (event->type() == QEvent::LanguageChange) {
        updateGeometry();
        update();
    }
}

} // namespace kivoru
