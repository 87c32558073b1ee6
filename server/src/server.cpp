/*
 * Runs the API's HTTP server: opens the data folder, binds a port, listens on a thread of its own
 * and takes it all down again. start() builds the parts in the order they need each other; a
 * failure there and stop() both end in release(). A request first meets the pre-routing handler,
 * which refuses some bodies and serves requests without one, and otherwise goes through a
 * catch-all route to Api::handle. The error handler, exception handler and logger complete the
 * answer and its log line, sharing two thread-local values with the earlier steps.
 */
#include "kivoru_server/server.h"

#include "api.h"
#include "connection_gate.h"
#include "crypto.h"
#include "email_address.h"
#include "http_util.h"
#include "server_log.h"
#include "starter_set.h"
#include "stop_signal.h"
#include "store.h"

#include <httplib.h>

#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace kivoru::server {

namespace {

// Per worker thread: when the request now being served arrived, and whether the API answered
// it (then its answer is final; otherwise httplib's own refusals get a JSON body).
thread_local std::optional<std::chrono::steady_clock::time_point> t_requestStart;
// A worker thread serves many requests, so the pre-routing handler sets both values anew and the
// logger clears them.
thread_local bool t_answeredByApi = false;

// Wording for refusals that httplib makes itself; a status not listed here reads "Error".
const char *reasonPhrase(int status)
{
    switch (status) {
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 411:
        return "Length Required";
    case 413:
        return "Payload Too Large";
    case 414:
        return "URI Too Long";
    case 415:
        return "Unsupported Media Type";
    case 416:
        return "Range Not Satisfiable";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Error";
    }
}

// A colon marks an IPv6 address, which needs brackets to keep it apart from the port: "::1"
// becomes "[::1]".
std::string hostForUrl(const std::string &host)
{
    return host.find(':') != std::string::npos ? "[" + host + "]" : host;
}

} // namespace

// Holds all state of a server that can be started, stopped and started again. m_lifecycle lets one
// start or stop run at a time and guards m_running; port() and baseUrl() do not take it, which is
// why m_port is atomic.
class Server::Impl {
public:
    explicit Impl(ServerOptions options) : m_options(std::move(options)) {}
    // stop() does nothing when the server is not running, so an earlier explicit stop does no
    // harm.
    ~Impl() { stop(); }

    int start();
    void stop();
    int port() const { return m_port.load(); }
    std::string baseUrl() const
    {
        return "http://" + hostForUrl(m_options.host) + ":" + std::to_string(port()) + "/api";
    }

private:
    void openDataFolder();
    void configure(httplib::Server &http);
    void release();

    ServerOptions m_options;
    std::mutex m_lifecycle;
    bool m_running = false;
    std::atomic<int> m_port{0};
    std::unique_ptr<ServerLog> m_log;
    std::optional<SigningKey> m_key;
    std::unique_ptr<Store> m_store;
    // Handed to the Api and reset at each start, since release() leaves it in the stopped state.
    StopSignal m_stopSignal;
    std::unique_ptr<Api> m_api;
    std::unique_ptr<GatedHttpServer> m_http;
    std::thread m_thread;
    // Set by the listening thread when it leaves httplib's loop, so that start() does not wait
    // forever for a server that never runs.
    std::atomic<bool> m_listenEnded{false};
};

