#include "core/unhandled_error.h"

#include <cstdio>
#include <mutex>
#include <utility>

namespace kivoru {

namespace {

std::mutex &handlerMutex()
{
    static std::mutex mutex;
    return mutex;
}

UnhandledErrorHandler &currentHandler()
{
    static UnhandledErrorHandler handler;
    return handler;
}

void writeToStderr(const std::exception_ptr &error)
{
    const QByteArray text = errorText(error).toUtf8();
    std::fprintf(stderr, "Unhandled error: %s\n", text.constData());
}

} // namespace

UnhandledErrorHandler setUnhandledErrorHandler(UnhandledErrorHandler handler)
{
    std::lock_guard lock(handlerMutex());
    return std::exchange(currentHandler(), std::move(handler));
}

void reportUnhandledError(std::exception_ptr error) noexcept
{
    UnhandledErrorHandler handler;
    {
        std::lock_guard lock(handlerMutex());
        handler = currentHandler();
    }
    try {
        if (handler)
            handler(error);
        else
            writeToStderr(error);
    } catch (...) {
        // The handler itself failed, and there is nowhere further to report to: both failures
        // go to stderr rather than out of a function that must not throw.
        std::fputs("The unhandled-error handler failed\n", stderr);
        writeToStderr(error);
        writeToStderr(std::current_exception());
    }
}

QString errorText(const std::exception_ptr &error)
{
    if (!error)
        return QStringLiteral("unknown error");
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace kivoru
