/*
 * Collects requests from many sockets on one epoll thread and gives a connection to a worker only
 * when its request can be read, so that slow clients do not occupy workers. admit() takes a socket
 * from the accepting thread, m_incoming carries it to the waiting thread, m_waiting holds it while
 * bytes arrive, and m_ready passes it to serve(), where httplib reads it through GateStream. A
 * connection kept alive, or one whose leftover input must be dropped, then returns through
 * m_incoming. The unique_ptr moves along this path, so one thread owns a connection at a time.
 * stop() ends the waiting thread first, then the workers, then closes what is left in the queues.
 */
#include "connection_gate.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <unordered_map>
#include <vector>

namespace kivoru::server {

namespace {

using Clock = std::chrono::steady_clock;

// After a refusal the rest of what the client sends is read and dropped for a while, so that it
// reads the answer instead of a reset connection.
constexpr auto lingerTime = std::chrono::milliseconds(1000);
// Ends the dropping early for a client that sends a lot within the linger time.
constexpr std::size_t lingerBytes = 16 * 1024 * 1024;
constexpr auto writeTimeout = std::chrono::seconds(5);
// Used in serve() to close the connection, and given to httplib as its own maximum.
constexpr std::size_t requestsPerConnection = 100;

// Set by a handler through closeAfterThisAnswer() and read by serve() on the same worker thread;
// serve() resets it before each request, so it cannot carry over to another connection.
thread_local bool t_closeAfter = false;

// The fields have no lock, because only the thread holding the unique_ptr touches them. Destroying
// a Connection does not close its socket or free its address's place: release() has to run first.
struct Connection {
    int fd = -1;
    std::string address;
    int port = 0;
    bool counted = false; // holds one of its address's places
    std::string buffer;   // received; [consumed, size) not yet read by httplib
    std::size_t consumed = 0;
    std::size_t scanned = 0; // the head's end was not found before here
    bool started = false;    // a byte of the current request has arrived
    bool draining = false;
    bool closeAfter = false; // the request's body will not be read, or the client sends no more
    std::size_t drained = 0;
    std::size_t requests = 0;
    // What it limits depends on the phase: the first request's arrival, the idle time between
    // requests, or the lingering. expire() acts on it.
    Clock::time_point deadline;
    // Set with the first byte and kept while a worker reads, so a body that follows "100 Continue"
    // shares the time of its head.
    Clock::time_point requestDeadline;
};

std::string lower(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

std::string_view trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// If the peer cannot be found out, the address stays empty and the port unchanged; such
// connections are counted together under the empty text.
void peerOf(int fd, std::string &address, int &port)
{
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    char text[INET6_ADDRSTRLEN] = "";
    if (::getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &length) == 0) {
        if (peer.ss_family == AF_INET) {
            const auto *v4 = reinterpret_cast<const sockaddr_in *>(&peer);
            ::inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
            port = ntohs(v4->sin_port);
        } else if (peer.ss_family == AF_INET6) {
            const auto *v6 = reinterpret_cast<const sockaddr_in6 *>(&peer);
            ::inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
            port = ntohs(v6->sin6_port);
        }
    }
    address = text;
}

// Waits until the socket is ready for the events, the time is up or the gate stops.
bool waitFor(int fd, int stopFd, short events, Clock::duration timeout)
{
    // Less than one whole millisecond left counts as time up.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(timeout).count();
    if (ms <= 0) {
        return false;
    }
    pollfd fds[2] = {{fd, events, 0}, {stopFd, POLLIN, 0}};
    int ready;
    do {
        // One wait lasts at most 60 seconds, even for a longer timeout; then it counts as not
        // ready.
        ready = ::poll(fds, 2, static_cast<int>(std::min<long long>(ms, 60'000)));
    } while (ready < 0 && errno == EINTR);
    // Stopping wins even when the socket is ready too. Hang-up and error count as ready, so that
    // the recv or send that follows reports them.
    return ready > 0 && fds[1].revents == 0 && (fds[0].revents & (events | POLLHUP | POLLERR)) != 0;
}

// httplib reads the request from the waiting room's buffer and, only for a body sent after
// "100 Continue", from the socket until the request's deadline.
class GateStream final : public httplib::Stream {
public:
    GateStream(Connection &connection, int stopFd) : m_c(connection), m_stopFd(stopFd) {}

    bool is_readable() const override
    {
        // Buffered bytes must count as readable: the socket itself may stay silent once the whole
        // request has been received.
        return m_c.consumed < m_c.buffer.size() ||
               waitFor(m_c.fd, m_stopFd, POLLIN, m_c.requestDeadline - Clock::now());
    }
    bool is_writable() const override { return waitFor(m_c.fd, m_stopFd, POLLOUT, writeTimeout); }

    ssize_t read(char *ptr, size_t size) override
    {
        if (m_c.consumed < m_c.buffer.size()) {
            // Gives only what the buffer still holds, which may be less than asked: 10 bytes left
            // and a size of 4096 give 10. The next call goes to the socket.
            const std::size_t n = std::min(size, m_c.buffer.size() - m_c.consumed);
            std::memcpy(ptr, m_c.buffer.data() + m_c.consumed, n);
            m_c.consumed += n;
            return static_cast<ssize_t>(n);
        }
        if (!waitFor(m_c.fd, m_stopFd, POLLIN, m_c.requestDeadline - Clock::now())) {
            return -1;
        }
        const ssize_t n = ::recv(m_c.fd, ptr, size, 0);
        // Zero is passed on as the end of the stream; errors become -1.
        return n < 0 ? -1 : n;
    }

    ssize_t write(const char *ptr, size_t size) override
    {
        // The socket is non-blocking, so one send may take only a part. The loop goes on until
        // everything is sent, and the write timeout applies to each wait, not to the whole answer.
        std::size_t done = 0;
        while (done < size) {
            // Without MSG_NOSIGNAL, writing to a connection the client has closed would raise
            // SIGPIPE, which by default ends the process.
            const ssize_t n = ::send(m_c.fd, ptr + done, size - done, MSG_NOSIGNAL);
            if (n > 0) {
                done += static_cast<std::size_t>(n);
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) &&
                       waitFor(m_c.fd, m_stopFd, POLLOUT, writeTimeout)) {
                continue;
            } else {
                return -1;
            }
        }
        return static_cast<ssize_t>(done);
    }

    void get_remote_ip_and_port(std::string &ip, int &port) const override
    {
        ip = m_c.address;
        port = m_c.port;
    }

    void get_local_ip_and_port(std::string &ip, int &port) const override
    {
        sockaddr_storage local{};
        socklen_t length = sizeof local;
        char text[INET6_ADDRSTRLEN] = "";
        port = 0;
        if (::getsockname(m_c.fd, reinterpret_cast<sockaddr *>(&local), &length) == 0) {
            if (local.ss_family == AF_INET) {
                const auto *v4 = reinterpret_cast<const sockaddr_in *>(&local);
                ::inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
                port = ntohs(v4->sin_port);
            } else if (local.ss_family == AF_INET6) {
                const auto *v6 = reinterpret_cast<const sockaddr_in6 *>(&local);
                ::inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
                port = ntohs(v6->sin6_port);
            }
        }
        ip = text;
    }

    socket_t socket() const override { return m_c.fd; }

private:
    Connection &m_c;
    int m_stopFd;
};

// Every accepted socket goes straight to the gate, on the accepting thread.
class HandOver final : public httplib::TaskQueue {
public:
    // Runs the task in place, so whatever it does holds up accepting. It only leads to admit(),
    // which does not wait for the client.
    void enqueue(std::function<void()> fn) override { fn(); }
    // Nothing is queued and no thread is owned, so there is nothing to wait for.
    void shutdown() override {}
};

} // namespace

class GatedHttpServer::Gate {
public:
    Gate(GatedHttpServer &http, const ConnectionLimits &limits, std::size_t maxBodyBytes, Note note)
        : m_http(http), m_limits(limits), m_maxBody(maxBodyBytes), m_note(std::move(note))
    {
        m_epoll = ::epoll_create1(EPOLL_CLOEXEC);
        m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        m_stopFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (m_epoll < 0 || m_wake < 0 || m_stopFd < 0) {
            // The destructor does not run when the constructor throws, so handles already opened
            // are closed here.
            closeHandles();
            throw std::runtime_error(std::string("cannot set up the connection gate: ") + std::strerror(errno));
        }
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.fd = m_wake;
        ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_wake, &event);
        // The threads start last, after the handles exist and the wake handle is registered, since
        // waitLoop() uses both at once.
        m_waiter = std::thread([this] { waitLoop(); });
        // At least one worker starts even when the limit says 0; otherwise ready requests would
        // never be answered.
        for (std::size_t i = 0; i < std::max<std::size_t>(1, m_limits.workerThreads); ++i) {
            m_workers.emplace_back([this] { workLoop(); });
        }
    }

    ~Gate() { stop(); }

    void admit(int fd)
    {
        auto c = std::make_unique<Connection>();
        c->fd = fd;
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        int yes = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        peerOf(fd, c->address, c->port);
        // Covers a client that connects and sends nothing; the first byte starts a new period in
        // readable().
        c->deadline = Clock::now() + m_limits.requestReadTimeout;
        bool refused = false;
        {
            std::lock_guard lock(m_countMutex);
            auto &count = m_perAddress[c->address];
            if (count >= m_limits.maxConnectionsPerAddress) {
                // A refused connection is not counted, so release() will not take away a place it
                // never had.
                refused = true;
            } else {
                ++count;
                c->counted = true;
            }
        }
        if (refused) {
            // The refusal is sent from the accepting thread, but the connection still goes to the
            // waiting room, which drops its remaining input and closes it.
            refuse(*c, 429, "Too Many Requests", "Too many connections from this address", "Retry-After: 1\r\n");
        }
        toWaitingRoom(std::move(c));
    }

    void stop()
    {
        // Runs from closeConnections() and again from the destructor; the second call does
        // nothing.
        if (m_stopped) {
            return;
        }
        m_stopped = true;
        {
            // The flag changes under the mutex so that a worker cannot test it, miss the change
            // and then sleep through the notification.
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        const std::uint64_t one = 1;
        // Nobody reads this handle, so it stays readable and ends the poll of each worker, not
        // just of the first one. The wake handle then brings the waiting thread out of epoll_wait.
        [[maybe_unused]] auto ignored = ::write(m_stopFd, &one, sizeof one);
        ignored = ::write(m_wake, &one, sizeof one);
        if (m_waiter.joinable()) {
            // After this no more connections are moved to m_ready, because only the waiting thread
            // does that.
            m_waiter.join();
        }
        m_readyChanged.notify_all();
        for (auto &worker : m_workers) {
            worker.join();
        }
        m_workers.clear();
        // The threads are gone, so the leftovers belong to nobody else. Handles are closed last,
        // as the threads used them until they ended.
        for (auto &c : m_ready) {
            release(*c);
        }
        m_ready.clear();
        for (auto &c : m_incoming) {
            release(*c);
        }
        m_incoming.clear();
        closeHandles();
    }

private:
    void closeHandles()
    {
        for (int *fd : {&m_epoll, &m_wake, &m_stopFd}) {
            if (*fd >= 0) {
                ::close(*fd);
                *fd = -1;
            }
        }
    }

    // Can be called from the accepting thread and from workers. They do not touch m_waiting but
    // leave the connection in m_incoming and wake its owner.
    void toWaitingRoom(std::unique_ptr<Connection> c)
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping) {
                // Once stopping, nobody would collect the connection, so it is closed here.
                // m_countMutex is taken while m_mutex is held; taking them in the opposite order
                // elsewhere could deadlock.
                release(*c);
                return;
            }
            m_incoming.push_back(std::move(c));
        }
        const std::uint64_t one = 1;
        [[maybe_unused]] auto ignored = ::write(m_wake, &one, sizeof one);
    }

