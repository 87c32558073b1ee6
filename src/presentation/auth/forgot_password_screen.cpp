/*
 * Requests a password-reset link and shows the outcome. submit() checks the address and hands a
 * coroutine to continueWith(); its bool result picks between the sent state and an offline message
 * on the form. The move to the sent state is one-way and clears the pointers to the form's
 * controls, so code that uses them has to look at m_sent first.
 */
#include "presentation/auth/forgot_password_screen.h"

#include "data/providers/session_providers.h"
#include "data/services/debug_log_service.h"
#include "domain/services/api_exceptions.h"
#include "domain/services/kivoru_api_client.h"
#include "platform/owned_task.h"
#include "presentation/auth/auth_fields.h"
#include "presentation/auth/auth_scaffold.h"
#include "presentation/auth/inline_error_text.h"
#include "presentation/auth/primary_button.h"
#include "presentation/theme/app_style.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <stdexcept>

namespace kivoru {

namespace {

// Asks for the reset link; false only when the request reached no server.
QCoro::Task<bool> resetLinkReachedServer(std::shared_ptr<KivoruApiClient> client, QString email)
{
    try {
        // Thrown inside the try block, so a missing client takes the same path as the other
        // failures below.
        if (!client)
            throw std::logic_error("no backend client");
        // The client and the address are by-value parameters, so the coroutine keeps both alive
        // while it is suspended here.
        co_await client->forgotPassword(email);
    } catch (const OfflineException &) {
        co_return false;
    } catch (const ApiException &refusal) {
        // A refusal looks like success: the page never tells whether the address has an account.
        // Only the status is logged: the backend's message may name the address.
        DebugLogService::shared().log(
            QStringLiteral("[ForgotPassword] request refused with status %1").arg(refusal.statusCode()), std::nullopt,
            std::nullopt, QStringLiteral("warn"));
    } catch (const std::exception &error) {
        // Any other failure also reads as sent, for the same reason.
        DebugLogService::shared().log(QStringLiteral("[ForgotPassword] request failed"), error, QStringLiteral("warn"));
    }
    co_return true;
}

} // namespace

ForgotPasswordScreen::ForgotPasswordScreen(ProviderContainer &container, QWidget *parent) : AuthPage(container, parent)
{
    setObjectName(QStringLiteral("ForgotPasswordScreen"));
    m_client = container.read(kivoruApiClientProvider);
    connect(scaffold(), &AuthScaffold::backRequested, this, [this] { go(QStringLiteral("/login")); });
    scaffold()->setBackArrowShown(true);

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_email = new EmailField(body);
    column->addWidget(m_email);
    // A hidden error text takes no room but both spacers stay, so the field and the button are
    // then 12 + 12 = 24 pixels apart.
    column->addSpacing(12);
    m_error = new InlineErrorText(body);
    column->addWidget(m_error);
    column->addSpacing(12);
    m_primary = new PrimaryButton(body);
    column->addWidget(m_primary);
    scaffold()->setBody(body);

    connect(m_primary, &QPushButton::clicked, this, [this] { submit(); });
    connect(m_email->lineEdit(), &QLineEdit::returnPressed, this, [this] { submit(); });
    retranslate();
}

void ForgotPasswordScreen::showSent()
{
    // Has to be set before retranslate() runs, which would otherwise use the m_error pointer
    // cleared below.
    m_sent = true;
    m_email = nullptr;
    m_error = nullptr;

    showSentBody(m_sentText, m_primary);
    retranslate();
}

void ForgotPasswordScreen::retranslate()
{
    const AppLocalizations &t = authTexts(this);
    scaffold()->setTitle(t.authPasswordRecoveryTitle());
    scaffold()->setSubtitle(t.authPasswordRecoveryInstructions());
    if (m_sent) {
        m_sentText->setText(t.authResetLinkSent());
        m_primary->setLabel(t.authSignIn());
        return;
    }
    // The message is stored as a function of the translations, so a language change rewords an
    // error that is already showing.
    m_error->setMessage(m_errorMessage ? std::optional<QString>(m_errorMessage(t)) : std::nullopt);
    m_primary->setLabel(t.authSendResetLink());
}

void ForgotPasswordScreen::setLoading(bool loading)
{
    m_loading = loading;
    m_primary->setLoading(loading);
}

void ForgotPasswordScreen::submit()
{
    // The Return key reaches this method without the button, so disabling the button would not
    // stop a second request. Once sent, m_email is null as well.
    if (m_loading || m_sent)
        return;
    if (!m_email->validate())
        return;

    const QString email = m_email->text().trimmed().toLower();
    setLoading(true);
    m_errorMessage = {};
    m_error->setMessage(std::nullopt);

    continueWith(resetLinkReachedServer(m_client, email), this, [this](bool reached) {
        // Loading ends while m_primary is still the form's button, before showSent() passes that
        // pointer on to showSentBody().
        setLoading(false);
        if (reached) {
            showSent();
            return;
        }
        m_errorMessage = [](const AppLocalizations &t) { return t.authOffline(); };
        m_error->setMessage(m_errorMessage(authTexts(this)));
    });
}

} // namespace kivoru
