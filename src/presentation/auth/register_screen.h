#pragma once

#include "domain/services/auth_session.h"
#include "presentation/auth/auth_page.h"
#include "presentation/auth/auth_support.h"
#include "presentation/navigation/route_arguments.h"

#include <memory>
#include <optional>

class QLabel;

namespace kivoru {

class AuthService;
class EmailField;
class InlineErrorText;
class PasswordField;
class PrimaryButton;

// The page of "/register": create an account through AuthService.registerAccount, with the
// e-mail of the route filled in. Registering does not sign in: on success the page shows
// that a verification e-mail was sent, with a way back to "/login"; when the backend needs no
// verification, that the account is ready, with "Sign in" opening the form with its e-mail.
// The back key leads to "/login" in both states.
class RegisterScreen : public AuthPage {
    Q_OBJECT
public:
    RegisterScreen(ProviderContainer &container, RegisterScreenArguments arguments, QWidget *parent = nullptr);

    // The form's controls; null once sent.
    EmailField *emailField() const { return m_email; }
    PasswordField *passwordField() const { return m_password; }
    InlineErrorText *errorText() const { return m_error; }
    AuthLegalLine *legalLine() const { return m_legal; }
    // "Sign up" on the form, "Sign in" once sent.
    PrimaryButton *primaryButton() const { return m_primary; }
    // The verification (or ready) text once sent, else null.
    QLabel *sentText() const { return m_sentText; }
    bool isLoading() const { return m_loading; }
    bool isSent() const { return m_sent; }
    // What the registration answered, once sent.
    std::optional<Registration> registration() const { return m_registration; }

    // Validates the form and registers; the page shows the outcome once the attempt is over.
    void submit();

protected:
    void retranslate() override;

private:
    void buildForm(const QString &email);
    void showSent(Registration registration, const QString &email);
    void setLoading(bool loading);

    std::shared_ptr<AuthService> m_auth;
    bool m_loading = false;
    bool m_sent = false;
    std::optional<Registration> m_registration;
    QString m_registeredEmail;
    LocalizedText m_errorMessage;

    EmailField *m_email = nullptr;
    PasswordField *m_password = nullptr;
    QLabel *m_hint = nullptr;
    InlineErrorText *m_error = nullptr;
    AuthLegalLine *m_legal = nullptr;
    PrimaryButton *m_primary = nullptr;
    QLabel *m_sentText = nullptr;
};

} // namespace kivoru
