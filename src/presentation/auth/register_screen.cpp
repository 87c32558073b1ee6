/*
 * Registers an account and then swaps the form for a page that tells what to do next. submit()
 * validates and hands registrationAttempt() to continueWith(); a failure stays on the form, while
 * an answer leads to showSent(). From then on m_sent is true, the pointers to the form's controls
 * are null, and retranslate() takes its texts from m_registration and m_registeredEmail.
 */
#include "presentation/auth/register_screen.h"

#include "data/providers/session_providers.h"
#include "domain/services/auth_service.h"
#include "platform/owned_task.h"
#include "presentation/auth/auth_fields.h"
#include "presentation/auth/auth_scaffold.h"
#include "presentation/auth/inline_error_text.h"
#include "presentation/auth/primary_button.h"
#include "presentation/router/route_state.h"
#include "presentation/theme/app_style.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <exception>
#include <stdexcept>

namespace kivoru {

namespace {

// What a registration answered, or why it failed.
struct RegistrationAttempt {
    // Counts only when failure is null; submit() looks at failure first, so this default is not
    // taken for an answer after an error.
    Registration registration = Registration::verificationSent;
    std::exception_ptr failure;
};

// E-mail, password and service are held by value, so they stay valid while the coroutine waits,
// even after submit() has returned.
QCoro::Task<RegistrationAttempt> registrationAttempt(std::shared_ptr<AuthService> auth, QString email, QString password)
{
    RegistrationAttempt attempt;
    try {
        if (!auth)
            throw std::logic_error("no session service");
        attempt.registration = co_await auth->registerAccount(email, password);
    } catch (const std::exception &) {
        // ApiException, OfflineException or another failure: the form tells which.
        attempt.failure = std::current_exception();
    }
    co_return attempt;
}

} // namespace

RegisterScreen::RegisterScreen(ProviderContainer &container, RegisterScreenArguments arguments, QWidget *parent)
    : AuthPage(container, parent)
{
    setObjectName(QStringLiteral("RegisterScreen"));
    m_auth = container.read(authServiceProvider);
    // The back key leads to the sign-in screen, also while the form shows; the back arrow
    // appears once the request has gone out.
    connect(scaffold(), &AuthScaffold::backRequested, this, [this] { go(QStringLiteral("/login")); });
    // The form has to be built before retranslate(), which writes to the hint, the error text and
    // the button.
    buildForm(arguments.email.value_or(QString()));
    retranslate();
}

void RegisterScreen::buildForm(const QString &email)
{
    scaffold()->setTab(AuthTab::registration);
    scaffold()->setLanguagePickerShown(true);

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_email = new EmailField(body);
    m_email->setText(email);
    column->addWidget(m_email);
    column->addSpacing(16);
    m_password = new PasswordField(body);
    column->addWidget(m_password);
    column->addSpacing(6);
    m_hint = new QLabel(body);
    m_hint->setObjectName(QStringLiteral("passwordHint"));
    m_hint->setWordWrap(true);
    AppStyle::setTextStyle(m_hint, {14, 400, colors(this).textMuted});
    column->addWidget(m_hint);
    // With the error hidden, both spacers remain, which leaves 12 + 16 = 28 pixels between the
    // hint and the button.
    column->addSpacing(12);
    m_error = new InlineErrorText(body);
    column->addWidget(m_error);
    column->addSpacing(16);
    m_primary = new PrimaryButton(body);
    column->addWidget(m_primary);
    column->addSpacing(8);
    m_legal = new AuthLegalLine(body);
    column->addWidget(m_legal);
    scaffold()->setBody(body);

    connect(m_primary, &QPushButton::clicked, this, [this] { submit(); });
    connect(m_email->lineEdit(), &QLineEdit::returnPressed, this, [this] { submit(); });
    connect(m_password->lineEdit(), &QLineEdit::returnPressed, this, [this] { submit(); });
}

void RegisterScreen::showSent(Registration registration, const QString &email)
{
    // Set before retranslate() at the end, which picks its branch by this flag and would otherwise
    // write to the cleared form pointers.
    m_sent = true;
    m_registration = registration;
    // Kept because the e-mail field is given up below, while a later language change still needs
    // the address for the text of a ready account.
    m_registeredEmail = email;
    m_email = nullptr;
    m_password = nullptr;
    m_hint = nullptr;
    m_error = nullptr;
    m_legal = nullptr;

    scaffold()->setTab(std::nullopt);
    scaffold()->setLanguagePickerShown(false);
    scaffold()->setBackArrowShown(true);

    // Only an account that can be used at once takes its address along to the sign-in form. With a
    // verification still to come, the button leads to the bare "/login".
    const QString signIn = registration == Registration::readyToSignIn
                               ? locationWithQuery(QStringLiteral("/login"), {{QStringLiteral("email"), email}})
                               : QStringLiteral("/login");
    // retranslate() writes to m_sentText right after this call, and nothing else in the class
    // assigns it, so it must be filled in here.
    showSentBody(m_sentText, m_primary, signIn);
    retranslate();
}

void RegisterScreen::retranslate()
{
    const AppLocalizations &t = authTexts(this);
    if (m_sent) {
        if (m_registration == Registration::readyToSignIn) {
            scaffold()->setTitle(t.authAccountReady());
            scaffold()->setSubtitle(std::nullopt);
            m_sentText->setText(t.authAccountReadyInstructions(m_registeredEmail));
        } else {
            scaffold()->setTitle(t.authCheckInbox());
            scaffold()->setSubtitle(t.authVerificationSent());
            m_sentText->setText(t.authVerificationInstructions());
        }
        m_primary->setLabel(t.authSignIn());
        // The lines below use m_hint and m_error, which are null in the sent state, so this branch
        // must not fall through.
        return;
    }
    scaffold()->setTitle(std::nullopt);
    scaffold()->setSubtitle(std::nullopt);
    // The translation for a password that is too short serves as a standing hint, shown before
    // anything is typed.
    m_hint->setText(t.authPasswordTooShort());
    m_error->setMessage(m_errorMessage ? std::optional<QString>(m_errorMessage(t)) : std::nullopt);
    m_primary->setLabel(t.authSignUp());
}

void RegisterScreen::setLoading(bool loading)
{
    m_loading = loading;
    m_primary->setLoading(loading);
}

void RegisterScreen::submit()
{
    // Return in a field bypasses the button, so a running attempt is checked for here too. After
    // sending, the fields used below are null.
    if (m_loading || m_sent)
        return;
    // Both checks run before either result is tested; joined with && in one condition, a refused
    // e-mail would keep the password field from being checked.
    const bool emailValid = m_email->validate();
    const bool passwordValid = m_password->validate();
    if (!emailValid || !passwordValid)
        return;

    const QString email = m_email->text().trimmed().toLower();
    const QString password = m_password->text();
    setLoading(true);
    m_errorMessage = {};
    m_error->setMessage(std::nullopt);

    continueWith(registrationAttempt(m_auth, email, password), this, [this, email](RegistrationAttempt attempt) {
        setLoading(false);
        if (!attempt.failure) {
            // Passes on the address as it was registered, trimmed and in lower case, so the text
            // and the sign-in link match the account.
            showSent(attempt.registration, email);
            return;
        }
        // Stored as a function of the translations and not as text, so that retranslate() can put
        // the same failure into another language.
        m_errorMessage = authFailureText(attempt.failure);
        m_error->setMessage(m_errorMessage(authTexts(this)));
    });
}

} // namespace kivoru
