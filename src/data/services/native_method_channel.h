#pragma once

// Named channels to native code of the operating system (guided mode, system actions). A call
// sends a method name without arguments and gets a flag or nothing back. The desktop program
// serves no channel: every call on an unserved channel fails with MissingChannelHandler.

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace kivoru {

// The maker's reverse-domain prefix of the channel names.
inline constexpr char kNativeChannelPrefix[] = "app.kivoru";

// The native side answered the call with a failure.
class PlatformChannelError : public std::runtime_error {
public:
    PlatformChannelError(const QString &code, const QString &message);
    const QString &code() const { return m_code; }

private:
    QString m_code;
};

// No native code serves the channel.
class MissingChannelHandler : public std::runtime_error {
public:
    MissingChannelHandler(const QString &channel, const QString &method);
};

class NativeMethodChannel {
public:
    explicit NativeMethodChannel(QString name) : m_name(std::move(name)) {}
    virtual ~NativeMethodChannel() = default;

    const QString &name() const { return m_name; }
    // The native answer: a flag, or none. Fails with PlatformChannelError,
    // MissingChannelHandler, or whatever else went wrong.
    virtual QCoro::Task<std::optional<bool>> invokeBool(QString method) = 0;

private:
    QString m_name;
};

// A channel nobody serves: every call fails with MissingChannelHandler.
class UnservedMethodChannel final : public NativeMethodChannel {
public:
    using NativeMethodChannel::NativeMethodChannel;
    QCoro::Task<std::optional<bool>> invokeBool(QString method) override;
};

// The full name of one of the program's channels: the prefix, "/", `suffix`.
QString nativeChannelName(const QString &suffix);

// The line that goes to the console (stderr); replaceable for tests.
using ConsoleLineWriter = std::function<void(const QString &line)>;
void writeStandardErrorLine(const QString &line);

} // namespace kivoru
