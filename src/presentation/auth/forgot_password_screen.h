#pragma once

#include "presentation/auth/auth_page.h"
#include "presentation/auth/auth_support.h"

#include <memory>

class QLabel;

namespace kivoru {

class EmailField;
class InlineErrorText;
class KivoruApiClient;
class PrimaryButton;

// The page of "/forgot-password": asks the backend (KivoruApiClient::forgotPassword) for a
// password-reset link. Success and every refusal alike end in the same sent state, so the
// page never tells whether an address has an account; only a request that reached no server
// shows an error. The back arrow leads to "/login".
class ForgotPasswordScreen : public AuthPage {
    Q_OBJECT
public:
    explicit ForgotPasswordScreen(ProviderContainer &container, QWidget *parent = nullptr);

    // The form's controls; null once sent.
    EmailField *emailField() const { return m_email; }
    InlineErrorText *errorText() const { return m_error; }
    // "Send reset link" on the form, "Sign in" once sent.
    PrimaryButton *primaryButton() const { return m_primary; }
    // The sent text once sent, else null.
    QLabel *sentText() const { return m_sentText; }
    bool isLoading() const { return m_loading; }
    bool isSent() const { return m_sent; }

    // Validates the form and asks for the link; the page shows the outcome once the attempt is
    // over.
    void submit();

protected:
    void retranslate() override;

private:
    void showSent();
    void setLoading(bool loading);

    std::shared_ptr<KivoruApiClient> m_client;
    bool m_loading = false;
    bool m_sent = false;
    LocalizedText m_errorMessage;

    EmailField *m_email = nullptr;
    InlineErrorText *m_error = nullptr;
    PrimaryButton *m_primary = nullptr;
    QLabel *m_sentText = nullptr;
};

} // namespace kivoru
