// Sign-in throughput and latency of kivoru-server with 50 clients signing in at once, each from
// its own loopback address and into its own account (as 50 devices would), so the limits on
// guessing stay out of the way. Prints sign-ins per second and the 50th and 99th percentile
// latency of one sign-in. Arg 0: Argon2id at the server's own cost (64 MiB); arg 1: the minimum
// cost, which leaves what the server does around the hash.

#include "kivoru_server/server.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int clients = 50;

std::string fromAddress(int client)
{
    return "127.0.1." + std::to_string(client + 1);
}

// One request on a new connection from the given loopback address; gives the status or -1.
int exchange(int port, const std::string &from, const std::string &request)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    timeval limit{60, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    sockaddr_in source{};
    source.sin_family = AF_INET;
    ::inet_pton(AF_INET, from.c_str(), &source.sin_addr);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(static_cast<std::uint16_t>(port));
    ::inet_pton(AF_INET, "127.0.0.1", &target.sin_addr);
    int status = -1;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&source), sizeof source) == 0 &&
        ::connect(fd, reinterpret_cast<sockaddr *>(&target), sizeof target) == 0 &&
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
        std::string answer;
        char chunk[4096];
        ssize_t n;
        while ((n = ::recv(fd, chunk, sizeof chunk, 0)) > 0) {
            answer.append(chunk, static_cast<std::size_t>(n));
        }
        if (answer.rfind("HTTP/1.1 ", 0) == 0 && answer.size() >= 12) {
            status = std::atoi(answer.c_str() + 9);
        }
    }
    ::close(fd);
    return status;
}

std::string post(const std::string &path, const std::string &type, const std::string &body)
{
    return "POST /api" + path + " HTTP/1.1\r\nHost: bench\r\nConnection: close\r\nContent-Type: " + type +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string email(int client)
{
    return "bench" + std::to_string(client) + "@example.com";
}

double percentile(std::vector<double> values, double fraction)
{
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

// The server logs every request to standard output; the benchmark's report goes there too, but
// only after the function has returned.
class QuietStandardOutput {
public:
    QuietStandardOutput() : m_previous(std::cout.rdbuf(m_sink.rdbuf())) {}
    ~QuietStandardOutput() { std::cout.rdbuf(m_previous); }

private:
    std::ostringstream m_sink;
    std::streambuf *m_previous;
};

void BM_SignInAt50Clients(benchmark::State &state)
{
    const QuietStandardOutput quiet;
    const auto folder = std::filesystem::temp_directory_path() / ("kivoru-sign-in-bench-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    {
        kivoru::server::ServerOptions options;
        options.dataDirectory = folder;
        options.port = 0;
        options.fastPasswordHashing = state.range(0) == 1;
        kivoru::server::Server server(options);
        const int port = server.start();
        for (int client = 0; client < clients; ++client) {
            const int status = exchange(port, fromAddress(client),
                                        post("/auth/register", "application/json",
                                             R"({"email": ")" + email(client) + R"(", "password": "secret1"})"));
            if (status != 201) {
                state.SkipWithError("registration failed");
                return;
            }
        }

        std::vector<double> latenciesMs;
        std::int64_t signIns = 0;
        std::atomic<int> failures{0};
        for (auto _ : state) {
            std::vector<std::vector<double>> perClient(clients);
            std::vector<std::thread> threads;
            std::atomic<bool> go{false};
            for (int client = 0; client < clients; ++client) {
                threads.emplace_back([&, client] {
                    const std::string request =
                        post("/auth/login?remember_me=true", "application/x-www-form-urlencoded",
                             "username=" + email(client) + "&password=secret1");
                    while (!go) {
                        std::this_thread::yield();
                    }
                    const auto start = Clock::now();
                    failures += exchange(port, fromAddress(client), request) != 200;
                    perClient[static_cast<std::size_t>(client)].push_back(
                        std::chrono::duration<double, std::milli>(Clock::now() - start).count());
                });
            }
            go = true;
            for (auto &thread : threads) {
                thread.join();
            }
            for (const auto &values : perClient) {
                latenciesMs.insert(latenciesMs.end(), values.begin(), values.end());
            }
            signIns += clients;
        }
        if (failures > 0) {
            state.SkipWithError("some sign-ins failed");
        }
        state.counters["sign_ins_per_s"] =
            benchmark::Counter(static_cast<double>(signIns), benchmark::Counter::kIsRate);
        state.counters["p50_ms"] = percentile(latenciesMs, 0.50);
        state.counters["p99_ms"] = percentile(latenciesMs, 0.99);
        server.stop();
    }
    std::filesystem::remove_all(folder);
}

// Each iteration is one round of 50 sign-ins at once; the accounts' limit of ten quick sign-ins
// bounds the rounds.
BENCHMARK(BM_SignInAt50Clients)->Arg(0)->Arg(1)->Iterations(4)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
