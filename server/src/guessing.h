#pragma once

#include "kivoru_server/server.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace kivoru::server {

// Token buckets by key ("<what>|<address or account>"), on the server's clock. Buckets that have
// filled up again are forgotten, so the table stays as small as the recent traffic.
class RateLimiter {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    // Takes one attempt from the key's bucket: nothing when allowed, else how long until the next
    // attempt will be.
    std::optional<std::chrono::milliseconds> take(const std::string &key, const RateLimit &limit, TimePoint now);

private:
    struct Bucket {
        double tokens = 0;
        TimePoint updated;
        RateLimit limit;
    };
    void forgetFullBuckets(TimePoint now);

    std::mutex m_mutex;
    std::unordered_map<std::string, Bucket> m_buckets;
    std::size_t m_pruneAt = 4096;
};

// Whether an account with these consecutive failed sign-ins may try again now.
struct SignInWait {
    bool untilReset = false;           // maximumFailures reached: only a password reset helps
    std::chrono::milliseconds wait{0}; // otherwise, how long it must still wait (0: it may try)
};
SignInWait signInWait(const GuessingLimits &limits, int failures, std::int64_t lastFailureMs, std::int64_t nowMs);
// True when this failure (the count including it) starts a lockout.
bool startsLockout(const GuessingLimits &limits, int failures);

// At most `slots` password hashes run at once; the others wait in the order they came, so that
// a crowd of sign-ins costs the memory of a few hashes, not of one per worker thread.
class HashingQueue {
public:
    explicit HashingQueue(std::size_t slots); // 0: one per core this process may use

    template <class Work> auto run(Work work)
    {
        Turn turn(*this);
        return work();
    }
    std::size_t slots() const { return m_slots; }

private:
    struct Turn {
        explicit Turn(HashingQueue &queue) : m_queue(queue) { m_queue.enter(); }
        ~Turn() { m_queue.leave(); }
        HashingQueue &m_queue;
    };
    void enter();
    void leave();

    std::size_t m_slots;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::uint64_t m_nextTicket = 0;
    std::uint64_t m_serving = 0;
    std::size_t m_running = 0;
};

} // namespace kivoru::server