    // Closes the socket and gives back its address's place. Both parts reset their mark, so a
    // second call does nothing.
    void release(Connection &c)
    {
        if (c.fd >= 0) {
            ::close(c.fd);
            c.fd = -1;
        }
        if (c.counted) {
            std::lock_guard lock(m_countMutex);
            const auto found = m_perAddress.find(c.address);
            // Addresses without connections are erased, so the map does not grow with each address
            // ever seen.
            if (found != m_perAddress.end() && --found->second == 0) {
                m_perAddress.erase(found);
            }
            c.counted = false;
        }
    }

    // Answers with a short JSON refusal, then reads and drops what still comes for a while.
    void refuse(Connection &c, int status, const char *reason, const std::string &detail,
                const std::string &extraHeaders = {})
    {
        const std::string body = "{\"detail\":\"" + detail + "\"}";
        const std::string answer =
            "HTTP/1.1 " + std::to_string(status) + " " + reason +
            "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
            "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body;
        // Sent once without waiting, because this runs on the accepting or the waiting thread; a
        // client whose socket buffer is full may miss the answer.
        [[maybe_unused]] auto sent = ::send(c.fd, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        ::shutdown(c.fd, SHUT_WR);
        startDraining(c);
        // The note is called from the accepting thread as well as the waiting thread, so it must
        // cope with both.
        if (m_note) {
            m_note("Refused a request from " + c.address + ": " + std::to_string(status) + " (" + detail + ")");
        }
    }

    // Frees the request's memory, since only the number of dropped bytes matters from here on. A
    // counted connection keeps its address's place until release().
    void startDraining(Connection &c)
    {
        c.draining = true;
        c.drained = 0;
        c.buffer.clear();
        c.buffer.shrink_to_fit();
        c.consumed = 0;
        c.deadline = Clock::now() + lingerTime;
    }

    // Erasing the entry destroys a Connection it still holds, so callers move the unique_ptr out
    // first.
    void forget(int fd)
    {
        ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, fd, nullptr);
        m_waiting.erase(fd);
    }

