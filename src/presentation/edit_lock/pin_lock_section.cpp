/*
 * Lets the person set, show, change and remove the edit-lock code from the settings. The section
 * starts a dialog, waits for its answer through the barrier's result, and hands that answer to a
 * small task that turns the notifier's exceptions into a bool for the toast. The button handlers
 * do not write m_pin themselves: the notifier's state reaches the section through its
 * subscription, so a code that storage refuses is put back on screen by the same path. Texts are
 * filled in by retranslate(), which ends in rebuild(), so the widgets must exist before either
 * runs.
 */
#include "presentation/edit_lock/pin_lock_section.h"

#include "core/l10n/app_localizations.h"
#include "platform/owned_task.h"
#include "presentation/edit_lock/pin_lock_notifier.h"
#include "presentation/theme/app_fonts.h"
#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/widgets/app_icons.h"
#include "presentation/widgets/dialog_barrier.h"
#include "presentation/widgets/dialog_controls.h"
#include "presentation/widgets/pin_pad.h"
#include "presentation/widgets/settings_heading.h"
#include "presentation/widgets/snack_bar.h"
#include "presentation/widgets/wrap_layout.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace kivoru {

namespace {

// Counts layout items, spacings included: the title is 0, the 24 pixel gap is 1, so the pad goes
// in at 2 and pushes the lower gap and the cancel button down. An item added above the pad has to
// raise this number.
constexpr int kPadIndex = 2;
// One dot for each of the four digits of a valid code. The text is fixed and is not built from the
// code.
const QString kMaskedCode = QStringLiteral("\u25CF\u25CF\u25CF\u25CF");

// Gives both dialogs the same width and inset; only the corner radius differs between them.
DialogBarrier::Options dialogOptions(double radius)
{
    return {.maxWidth = 460, .inset = 24, .radius = radius};
}

// Stores the new code; false when the store refused it.
QCoro::Task<bool> storeNewPin(std::shared_ptr<PinLockNotifier> pinLock, QString code)
{
    // The task holds its own shared_ptr and its own copy of the code, so both last across the
    // wait. setPin returns quietly for an invalid code, which would count as stored here, so
    // callers must pass four digits.
    try {
        co_await pinLock->setPin(code);
    } catch (const std::exception &) {
        // The lock has logged the SecureStorageError; the person hears it did not save.
        co_return false;
    }
    co_return true;
}

// Removes the code; false when the store kept it.
QCoro::Task<bool> clearStoredPin(std::shared_ptr<PinLockNotifier> pinLock)
{
    // clearPin throws when either the plain preference or the secure entry cannot be removed, and
    // by then it has put its state back unless a newer change came in between. Both cases end as
    // false.
    try {
        co_await pinLock->clearPin();
    } catch (const std::exception &) {
        // The lock has logged the failure; the person hears the code stays.
        co_return false;
    }
    co_return true;
}

} // namespace

// ---- Set-code dialog ----

SetPinDialog::SetPinDialog(QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_title = centredLabel(themeOf(this).text.headlineMedium, this);
    column->addWidget(m_title);
    column->addSpacing(24);
    // The pad of the current step goes here, at kPadIndex.
    column->addSpacing(16);
    m_cancel = variantButton(ButtonVariant::text, this);
    m_cancel->setText(l10n(this).commonCancel());
    connect(m_cancel, &QPushButton::clicked, this, &SetPinDialog::cancelRequested);
    column->addWidget(m_cancel, 0, Qt::AlignHCenter);
    // Comes last because it writes to the title and inserts into the finished column.
    showStep();
}

