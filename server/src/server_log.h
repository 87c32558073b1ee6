#pragma once

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace kivoru::server {

// The server's log: one line per entry, to server.log (mode 0600) and to standard output.
// Callers never hand it passwords, access tokens or Authorization headers; links that carry a
// token go through ownerOnly.
class ServerLog {
public:
    explicit ServerLog(const std::filesystem::path &file);
    ~ServerLog();
    ServerLog(const ServerLog &) = delete;
    ServerLog &operator=(const ServerLog &) = delete;

    void request(std::string_view method, std::string_view path, int status, std::optional<long long> milliseconds);
    void note(std::string_view text);
    // Only to server.log, which only the server's owner can read: never to standard output.
    void ownerOnly(std::string_view text);

private:
    void write(const std::string &line, bool toStandardOutput = true);

    std::mutex m_mutex;
    std::FILE *m_file = nullptr;
};

// A text made safe for one log line: blanks, control characters and bytes outside ASCII become
// %XX, so a request target cannot forge lines.
std::string logSafe(std::string_view text);

} // namespace kivoru::server
