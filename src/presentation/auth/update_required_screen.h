#pragma once

#include "domain/services/app_version_status.h"
#include "platform/provider_container.h"
#include "presentation/auth/auth_page.h"

#include <QUrl>

#include <optional>

class QLabel;

namespace kivoru {

class PrimaryButton;

// The page of "/update-required", which start-up opens when the version check says that this
// version is no longer supported. It says so, names the oldest supported version when the
// check's answer is known, and offers one button that opens the new version's address
// (appVersionStatusProvider) in the external browser. The button is disabled without an
// address. Only http and https addresses are opened; anything else, a launcher that fails and
// one that refuses end in the error snack bar. Nothing on the page leads elsewhere.
class UpdateRequiredScreen : public AuthPage {
    Q_OBJECT
public:
    explicit UpdateRequiredScreen(ProviderContainer &container, QWidget *parent = nullptr);

    QLabel *messageLabel() const { return m_message; }
    QLabel *minimumVersionLabel() const { return m_minimum; }
    PrimaryButton *installButton() const { return m_install; }
    bool isOpening() const { return m_opening; }

    // Opens the update address; the page is busy until the attempt is over.
    void openUpdate();

    // The address as an http or https URL with a host; throws std::invalid_argument for
    // anything else.
    static QUrl updateAddress(const QString &text);

protected:
    void retranslate() override;

private:
    void refresh();

    std::optional<AppVersionStatus> m_status;
    bool m_opening = false;
    ProviderSubscription m_statusSub;

    QLabel *m_message;
    QLabel *m_minimum;
    PrimaryButton *m_install;
};

} // namespace kivoru