// Runs once from the constructor and again after each entry that does not end the dialog. Whether
// m_firstEntry is set decides between the "choose" and the "confirm" title.
void SetPinDialog::showStep()
{
    const AppLocalizations &t = l10n(this);
    m_title->setText(m_firstEntry ? t.pinSetConfirm() : t.pinSetChoose());
    // A fresh pad for every step: no digits, and an error it was made with does not shake.
    auto *column = static_cast<QVBoxLayout *>(layout());
    // There is no old pad on the first call. Later calls come from the old pad's own completed
    // signal, so it must not be deleted on the spot; it is hidden because deleteLater() leaves it
    // alive until the event loop runs.
    if (m_pad) {
        column->removeWidget(m_pad);
        m_pad->hide();
        m_pad->deleteLater();
    }
    m_pad = new PinPad(m_errorText, this);
    connect(m_pad, &PinPad::completed, this, &SetPinDialog::_onEntered);
    column->insertWidget(kPadIndex, m_pad);
    m_pad->show();
}

// Takes the codes in pairs. 1234 followed by 1234 emits confirmed; 1234 followed by 1243 forgets
// both, and the next code counts as a first entry again.
void SetPinDialog::_onEntered(const QString &code)
{
    if (!m_firstEntry) {
        m_firstEntry = code;
        // Clears an earlier mismatch message, so the pad of the confirming step is made without an
        // error.
        m_errorText.reset();
    } else if (code == *m_firstEntry) {
        emit confirmed(code);
        return;
    } else {
        // Must be reset before showStep(), which would otherwise ask for a confirmation again
        // instead of a new first code.
        m_firstEntry.reset();
        m_errorText = l10n(this).pinSetMismatch();
    }
    showStep();
}

// Changes the texts in place. Calling showStep() here would replace the pad and lose the digits
// typed so far.
void SetPinDialog::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        const AppLocalizations &t = l10n(this);
        m_title->setText(m_firstEntry ? t.pinSetConfirm() : t.pinSetChoose());
        m_cancel->setText(t.commonCancel());
    }
    QWidget::changeEvent(event);
}

QCoro::Task<std::optional<QString>> showSetPinDialog(QWidget *context)
{
    auto *dialog = new SetPinDialog(context);
    // The barrier owns the dialog, so it is there whenever the dialog signals.
    DialogBarrier *const barrier = DialogBarrier::open(context, dialog, dialogOptions(AppBorders::borderRadiusXl));
    // The barrier is the context object of both connections, so they end with it and the captured
    // pointer is not used after its destruction.
    QObject::connect(dialog, &SetPinDialog::confirmed, barrier,
                     [barrier](const QString &code) { barrier->finish(QVariant(code)); });
    QObject::connect(dialog, &SetPinDialog::cancelRequested, barrier, [barrier] { barrier->finish(QVariant()); });
    const QVariant result = co_await barrier->result();
    // Cancelling finishes with an invalid QVariant, which becomes no code; a confirmed code
    // arrives as a valid QVariant holding the string.
    co_return result.isValid() ? std::optional<QString>(result.toString()) : std::nullopt;
}

QCoro::Task<bool> confirmPinRemoval(QWidget *context)
{
    const AppTheme theme = themeOf(context);
    // The buttons are connected before the barrier exists, because open() takes the content they
    // sit in. The lambdas therefore share this box, which is filled once the barrier is open. The
    // QPointer in it turns null when the barrier is destroyed, and a click after that does
    // nothing.
    auto barrier = std::make_shared<QPointer<DialogBarrier>>();
    const auto close = [barrier](bool result) {
        if (*barrier)
            (*barrier)->finish(result);
    };
    auto *content = new QWidget(context);
    const AppLocalizations &t = l10n(content);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *title = new QLabel(t.pinLockRemoveConfirmTitle(), content);
    title->setWordWrap(true);
    AppStyle::setTextStyle(title, theme.dialogTitle);
    column->addWidget(title);
    column->addSpacing(16);
    auto *text = new QLabel(t.pinLockRemoveConfirmText(), content);
    text->setWordWrap(true);
    AppStyle::setTextStyle(text, theme.dialogContent);
    column->addWidget(text);
    column->addSpacing(24);
    auto *actions = new QHBoxLayout;
    actions->setSpacing(8);
    actions->addStretch(1);
    auto *cancel = variantButton(ButtonVariant::text, content);
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->setText(t.commonCancel());
    QObject::connect(cancel, &QPushButton::clicked, content, [close] { close(false); });
    auto *remove = variantButton(ButtonVariant::filled, content);
    remove->setObjectName(QStringLiteral("remove"));
    remove->setText(t.pinLockRemoveConfirm());
    // Uses the error colour of the light palette, whichever palette the rest of the dialog is
    // drawn with.
    remove->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; }").arg(cssColor(kLightPalette.error)));
    QObject::connect(remove, &QPushButton::clicked, content, [close] { close(true); });
    actions->addWidget(cancel);
    actions->addWidget(remove);
    column->addLayout(actions);
    *barrier = DialogBarrier::open(context, content, dialogOptions(theme.dialog.cornerRadius));
    const QVariant result = co_await (*barrier)->result();
    // A dialog closed without a valid result counts as "keep the code".
    co_return result.isValid() && result.toBool();
}

