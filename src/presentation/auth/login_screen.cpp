/*
 * Signs the user in and turns the outcome into navigation or a message on the form. submit()
 * validates the fields, clears the old messages and hands signInAttempt() to continueWith(), whose
 * callback goes to "/" or records the failure. What to show is held in m_unknownEmail,
 * m_errorMessage and m_sessionExpiredNotice; refreshMessage() derives the widgets from these, so a
 * change to one of them shows only after that call.
 */
#include "presentation/auth/login_screen.h"

#include "data/providers/session_providers.h"
#include "domain/services/auth_service.h"
#include "platform/owned_task.h"
#include "presentation/auth/auth_fields.h"
#include "presentation/auth/auth_scaffold.h"
#include "presentation/auth/inline_error_text.h"
#include "presentation/auth/primary_button.h"
#include "presentation/router/router.h"
#include "presentation/theme/app_style.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>
#include <stdexcept>

namespace kivoru {

namespace {

// Why a sign-in failed; no failure once the session is there.
struct SignInAttempt {
    // Null by default, which is how submit() recognises success.
    std::exception_ptr failure;
};

// The parameters are taken by value because the coroutine can outlive the call that started it;
// references could dangle after the first suspension.
QCoro::Task<SignInAttempt> signInAttempt(std::shared_ptr<AuthService> auth, QString email, QString password)
{
    SignInAttempt attempt;
    // A failure travels back as a value, so the callback in submit() deals with both outcomes in
    // one place. A missing service is thrown inside the block to take that same path.
    try {
        if (!auth)
            throw std::logic_error("no session service");
        co_await auth->login(email, password);
    } catch (const std::exception &) {
        // ApiException, OfflineException or another failure: the form tells which.
        attempt.failure = std::current_exception();
    }
    co_return attempt;
}

} // namespace

// ---- Unknown e-mail notice ----

UnknownEmailNotice::UnknownEmailNotice(QString email, QWidget *parent)
    : QWidget(parent), m_email(std::move(email)), m_text(new QLabel(this)), m_signUp(new QPushButton(this))
{
    setObjectName(QStringLiteral("UnknownEmailNotice"));
    setAttribute(Qt::WA_StyledBackground, true);
    // The selector names this object so that the border and the tint stay on the box and do not
    // reach the label and the button inside it.
    setStyleSheet(QStringLiteral("QWidget#UnknownEmailNotice { border: 1px solid %1; border-radius: 12px; "
                                 "background-color: %2; }")
                      .arg(cssColor(kAuthLightGrey), cssColor(withAlpha(kAuthBrandGreen, 20))));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 6);
    column->setSpacing(4);
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setWordWrap(true);
    AppStyle::setTextStyle(m_text, {16, 400, colors(this).textPrimary});
    column->addWidget(m_text);
    AppStyle::setButtonVariant(m_signUp, ButtonVariant::text);
    m_signUp->setMinimumHeight(44);
    connect(m_signUp, &QPushButton::clicked, this, [this] {
        if (Router *router = Router::of(this))
            router->go(registerTargetUri(AuthTab::registration, m_email));
    });
    column->addWidget(m_signUp, 0, Qt::AlignHCenter);
    retranslate();
}

void UnknownEmailNotice::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void UnknownEmailNotice::retranslate()
{
    const AppLocalizations &t = authTexts(this);
    m_text->setText(t.authNoAccount());
    m_signUp->setText(directedLabel(t.authSignUpFromNotice(), m_signUp));
    // The accessible name gets the plain translation, without the direction mark that the painted
    // text may carry.
    m_signUp->setAccessibleName(t.authSignUpFromNotice());
}

// ---- Sign-in screen ----