    // For connections in the waiting room only. References to the connection are dead afterwards,
    // and an unknown descriptor is ignored.
    void close(int fd)
    {
        const auto found = m_waiting.find(fd);
        if (found == m_waiting.end()) {
            return;
        }
        auto c = std::move(found->second);
        forget(fd);
        release(*c);
    }

    // more: keep collecting. ready: a worker may take it. refused: an answer has gone out and the
    // connection is draining.
    enum class Progress { more, ready, refused };

    // Whether the buffer holds a whole request that httplib may read without waiting.
    Progress examine(Connection &c)
    {
        const std::string_view view = std::string_view(c.buffer).substr(c.consumed);
        if (view.empty()) {
            return Progress::more;
        }
        // Goes back three bytes because the blank line may be split between two receives: with
        // "\r\n\r" at the old end, only the "\n" is new. Starting near the old end also spares
        // searching the whole head again.
        const auto from = c.scanned > 3 ? c.scanned - 3 : 0;
        const auto end = view.find("\r\n\r\n", from);
        // A head that ends beyond the limit is treated like an unfinished one; the buffer then
        // exceeds the limit as well, so it is refused just below.
        if (end == std::string_view::npos || end + 4 > m_limits.maxHeaderBytes) {
            c.scanned = view.size();
            if (view.size() > m_limits.maxHeaderBytes) {
                refuse(c, 431, "Request Header Fields Too Large",
                       "The request head is larger than " + std::to_string(m_limits.maxHeaderBytes) + " bytes");
                return Progress::refused;
            }
            return Progress::more;
        }
        const std::string_view head = view.substr(0, end);
        std::size_t lines = 0;
        std::optional<std::uint64_t> length;
        bool unreadBody = false;
        bool expectContinue = false;
        // The search starts after the request line, which does not count as a header line.
        std::size_t lineStart = head.find("\r\n");
        while (lineStart != std::string_view::npos) {
            lineStart += 2;
            const auto lineEnd = head.find("\r\n", lineStart);
            const std::string_view line = head.substr(
                lineStart, lineEnd == std::string_view::npos ? std::string_view::npos : lineEnd - lineStart);
            lineStart = lineEnd;
            // Counted before the colon is looked for, so lines without one count too.
            if (++lines > m_limits.maxHeaderCount) {
                refuse(c, 431, "Request Header Fields Too Large",
                       "The request has more than " + std::to_string(m_limits.maxHeaderCount) + " header lines");
                return Progress::refused;
            }
            const auto colon = line.find(':');
            if (colon == std::string_view::npos) {
                continue;
            }
            const std::string name = lower(trim(line.substr(0, colon)));
            const std::string_view value = trim(line.substr(colon + 1));
            if (name == "content-length") {
                std::uint64_t parsed = 0;
                const bool digits =
                    !value.empty() && value.size() <= 18 &&
                    std::all_of(value.begin(), value.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
                if (digits) {
                    parsed = std::stoull(std::string(value));
                }
                // A repeated Content-Length passes only with the same value; with two different
                // ones the end of the request would be ambiguous.
                if (!digits || (length && *length != parsed)) {
                    refuse(c, 400, "Bad Request", "The request's Content-Length is not valid");
                    return Progress::refused;
                }
                length = parsed;
            } else if (name == "transfer-encoding") {
                unreadBody = true;
            } else if (name == "content-encoding" && lower(value) != "identity") {
                unreadBody = true;
            } else if (name == "expect") {
                expectContinue = lower(value) == "100-continue";
            }
        }
        if (length && *length > m_maxBody) {
            unreadBody = true;
        }
        if (unreadBody) {
            // The handler refuses such a request before reading its body.
            c.closeAfter = true;
            return Progress::ready;
        }
        // Head, blank line and body must all be there: with end = 200 and a length of 50, 254
        // bytes are needed. A client expecting "100 Continue" holds its body back until answered,
        // so waiting for it here would only run into the deadline.
        if (expectContinue || view.size() >= end + 4 + length.value_or(0)) {
            return Progress::ready;
        }
        return Progress::more;
    }

    // Empties the socket into the buffer, or drops the input while draining, and then judges the
    // result. It may close the connection or pass it on, so callers must not use the reference
    // afterwards.
    void readable(Connection &c)
    {
        char chunk[16 * 1024];
        bool peerClosed = false;
        while (true) {
            const ssize_t n = ::recv(c.fd, chunk, sizeof chunk, 0);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                break;
            }
            if (n == 0) {
                peerClosed = true;
                break;
            }
            if (n < 0) {
                close(c.fd);
                return;
            }
            if (c.draining) {
                c.drained += static_cast<std::size_t>(n);
                if (c.drained > lingerBytes) {
                    close(c.fd);
                    return;
                }
                continue;
            }
            // Only the first byte sets the deadline. Later bytes do not extend it, so a client
            // sending one byte at a time still runs out of time.
            if (!c.started) {
                c.started = true;
                c.requestDeadline = Clock::now() + m_limits.requestReadTimeout;
                c.deadline = c.requestDeadline;
            }
            c.buffer.append(chunk, static_cast<std::size_t>(n));
            // Bounds the memory per connection. Bytes left in the socket are reported again,
            // because epoll is used level-triggered.
            if (c.buffer.size() - c.consumed > m_limits.maxHeaderBytes + m_maxBody) {
                break; // examine decides; nothing more is needed
            }
        }
        if (c.draining) {
            if (peerClosed) {
                close(c.fd);
            }
            return;
        }
        if (peerClosed) {
            // A client that has sent its whole request and closed its side still gets the answer.
            c.closeAfter = true;
        }
        // After the client has closed its side an incomplete request can never be completed, so it
        // is closed without an answer.
        if (advance(c) == Progress::more && peerClosed) {
            close(c.fd);
        }
    }