// ---- Settings section ----

PinLockSection::PinLockSection(ProviderContainer &container, QWidget *parent)
    : QWidget(parent), m_pinLock(container.read(pinLockProvider.notifier()))
{
    // Builds the widgets without texts, then takes the current code, subscribes, and lets
    // retranslate() add the heading and the labels.
    const AppPalette &p = colors(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->setAlignment(Qt::AlignTop);
    column->addSpacing(12); // under the heading, which retranslate() puts first

    m_set = variantButton(ButtonVariant::filled, this);
    m_set->setIcon(appIcon(AppIcon::lockOutline, toQColor(p.onPrimary), 22));
    m_set->setIconSize(QSize(22, 22));
    connect(m_set, &QPushButton::clicked, this, [this] { _setOrChangePin(); });
    column->addWidget(m_set, 0, Qt::AlignLeading);

    m_codeView = new QWidget(this);
    auto *codeColumn = new QVBoxLayout(m_codeView);
    codeColumn->setContentsMargins(0, 0, 0, 0);
    codeColumn->setSpacing(0);
    auto *codeRow = new QHBoxLayout;
    codeRow->setSpacing(8);
    m_codeBox = new QLabel(m_codeView);
    m_codeBox->setLayoutDirection(Qt::LeftToRight);
    QFont codeFont = appFont({28, 700, {}});
    codeFont.setLetterSpacing(QFont::AbsoluteSpacing, 6);
    m_codeBox->setFont(codeFont);
    m_codeBox->setStyleSheet(QStringLiteral("QLabel { background-color: %1; border: 1px solid %2; border-radius: 12px; "
                                            "padding: 12px 16px; color: %3; }")
                                 .arg(cssColor(p.surfaceRaised), cssColor(p.border), cssColor(p.textPrimary)));
    codeRow->addWidget(m_codeBox);
    m_toggle = new QToolButton(m_codeView);
    m_toggle->setAutoRaise(true);
    m_toggle->setIconSize(QSize(24, 24));
    m_toggle->setCursor(Qt::PointingHandCursor);
    // Showing the code is a matter of this widget alone: the flag flips and rebuild() redraws,
    // while the notifier is left untouched.
    connect(m_toggle, &QToolButton::clicked, this, [this] {
        m_codeShown = !m_codeShown;
        rebuild();
    });
    codeRow->addWidget(m_toggle);
    codeRow->addStretch(1);
    codeColumn->addLayout(codeRow);
    codeColumn->addSpacing(12);

    auto *buttons = new QWidget(m_codeView);
    auto *wrap = new WrapLayout(buttons, 12, 8);
    m_change = variantButton(ButtonVariant::outlined, buttons);
    m_change->setIcon(appIcon(AppIcon::edit, toQColor(themeOf(this).outlinedButton.foreground), 20));
    connect(m_change, &QPushButton::clicked, this, [this] { _setOrChangePin(); });
    wrap->addWidget(m_change);
    m_remove = variantButton(ButtonVariant::outlined, buttons);
    m_remove->setIcon(appIcon(AppIcon::deleteOutline, toQColor(p.error), 20));
    // A single arg() call replaces both places marked %1, so text and border share the error
    // colour.
    m_remove->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border: 1.5px solid %1; }").arg(cssColor(p.error)));
    connect(m_remove, &QPushButton::clicked, this, [this] { _removePin(); });
    wrap->addWidget(m_remove);
    // Held at its own width, so the row starts at the reading start and wraps only when narrow.
    codeColumn->addWidget(buttons, 0, Qt::AlignLeading);
    column->addWidget(m_codeView);

    // Supplies the code for the first display; the listener below takes over for later changes.
    m_pin = m_pinLock->pin();
    m_subscription =
        container.listen(pinLockProvider, [this](const auto &, const AsyncValue<std::optional<QString>> &next) {
            // A state without a value is treated as no code, which brings up the button for
            // setting one.
            m_pin = next.valueOr(std::nullopt);
            rebuild();
        });
    retranslate();
}

