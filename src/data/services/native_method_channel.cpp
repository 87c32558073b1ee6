/*
 * Builds channel names and channel error texts, fails calls on an unserved channel, and writes
 * console lines to stderr as UTF-8.
 */
#include "data/services/native_method_channel.h"

#include <cstdio>

namespace kivoru {

PlatformChannelError::PlatformChannelError(const QString &code, const QString &message)
    : std::runtime_error(QStringLiteral("PlatformException(%1, %2)").arg(code, message).toStdString()), m_code(code)
{
}

MissingChannelHandler::MissingChannelHandler(const QString &channel, const QString &method)
    : std::runtime_error(QStringLiteral("MissingPluginException(No implementation found for method %1 on channel %2)")
                             .arg(method, channel)
                             .toStdString())
{
}

QCoro::Task<std::optional<bool>> UnservedMethodChannel::invokeBool(QString method)
{
    throw MissingChannelHandler(name(), method);
    // Not reached, but it makes the function a coroutine, so the exception is kept in the task and
    // rethrown at the caller's co_await, not at the call.
    co_return std::nullopt;
}

QString nativeChannelName(const QString &suffix)
{
    return QString::fromLatin1(kNativeChannelPrefix) + u'/' + suffix;
}

void writeStandardErrorLine(const QString &line)
{
    const QByteArray bytes = line.toUtf8();
    std::fprintf(stderr, "%s\n", bytes.constData());
}

} // namespace kivoru