    // On ready the connection belongs to a worker: the caller must not touch it any more.
    Progress advance(Connection &c)
    {
        const Progress progress = examine(c);
        switch (progress) {
        case Progress::more:
        case Progress::refused: // draining now
            return progress;
        case Progress::ready: {
            // The descriptor is copied first: once the connection is in m_ready, a worker may
            // finish and destroy it at any moment.
            const int fd = c.fd;
            auto owned = std::move(m_waiting.at(fd));
            // Leaves epoll before the hand-over; otherwise the waiting thread would be woken by
            // the same bytes or hang-up that the worker is dealing with.
            forget(fd);
            {
                std::lock_guard lock(m_mutex);
                m_ready.push_back(std::move(owned));
            }
            m_readyChanged.notify_one();
            return progress;
        }
        }
        return progress;
    }

    void waitLoop()
    {
        std::vector<epoll_event> events(256);
        // The only thread that touches m_waiting, which is why that map has no lock. Each round
        // sleeps until input or the nearest deadline, handles the events and then closes what is
        // overdue.
        while (!m_stopping) {
            auto timeout = std::chrono::milliseconds(1000);
            const auto now = Clock::now();
            for (const auto &[fd, c] : m_waiting) {
                // The extra millisecond makes up for truncation: 0.4 ms left would become 0 and
                // the loop would spin until the deadline. The sleep is at most one second, and an
                // overdue deadline gives 0 below.
                timeout = std::min(timeout, std::chrono::duration_cast<std::chrono::milliseconds>(
                                                c->deadline - now + std::chrono::milliseconds(1)));
            }
            const int n = ::epoll_wait(m_epoll, events.data(), static_cast<int>(events.size()),
                                       static_cast<int>(std::max<long long>(0, timeout.count())));
            for (int i = 0; i < n && !m_stopping; ++i) {
                const int fd = events[static_cast<std::size_t>(i)].data.fd;
                if (fd == m_wake) {
                    std::uint64_t count = 0;
                    // Reading resets the counter; unread, the handle would keep epoll_wait
                    // returning at once.
                    [[maybe_unused]] auto ignored = ::read(m_wake, &count, sizeof count);
                    takeIncoming();
                    continue;
                }
                const auto found = m_waiting.find(fd);
                if (found != m_waiting.end()) {
                    readable(*found->second);
                }
            }
            expire();
        }
        for (auto &[fd, c] : m_waiting) {
            release(*c);
        }
        m_waiting.clear();
    }

