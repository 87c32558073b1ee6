#pragma once

// An HTTP server on the loopback interface for tests of code that talks to web services.
#include "support/event_loop.h"

#include <QString>
#include <QUrl>
#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace kivoru::test {

// Listens on 127.0.0.1 at a free port and serves from a thread of its own for the life of the
// object. Every request is recorded; a request that matches a route gets the route's answer,
// any other a 404. Handlers run on the server's threads, so they should only build answers.
class FakeHttpServer {
public:
    struct Request {
        std::string method;
        std::string path;
        // The path with its query, as sent.
        std::string target;
        httplib::Headers headers;
        httplib::Params params;
        std::string body;

        std::string header(const std::string &name) const
        {
            const auto it = headers.find(name);
            return it == headers.end() ? std::string() : it->second;
        }
    };
    using Handler = std::function<void(const httplib::Request &, httplib::Response &)>;

    FakeHttpServer()
    {
        // Short timeouts keep the shutdown bounded when a client keeps its connection open.
        m_server.set_keep_alive_timeout(1);
        m_server.set_read_timeout(5);
        m_server.set_write_timeout(5);
        // One catch-all route per method, so that routes can be added while serving.
        const auto dispatcher = [this](const httplib::Request &request, httplib::Response &response) {
            dispatch(request, response);
        };
        m_server.Get(".*", dispatcher);
        m_server.Post(".*", dispatcher);
        m_server.Put(".*", dispatcher);
        m_server.Patch(".*", dispatcher);
        m_server.Delete(".*", dispatcher);
        m_server.Options(".*", dispatcher);
        m_port = m_server.bind_to_any_port("127.0.0.1");
        if (m_port <= 0)
            throw std::runtime_error("the fake HTTP server found no free port");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // stop() has no effect before the server runs, so a server stopped too early would
        // never end its thread.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!m_server.is_running()) {
            if (std::chrono::steady_clock::now() > deadline) {
                m_thread.detach();
                throw std::runtime_error("the fake HTTP server did not start");
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    ~FakeHttpServer()
    {
        m_server.stop();
        if (m_thread.joinable())
            m_thread.join();
    }

    FakeHttpServer(const FakeHttpServer &) = delete;
    FakeHttpServer &operator=(const FakeHttpServer &) = delete;

    int port() const { return m_port; }
    QUrl baseUrl() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port)); }

    // Requests of this method whose whole path matches the pattern (a regular expression) get
    // the handler's answer; the first matching route wins.
    void route(std::string method, const std::string &pathPattern, Handler handler)
    {
        std::lock_guard lock(m_mutex);
        m_routes.push_back({std::move(method), std::regex(pathPattern), std::move(handler)});
    }

    // A route with a fixed answer.
    void respond(std::string method, const std::string &pathPattern, int status, std::string body = {},
                 std::string contentType = "application/json")
    {
        route(std::move(method), pathPattern,
              [status, body = std::move(body), contentType = std::move(contentType)](const httplib::Request &,
                                                                                     httplib::Response &response) {
                  response.status = status;
                  response.set_content(body, contentType.c_str());
              });
    }

    std::vector<Request> requests() const
    {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }

    std::size_t requestCount() const
    {
        std::lock_guard lock(m_mutex);
        return m_requests.size();
    }

    // Runs this thread's events (the client's replies) until `count` requests have arrived
    // or the time is up; true when they arrived.
    bool waitForRequests(std::size_t count, int timeoutMs = 5000) const
    {
        return waitUntil([&] { return requestCount() >= count; }, timeoutMs);
    }

private:
    struct Route {
        std::string method;
        std::regex path;
        Handler handler;
    };

    void dispatch(const httplib::Request &request, httplib::Response &response)
    {
        Handler handler;
        {
            std::lock_guard lock(m_mutex);
            m_requests.push_back(
                {request.method, request.path, request.target, request.headers, request.params, request.body});
            for (const Route &route : m_routes) {
                if (route.method == request.method && std::regex_match(request.path, route.path)) {
                    handler = route.handler;
                    break;
                }
            }
        }
        if (handler) {
            handler(request, response);
        } else {
            response.status = 404;
            response.set_content("{}", "application/json");
        }
    }

    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
    mutable std::mutex m_mutex;
    std::vector<Route> m_routes;
    std::vector<Request> m_requests;
};

} // namespace kivoru::test
