/*
 * Asks for the lock code before editing is opened and, when the code is forgotten, shows it after
 * an account sign-in. The dialog holds one content at a time, the pin pad or the recovery form,
 * and showRecovery() swaps them. The recovery form in turn replaces its entry fields with the
 * revealed code once the sign-in succeeds. A right code on the pad and the button under the
 * revealed code both end in the dialog's unlocked signal, which showPinUnlockDialog() turns into
 * true. Views are discarded with deleteLater(), so pointers into them are either cleared or
 * reached only behind a check of their view.
 */
#include "presentation/edit_lock/pin_unlock_dialog.h"

#include "core/l10n/app_localizations.h"
#include "data/providers/session_providers.h"
#include "data/services/debug_log_service.h"
#include "domain/services/api_exceptions.h"
#include "platform/owned_task.h"
#include "presentation/edit_lock/pin_lock_notifier.h"
#include "presentation/theme/app_fonts.h"
#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/widgets/app_icons.h"
#include "presentation/widgets/dialog_barrier.h"
#include "presentation/widgets/dialog_controls.h"
#include "presentation/widgets/pin_pad.h"
#include "presentation/widgets/progress_ring.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kivoru {

namespace {

// A field that always runs left to right (addresses and codes), with its label above it.
QLineEdit *labelledField(QLabel *&caption, QVBoxLayout *column, QWidget *parent)
{
    // The label goes back through the reference without a text, because the caller names it and
    // retranslate() fills it in.
    caption = new QLabel(parent);
    caption->setLayoutDirection(Qt::LeftToRight);
    // AlignAbsolute stops Qt from mirroring AlignLeft, so the label stays at the left edge above
    // its field in right-to-left languages too.
    caption->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
    AppStyle::setTextStyle(caption, AppTextScale{}.bodySmall.withColor(colors(parent).textSecondary));
    auto *field = new QLineEdit(parent);
    field->setLayoutDirection(Qt::LeftToRight);
    column->addWidget(caption);
    column->addSpacing(4);
    column->addWidget(field);
    return field;
}

// Button texts are painted in the application's direction, not the widget's; a closing
// right-to-left mark keeps a trailing question mark at the end of a Hebrew text.
QString directed(const QString &text, const QWidget *widget)
{
    // U+200F is the right-to-left mark. It has no width, and behind a closing "?" it makes the
    // sign take the direction of the text before it.
    return widget->layoutDirection() == Qt::RightToLeft ? text + QChar(0x200F) : text;
}

// The letter spacing is absolute, in pixels, and does not scale with the font size.
QFont codeFont(double size, int weight, double letterSpacing)
{
    QFont font = appFont({size, weight, {}});
    font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return font;
}

// signedIn leads on to the code; each of the others has an error text of its own in _submit().
enum class RecoverySignIn { signedIn, wrongDetails, offline, failed };

// Signs in to see the code; says how it went.
QCoro::Task<RecoverySignIn> recoverySignIn(std::shared_ptr<AuthService> auth, QString email, QString password)
{
    // Handlers are tried in order, so the general std::exception has to stay last. The arguments
    // are taken by value and therefore last until the login has answered.
    try {
        co_await auth->login(email, password);
    } catch (const ApiException &e) {
        // Only status 401 is blamed on the email or password. Another status, such as 500, gives
        // the general failure text.
        co_return e.statusCode() == 401 ? RecoverySignIn::wrongDetails : RecoverySignIn::failed;
    } catch (const OfflineException &) {
        co_return RecoverySignIn::offline;
    } catch (const std::exception &error) {
        // An answer of the wrong shape, or the session could not be stored.
        DebugLogService::shared().log(QStringLiteral("[PinRecovery] sign-in failed"), error, QStringLiteral("warn"));
        co_return RecoverySignIn::failed;
    }
    co_return RecoverySignIn::signedIn;
}

} // namespace

// ---- Recovery form ----

PinRecoveryForm::PinRecoveryForm(std::shared_ptr<PinLockNotifier> pinLock, std::shared_ptr<AuthService> auth,
                                 QWidget *parent)
    : QWidget(parent), m_pinLock(std::move(pinLock)), m_auth(std::move(auth))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    buildEntry();
    column->addWidget(m_entry);
    // Has to follow buildEntry(), which makes the labels and buttons without texts.
    retranslate();
}

