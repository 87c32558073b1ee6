#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kivoru::server {

// How much a client may ask of the connection layer before it is refused or cut off.
struct ConnectionLimits {
    std::size_t maxHeaderCount = 100;                     // header lines of one request; more: 431
    std::size_t maxHeaderBytes = 16 * 1024;               // request line and headers together; more: 431
    std::chrono::milliseconds requestReadTimeout{20'000}; // from a request's first byte to its last; then 408
    std::chrono::milliseconds keepAliveTimeout{5'000};    // an idle connection between requests is closed after this
    std::size_t maxConnectionsPerAddress = 64;            // more from one address: 429 and closed
    std::size_t workerThreads = 32;                       // requests answered at once
};

// A token bucket: `burst` attempts at once, then one more each `every`.
struct RateLimit {
    int burst = 1;
    std::chrono::milliseconds every{1'000};
};

// Limits on guessing passwords and on flooding the account endpoints. "Address" is the client's
// IP address; "account" is the normalised e-mail (the account id for refresh).
struct GuessingLimits {
    RateLimit signInPerAddress{30, std::chrono::seconds(2)};
    RateLimit signInPerAccount{10, std::chrono::seconds(6)};
    RateLimit signUpPerAddress{10, std::chrono::seconds(60)};
    RateLimit signUpPerAccount{3, std::chrono::seconds(60)};
    RateLimit refreshPerAddress{60, std::chrono::seconds(1)};
    RateLimit refreshPerAccount{30, std::chrono::seconds(2)};
    RateLimit resetPerAddress{10, std::chrono::seconds(60)};
    RateLimit resetPerAccount{3, std::chrono::seconds(300)};
    // Consecutive failed sign-ins of one account: the first ones cost nothing, then each must wait
    // a delay that doubles up to maxDelay; every lockoutAfter-th failure locks the account for
    // lockoutDuration; after maximumFailures only a password reset lets it sign in again.
    int freeFailures = 3;
    std::chrono::seconds firstDelay{1};
    std::chrono::seconds maxDelay{60};
    int lockoutAfter = 10;
    std::chrono::seconds lockoutDuration{15 * 60};
    int maximumFailures = 100;
};

// What a Server is started with. The defaults suit a backend on this machine.
struct ServerOptions {
    // holds kivoru-server.sqlite, signing.key, server.log, settings.json, pictures/, saved-pictures/,
    // sync-media/ (the uploaded media of synchronised boards)
    std::filesystem::path dataDirectory;
    std::string host = "127.0.0.1";
    int port = 8765;                        // 0: any free port
    bool requireEmailVerification = false;  // default: a new account is verified at once
    std::size_t maxBodyBytes = 1024 * 1024; // larger bodies: 413, nothing stored
    ConnectionLimits connections;
    GuessingLimits guessing;
    // A token serves ordinary calls this long after it was issued; after that the client renews
    // it through /auth/refresh, which accepts it once, until refreshGrace after its "exp".
    std::chrono::seconds accessTokenLifetime{3600};
    std::chrono::seconds refreshLifetime{60 * 24 *
                                         3600}; // "exp" - "iat"; the client drops a stored session after "exp"
    std::chrono::seconds sessionLifetime{180 * 24 * 3600}; // renewals end this long after the sign-in
    // The token a refresh replaced may be presented again this long (two refreshes of one device
    // at once); later, its use ends the whole session as stolen.
    std::chrono::seconds refreshReuseGrace{60};
    std::chrono::seconds refreshGrace{30 * 24 * 3600}; // for a client that is running when "exp" passes
    std::chrono::seconds exchangeTokenLifetime{60};
    bool fastPasswordHashing = false;                           // tests: Argon2id with the minimum limits
    std::size_t passwordHashMemoryBytes = 0;                    // new hashes; 0: 64 MiB (fast: the minimum)
    std::size_t passwordHashingSlots = 0;                       // hashes at once; 0: one per usable core
    bool testEndpoints = false;                                 // the /api/test/... endpoints, tests only
    std::vector<std::string> adminEmails;                       // these accounts get the role "ADMIN"
    std::function<std::chrono::system_clock::time_point()> now; // empty: the system clock
    std::string publicBaseUrl;                                  // where links in the log point; empty: http://host:port
    // A web picture search service of the common search-API form ("https://host/api/"), which
    // POST /api/images/search asks first; empty: none, only the picture library of the data
    // folder answers. Its key is read from pictureServiceKeyFile when the server starts.
    std::string pictureServiceUrl;
    std::filesystem::path pictureServiceKeyFile;
    std::chrono::milliseconds pictureServiceTimeout{10'000}; // per request to the service
    // The starter boards installed into the built-in accounts at start when the store holds an
    // earlier version of them (set.json and one folder per language); empty: none.
    std::filesystem::path starterBoardsDirectory;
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
