// Clients that try to exhaust the server: endless or inflating bodies, floods of headers, and
// connections that are slow, idle or too many.

#include "server_harness.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <memory>
#include <thread>

namespace kivoru::server::testing {
namespace {

using namespace std::chrono_literals;

// Well under the 600 MiB offered as a chunked body and the 160 MiB a compressed one inflates to,
// so a server that held either whole would exceed it.
constexpr std::int64_t memoryBoundMiB = 100;

// The blank line that ends a head is left out, so each test can add its own body headers and then
// close the head itself.
const std::string registerHead = "POST /api/auth/register HTTP/1.1\r\nHost: k\r\nContent-Type: application/json\r\n";

// A gzip stream of `size` zero bytes: tiny on the wire, huge once inflated.
std::string gzipOfZeros(std::size_t size)
{
    // Zeroed fields make zlib use its default allocators; they must be set before deflateInit2
    // reads them.
    z_stream stream{};
    // Window bits of 15 give the largest window, and adding 16 asks for a gzip wrapper instead of
    // a zlib one.
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
    // This one block of 1 MiB is fed again on each pass, so the input is never held whole. The
    // size is thereby rounded up to a full MiB: 160 MiB takes 160 passes.
    const std::string zeros(1 << 20, '\0');
    std::string out;
    char buffer[1 << 16];
    for (std::size_t done = 0; done < size; done += zeros.size()) {
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zeros.data()));
        stream.avail_in = static_cast<uInt>(zeros.size());
        // Only the last block may finish the stream, since no input can follow it. For 160 MiB
        // that is the pass where done is 159 MiB.
        const int flush = done + zeros.size() >= size ? Z_FINISH : Z_NO_FLUSH;
        // A completely filled buffer may mean that more output is pending, so deflate is called
        // again until it leaves room. By then it has also taken all the input of this block.
        do {
            stream.next_out = reinterpret_cast<Bytef *>(buffer);
            stream.avail_out = sizeof buffer;
            deflate(&stream, flush);
            out.append(buffer, sizeof buffer - stream.avail_out);
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    return out;
}

TEST(ServerExhaustion, EndlessChunkedBodyIsRefusedBeforeItIsRead)
{
    ServerHarness harness;
    RawConnection connection(harness.server().port());
    ASSERT_TRUE(connection.connected());
    ASSERT_TRUE(connection.send(registerHead + "Transfer-Encoding: chunked\r\n\r\n"));

    // The chunk size is in hexadecimal: 10000 announces 65536 bytes. With the size line and the
    // closing line break, a frame is 65545 bytes.
    const std::string frame = "10000\r\n" + std::string(0x10000, 'x') + "\r\n";
    constexpr std::uint64_t planned = 600ull * 1024 * 1024;
    std::uint64_t offered = 0;
    // Taken after the frame is built, so the growth measured belongs to the exchange and not to
    // the test's own setup.
    const PeakMemory memory;
    connection.sendUntilAnswered(
        [&]() -> std::string_view {
            // The empty view ends the supply at about 600 MiB, so a server that reads everything
            // still lets the test finish and fail on the checks below.
            if (offered >= planned) {
                return {};
            }
            offered += frame.size();
            return frame;
        },
        20s);
    // A chunked body does not state its length up front, and the server answers that with 411
    // instead of counting as it reads.
    EXPECT_EQ(connection.statusLine(5s), "HTTP/1.1 411 Length Required");
    EXPECT_LT(memory.growthMiB(), memoryBoundMiB);
    EXPECT_EQ(harness.userCount(), 0);
}

TEST(ServerExhaustion, EncodedBodiesAreRefusedUninflated)
{
    ServerHarness harness;
    // Zeros compress by roughly a thousand to one, so 160 MiB becomes well under 1 MiB. The body
    // limit therefore cannot be what refuses it.
    const std::string bomb = gzipOfZeros(160u << 20);
    ASSERT_LT(bomb.size(), 1024u * 1024) << "fits under the body limit";
    // The same gzip bytes go out under each name, since the header alone must decide. The
    // upper-case entry shows that the name is matched without regard to case.
    for (const char *encoding : {"gzip", "deflate", "br", "GZIP"}) {
        SCOPED_TRACE(encoding);
        RawConnection connection(harness.server().port());
        const PeakMemory memory;
        ASSERT_TRUE(connection.send(registerHead + "Content-Encoding: " + encoding +
                                    "\r\nContent-Length: " + std::to_string(bomb.size()) + "\r\n\r\n" + bomb));
        EXPECT_EQ(connection.statusLine(5s), "HTTP/1.1 415 Unsupported Media Type");
        EXPECT_LT(memory.growthMiB(), memoryBoundMiB);
    }
    // "identity" means that nothing was encoded, so this body must pass. The final count of one
    // also shows that none of the refused requests made an account.
    const std::string body = R"({"email": "plain@example.com", "password": "secret1"})";
    RawConnection plain(harness.server().port());
    ASSERT_TRUE(plain.send(registerHead + "Content-Encoding: identity\r\nContent-Length: " +
                           std::to_string(body.size()) + "\r\n\r\n" + body));
    EXPECT_EQ(plain.statusLine(5s), "HTTP/1.1 201 Created");
    EXPECT_EQ(harness.userCount(), 1);
}

TEST(ServerExhaustion, BodyAfterContinueIsRead)
{
    ServerHarness harness;
    const std::string body = R"({"email": "patient@example.com", "password": "secret1"})";
    RawConnection connection(harness.server().port());
    // Only the head is sent here. The body is held back until the server has asked for it with 100
    // Continue.
    ASSERT_TRUE(connection.send(registerHead +
                                "Expect: 100-continue\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n"));
    EXPECT_EQ(connection.statusLine(5s), "HTTP/1.1 100 Continue");
    ASSERT_TRUE(connection.send(body));
    // The result is observed through the user count, not a second status line. It is polled for up
    // to 500 times 10 ms, or 5 s, because the account appears some time after the body is sent.
    for (int attempt = 0; attempt < 500 && harness.userCount() == 0; ++attempt) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(harness.userCount(), 1);
}

TEST(ServerExhaustion, OversizedLengthIsRefusedWithoutReadingTheBody)
{
    ServerHarness harness;
    RawConnection connection(harness.server().port());
    // The length is 600 times 1024 times 1024. No body byte follows, so a server that waited for
    // the body would not answer within the 5 s allowed.
    ASSERT_TRUE(connection.send(registerHead + "Content-Length: 629145600\r\n\r\n"));
    EXPECT_EQ(connection.statusLine(5s), "HTTP/1.1 413 Payload Too Large")
        << "answered before any of the 600 MB is sent";
}

TEST(ServerExhaustion, HeadersBeyondTheLimitsAreRefused)
{
    constexpr std::size_t maxCount = 20;
    constexpr std::size_t maxBytes = 2048;
    ServerHarness harness([](ServerOptions &options) {
        options.connections.maxHeaderCount = maxCount;
        options.connections.maxHeaderBytes = maxBytes;
    });
    // The count includes the Host line, which is why the loop starts at 1: twenty lines are Host
    // and nineteen fillers. The request line is not counted.
    const auto headWith = [](std::size_t lines, std::size_t valueSize) {
        std::string head = "GET /api/app-config HTTP/1.1\r\nHost: k\r\n";
        for (std::size_t i = 1; i < lines; ++i) {
            head += "X-Filler-" + std::to_string(i) + ": " + std::string(valueSize, 'v') + "\r\n";
        }
        return head + "\r\n";
    };
    struct Case {
        const char *name;
        std::string head;
        const char *status;
    };
    // The first two cases sit on either side of the count limit. The third has only two lines, but
    // one value alone fills the 2048 bytes, so size must refuse it. The last never ends its head,
    // so the server has to refuse it while it is still incomplete.
    const Case cases[] = {
        {"at the count limit", headWith(maxCount, 1), "HTTP/1.1 200 OK"},
        {"one line too many", headWith(maxCount + 1, 1), "HTTP/1.1 431 Request Header Fields Too Large"},
        {"too many bytes", headWith(2, maxBytes), "HTTP/1.1 431 Request Header Fields Too Large"},
        {"no end of head", "GET /api/app-config HTTP/1.1\r\nX: " + std::string(maxBytes, 'v'),
         "HTTP/1.1 431 Request Header Fields Too Large"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        RawConnection connection(harness.server().port());
        ASSERT_TRUE(connection.send(c.head));
        EXPECT_EQ(connection.statusLine(5s), c.status);
    }
}

TEST(ServerExhaustion, HeaderFloodIsRefusedWithBoundedMemory)
{
    ServerHarness harness;
    RawConnection connection(harness.server().port());
    ASSERT_TRUE(connection.send("GET /api/app-config HTTP/1.1\r\nHost: k\r\n"));
    // Three million header lines, sent until the server answers.
    std::string batch;
    for (int i = 0; i < 1000; ++i) {
        batch += "X-Flood: " + std::to_string(i) + "\r\n";
    }
    int batches = 0;
    const PeakMemory memory;
    // The supply stops after batch 3000. If the server never answered, the counter would stand at
    // 3001 and fail the check on it below.
    connection.sendUntilAnswered([&]() -> std::string_view { return ++batches > 3000 ? std::string_view() : batch; },
                                 20s);
    EXPECT_EQ(connection.statusLine(5s), "HTTP/1.1 431 Request Header Fields Too Large");
    EXPECT_LT(batches, 3000) << "refused long before the flood ended";
    EXPECT_LT(memory.growthMiB(), memoryBoundMiB);
}

// Opens `count` connections spread over loopback addresses 127.0.0.<first>..., each having sent
// the start of a request head (or nothing).
std::vector<std::unique_ptr<RawConnection>> openStalled(int port, int count, int perAddress, int first,
                                                        bool sendSomething)
{
    // Each connection stays open as long as its pointer lives, so the caller must keep the
    // returned vector for as long as the load should last.
    std::vector<std::unique_ptr<RawConnection>> connections;
    for (int i = 0; i < count; ++i) {
        auto connection = std::make_unique<RawConnection>(port, "127.0.0." + std::to_string(first + i / perAddress));
        EXPECT_TRUE(connection->connected());
        if (sendSomething) {
            // Without the closing blank line the request is incomplete, so the server has to go on
            // waiting for the rest.
            EXPECT_TRUE(connection->send("POST /api/auth/login HTTP/1.1\r\nHost: k\r\n"));
        }
        connections.push_back(std::move(connection));
    }
    return connections;
}

TEST(ServerExhaustion, NewClientIsAnsweredWhileManyConnectionsStall)
{
    ServerHarness harness;
    const int port = harness.server().port();
    // The stalled groups use addresses 2 to 5 and 10 to 11, while the client below comes from
    // 127.0.0.1. Their connections thus do not count against its address.
    auto slow = openStalled(port, 200, 50, 2, true);
    auto idle = openStalled(port, 100, 50, 10, false);
    // The slow ones go on, one header line at a time.
    for (auto &connection : slow) {
        EXPECT_TRUE(connection->send("X-Slow: 1\r\n"));
    }

    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(5s);
    const auto start = std::chrono::steady_clock::now();
    const auto answer = client.Get("/api/version/check?version=1.0.0");
    const auto waited = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(answer) << httplib::to_string(answer.error());
    EXPECT_EQ(answer->status, 200);
    EXPECT_LT(waited, 1s);
    // Asked with no waiting time, this shows that the client was served alongside the stalled
    // connections and not because they had been dropped first.
    for (auto &connection : slow) {
        EXPECT_FALSE(connection->closedWithin(0ms)) << "the stalled connections are still open";
    }
}

TEST(ServerExhaustion, SlowAndIdleConnectionsAreCutOff)
{
    ServerHarness harness([](ServerOptions &options) {
        options.connections.requestReadTimeout = 300ms;
        options.connections.keepAliveTimeout = 200ms;
    });
    const int port = harness.server().port();

    // One header line every 50 ms never completes the head within 300 ms.
    RawConnection slow(port);
    ASSERT_TRUE(slow.send("GET /api/app-config HTTP/1.1\r\n"));
    int lines = 0;
    // Each line arrives well within the timeout, so the limit must cover the whole head and not
    // the gap between reads. About six lines fit into 300 ms; the bound of 20 leaves a second for
    // a slow machine, and the supply ends after 60.
    slow.sendUntilAnswered(
        [&]() -> std::string_view {
            std::this_thread::sleep_for(50ms);
            return ++lines > 60 ? std::string_view() : std::string_view("X-Slow: 1\r\n");
        },
        5s);
    EXPECT_EQ(slow.statusLine(1s), "HTTP/1.1 408 Request Timeout");
    EXPECT_LT(lines, 20);

    RawConnection silent(port);
    EXPECT_TRUE(silent.closedWithin(3s)) << "a connection that never sends is closed";

    // HTTP/1.1 keeps a connection open unless told otherwise, and this request does not ask for a
    // close. The end must come from the server's keep-alive timeout of 200 ms.
    RawConnection kept(port);
    ASSERT_TRUE(kept.send("GET /api/app-config HTTP/1.1\r\nHost: k\r\n\r\n"));
    EXPECT_EQ(kept.statusLine(1s), "HTTP/1.1 200 OK");
    EXPECT_TRUE(kept.closedWithin(3s)) << "an idle kept-alive connection is closed";
}

TEST(ServerExhaustion, ConnectionsPerAddressAreBounded)
{
    ServerHarness harness([](ServerOptions &options) { options.connections.maxConnectionsPerAddress = 4; });
    const int port = harness.server().port();
    // These four send nothing, so it is open connections that are counted, not requests. They must
    // stay in scope while the fifth is tried.
    auto held = openStalled(port, 4, 4, 2, false);

    RawConnection fifth(port, "127.0.0.2");
    ASSERT_TRUE(fifth.send("GET /api/app-config HTTP/1.1\r\nHost: k\r\n\r\n"));
    EXPECT_EQ(fifth.statusLine(2s), "HTTP/1.1 429 Too Many Requests");

    RawConnection otherAddress(port, "127.0.0.3");
    ASSERT_TRUE(otherAddress.send("GET /api/app-config HTTP/1.1\r\nHost: k\r\n\r\n"));
    EXPECT_EQ(otherAddress.statusLine(2s), "HTTP/1.1 200 OK");

    // A closed connection frees its place.
    held.pop_back();
    std::string status;
    // The server notices the closed socket in its own time, so one refusal is no failure yet. Each
    // try closes its own connection at the end of the pass and so does not use up the place it is
    // testing for.
    for (int attempt = 0; attempt < 100 && status != "HTTP/1.1 200 OK"; ++attempt) {
        std::this_thread::sleep_for(10ms);
        RawConnection again(port, "127.0.0.2");
        again.send("GET /api/app-config HTTP/1.1\r\nHost: k\r\n\r\n");
        status = again.statusLine(2s);
    }
    EXPECT_EQ(status, "HTTP/1.1 200 OK");
}

TEST(ServerExhaustion, KeptAliveConnectionServesPipelinedRequests)
{
    ServerHarness harness;
    RawConnection connection(harness.server().port());
    // All three requests go out in one write, before any answer is read. The last asks for a
    // close, which gives the test a definite end to wait for.
    const std::string request = "GET /api/broadcast/current HTTP/1.1\r\nHost: k\r\n\r\n";
    ASSERT_TRUE(
        connection.send(request + request + "GET /api/app-config HTTP/1.1\r\nHost: k\r\nConnection: close\r\n\r\n"));
    EXPECT_TRUE(connection.closedWithin(5s));
    std::string log;
    // The log may lag behind the closing of the connection. Waiting for the last request's line is
    // enough, since requests on one connection are answered in order.
    for (int attempt = 0; attempt < 100; ++attempt) {
        log = harness.logText();
        if (log.find("GET /api/app-config 200") != std::string::npos) {
            break;
        }
        std::this_thread::sleep_for(10ms);
    }
    std::size_t answered = 0;
    // Searching on from one past each hit counts separate log lines and ends when no further one
    // is found.
    for (auto at = log.find("GET /api/broadcast/current 200"); at != std::string::npos;
         at = log.find("GET /api/broadcast/current 200", at + 1)) {
        ++answered;
    }
    EXPECT_EQ(answered, 2u);
    EXPECT_NE(log.find("GET /api/app-config 200"), std::string::npos);
}

} // namespace
} // namespace kivoru::server::testing