// Builds the first view of the form: explanation, email, password, error line and buttons. It runs
// once, from the constructor.
void PinRecoveryForm::buildEntry()
{
    const AppTheme theme = themeOf(this);
    const AppPalette &p = colors(this);
    m_entry = new QWidget(this);
    auto *column = new QVBoxLayout(m_entry);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_title = centredLabel(theme.text.headlineMedium, m_entry);
    column->addWidget(m_title);
    column->addSpacing(12);
    m_explanation = centredLabel(theme.text.bodyLarge.withColor(p.textSecondary), m_entry);
    column->addWidget(m_explanation);
    column->addSpacing(24);

    QLabel *emailCaption = nullptr;
    _emailController = labelledField(emailCaption, column, m_entry);
    emailCaption->setObjectName(QStringLiteral("emailCaption"));
    // With a session the email is filled in and locked, so only that account's password is asked
    // for. Without one, or without an auth service, the person types both.
    const std::optional<AuthSession> session = m_auth ? m_auth->session() : std::nullopt;
    _hasSession = session.has_value();
    if (_hasSession) {
        _emailController->setText(session->email);
        _emailController->setReadOnly(true);
    } else {
        _emailController->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    }
    column->addSpacing(12);
    QLabel *passwordCaption = nullptr;
    m_password = labelledField(passwordCaption, column, m_entry);
    passwordCaption->setObjectName(QStringLiteral("passwordCaption"));
    m_password->setEchoMode(QLineEdit::Password);
    // Return in the password field takes the same path as the sign-in button.
    connect(m_password, &QLineEdit::returnPressed, this, [this] { _submit(); });

    // The gap is a widget and not layout spacing, so that setError() can hide it together with the
    // message.
    m_errorGap = new QWidget(m_entry);
    m_errorGap->setFixedHeight(12);
    column->addWidget(m_errorGap);
    m_error = centredLabel({16, 600, p.error}, m_entry);
    column->addWidget(m_error);
    column->addSpacing(24);

    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    m_back = variantButton(ButtonVariant::text, m_entry);
    connect(m_back, &QPushButton::clicked, this, &PinRecoveryForm::backRequested);
    m_signIn = variantButton(ButtonVariant::filled, m_entry);
    connect(m_signIn, &QPushButton::clicked, this, [this] { _submit(); });
    // The ring is a child of the button and belongs to no layout, so setBusy() has to place it.
    m_ring = new ProgressRing(20, 2, toQColor(p.primary), m_signIn);
    m_ring->hide();
    row->addWidget(m_back);
    row->addStretch(1);
    row->addWidget(m_signIn);
    column->addLayout(row);
    // Starts the form with the error line and its gap hidden.
    setError(std::nullopt);
}

// Fills the texts of whichever view exists. The labels of the entry view are destroyed with it, so
// they may be touched only while m_entry is set.
void PinRecoveryForm::retranslate()
{
    const AppLocalizations &t = l10n(this);
    if (m_entry) {
        m_title->setText(t.pinRecoveryTitle());
        m_explanation->setText(t.pinRecoveryExplanation());
        // The two captions have no members of their own and are found by the object names given in
        // buildEntry().
        m_entry->findChild<QLabel *>(QStringLiteral("emailCaption"))->setText(t.pinRecoveryEmailLabel());
        m_entry->findChild<QLabel *>(QStringLiteral("passwordCaption"))->setText(t.commonPasswordLabel());
        m_back->setText(t.commonBack());
        // A language change during a sign-in must not write the text back under the ring.
        m_signIn->setText(m_busy ? QString() : t.authSignIn());
        // The button keeps its width while the ring stands in for the text.
        m_signIn->setMinimumWidth(QFontMetrics(m_signIn->font()).horizontalAdvance(t.authSignIn()) + 48);
    }
    if (m_revealedView) {
        m_revealedHeading->setText(t.pinRevealedHeading());
        m_unlock->setText(t.pinRevealedUnlock());
    }
}

void PinRecoveryForm::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

// Switches the form between waiting and ready. Back is disabled as well, so the form cannot be
// left by that button while a sign-in runs.
void PinRecoveryForm::setBusy(bool busy)
{
    m_busy = busy;
    m_back->setEnabled(!busy);
    m_signIn->setEnabled(!busy);
    m_signIn->setText(busy ? QString() : l10n(this).authSignIn());
    // Centres the ring in the button: with a button 120 wide and a ring 20 wide, x is 50. It is
    // worked out on each call, because the button's size can change with the layout and the
    // language.
    m_ring->move((m_signIn->width() - m_ring->width()) / 2, (m_signIn->height() - m_ring->height()) / 2);
    m_ring->setVisible(busy);
}