    void takeIncoming()
    {
        std::vector<std::unique_ptr<Connection>> incoming;
        {
            std::lock_guard lock(m_mutex);
            // Takes the whole list in one step, so several wake-ups that merged into one lose
            // nothing, and the lock is not held while requests are examined.
            incoming.swap(m_incoming);
        }
        for (auto &c : incoming) {
            const int fd = c->fd;
            epoll_event event{};
            event.events = EPOLLIN | EPOLLRDHUP;
            event.data.fd = fd;
            if (::epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &event) != 0) {
                release(*c);
                continue;
            }
            // Needed because c is empty after the move. After advance() the connection may belong
            // to a worker, so ref is not used again.
            Connection &ref = *c;
            m_waiting.emplace(fd, std::move(c));
            if (!ref.draining) {
                advance(ref); // a pipelined request may be complete already
            }
        }
    }

    void expire()
    {
        const auto now = Clock::now();
        // The descriptors are collected first, because closing erases entries from the map being
        // walked.
        std::vector<int> due;
        for (const auto &[fd, c] : m_waiting) {
            if (c->deadline <= now) {
                due.push_back(fd);
            }
        }
        for (const int fd : due) {
            Connection &c = *m_waiting.at(fd);
            // Only a request that has begun gets an answer. Idle connections and those done
            // lingering are closed silently.
            if (!c.draining && c.started) {
                refuse(c, 408, "Request Timeout", "The request did not arrive in time");
                // A client this slow gets no lingering.
                close(fd);
            } else {
                close(fd);
            }
        }
    }

    void workLoop()
    {
        while (true) {
            std::unique_ptr<Connection> c;
            {
                std::unique_lock lock(m_mutex);
                m_readyChanged.wait(lock, [this] { return m_stopping || !m_ready.empty(); });
                // Stopping goes before waiting work; connections still in m_ready are released by
                // stop().
                if (m_stopping) {
                    return;
                }
                c = std::move(m_ready.front());
                m_ready.pop_front();
            }
            serve(std::move(c));
        }
    }

    void serve(std::unique_ptr<Connection> c)
    {
        GateStream stream(*c, m_stopFd);
        t_closeAfter = false;
        ++c->requests;
        // Decided before httplib answers, so that the answer itself can announce the close. The
        // 100th request of a connection is its last.
        const bool closeConnection = c->closeAfter || c->requests >= requestsPerConnection;
        bool connectionClosed = false;
        const bool answered = m_http.serveRequest(stream, closeConnection, connectionClosed);
        // During a stop the connection is closed at once, without lingering.
        if (m_stopping) {
            release(*c);
            return;
        }
        // Tested before the other reasons to close, because unread input may be left: closing at
        // once could reset the connection before the client has read the answer. Only the sending
        // side is shut, and the waiting thread drops the rest.
        if (c->closeAfter || t_closeAfter) {
            ::shutdown(c->fd, SHUT_WR);
            startDraining(*c);
            toWaitingRoom(std::move(c));
            return;
        }
        if (!answered || connectionClosed || closeConnection) {
            release(*c);
            return;
        }
        // Removes just the bytes httplib has read. If 300 bytes were buffered and the request took
        // 200, the other 100 are the start of the next one and are examined in takeIncoming(), as
        // epoll does not report bytes already received.
        c->buffer.erase(0, c->consumed);
        c->consumed = 0;
        c->scanned = 0;
        c->started = false;
        c->deadline = Clock::now() + m_limits.keepAliveTimeout;
        toWaitingRoom(std::move(c));
    }

    GatedHttpServer &m_http;
    ConnectionLimits m_limits;
    std::size_t m_maxBody;
    Note m_note;
    int m_epoll = -1;
    // Written after additions to m_incoming and when stopping; the only handle in the epoll set
    // that is not a connection.
    int m_wake = -1;
    int m_stopFd = -1; // readable once stopping: ends every wait of the workers
    std::atomic<bool> m_stopping{false};
    // Used by stop() alone and not atomic, so calls of stop() must not overlap.
    bool m_stopped = false;

    std::mutex m_mutex; // m_incoming, m_ready
    std::vector<std::unique_ptr<Connection>> m_incoming;
    // Served in the order in which the requests became complete.
    std::deque<std::unique_ptr<Connection>> m_ready;
    std::condition_variable m_readyChanged;

    std::mutex m_countMutex;
    // Open connections by address, kept under m_countMutex; draining ones still count if they held
    // a place.
    std::unordered_map<std::string, std::size_t> m_perAddress;

    std::unordered_map<int, std::unique_ptr<Connection>> m_waiting; // the waiting thread's own
    std::thread m_waiter;
    std::vector<std::thread> m_workers;
};

