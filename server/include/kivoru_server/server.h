#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kivoru::server {

// What a Server is started with. The defaults suit a backend on this machine.
struct ServerOptions {
    std::filesystem::path dataDirectory; // holds kivoru-server.sqlite, signing.key, server.log, settings.json
    std::string host = "127.0.0.1";
    int port = 8765;                        // 0: any free port
    bool requireEmailVerification = false;  // default: a new account is verified at once
    std::size_t maxBodyBytes = 1024 * 1024; // larger bodies: 413, nothing stored
    std::chrono::seconds accessTokenLifetime{60 * 24 * 3600};
    std::chrono::seconds refreshGrace{
        30 * 24 * 3600}; // an expired but genuine token may still be refreshed this long after expiry
    std::chrono::seconds exchangeTokenLifetime{60};
    bool fastPasswordHashing = false;                           // tests: Argon2id with the minimum limits
    bool testEndpoints = false;                                 // the /api/test/... endpoints, tests only
    std::vector<std::string> adminEmails;                       // these accounts get the role "ADMIN"
    std::function<std::chrono::system_clock::time_point()> now; // empty: the system clock
    std::string publicBaseUrl; // where links in the log point; empty: http://host:port
};

// The Kivoru backend: serves the API under "/api" on its own threads.
class Server {
public:
    explicit Server(ServerOptions options);
    ~Server(); // stops

    Server(const Server &) = delete;
    Server &operator=(const Server &) = delete;

    // Opens the store, binds, serves on its own thread; returns the bound port. Throws
    // std::runtime_error with a clear message on failure (nothing then keeps running).
    int start();
    // Stops serving and waits for the serving threads; idempotent.
    void stop();
    int port() const;
    // "http://<host>:<port>/api"
    std::string baseUrl() const;

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace kivoru::server