// Shows the message, or hides the line and its gap when there is none.
void PinRecoveryForm::setError(std::optional<QString> text)
{
    m_errorText = std::move(text);
    m_errorGap->setVisible(m_errorText.has_value());
    m_error->setVisible(m_errorText.has_value());
    m_error->setText(m_errorText.value_or(QString()));
}

void PinRecoveryForm::_submit()
{
    // Disabling the button is not enough, since the password field still accepts Return during a
    // sign-in. This check keeps a second request from starting.
    if (m_busy || m_revealed)
        return;
    const QString email = _emailController->text().trimmed();
    // The password is taken exactly as typed, unlike the email, because spaces at its ends may be
    // part of it.
    const QString password = m_password->text();
    if (email.isEmpty() || password.isEmpty()) {
        setError(l10n(this).pinRecoveryEmptyFields());
        return;
    }
    setBusy(true);
    setError(std::nullopt);

    continueWith(recoverySignIn(m_auth, email, password), this, [this](RecoverySignIn outcome) {
        // Comes before the outcome is looked at, so the fields and buttons work again after every
        // failure. The entry view still exists here, as it is discarded only further down.
        setBusy(false);
        const AppLocalizations &t = l10n(this);
        // Only signedIn gets past the switch; the other outcomes set their message and return.
        switch (outcome) {
        case RecoverySignIn::signedIn:
            break;
        case RecoverySignIn::wrongDetails:
            setError(t.pinRecoveryWrongCredentials());
            return;
        case RecoverySignIn::offline:
            setError(t.pinRecoveryOffline());
            return;
        case RecoverySignIn::failed:
            setError(t.pinRecoveryFailed());
            return;
        }
        // No code any more (removed meanwhile): the form stays as it is.
        if (const std::optional<QString> code = m_pinLock->pin()) {
            // Must be set before _buildRevealed(), which reads the code from it.
            m_revealed = *code;
            _buildRevealed();
        }
    });
}

// Replaces the entry view with the code in large digits. It needs m_revealed to hold a value and
// m_entry to exist.
void PinRecoveryForm::_buildRevealed()
{
    const AppTheme theme = themeOf(this);
    const AppPalette &p = colors(this);
    m_entry->hide();
    m_entry->deleteLater();
    // From here on retranslate() skips the entry view. The other members that point into that view
    // are not cleared and must not be used any more.
    m_entry = nullptr;

    m_revealedView = new QWidget(this);
    auto *column = new QVBoxLayout(m_revealedView);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *icon = new QLabel(m_revealedView);
    icon->setPixmap(appIcon(AppIcon::lockOpen, toQColor(p.primary), 48).pixmap(48, 48));
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    column->addSpacing(16);
    m_revealedHeading = centredLabel(theme.text.headlineMedium, m_revealedView);
    column->addWidget(m_revealedHeading);
    column->addSpacing(12);
    auto *code = new QLabel(*m_revealed, m_revealedView);
    code->setObjectName(QStringLiteral("revealedCode"));
    code->setLayoutDirection(Qt::LeftToRight);
    code->setAlignment(Qt::AlignCenter);
    code->setFont(codeFont(56, 800, 12));
    QPalette pal = code->palette();
    pal.setColor(QPalette::WindowText, toQColor(p.primary));
    code->setPalette(pal);
    column->addWidget(code);
    column->addSpacing(24);
    m_unlock = variantButton(ButtonVariant::filled, m_revealedView);
    // Opens the lock straight from here, without the code having to be typed on the pad.
    connect(m_unlock, &QPushButton::clicked, this, &PinRecoveryForm::unlocked);
    column->addWidget(m_unlock);
    layout()->addWidget(m_revealedView);
    // Gives the new heading and button their texts, so both must have been made by now.
    retranslate();
}

// ---- Unlock dialog ----

PinUnlockDialog::PinUnlockDialog(std::shared_ptr<PinLockNotifier> pinLock, std::shared_ptr<AuthService> auth,
                                 QWidget *parent)
    : QWidget(parent), m_pinLock(std::move(pinLock)), m_auth(std::move(auth))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The dialog starts with the pad; showRecovery() replaces this content later.
    m_content = _buildPinEntry();
    column->addWidget(m_content);
}

