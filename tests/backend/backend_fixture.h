#pragma once

// The backend client against a real kivoru-server on 127.0.0.1 (a free port, a temporary data
// folder, quick password hashing and the test endpoints), with a server clock the test moves.
#include "data/services/http_kivoru_api_client.h"
#include "data/services/task_result.h"
#include "domain/services/api_exceptions.h"
#include "support/event_loop.h"
#include "support/fake_http_server.h"
#include "support/run_task.h"

#include <kivoru_server/server.h>

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kivoru::test {

using namespace std::chrono_literals;

// Limits that never run out in a test that does not wait for them.
inline BackendTimeouts roomyLimits()
{
    return BackendTimeouts{10s, 10s, 10s, 10s};
}

class TestBackend {
public:
    // `prepare` fills the data folder before the server starts.
    explicit TestBackend(bool requireEmailVerification = false,
                         const std::function<void(const std::filesystem::path &)> &prepare = {})
    {
        if (prepare)
            prepare(m_folder.path().toStdString());
        server::ServerOptions options;
        options.dataDirectory = m_folder.path().toStdString();
        options.port = 0;
        options.fastPasswordHashing = true;
        options.testEndpoints = true;
        options.requireEmailVerification = requireEmailVerification;
        options.adminEmails = {"admin@example.org"};
        options.now = [offset = m_clockOffset] {
            return std::chrono::system_clock::now() + std::chrono::seconds(offset->load());
        };
        m_server = std::make_unique<server::Server>(std::move(options));
        m_server->start();
    }

    QString baseUrl() const { return QString::fromStdString(m_server->baseUrl()); }
    std::filesystem::path dataFolder() const { return m_folder.path().toStdString(); }
    void stop() { m_server->stop(); }
    // Moves the server's clock on.
    void advanceClock(std::chrono::seconds by) { *m_clockOffset += by.count(); }

private:
    QTemporaryDir m_folder;
    std::shared_ptr<std::atomic<long long>> m_clockOffset = std::make_shared<std::atomic<long long>>(0);
    std::unique_ptr<server::Server> m_server;
};

class BackendTest : public ::testing::Test {
protected:
    std::shared_ptr<HttpKivoruApiClient> clientWith(BackendTimeouts limits)
    {
        return std::make_shared<HttpKivoruApiClient>(backend.baseUrl(), std::make_shared<TokenStore>(), limits);
    }

    // Registers an account and signs in; the token is then in the client's store.
    void signUpAndIn(const QString &email = QStringLiteral("dana@example.org"))
    {
        resultOf(client->registerAccount(email, password));
        resultOf(client->login(email, password));
    }

    TestBackend backend;
    std::shared_ptr<HttpKivoruApiClient> client = clientWith(roomyLimits());
    const QString password = QStringLiteral("correct horse");
};

// An answer a test changes between calls; the handler reads it on the server's threads.
class ChangingAnswer {
public:
    void set(int status, std::string body, std::string contentType = "application/json")
    {
        std::lock_guard lock(m_state->mutex);
        m_state->status = status;
        m_state->body = std::move(body);
        m_state->contentType = std::move(contentType);
    }

    FakeHttpServer::Handler handler() const
    {
        return [state = m_state](const httplib::Request &, httplib::Response &response) {
            std::lock_guard lock(state->mutex);
            response.status = state->status;
            response.set_content(state->body, state->contentType.c_str());
        };
    }

private:
    struct State {
        std::mutex mutex;
        int status = 200;
        std::string body;
        std::string contentType;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

// The client against a scripted HTTP server, for what the real server does not serve or
// cannot be made to send (media, chosen answers of fixed paths, broken bytes).
class ScriptedBackendTest : public ::testing::Test {
protected:
    std::shared_ptr<HttpKivoruApiClient> clientWith(BackendTimeouts limits)
    {
        return std::make_shared<HttpKivoruApiClient>(server.baseUrl().toString() + QStringLiteral("/api"),
                                                     std::make_shared<TokenStore>(), limits);
    }

    FakeHttpServer server;
    std::shared_ptr<HttpKivoruApiClient> client = clientWith(roomyLimits());
};

// Runs a task to its end, ignoring its value.
template <typename T> void finish(QCoro::Task<T> task)
{
    runTask([](QCoro::Task<T> inner) -> QCoro::Task<> { co_await std::move(inner); }(std::move(task)));
}

// The error a task ends with: none (and a failed check) when it succeeds or fails otherwise.
template <typename E, typename T> std::optional<E> failureOf(QCoro::Task<T> task)
{
    try {
        finish(std::move(task));
    } catch (const E &error) {
        return error;
    } catch (const std::exception &error) {
        ADD_FAILURE() << "failed with another error: " << error.what();
        return std::nullopt;
    }
    ADD_FAILURE() << "the call succeeded";
    return std::nullopt;
}

// Everything one listener of a stream got, once it ended (or the wait ran out).
struct StreamOutcome {
    std::vector<QString> lines;
    std::exception_ptr error;
    bool done = false;

    // The error the stream ended with, when it is of type E.
    template <typename E> std::optional<E> errorAs() const
    {
        try {
            if (error)
                std::rethrow_exception(error);
        } catch (const E &typed) {
            return typed;
        } catch (...) {
        }
        return std::nullopt;
    }
};

inline StreamOutcome collect(const Stream<QString> &stream, int waitMs = 5000)
{
    auto outcome = std::make_shared<StreamOutcome>();
    Subscription subscription = stream.listen([outcome](const QString &line) { outcome->lines.push_back(line); },
                                              [outcome](std::exception_ptr error) { outcome->error = error; },
                                              [outcome] { outcome->done = true; });
    waitUntil([&] { return outcome->done; }, waitMs);
    return *outcome;
}

inline std::string text(const QString &value)
{
    return value.toStdString();
}

} // namespace kivoru::test

inline void PrintTo(const QString &value, std::ostream *out)
{
    *out << '"' << value.toStdString() << '"';
}
