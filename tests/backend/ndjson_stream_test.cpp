// Streamed answers of newline-delimited JSON from the real server's test stream, whose chunks
// and pauses the test chooses.
#include "backend/backend_fixture.h"

#include <gmock/gmock.h>

namespace kivoru {
namespace {

using namespace test;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The delay comes before the text, so a single chunk of {"late\n", 5000} is a stream that is
// silent from its start.
struct Chunk {
    std::string text;
    int delayMs = 0;
};

Json streamOf(const std::vector<Chunk> &chunks)
{
    Json list = Json::array();
    for (const Chunk &chunk : chunks)
        list.push_back(Json{{"text", chunk.text}, {"delay_ms", chunk.delayMs}});
    return Json{{"chunks", list}};
}

const QString testStream = QStringLiteral("/test/ndjson");

TEST_F(BackendTest, LinesEndAtLfCrLfOrCrAcrossChunksAndEmptyLinesAreSkipped)
{
    struct Case {
        const char *name;
        std::vector<Chunk> chunks;
        std::vector<QString> lines;
    };
    // In the first case the piece {"b" is held until ":2}" completes it, and the last line is
    // given out at the end of the stream although no ending follows. In the second, the LF after
    // "one\r" belongs to that CR and adds no line, while the "\r\n" after "two\r" is an empty line
    // of its own and is skipped.
    const Case cases[] = {
        {"three endings, the last line without one",
         {{"{\"a\":1}\n\n{\"b\""}, {":2}\r\n"}, {"{\"c\":3}"}},
         {QStringLiteral(R"({"a":1})"), QStringLiteral(R"({"b":2})"), QStringLiteral(R"({"c":3})")}},
        {"CR LF cut between chunks is one ending",
         {{"one\r"}, {"\ntwo\r"}, {"\r\nthree\r"}},
         {QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")}},
        {"lone CRs, blanks kept untrimmed",
         {{"x\ry\r\r"}, {"  \r"}, {" z \n"}},
         {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("  "), QStringLiteral(" z ")}},
        {"one line over many chunks", {{"lo"}, {"ng li"}, {"ne"}}, {QStringLiteral("long line")}},
        {"nothing but endings", {{"\n\r\n"}, {"\r"}}, {}},
        {"multi-byte text", {{"שלום\n"}, {"مرحبا"}}, {QStringLiteral("שלום"), QStringLiteral("مرحبا")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const StreamOutcome outcome = collect(client->postNdjsonStream(testStream, streamOf(c.chunks)));
        EXPECT_TRUE(outcome.done);
        EXPECT_FALSE(outcome.error);
        EXPECT_EQ(outcome.lines, c.lines);
    }
}

TEST_F(BackendTest, AStreamSilentForTheIdleLimitEndsOfflineAfterItsLines)
{
    // The last of the four limits is the idle limit. The pauses of 10 ms stay well below its 150
    // ms, and the 5000 ms before "ne\n" go far beyond it. The other limits are long enough not to
    // end the stream first.
    client = clientWith(BackendTimeouts{10s, 10s, 10s, 150ms});
    const StreamOutcome outcome = collect(client->postNdjsonStream(
        testStream, streamOf({{"first\n"}, {"second\n", 10}, {"half of a li", 10}, {"ne\n", 5000}})));
    // A failed stream still reports its end, after the error.
    EXPECT_TRUE(outcome.done);
    EXPECT_THAT(outcome.lines, ElementsAre(QStringLiteral("first"), QStringLiteral("second")))
        << "bytes without a line ending do not count as a line";
    const auto error = outcome.errorAs<OfflineException>();
    ASSERT_TRUE(error);
    EXPECT_THAT(text(error->cause()), HasSubstr("no line"));

    // Silent from the start.
    const StreamOutcome silent = collect(client->postNdjsonStream(testStream, streamOf({{"late\n", 5000}})));
    EXPECT_TRUE(silent.lines.empty());
    EXPECT_TRUE(silent.errorAs<OfflineException>());
}

TEST_F(BackendTest, AStreamWhoseLinesKeepComingRunsPastTheIdleLimit)
{
    client = clientWith(BackendTimeouts{10s, 10s, 10s, 400ms});
    std::vector<Chunk> chunks;
    std::vector<QString> expected;
    for (int i = 0; i < 10; ++i) {
        // Empty lines count as arrivals too.
        chunks.push_back({i % 2 ? "\n" : "line " + std::to_string(i) + "\n", 80});
        if (i % 2 == 0)
            expected.push_back(QStringLiteral("line %1").arg(i));
    }
    const StreamOutcome outcome = collect(client->postNdjsonStream(testStream, streamOf(chunks)));
    EXPECT_TRUE(outcome.done);
    EXPECT_FALSE(outcome.error);
    EXPECT_EQ(outcome.lines, expected);
}

TEST_F(BackendTest, AStreamIsAskedForOncePerListenerAndStopsWhenCancelled)
{
    const Stream<QString> stream =
        client->postNdjsonStream(testStream, streamOf({{"a\n"}, {"b\n", 300}, {"c\n", 300}}));
    // This listener runs to the end first, so the one below has to cause a new request to see "a"
    // again.
    EXPECT_THAT(collect(stream).lines, ElementsAre(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")));

    std::vector<QString> lines;
    bool ended = false;
    Subscription subscription = stream.listen([&](const QString &line) { lines.push_back(line); },
                                              [&](std::exception_ptr) { ended = true; }, [&] { ended = true; });
    ASSERT_TRUE(waitUntil([&] { return !lines.empty(); }));
    subscription.cancel();
    // The condition is never met, which turns this into a wait that keeps handling events. Its 700
    // ms outlast the two remaining pauses of 300 ms, so a "b" or "c" delivered after the cancel
    // would be seen.
    waitUntil([] { return false; }, 700); // past the rest of the stream
    EXPECT_THAT(lines, ElementsAre(QStringLiteral("a")));
    // Cancelling calls neither the error nor the end callback.
    EXPECT_FALSE(ended);

    // The client serves the next listener as before.
    EXPECT_EQ(collect(stream).lines.size(), 3u);
}

} // namespace
} // namespace kivoru