// Makes a new pad view and points m_title, m_pad and m_forgot at its parts. It runs for the first
// display and on each return from the recovery form.
QWidget *PinUnlockDialog::_buildPinEntry()
{
    const AppLocalizations &t = l10n(this);
    auto *entry = new QWidget(this);
    auto *column = new QVBoxLayout(entry);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_title = centredLabel(themeOf(this).text.headlineMedium, entry);
    m_title->setText(t.pinUnlockTitle());
    column->addWidget(m_title);
    column->addSpacing(24);
    m_pad = new PinPad(m_errorText, entry);
    connect(m_pad, &PinPad::completed, this, &PinUnlockDialog::_onPinEntered);
    column->addWidget(m_pad);
    column->addSpacing(16);
    m_forgot = variantButton(ButtonVariant::text, entry);
    m_forgot->setText(directed(t.pinUnlockForgot(), m_forgot));
    connect(m_forgot, &QPushButton::clicked, this, [this] { showRecovery(true); });
    column->addWidget(m_forgot, 0, Qt::AlignHCenter);
    return entry;
}

void PinUnlockDialog::_onPinEntered(const QString &code)
{
    // Compares with the code the notifier holds at this moment, so a change made while the dialog
    // is open counts. When no code is set the optional is empty and equals no entry.
    if (m_pinLock && code == m_pinLock->pin()) {
        emit unlocked();
        return;
    }
    // No limit on attempts and no delay between them.
    m_errorText = l10n(this).pinWrongCode();
    // The pad stays in place and only receives the message, unlike the set-code dialog, which
    // makes a new pad for each step.
    m_pad->setErrorText(m_errorText);
}

// Swaps the content: true brings up the recovery form, false the pad. An earlier "wrong code"
// message is dropped either way.
void PinUnlockDialog::showRecovery(bool shown)
{
    m_recoveryShown = shown;
    m_errorText.reset();
    // The button that asked for the switch is inside the old content.
    m_content->hide();
    // Deleted later, because the click that led here is still being handled by a button inside
    // this content.
    m_content->deleteLater();
    // These point into the content that is going away. changeEvent() relies on m_title being null
    // while the recovery form is shown.
    m_pad = nullptr;
    m_title = nullptr;
    m_forgot = nullptr;
    m_recovery = nullptr;
    if (shown) {
        // A new form each time, so an email, password or error from an earlier visit does not come
        // back.
        m_recovery = new PinRecoveryForm(m_pinLock, m_auth, this);
        connect(m_recovery, &PinRecoveryForm::backRequested, this, [this] { showRecovery(false); });
        connect(m_recovery, &PinRecoveryForm::unlocked, this, &PinUnlockDialog::unlocked);
        m_content = m_recovery;
    } else {
        m_content = _buildPinEntry();
    }
    layout()->addWidget(m_content);
    m_content->show();
    // Without a session the email is the first thing to type. With one the field is read-only and
    // gets no focus.
    if (m_recovery && !m_recovery->hasSession())
        m_recovery->emailField()->setFocus();
}

void PinUnlockDialog::changeEvent(QEvent *event)
{
    // m_title and m_forgot are made and cleared together, so one check covers both. The recovery
    // form handles its own language change.
    if (event->type() == QEvent::LanguageChange && m_title) {
        m_title->setText(l10n(this).pinUnlockTitle());
        m_forgot->setText(directed(l10n(this).pinUnlockForgot(), m_forgot));
    }
    QWidget::changeEvent(event);
}

QCoro::Task<bool> showPinUnlockDialog(QWidget *context, ProviderContainer &container)
{
    // The container is used only before the first wait, so the reference is not needed while the
    // dialog is open.
    const std::shared_ptr<PinLockNotifier> pinLock = container.read(pinLockProvider.notifier());
    std::shared_ptr<AuthService> auth = container.read(authServiceProvider);
    auto *dialog = new PinUnlockDialog(pinLock, std::move(auth), context);
    // The barrier owns the dialog, so it is there whenever the dialog signals.
    DialogBarrier *const barrier =
        DialogBarrier::open(context, dialog, {.maxWidth = 460, .inset = 24, .radius = AppBorders::borderRadiusXl});
    QObject::connect(dialog, &PinUnlockDialog::unlocked, barrier, [barrier] { barrier->finish(true); });
    const QVariant result = co_await barrier->result();
    // Only the unlocked signal finishes with true; a dialog closed without a valid result gives
    // false.
    co_return result.isValid() && result.toBool();
}

} // namespace kivoru
