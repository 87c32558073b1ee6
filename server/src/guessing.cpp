/*
 * Limits guessing in three ways: a token bucket for each key, a wait worked out from the count of
 * failures, and a queue that admits a bounded number of threads at once. RateLimiter and
 * HashingQueue guard their state with a mutex; signInWait and startsLockout depend on their
 * arguments alone. Those two repeat the same lockout condition and must change together.
 */
#include "guessing.h"

#include <sched.h>

#include <algorithm>
#include <cmath>
#include <thread>

namespace kivoru::server {

std::optional<std::chrono::milliseconds> RateLimiter::take(const std::string &key, const RateLimit &limit,
                                                           TimePoint now)
{
    // At least 1 ms, since the refill below divides by it.
    const double every = static_cast<double>(std::max<std::int64_t>(1, limit.every.count()));
    std::lock_guard lock(m_mutex);
    if (m_buckets.size() >= m_pruneAt) {
        forgetFullBuckets(now);
        // What cannot be forgotten yet is recent traffic: look again only after as much more.
        m_pruneAt = std::max<std::size_t>(4096, m_buckets.size() * 2);
    }
    auto [found, fresh] = m_buckets.try_emplace(key, Bucket{static_cast<double>(limit.burst), now, limit});
    Bucket &bucket = found->second;
    // A time older than the last update adds nothing and does not move the bucket back.
    if (!fresh && now > bucket.updated) {
        const double elapsed =
            static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(now - bucket.updated).count());
        bucket.tokens = std::min(static_cast<double>(limit.burst), bucket.tokens + elapsed / every);
        bucket.updated = now;
    }
    if (bucket.tokens >= 1.0) {
        bucket.tokens -= 1.0;
        return std::nullopt;
    }
    // Time until one whole token: with 0.5 tokens and one token every 1000 ms, 500 ms.
    return std::chrono::milliseconds(static_cast<std::int64_t>(std::ceil((1.0 - bucket.tokens) * every)));
}

// Drops buckets that would be full again, as a new one starts. The caller holds m_mutex.
void RateLimiter::forgetFullBuckets(TimePoint now)
{
    for (auto it = m_buckets.begin(); it != m_buckets.end();) {
        const Bucket &bucket = it->second;
        const auto refill = std::chrono::milliseconds(
            static_cast<std::int64_t>((static_cast<double>(bucket.limit.burst) - bucket.tokens) *
                                      static_cast<double>(bucket.limit.every.count())));
        it = now - bucket.updated >= refill ? m_buckets.erase(it) : std::next(it);
    }
}

SignInWait signInWait(const GuessingLimits &limits, int failures, std::int64_t lastFailureMs, std::int64_t nowMs)
{
    SignInWait result;
    if (failures >= limits.maximumFailures) {
        result.untilReset = true;
        return result;
    }
    std::int64_t waitMs = 0;
    // Strikes at each multiple: with lockoutAfter 5, failures 5 and 10 lock out, while 6 falls
    // through to the growing delay.
    if (limits.lockoutAfter > 0 && failures >= limits.lockoutAfter && failures % limits.lockoutAfter == 0) {
        waitMs = std::chrono::duration_cast<std::chrono::milliseconds>(limits.lockoutDuration).count();
    } else if (failures > limits.freeFailures) {
        // With 3 free failures, a first delay of 1 s and a maximum of 60 s, failure 4 waits 1 s, 5
        // waits 2 s and 10 waits 60 s instead of 64. The cap of 30 bounds the shift.
        const int doublings = std::min(failures - limits.freeFailures - 1, 30);
        const auto first = std::chrono::duration_cast<std::chrono::milliseconds>(limits.firstDelay).count();
        const auto most = std::chrono::duration_cast<std::chrono::milliseconds>(limits.maxDelay).count();
        waitMs = std::min<std::int64_t>(most, first << doublings);
    }
    result.wait = std::chrono::milliseconds(std::max<std::int64_t>(0, lastFailureMs + waitMs - nowMs));
    return result;
}

bool startsLockout(const GuessingLimits &limits, int failures)
{
    return limits.lockoutAfter > 0 && failures >= limits.lockoutAfter && failures % limits.lockoutAfter == 0 &&
           failures < limits.maximumFailures;
}

namespace {

std::size_t usableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) {
        return static_cast<std::size_t>(CPU_COUNT(&set));
    }
    // hardware_concurrency may return 0, which would leave no slot.
    return std::max(1u, std::thread::hardware_concurrency());
}

} // namespace

HashingQueue::HashingQueue(std::size_t slots) : m_slots(slots != 0 ? slots : usableCores()) {}

void HashingQueue::enter()
{
    std::unique_lock lock(m_mutex);
    const std::uint64_t ticket = m_nextTicket++;
    // Tickets are admitted strictly in order; with two slots, ticket 2 waits until 0 or 1 calls
    // leave.
    m_changed.wait(lock, [&] { return ticket == m_serving && m_running < m_slots; });
    ++m_serving;
    ++m_running;
    m_changed.notify_all(); // the next ticket may fit too
}

void HashingQueue::leave()
{
    {
        std::lock_guard lock(m_mutex);
        --m_running;
    }
    // Wakes all, because a single wake-up could reach a thread whose ticket is not next.
    m_changed.notify_all();
}

} // namespace kivoru::server