LoginScreen::LoginScreen(ProviderContainer &container, LoginScreenArguments arguments, QWidget *parent)
    : AuthPage(container, parent)
{
    setObjectName(QStringLiteral("LoginScreen"));
    m_auth = container.read(authServiceProvider);
    // Shown once: the flag goes back as soon as the screen has taken it.
    if (m_auth && m_auth->sessionExpired()) {
        // The screen needs its own copy, since the service's flag is cleared on the next line,
        // before retranslate() first shows the message. submit() ends it.
        m_sessionExpiredNotice = true;
        m_auth->setSessionExpired(false);
    }

    scaffold()->setTab(AuthTab::login);
    scaffold()->setLanguagePickerShown(true);

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_email = new EmailField(body);
    m_email->setText(arguments.email.value_or(QString()));
    column->addWidget(m_email);
    column->addSpacing(16);
    m_password = new PasswordField(body);
    column->addWidget(m_password);

    m_messageSlot = new QWidget(body);
    auto *messages = new QVBoxLayout(m_messageSlot);
    // The gap of 16 pixels above the message belongs to the slot, so hiding the slot removes the
    // gap together with the message.
    messages->setContentsMargins(0, 16, 0, 0);
    messages->setSpacing(0);
    m_error = new InlineErrorText(m_messageSlot);
    messages->addWidget(m_error);
    column->addWidget(m_messageSlot);

    column->addSpacing(24);
    m_signIn = new PrimaryButton(body);
    column->addWidget(m_signIn);
    column->addSpacing(8);
    m_forgot = new QPushButton(body);
    m_forgot->setObjectName(QStringLiteral("forgotPasswordButton"));
    AppStyle::setButtonVariant(m_forgot, ButtonVariant::text);
    m_forgot->setMinimumHeight(44);
    column->addWidget(m_forgot, 0, Qt::AlignHCenter);
    column->addSpacing(8);
    m_legal = new AuthLegalLine(body);
    column->addWidget(m_legal);
    scaffold()->setBody(body);

    connect(m_signIn, &QPushButton::clicked, this, [this] { submit(); });
    connect(m_email->lineEdit(), &QLineEdit::returnPressed, this, [this] { submit(); });
    connect(m_password->lineEdit(), &QLineEdit::returnPressed, this, [this] { submit(); });
    connect(m_forgot, &QPushButton::clicked, this, [this] { go(QStringLiteral("/forgot-password")); });

    // Comes last because it writes to the buttons and, through refreshMessage(), to the error text
    // and the slot, which all have to exist by then.
    retranslate();
}

void LoginScreen::retranslate()
{
    const AppLocalizations &t = authTexts(this);
    scaffold()->setTitle(std::nullopt);
    scaffold()->setSubtitle(t.authWelcome());
    m_signIn->setLabel(t.authSignIn());
    m_forgot->setText(directedLabel(t.authForgotPassword(), m_forgot));
    m_forgot->setAccessibleName(t.authForgotPassword());
    refreshMessage();
}

void LoginScreen::refreshMessage()
{
    // A notice keeps the e-mail it was built with, so it is dropped when there is no unknown
    // e-mail any more or when the address differs. On a language change the address is the same,
    // so the notice stays and translates itself.
    if (m_notice && (!m_unknownEmail || m_notice->email() != *m_unknownEmail)) {
        // deleteLater() waits for the event loop, so the old notice is hidden at once. The pointer
        // is cleared so that the next block can build a new one.
        m_notice->hide();
        m_notice->deleteLater();
        m_notice = nullptr;
    }
    if (m_unknownEmail && !m_notice) {
        m_notice = new UnknownEmailNotice(*m_unknownEmail, m_messageSlot);
        m_messageSlot->layout()->addWidget(m_notice);
        m_notice->show();
    }
    std::optional<QString> message;
    // The notice outranks the error line: while an e-mail is unknown, the line stays empty.
    // Otherwise a failed attempt comes before the expired session.
    if (!m_unknownEmail) {
        const AppLocalizations &t = authTexts(this);
        if (m_errorMessage)
            message = m_errorMessage(t);
        else if (m_sessionExpiredNotice)
            message = t.authSessionExpired();
    }
    m_error->setMessage(message);
    // Tests the pointer and the message, not isVisible(), which is false for a child as long as
    // the slot itself is hidden.
    m_messageSlot->setVisible(m_notice || message);
}

void LoginScreen::setLoading(bool loading)
{
    m_loading = loading;
    m_signIn->setLoading(loading);
}

void LoginScreen::submit()
{
    // Return in either field calls this method directly, so the disabled button alone would not
    // prevent a second attempt.
    if (m_loading)
        return;
    // Both fields show their messages, not only the first refused one.
    const bool emailValid = m_email->validate();
    const bool passwordValid = m_password->validate();
    if (!emailValid || !passwordValid)
        return;

    const QString email = m_email->text().trimmed().toLower();
    const QString password = m_password->text();
    setLoading(true);
    // All three message states are reset before the attempt starts, so an old message does not
    // stand beside the progress ring, and the callback only has to set the one that applies.
    m_errorMessage = {};
    m_unknownEmail.reset();
    m_sessionExpiredNotice = false;
    refreshMessage();

    // A result that arrives after the screen closed is dropped.
    continueWith(signInAttempt(m_auth, email, password), this, [this, email](SignInAttempt attempt) {
        // Runs ahead of the branches, so the form can be used again after a failure of either
        // kind.
        setLoading(false);
        const std::exception_ptr &failure = attempt.failure;
        if (!failure) {
            // The start-up route finds the new session and opens home.
            go(QStringLiteral("/"));
            return;
        }
        // An unknown account keeps the address that was sent, not the field's present text, which
        // may have been edited during the attempt. The sign-up form then opens with that address.
        if (isUnknownAccount(failure))
            m_unknownEmail = email;
        else
            m_errorMessage = authFailureText(failure);
        refreshMessage();
    });
}

} // namespace kivoru
