#include "data/services/system_actions_service.h"

#include "core/unhandled_error.h"
#include "platform/url_launcher.h"

#include <QRegularExpression>

#include <utility>

namespace kivoru {

TargetPlatform currentTargetPlatform()
{
#if defined(Q_OS_MACOS)
    return TargetPlatform::macOS;
#elif defined(Q_OS_WIN)
    return TargetPlatform::windows;
#elif defined(Q_OS_ANDROID)
    return TargetPlatform::android;
#elif defined(Q_OS_IOS)
    return TargetPlatform::iOS;
#else
    return TargetPlatform::linux;
#endif
}

bool isTileActionSupported(TileAction action, TargetPlatform platform, bool isWeb)
{
    const bool mobile = !isWeb && (platform == TargetPlatform::android || platform == TargetPlatform::iOS);
    switch (action) {
    case TileAction::openCamera:
    case TileAction::openApp:
        return mobile;
    case TileAction::goToHomeScreen:
        return !isWeb && platform == TargetPlatform::android;
    default:
        return true;
    }
}

std::optional<QUrl> normalizeWebUrl(const QString &text)
{
    QString candidate = text.trimmed();
    if (candidate.isEmpty() || candidate.contains(u' '))
        return std::nullopt;
    static const QRegularExpression schemePrefix(QStringLiteral("^[a-zA-Z][a-zA-Z0-9+.-]*://"));
    if (!schemePrefix.match(candidate).hasMatch())
        candidate.prepend(QStringLiteral("https://"));
    const QUrl url(candidate, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != u"http" && scheme != u"https")
        return std::nullopt;
    const QString host = url.host();
    if (host.isEmpty() || !host.contains(u'.') || host.startsWith(u'.') || host.endsWith(u'.'))
        return std::nullopt;
    return url;
}

SystemActionsService &SystemActionsService::instance()
{
    static SystemActionsService service(
        std::make_shared<UnservedMethodChannel>(nativeChannelName(QStringLiteral("system_actions"))));
    return service;
}

SystemActionsService::SystemActionsService(std::shared_ptr<NativeMethodChannel> channel, TargetPlatform platform,
                                           ConsoleLineWriter console)
    : m_channel(std::move(channel)), m_platform(platform), m_console(std::move(console))
{
}

QCoro::Task<bool> SystemActionsService::invokeBool(QString method)
{
    const std::shared_ptr<NativeMethodChannel> channel = m_channel;
    std::exception_ptr failure;
    try {
        QCoro::Task<std::optional<bool>> call = channel->invokeBool(method);
        const std::optional<bool> answer = co_await call;
        co_return answer.value_or(false);
    } catch (const std::exception &) {
        // PlatformChannelError, MissingChannelHandler, or the channel's own failure.
        failure = std::current_exception();
    }
    if (m_console)
        m_console(QStringLiteral("system_actions.") + method + QStringLiteral(" failed: ") + errorText(failure));
    co_return false;
}

QCoro::Task<bool> SystemActionsService::launch(QUrl address)
{
    std::exception_ptr failure;
    try {
        const std::shared_ptr<UrlLauncher> launcher = UrlLauncher::instance();
        if (!launcher)
            throw std::runtime_error("no URL launcher is registered");
        QCoro::Task<bool> opening = launcher->launchUrl(address);
        const bool opened = co_await opening;
        co_return opened;
    } catch (const std::exception &) {
        failure = std::current_exception();
    }
    if (m_console)
        m_console(QStringLiteral("launchUrl(") + address.toString() + QStringLiteral(") failed: ") +
                  errorText(failure));
    co_return false;
}

QCoro::Task<bool> SystemActionsService::goToHomeScreen()
{
    QCoro::Task<bool> call = invokeBool(QStringLiteral("goHome"));
    const bool shown = co_await call;
    co_return shown;
}

QCoro::Task<bool> SystemActionsService::openUrl(QString text)
{
    const std::optional<QUrl> address = normalizeWebUrl(text);
    // normalizeWebUrl gives http and https addresses only; nothing else reaches the browser.
    if (!address)
        co_return false;
    QCoro::Task<bool> opening = launch(*address);
    const bool opened = co_await opening;
    co_return opened;
}

QCoro::Task<bool> SystemActionsService::openApp(QString target)
{
    if (!isTileActionSupported(TileAction::openApp, m_platform)) {
        if (m_console)
            m_console(QStringLiteral("system_actions.openApp is not available on this platform"));
        co_return false;
    }
    const QUrl address(target, QUrl::StrictMode);
    if (!address.isValid())
        co_return false;
    QCoro::Task<bool> opening = launch(address);
    const bool opened = co_await opening;
    co_return opened;
}

} // namespace kivoru
