#pragma once

#include <QString>

#include <exception>
#include <functional>

namespace kivoru {

// Where failures go that no caller can receive: a throwing stream listener, an error event
// without an error callback, a change-stream mapping that failed. Process-wide so that the
// program can route them to its diagnostic log; by default they are written to stderr.
using UnhandledErrorHandler = std::function<void(std::exception_ptr)>;

// Installs the handler and returns the one it replaces. An empty handler restores the
// default. Any thread may report; the handler must be callable from any thread.
UnhandledErrorHandler setUnhandledErrorHandler(UnhandledErrorHandler handler);

// Hands the error to the current handler. Never throws: a throwing handler is ignored.
void reportUnhandledError(std::exception_ptr error) noexcept;

// The text of an error: what() of a std::exception, else "unknown error".
QString errorText(const std::exception_ptr &error);

} // namespace kivoru
