#pragma once

#include "presentation/auth/auth_page.h"
#include "presentation/auth/auth_support.h"
#include "presentation/navigation/route_arguments.h"

#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QPushButton;

namespace kivoru {

class AuthService;
class EmailField;
class InlineErrorText;
class PasswordField;
class PrimaryButton;

// The notice that the backend knows no account with the e-mail: a bordered box with the
// text and a "Sign up" button that opens the sign-up form with the e-mail filled in.
class UnknownEmailNotice : public QWidget {
    Q_OBJECT
public:
    explicit UnknownEmailNotice(QString email, QWidget *parent = nullptr);

    const QString &email() const { return m_email; }
    QLabel *textLabel() const { return m_text; }
    QPushButton *signUpButton() const { return m_signUp; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    QString m_email;
    QLabel *m_text;
    QPushButton *m_signUp;
};

// The page of "/login": sign in with e-mail and password through AuthService.login. On
// success it goes to "/", whose start-up finds the new session. The form validates on submit;
// failures show inside the form, an unknown e-mail as the notice that offers signing up.
// After start-up dropped an expired session, the notice of it shows once, until the first
// submit.
class LoginScreen : public AuthPage {
    Q_OBJECT
public:
    explicit LoginScreen(ProviderContainer &container, LoginScreenArguments arguments = {}, QWidget *parent = nullptr);

    EmailField *emailField() const { return m_email; }
    PasswordField *passwordField() const { return m_password; }
    PrimaryButton *signInButton() const { return m_signIn; }
    QPushButton *forgotPasswordButton() const { return m_forgot; }
    InlineErrorText *errorText() const { return m_error; }
    // The unknown-e-mail notice while it is shown, else null.
    UnknownEmailNotice *unknownEmailNotice() const { return m_notice; }
    AuthLegalLine *legalLine() const { return m_legal; }
    bool isLoading() const { return m_loading; }

    // Validates the form and signs in; the form shows the outcome once the attempt is over.
    void submit();

protected:
    void retranslate() override;

private:
    void refreshMessage();
    void setLoading(bool loading);

    std::shared_ptr<AuthService> m_auth;
    bool m_loading = false;
    LocalizedText m_errorMessage;
    std::optional<QString> m_unknownEmail;
    bool m_sessionExpiredNotice = false;

    EmailField *m_email;
    PasswordField *m_password;
    QWidget *m_messageSlot;
    InlineErrorText *m_error;
    UnknownEmailNotice *m_notice = nullptr;
    PrimaryButton *m_signIn;
    QPushButton *m_forgot;
    AuthLegalLine *m_legal;
};

} // namespace kivoru
