/*
 * Formats log entries and writes each of them to a file and, unless told otherwise, to standard
 * output too. The request, note and ownerOnly calls all end in write, which adds the UTC time and
 * the line end and holds the mutex while it prints. Only request passes its texts through logSafe;
 * note and ownerOnly write theirs as given.
 */
#include "server_log.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <iostream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace kivoru::server {

namespace {

std::string timestamp()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // The remainder keeps just the part below one second: 1700000000123 ms gives 123.
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(millis));
    return text;
}

} // namespace

// Works byte by byte, so a line feed (0x0A) becomes %0A and a two-byte UTF-8 letter becomes two
// escapes.
std::string logSafe(std::string_view text)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x21 || byte >= 0x7f) {
            out += '%';
            out += digits[byte >> 4];
            out += digits[byte & 0x0f];
        } else {
            out += c;
        }
    }
    return out;
}

ServerLog::ServerLog(const std::filesystem::path &file)
{
    // The mode applies only when this call creates the file. O_APPEND puts each write at the
    // current end, so earlier entries survive a restart.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0 || (m_file = ::fdopen(fd, "a")) == nullptr) {
        // Copy the reason first, because close may overwrite errno.
        const std::string reason = std::strerror(errno);
        if (fd >= 0) {
            ::close(fd);
        }
        throw std::runtime_error("cannot open the log " + file.string() + ": " + reason);
    }
}

ServerLog::~ServerLog()
{
    std::fclose(m_file);
}

void ServerLog::request(std::string_view method, std::string_view path, int status,
                        std::optional<long long> milliseconds)
{
    std::string line = logSafe(method) + " " + logSafe(path) + " " + std::to_string(status) + " " +
                       (milliseconds ? std::to_string(*milliseconds) + "ms" : std::string("-"));
    write(line);
}

void ServerLog::note(std::string_view text)
{
    write(std::string(text));
}

void ServerLog::ownerOnly(std::string_view text)
{
    write(std::string(text), false);
}

void ServerLog::write(const std::string &line, bool toStandardOutput)
{
    const std::string entry = timestamp() + " " + line + "\n";
    // Held over both outputs, so that entries from different threads never mix and appear in the
    // same order in each.
    std::lock_guard lock(m_mutex);
    std::fputs(entry.c_str(), m_file);
    std::fflush(m_file);
    if (toStandardOutput) {
        std::cout << entry << std::flush;
    }
}

} // namespace kivoru::server