// Called by start() before the port is bound. The log is opened ahead of the key and the store,
// and the starter set reader writes its notes there. Whatever throws here reaches start(), which
// releases the parts already made.
void Server::Impl::openDataFolder()
{
    const auto &folder = m_options.dataDirectory;
    if (folder.empty()) {
        throw std::runtime_error("no data folder was given");
    }
    std::error_code error;
    // create_directories gives true only when it made a folder. For one that exists it gives false
    // without an error, so the later branches tell an unusable path from an existing folder.
    if (std::filesystem::create_directories(folder, error)) {
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace,
                                     error);
    } else if (error || !std::filesystem::is_directory(folder, error)) {
        throw std::runtime_error("cannot use the data folder " + folder.string() + ": " +
                                 (error ? error.message() : "it is not a folder"));
    } else {
        // A folder made by an earlier version may be open to others.
        std::filesystem::permissions(folder, std::filesystem::perms::group_all | std::filesystem::perms::others_all,
                                     std::filesystem::perm_options::remove, error);
    }
    initialiseCrypto();
    m_log = std::make_unique<ServerLog>(folder / "server.log");
    m_key = SigningKey::loadOrCreate(folder / "signing.key");
    m_store = std::make_unique<Store>(folder / "kivoru-server.sqlite");
    std::vector<std::string> admins;
    for (const auto &email : m_options.adminEmails) {
        admins.push_back(normaliseEmail(email));
    }
    m_store->promoteAdmins(admins);
    // One reading of the clock, or of the clock given in the options, serves all three units: 1.5
    // seconds after the epoch is passed on as 1 second, 1,500,000 microseconds and 1,500
    // milliseconds.
    const auto now = (m_options.now ? m_options.now() : std::chrono::system_clock::now()).time_since_epoch();
    m_store->ensureBuiltinPatients(std::chrono::duration_cast<std::chrono::seconds>(now).count());
    const auto note = [this](const std::string &line) { m_log->note(line); };
    if (const auto set = readStarterSet(m_options.starterBoardsDirectory, note)) {
        const auto outcome = m_store->installStarterSet(
            set->version, set->boards, std::chrono::duration_cast<std::chrono::microseconds>(now).count(),
            std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
        if (outcome.installed) {
            m_log->note("Starter boards version " + std::to_string(set->version) +
                        " installed: " + std::to_string(outcome.written) + " written, " + std::to_string(outcome.kept) +
                        " kept as changed, " + std::to_string(outcome.removed) + " removed");
        }
    }
}

