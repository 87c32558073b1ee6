/*
 * Builds the page that sends the user to a newer version and opens the update address on request.
 * The version status comes from appVersionStatusProvider, first by a read and then through a
 * subscription, and refresh() turns the stored copy into the minimum-version line and the button's
 * enabled state. A click runs openUpdate(), which hands the address to a coroutine that checks and
 * launches it and answers with a bool. A false answer ends in the snack bar.
 */
#include "presentation/auth/update_required_screen.h"

#include "core/unhandled_error.h"
#include "data/providers/session_providers.h"
#include "platform/owned_task.h"
#include "platform/url_launcher.h"
#include "presentation/auth/auth_scaffold.h"
#include "presentation/auth/auth_support.h"
#include "presentation/auth/primary_button.h"
#include "presentation/theme/app_style.h"
#include "presentation/widgets/snack_bar.h"

#include <QLabel>
#include <QVBoxLayout>

#include <cstdio>
#include <exception>
#include <memory>
#include <stdexcept>

namespace kivoru {

namespace {

void writeToConsole(const QString &line)
{
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

// Opens the address in the external browser; false when it is not an http or https address,
// no launcher is there, or the launcher failed or refused.
QCoro::Task<bool> launchUpdateAddress(QString address)
{
    // The try also spans the co_await, so a rejected address, a missing launcher and an exception
    // out of the launch itself all end in the console line and the co_return false below.
    try {
        const QUrl url = UpdateRequiredScreen::updateAddress(address);
        const std::shared_ptr<UrlLauncher> launcher = UrlLauncher::instance();
        if (!launcher)
            throw std::runtime_error("no URL launcher is registered");
        const bool opened = co_await launcher->launchUrl(url);
        co_return opened;
    } catch (const std::exception &) {
        writeToConsole(QStringLiteral("[UpdateRequired] launchUrl threw: ") + errorText(std::current_exception()));
    }
    co_return false;
}

} // namespace

UpdateRequiredScreen::UpdateRequiredScreen(ProviderContainer &container, QWidget *parent) : AuthPage(container, parent)
{
    setObjectName(QStringLiteral("UpdateRequiredScreen"));

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_message = new QLabel(body);
    m_message->setObjectName(QStringLiteral("updateMessage"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    AppStyle::setTextStyle(m_message, {17, 400, {}});
    column->addWidget(m_message);
    column->addSpacing(10);
    m_minimum = new QLabel(body);
    m_minimum->setObjectName(QStringLiteral("minimumVersion"));
    m_minimum->setAlignment(Qt::AlignCenter);
    m_minimum->setWordWrap(true);
    AppStyle::setTextStyle(m_minimum, {15, 400, colors(this).textSecondary});
    column->addWidget(m_minimum);
    column->addSpacing(24);
    m_install = new PrimaryButton(body);
    column->addWidget(m_install);
    scaffold()->setBody(body);
    connect(m_install, &QPushButton::clicked, this, [this] { openUpdate(); });

    // Stored before retranslate() runs at the end, because the refresh() inside it reads m_status.
    m_status = container.read(appVersionStatusProvider);
    m_statusSub =
        container.listen(appVersionStatusProvider, [this](const auto &, const std::optional<AppVersionStatus> &status) {
            m_status = status;
            refresh();
        });
    retranslate();
}

QUrl UpdateRequiredScreen::updateAddress(const QString &text)
{
    // StrictMode makes Qt reject malformed text instead of repairing it. A bare word still parses
    // as a valid relative URL, so the scheme test is what turns it away; the host test does the
    // same for an http URL that has only a path.
    QUrl url(text.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != u"http" && scheme != u"https") || url.host().isEmpty())
        throw std::invalid_argument("not an http or https address: " + text.toStdString());
    return url;
}

void UpdateRequiredScreen::retranslate()
{
    const AppLocalizations &t = authTexts(this);
    scaffold()->setTitle(t.updateRequiredTitle());
    m_message->setText(t.updateRequiredMessage());
    m_install->setLabel(t.updateRequiredInstall());
    // The minimum-version line is translated text as well, and refresh() is what writes it.
    refresh();
}

void UpdateRequiredScreen::refresh()
{
    // The line shows whenever the answer is known, also with an empty version.
    m_minimum->setVisible(m_status.has_value());
    if (m_status)
        m_minimum->setText(authTexts(this).updateRequiredMinimumVersion(m_status->minSupported));
    m_install->setActionEnabled(m_status && !m_status->updateUrl.isEmpty());
}

void UpdateRequiredScreen::openUpdate()
{
    // Repeats the button's own condition because this method is public, and drops a second call
    // while an attempt is running.
    if (m_opening || !m_status || m_status->updateUrl.isEmpty())
        return;
    const QString address = m_status->updateUrl;
    // The busy state is set before the launch starts: a QCoro task runs at once up to its first
    // suspension, so a bad address can already have failed by the time continueWith() receives the
    // task.
    m_opening = true;
    m_install->setLoading(true);

    continueWith(launchUpdateAddress(address), this, [this](bool opened) {
        m_opening = false;
        m_install->setLoading(false);
        if (!opened)
            SnackBar::show(this, authTexts(this).errorTryAgain());
    });
}

} // namespace kivoru
