/*
 * Asks the operating system about its guided mode over one native channel and turns answers, empty
 * answers and expected channel failures into plain booleans. Each public method first settles by
 * m_support whether the channel is needed at all, then goes through ask. The one state that
 * changes is m_lastKnownActive, written by isActive and cleared by stop.
 */
#include "data/services/guided_mode_service.h"

#include <utility>

namespace kivoru {

GuidedModeService &GuidedModeService::instance()
{
    static GuidedModeService service(
        GuidedModeSupport::unsupported,
        std::make_shared<UnservedMethodChannel>(nativeChannelName(QStringLiteral("guided_mode"))));
    return service;
}

GuidedModeService::GuidedModeService(GuidedModeSupport support, std::shared_ptr<NativeMethodChannel> channel)
    : m_support(support), m_channel(std::move(channel))
{
}

// `failed` lets isActive tell a failure from an empty answer, since both give none. It must point
// at a variable that outlives the task; the callers keep it in their own frame and await at once.
QCoro::Task<std::optional<bool>> GuidedModeService::ask(QString method, bool *failed)
{
    *failed = false;
    const std::shared_ptr<NativeMethodChannel> channel = m_channel;
    try {
        QCoro::Task<std::optional<bool>> call = channel->invokeBool(method);
        const std::optional<bool> answer = co_await call;
        co_return answer;
    } catch (const PlatformChannelError &) {
        *failed = true;
    } catch (const MissingChannelHandler &) {
        *failed = true;
    }
    co_return std::nullopt;
}

QCoro::Task<bool> GuidedModeService::isActive()
{
    if (m_support == GuidedModeSupport::unsupported)
        co_return false;
    bool failed = false;
    QCoro::Task<std::optional<bool>> call = ask(QStringLiteral("isActive"), &failed);
    const std::optional<bool> answer = co_await call;
    if (failed)
        co_return false;
    // An empty answer is remembered as inactive; a failure has already returned above and leaves
    // the old value.
    m_lastKnownActive = answer.value_or(false);
    co_return m_lastKnownActive ? true : false;
}

QCoro::Task<bool> GuidedModeService::isAvailable()
{
    if (m_support == GuidedModeSupport::unsupported)
        co_return false;
    if (m_support == GuidedModeSupport::androidPinning)
        co_return true;
    bool failed = false;
    QCoro::Task<std::optional<bool>> call = ask(QStringLiteral("isSupported"), &failed);
    const std::optional<bool> answer = co_await call;
    // Silence and failure both arrive as none, so `failed` needs no look here: only an explicit
    // false makes guided access unavailable.
    co_return answer.value_or(true);
}

QCoro::Task<bool> GuidedModeService::openSettings()
{
    if (m_support == GuidedModeSupport::unsupported)
        co_return false;
    bool failed = false;
    QCoro::Task<std::optional<bool>> call = ask(QStringLiteral("openSettings"), &failed);
    const std::optional<bool> answer = co_await call;
    co_return answer.value_or(false);
}

QCoro::Task<bool> GuidedModeService::start()
{
    if (m_support != GuidedModeSupport::androidPinning)
        co_return false;
    bool failed = false;
    QCoro::Task<std::optional<bool>> call = ask(QStringLiteral("start"), &failed);
    const std::optional<bool> answer = co_await call;
    co_return answer.value_or(false);
}

QCoro::Task<bool> GuidedModeService::stop()
{
    if (m_support != GuidedModeSupport::androidPinning)
        co_return false;
    bool failed = false;
    QCoro::Task<std::optional<bool>> call = ask(QStringLiteral("stop"), &failed);
    const std::optional<bool> answer = co_await call;
    const bool stopped = answer.value_or(false);
    if (stopped)
        m_lastKnownActive = false;
    co_return stopped;
}

} // namespace kivoru