// Installs the socket options, limits and handlers. The handlers reach m_api through `this`; it is
// still null here and is made before the listening thread starts, so no request can meet it unset.
void Server::Impl::configure(httplib::Server &http)
{
    // Only SO_REUSEADDR: httplib's default would also set SO_REUSEPORT, letting a second server
    // share a port that is already served instead of failing.
    http.set_socket_options([](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    http.set_tcp_nodelay(true);
    http.set_payload_max_length(m_options.maxBodyBytes);

    // The flag is set first, so the error handler leaves whatever status is given from here on as
    // it is.
    const auto serve = [this](const httplib::Request &req, httplib::Response &res) {
        t_answeredByApi = true;
        // httplib does not hold a chunked request body to the limit.
        if (req.body.size() > m_options.maxBodyBytes) {
            answerDetail(res, 413,
                         "The request body is larger than " + std::to_string(m_options.maxBodyBytes) + " bytes");
            return;
        }
        m_api->handle(req, res);
    };
    // Judges a body by the headers alone and gives the status and text of a refusal, or nothing
    // when httplib may read it.
    const auto bodyRefusal = [this](const httplib::Request &req) -> std::optional<std::pair<int, std::string>> {
        if (req.has_header("Transfer-Encoding")) {
            return std::pair{411, std::string("A request body needs a Content-Length")};
        }
        if (req.has_header("Content-Encoding")) {
            // Names of content encodings ignore case, so "Identity" must pass like "identity".
            std::string encoding = req.get_header_value("Content-Encoding");
            std::transform(encoding.begin(), encoding.end(), encoding.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            if (encoding != "identity") {
                return std::pair{415, std::string("Request bodies are accepted without a content encoding only")};
            }
        }
        // A missing Content-Length reads as 0 and passes; such a request is served without a body
        // further on.
        if (req.get_header_value<std::uint64_t>("Content-Length") > m_options.maxBodyBytes) {
            return std::pair{413,
                             "The request body is larger than " + std::to_string(m_options.maxBodyBytes) + " bytes"};
        }
        return std::nullopt;
    };
    // Handled ends the request with the answer given here; Unhandled lets httplib read the body
    // and go on to the routes.
    http.set_pre_routing_handler([serve, bodyRefusal](const httplib::Request &req, httplib::Response &res) {
        t_requestStart = std::chrono::steady_clock::now();
        t_answeredByApi = false;
        // httplib compresses an answer with Brotli at its slowest setting when the client takes
        // it (tens of milliseconds for a board), so answers are offered gzip or nothing. The
        // request is httplib's own object, read again when the answer is encoded.
        if (req.has_header("Accept-Encoding")) {
            auto &headers = const_cast<httplib::Request &>(req).headers;
            const auto [first, last] = headers.equal_range("Accept-Encoding");
            // The header may occur several times, which means the same as one list joined with
            // commas.
            std::string accepted;
            for (auto at = first; at != last; ++at) {
                accepted += (accepted.empty() ? "" : ",") + at->second;
            }
            headers.erase(first, last);
            std::string offered;
            std::stringstream items(accepted);
            // Keeps just the names gzip and deflate, without their weights: "br, gzip;q=0.8"
            // becomes "gzip". Without a ';' the length given to substr is huge and is cut at the
            // end of the item.
            for (std::string item; std::getline(items, item, ',');) {
                const auto start = item.find_first_not_of(' ');
                const std::string name =
                    start == std::string::npos ? "" : item.substr(start, item.find(';', start) - start);
                if (name == "gzip" || name == "deflate") {
                    offered += (offered.empty() ? "" : ", ") + name;
                }
            }
            // With nothing left to offer the header stays removed, and the answer goes out
            // uncompressed.
            if (!offered.empty()) {
                headers.emplace("Accept-Encoding", offered);
            }
        }
        // Bodies that httplib would read whole before any limit applies (chunked) or inflate
        // without one (gzip, deflate, br) are refused before a byte of them is read.
        if (const auto refusal = bodyRefusal(req)) {
            // The body stays unread on the connection, where its bytes would be taken for the next
            // request, so the connection has to close after this answer.
            t_answeredByApi = true;
            GatedHttpServer::closeAfterThisAnswer();
            answerDetail(res, refusal->first, refusal->second);
            return httplib::Server::HandlerResponse::Handled;
        }
        // A request without Content-Length or Transfer-Encoding has no body, but httplib would
        // wait for a POST's or PUT's body until the client closes the connection (a client that
        // keeps it open would stall, then get 400), so such requests are answered here, before
        // httplib reads a body.
        if (!req.has_header("Content-Length") && !req.has_header("Transfer-Encoding")) {
            serve(req, res);
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // Every path reaches the API's own routing, which also answers 404 and 405.
    const std::string everything = "/.*";
    http.Get(everything, serve);
    http.Post(everything, serve);
    http.Put(everything, serve);
    http.Patch(everything, serve);
    http.Delete(everything, serve);
    http.Options(everything, serve);

    // httplib calls this for error statuses, including those the API chose. The flag tells the two
    // apart: the API's answer stays, while httplib's own refusal gets a JSON body.
    http.set_error_handler(
        httplib::Server::HandlerWithResponse([this](const httplib::Request &, httplib::Response &res) {
            if (t_answeredByApi) {
                return httplib::Server::HandlerResponse::Unhandled;
            }
            if (res.status == 413) {
                answerDetail(res, 413,
                             "The request body is larger than " + std::to_string(m_options.maxBodyBytes) + " bytes");
            } else {
                answerDetail(res, res.status, reasonPhrase(res.status));
            }
            return httplib::Server::HandlerResponse::Handled;
        }));
    // The text of the exception goes to the log only; the client gets a fixed sentence.
    http.set_exception_handler([this](const httplib::Request &req, httplib::Response &res, std::exception_ptr failure) {
        std::string what = "unknown error";
        // An exception_ptr can only be looked into by throwing it again. Something that is not a
        // std::exception keeps the text "unknown error".
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception &error) {
            what = error.what();
        } catch (...) {
        }
        m_log->note("Failure while serving " + logSafe(req.method) + " " + logSafe(rawPath(req)) + ": " + what);
        // Drops headers set before the failure, which described an answer that is no longer sent.
        res.headers.clear();
        answerDetail(res, 500, "Internal server error");
    });
    // Runs once the answer is done. The start time is empty when the pre-routing handler did not
    // run, as for a request httplib could not parse; the line then has no duration, and "-" stands
    // for a missing method or path.
    http.set_logger([this](const httplib::Request &req, const httplib::Response &res) {
        std::optional<long long> milliseconds;
        if (t_requestStart) {
            milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                                 *t_requestStart)
                               .count();
        }
        t_requestStart.reset();
        t_answeredByApi = false;
        const std::string path = rawPath(req);
        m_log->request(req.method.empty() ? "-" : req.method, path.empty() ? "-" : path, res.status, milliseconds);
    });
}

// Gives the port being served; a call while running changes nothing and gives the same port. On
// failure everything made so far is released and the exception passes on, so a later call can try
// again.
int Server::Impl::start()
{
    std::lock_guard lock(m_lifecycle);
    if (m_running) {
        return m_port.load();
    }
    try {
        openDataFolder();
        // Trailing slashes are cut. If nothing remains, the Api gets an address made from the host
        // and the bound port instead.
        const std::string linkBase = [&] {
            std::string base = m_options.publicBaseUrl;
            while (!base.empty() && base.back() == '/') {
                base.pop_back();
            }
            return base;
        }();
        m_stopSignal.reset();
        m_http = std::make_unique<GatedHttpServer>(m_options.connections, m_options.maxBodyBytes,
                                                   [this](const std::string &line) { m_log->note(line); });
        configure(*m_http);
        int bound = -1;
        // Port 0 lets the system pick a free port. A number outside 0 to 65535 is not tried;
        // `bound` stays -1 and ends in the same error as a port in use.
        if (m_options.port == 0) {
            bound = m_http->bind_to_any_port(m_options.host);
        } else if (m_options.port > 0 && m_options.port < 65536 &&
                   m_http->bind_to_port(m_options.host, m_options.port)) {
            bound = m_options.port;
        }
        if (bound <= 0) {
            throw std::runtime_error("cannot listen on " + hostForUrl(m_options.host) + ":" +
                                     std::to_string(m_options.port) +
                                     " (the port may be in use, or the address is not one of this "
                                     "machine's)");
        }
        m_port = bound;
        m_http->widenBacklog();
        // Made only after binding, because the fallback address needs the real port when 0 was
        // asked for.
        m_api = std::make_unique<Api>(
            m_options, *m_store, *m_key, *m_log, m_stopSignal,
            linkBase.empty() ? "http://" + hostForUrl(m_options.host) + ":" + std::to_string(bound) : linkBase);
        // Must be cleared before the thread starts, or a true left from an earlier run would end
        // the wait below at once.
        m_listenEnded = false;
        m_thread = std::thread([this] {
            m_http->listen_after_bind();
            m_listenEnded = true;
        });
        // stop() only ends a server that has begun to listen.
        while (!m_http->is_running() && !m_listenEnded) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // The wait also ends when the listening loop returns, so this tells a running server from
        // one that gave up.
        if (!m_http->is_running()) {
            throw std::runtime_error("the server on " + hostForUrl(m_options.host) + ":" + std::to_string(bound) +
                                     " stopped at once");
        }
        m_log->note("Serving " + m_options.dataDirectory.string() + " on " + baseUrl() +
                    (m_options.requireEmailVerification ? " (e-mail verification required)" : ""));
    } catch (...) {
        release();
        throw;
    }
    // Set last, so that stop() acts only on a server that started completely.
    m_running = true;
    return m_port.load();
}

// Takes down whatever exists, from a full server to a start that failed at its first step, hence
// the null and joinable checks. The caller holds m_lifecycle.
void Server::Impl::release()
{
    // Given before the HTTP server is stopped and its thread joined, so that requests watching the
    // signal can end instead of holding up the join.
    m_stopSignal.stop();
    if (m_http) {
        m_http->stop();
    }
    // The thread uses m_http and m_listenEnded, so it must have ended before m_http is destroyed.
    if (m_thread.joinable()) {
        m_thread.join();
    }
    if (m_http) {
        m_http->closeConnections();
    }
    // Users go before what they use: the HTTP handlers call the Api, the Api was handed the store,
    // key and log, and the log goes last because the others may still write to it.
    m_http.reset();
    m_api.reset();
    m_store.reset();
    m_key.reset();
    m_log.reset();
    m_port = 0;
}

// Can be called repeatedly; without a running server it does nothing. The note has to come before
// release(), which destroys the log.
void Server::Impl::stop()
{
    std::lock_guard lock(m_lifecycle);
    if (!m_running) {
        return;
    }
    m_log->note("Stopping");
    release();
    m_running = false;
}

Server::Server(ServerOptions options) : m_impl(std::make_unique<Impl>(std::move(options))) {}

// Defined here because destroying Impl needs its full definition; Impl's destructor stops a server
// that is still running.
Server::~Server() = default;

int Server::start()
{
    return m_impl->start();
}

void Server::stop()
{
    m_impl->stop();
}

int Server::port() const
{
    return m_impl->port();
}

// The port in the address is 0 when the server is not running.
std::string Server::baseUrl() const
{
    return m_impl->baseUrl();
}

} // namespace kivoru::server
