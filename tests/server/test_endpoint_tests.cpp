// The endpoints that tests of the program's client use to shape answers.

#include "server_harness.h"

#include <gtest/gtest.h>

namespace kivoru::server::testing {
namespace {

// Without "raw" the body is written as JSON, so the text hi arrives with its quotes. With "raw"
// the text goes out unchanged, which lets a client test receive broken JSON such as {oops.
TEST(ServerTestEndpoints, RespondAnswersExactlyWhatItIsGiven)
{
    ServerHarness harness;
    struct Case {
        const char *name;
        Json request;
        int status;
        std::string body;
        std::string contentType;
    };
    // In these initialiser lists a pair that starts with a string becomes an object member, while
    // {1, 2} becomes an array. A raw body without "content_type" is still labelled
    // application/json.
    const Case cases[] = {
        {"JSON object",
         {{"status", 500}, {"body", {{"detail", "boom"}}}},
         500,
         R"({"detail":"boom"})",
         "application/json"},
        {"JSON list", {{"status", 200}, {"body", {1, 2}}}, 200, "[1,2]", "application/json"},
        {"text as JSON", {{"status", 200}, {"body", "hi"}}, 200, "\"hi\"", "application/json"},
        {"raw invalid JSON", {{"status", 200}, {"body", "{oops"}, {"raw", true}}, 200, "{oops", "application/json"},
        {"raw empty", {{"status", 500}, {"body", ""}, {"raw", true}}, 500, "", ""},
        {"raw with type",
         {{"status", 422}, {"body", "caf\xc3\xa9"}, {"raw", true}, {"content_type", "text/plain"}},
         422,
         "caf\xc3\xa9",
         "text/plain"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto answer = harness.postJson("/test/respond", c.request);
        EXPECT_EQ(answer.status, c.status);
        EXPECT_EQ(answer.body, c.body);
        // An empty expected type means that the header is not checked, as in the "raw empty" row.
        if (!c.contentType.empty()) {
            EXPECT_EQ(answer.header("Content-Type"), c.contentType);
        }
    }
    // 99 is below the range of HTTP status codes, so the request itself is refused with 422.
    EXPECT_EQ(harness.postJson("/test/respond", Json{{"status", 99}}).status, 422);
}

TEST(ServerTestEndpoints, NdjsonStreamsChunksInOrder)
{
    ServerHarness harness;
    // The pieces must be seen as they arrive, so this test drives its own client. It therefore
    // spells out the "/api" prefix, which the harness calls leave to the harness.
    httplib::Client client("127.0.0.1", harness.server().port());
    std::vector<std::string> pieces;
    httplib::Request request;
    request.method = "POST";
    request.path = "/api/test/ndjson";
    request.headers.emplace("Content-Type", "application/json");
    // The object {"b":2} is split between the second and third text, with a delay before each. The
    // line ends are mixed on purpose (\n, \r\n and \r), and the last object has none.
    request.body = Json{{"chunks",
                         {{{"text", "{\"a\":1}\n"}},
                          {{"text", "\r\n{\"b\":"}, {"delay_ms", 30}},
                          {{"text", "2}\r{\"c\":3}"}, {"delay_ms", 10}}}}}
                       .dump();
    // Returning true keeps the transfer going; false would cancel it. The lambda fills `pieces` by
    // reference, which works because send() returns only when the exchange is over.
    request.content_receiver = [&](const char *data, std::size_t size, std::uint64_t, std::uint64_t) {
        pieces.emplace_back(data, size);
        return true;
    };
    const auto result = client.send(request);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200);
    EXPECT_EQ(result->get_header_value("Transfer-Encoding"), "chunked");
    EXPECT_EQ(result->get_header_value("Content-Type"), "application/x-ndjson");
    std::string whole;
    // The joined text proves content and order, but it would look the same if the server had
    // merged the texts; the count of pieces rules that out.
    for (const auto &piece : pieces) {
        whole += piece;
    }
    EXPECT_EQ(whole, "{\"a\":1}\n\r\n{\"b\":2}\r{\"c\":3}");
    EXPECT_EQ(pieces.size(), 3u) << "one HTTP chunk per text";

    // A chunk with a delay but no "text" is refused.
    const auto invalid = harness.postJson("/test/ndjson", Json{{"chunks", {{{"delay_ms", 5}}}}});
    EXPECT_EQ(invalid.status, 422);
}

TEST(ServerTestEndpoints, EchoShowsTheRequestAsReceived)
{
    ServerHarness harness;
    // The target comes back undecoded, with %20 and %2B intact, so a client's encoding can be
    // checked. A header that was not sent shows as null, while a missing body shows as an empty
    // string.
    const auto get = harness.get("/test/echo/a%20b/c?x=%2B1&y=2", "tok");
    ASSERT_EQ(get.status, 200);
    EXPECT_EQ(get.json, (Json{{"method", "GET"},
                              {"target", "/api/test/echo/a%20b/c?x=%2B1&y=2"},
                              {"authorization", "Bearer tok"},
                              {"content_type", nullptr},
                              {"body", ""}}));
    const auto put = harness.put("/test/echo/item", Json{{"k", "v"}});
    EXPECT_EQ(put.json["method"], "PUT");
    EXPECT_EQ(put.json["authorization"], nullptr);
    EXPECT_EQ(put.json["content_type"], "application/json");
    EXPECT_EQ(put.json["body"], R"({"k":"v"})");
    // The bare path without anything after "echo" is served too.
    EXPECT_EQ(harness.deleteJson("/test/echo", Json::object()).json["method"], "DELETE");
}

TEST(ServerTestEndpoints, DelayAnswersAnEmptyObject)
{
    ServerHarness harness;
    // Only the answer is checked, not the time it took, so a slow machine cannot fail this test.
    const auto answer = harness.get("/test/delay?ms=5");
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.json, Json::object());
    // A negative number and a word are both refused instead of being read as no delay.
    EXPECT_EQ(harness.get("/test/delay?ms=-1").status, 422);
    EXPECT_EQ(harness.get("/test/delay?ms=soon").status, 422);
}

} // namespace
} // namespace kivoru::server::testing