GatedHttpServer::GatedHttpServer(const ConnectionLimits &limits, std::size_t maxBodyBytes, Note note)
    : m_gate(std::make_unique<Gate>(*this, limits, maxBodyBytes, std::move(note)))
{
    // httplib hands each accepted socket to this queue and deletes the queue itself when listening
    // ends.
    new_task_queue = [] { return new HandOver; };
    const auto keepAlive = std::chrono::duration_cast<std::chrono::seconds>(limits.keepAliveTimeout).count();
    // httplib takes whole seconds, so a timeout of 500 ms would become 0 and is raised to 1. The
    // idle time itself is kept by the gate, with the exact value.
    set_keep_alive_timeout(std::max<long long>(1, keepAlive));
    set_keep_alive_max_count(requestsPerConnection);
}

GatedHttpServer::~GatedHttpServer()
{
    // The workers call back into this object, so they have to end before any part of it is
    // destroyed.
    closeConnections();
}

void GatedHttpServer::closeConnections()
{
    m_gate->stop();
}

// Needs a bound socket. Calling listen again on a socket that already listens replaces its queue
// length on Linux.
void GatedHttpServer::widenBacklog()
{
    ::listen(svr_sock_, SOMAXCONN);
}

// To be called by a handler during its request, on the worker's own thread; from another thread it
// would have no effect on that answer.
void GatedHttpServer::closeAfterThisAnswer()
{
    t_closeAfter = true;
}

// Returns at once although nothing is answered yet. From here on the gate owns the socket and
// closes it.
bool GatedHttpServer::process_and_close_socket(socket_t sock)
{
    m_gate->admit(sock);
    return true;
}

// Runs on a worker thread and handles exactly one request; the loop over a connection's requests
// is the gate's, not httplib's.
bool GatedHttpServer::serveRequest(httplib::Stream &stream, bool closeConnection, bool &connectionClosed)
{
    return process_request(stream, closeConnection, connectionClosed, nullptr);
}

} // namespace kivoru::server