// Runs at the end of construction and on every language change.
void PinLockSection::retranslate()
{
    const AppLocalizations &t = l10n(this);
    auto *column = static_cast<QVBoxLayout *>(layout());
    // The heading takes its texts in its constructor, so it is made anew for each language.
    // Deleting the old one also takes it out of the layout, and on the first call the pointer is
    // null. The new one goes back to index 0, above the gap.
    delete m_heading;
    m_heading = new SettingsHeading(t.pinLockSectionTitle(), t.pinLockSectionHelp(), themeOf(this).text.headlineMedium,
                                    t.pinLockSectionSubtitle(), this);
    column->insertWidget(0, m_heading);
    m_set->setText(t.pinLockSetCode());
    m_change->setText(t.pinLockChangeCode());
    m_remove->setText(t.pinLockRemoveCode());
    rebuild();
}

// Brings the widgets in line with m_pin and m_codeShown. Either the set button or the code view is
// visible, not both. With the code 1234 the box reads 1234 when shown and four dots when hidden.
void PinLockSection::rebuild()
{
    const AppLocalizations &t = l10n(this);
    m_set->setVisible(!m_pin);
    m_codeView->setVisible(m_pin.has_value());
    m_codeBox->setText(m_pin && m_codeShown ? *m_pin : kMaskedCode);
    m_toggle->setIcon(
        appIcon(m_codeShown ? AppIcon::visibilityOff : AppIcon::visibility, toQColor(colors(this).textSecondary), 24));
    m_toggle->setToolTip(m_codeShown ? t.pinLockHideCode() : t.pinLockShowCode());
    // The button has an icon and no text, so assistive tools need the name spelled out.
    m_toggle->setAccessibleName(m_toggle->toolTip());
}

void PinLockSection::changeEvent(QEvent *event)
{
    // retranslate() writes to the buttons, so it has to wait until they have been made.
    if (event->type() == QEvent::LanguageChange && m_set)
        retranslate();
    QWidget::changeEvent(event);
}

// Serves both the set and the change button, since the dialog and the storing are the same for
// either.
void PinLockSection::_setOrChangePin()
{
    // Changing a code does not ask for the old one: the section sits behind the lock.
    continueWith(showSetPinDialog(this), this, [this](std::optional<QString> code) {
        if (!code)
            return;
        // setPin changes the state before storage answers, so the section may already show the new
        // code while this waits. The toast comes only once the write has succeeded or failed.
        continueWith(storeNewPin(m_pinLock, *code), this, [this](bool saved) {
            SnackBar::show(this, saved ? l10n(this).pinLockSaved() : l10n(this).pinLockSaveFailed());
        });
    });
}

void PinLockSection::_removePin()
{
    continueWith(confirmPinRemoval(this), this, [this](bool confirmed) {
        if (!confirmed)
            return;
        continueWith(clearStoredPin(m_pinLock), this, [this](bool removed) {
            if (!removed) {
                SnackBar::show(this, l10n(this).pinLockRemoveFailed());
                return;
            }
            // Makes a code that is set later start out masked. This happens only after a
            // successful removal, so a refused one leaves the code shown or hidden as it was.
            m_codeShown = false;
            rebuild();
            SnackBar::show(this, l10n(this).pinLockRemoved());
        });
    });
}

} // namespace kivoru
