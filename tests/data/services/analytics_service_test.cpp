/*
 * Checks what AnalyticsService passes to its client: the kind of call, its name, and its
 * properties with their types and order. The table built by eventCases() pairs service methods
 * with the event each should send, and the parameterised suite runs every row with analytics
 * ready, with analytics not ready and with a client that fails. Separate tests cover identify, the
 * super properties, reset and the fallback to a registered client. Readiness is not passed to the
 * service but set through ScopedAnalyticsReady, so a test must hold one before it calls the
 * service. The fake client records the calls, and the tests read them back from its list.
 */
#include "data/services/analytics_service.h"

#include "data/services/debug_log_service.h"
#include "support/fake_analytics_client.h"
#include "support/run_task.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

namespace kivoru {
namespace {

using test::FakeAnalyticsClient;
using test::runTask;
using test::ScopedAnalyticsReady;
using Kind = FakeAnalyticsClient::Kind;
using Number = AnalyticsService::Number;

// Picks the text alternative of AnalyticsValue explicitly, so a literal never depends on how a
// pointer would convert to a variant that can also hold a bool. Decoding as UTF-8 keeps non-Latin
// values intact, such as the board name in the boardDeleted row.
AnalyticsValue textValue(const char *value)
{
    return QString::fromUtf8(value);
}

// "key: type value" per property, so a failure shows names, types and values at once.
std::string describe(const AnalyticsProperties &properties)
{
    // The properties are written in list order, so comparing two of these strings also compares
    // the order. A list with boardCount 3 and patientCount 5 becomes "boardCount: number 3;
    // patientCount: number 5; ".
    std::string out;
    for (const auto &[key, value] : properties) {
        out += key.toStdString() + ": ";
        // The type name is part of the text, so a flag sent as the number 1 does not pass for
        // "boolean true". The last branch takes whatever is neither text nor number as a bool;
        // std::get would throw if a further alternative were added to the variant without a branch
        // here.
        if (const auto *s = std::get_if<QString>(&value))
            out += "text \"" + s->toStdString() + "\"";
        else if (const auto *n = std::get_if<std::int64_t>(&value))
            out += "number " + std::to_string(*n);
        else
            out += std::string("boolean ") + (std::get<bool>(value) ? "true" : "false");
        out += "; ";
    }
    return out;
}

// One row of the table. The strings are plain pointers, so they must point to literals or other
// storage that lasts as long as the tests.
struct EventCase {
    // Also serves as the test name's suffix, so it must be unique in the table and contain only
    // letters, digits and underscores, as Google Test requires.
    const char *operation;
    // Takes the service as an argument and does not capture one, so the same row can be sent
    // through a fresh service in each test.
    std::function<QCoro::Task<>(AnalyticsService &)> send;
    const char *event;
    // Must be listed in the order the service sends them, because the comparison goes through
    // describe().
    AnalyticsProperties expected;
};

// Every argument gets a value of its own, so swapped or dropped arguments show.
std::vector<EventCase> eventCases()
{
    using S = AnalyticsService;
    // Larger than 32 bits can hold: cut to 32 bits, 5,000,000,000 would arrive as 705,032,704 and
    // the boardNavigated row would fail. That row uses the value by copy, since the rows outlive
    // this function.
    const Number beyond32Bits = Number{5'000'000'000};
    // Not every expected property comes from an argument. The model in the two aiGeneration rows,
    // the provider of webImageSearched and retriesNeeded in aiEditCompleted are filled in by the
    // service. In the other direction, the "water" passed to tileTapped has no expected property,
    // so that row fails if the word is ever sent. A zero still counts as a value: attemptsUsed 0
    // is expected as a number, not left out.
    return {
        {"appFirstLaunch",
         [](S &s) { return s.appFirstLaunch("macOS"); },
         "app_first_launch",
         {{"platform", textValue("macOS")}}},
        {"profileUpdated",
         [](S &s) { return s.profileUpdated("gender"); },
         "profile_updated",
         {{"field", textValue("gender")}}},
        {"defaultBoardLaunched",
         [](S &s) { return s.defaultBoardLaunched("b-1"); },
         "default_board_launched",
         {{"boardId", textValue("b-1")}}},
        {"defaultBoardSet",
         [](S &s) { return s.defaultBoardSet("b-1", "home_menu"); },
         "default_board_set",
         {{"boardId", textValue("b-1")}, {"source", textValue("home_menu")}}},
        {"defaultBoardCleared",
         [](S &s) { return s.defaultBoardCleared("board_settings"); },
         "default_board_cleared",
         {{"source", textValue("board_settings")}}},
        {"lockToggled",
         [](S &s) { return s.lockToggled("unlocked"); },
         "lock_toggled",
         {{"newState", textValue("unlocked")}}},
        {"boardsPropagated",
         [](S &s) { return s.boardsPropagated(3, 5); },
         "boards_propagated",
         {{"boardCount", Number{3}}, {"patientCount", Number{5}}}},
        {"templateDuplicated",
         [](S &s) { return s.templateDuplicated("t-1", "Morning"); },
         "template_duplicated",
         {{"templateId", textValue("t-1")}, {"templateName", textValue("Morning")}}},
        {"boardCreated",
         [](S &s) { return s.boardCreated("b-2", "template", true, "4x5"); },
         "board_created",
         {{"boardId", textValue("b-2")},
          {"method", textValue("template")},
          {"isTemplate", true},
          {"gridSize", textValue("4x5")}}},
        {"boardDuplicated",
         [](S &s) { return s.boardDuplicated("b-3"); },
         "board_duplicated",
         {{"boardId", textValue("b-3")}}},
        {"boardDeleted",
         [](S &s) { return s.boardDeleted("b-4", "אוכל"); },
         "board_deleted",
         {{"boardId", textValue("b-4")}, {"boardName", textValue("אוכל")}}},
        {"boardSettingsChanged",
         [](S &s) { return s.boardSettingsChanged("b-5", "gridColumns"); },
         "board_settings_changed",
         {{"boardId", textValue("b-5")}, {"setting", textValue("gridColumns")}}},
        {"boardNavigated",
         [=](S &s) { return s.boardNavigated("b-6", "__home__", 2, beyond32Bits); },
         "board_navigated",
         {{"fromBoardId", textValue("b-6")},
          {"toBoardId", textValue("__home__")},
          {"stackDepth", Number{2}},
          {"durationMs", beyond32Bits}}},
        {"boardOpened",
         [](S &s) { return s.boardOpened("b-7", "Food", false, 24); },
         "board_opened",
         {{"boardId", textValue("b-7")},
          {"boardName", textValue("Food")},
          {"isTemplate", false},
          {"tileCount", Number{24}}}},
        {"readingLineCleared",
         [](S &s) { return s.readingLineCleared("b-8", 4); },
         "reading_line_cleared",
         {{"boardId", textValue("b-8")}, {"wordCount", Number{4}}}},
        {"readingLinePlayed",
         [](S &s) { return s.readingLinePlayed("b-9", 6); },
         "reading_line_played",
         {{"boardId", textValue("b-9")}, {"wordCount", Number{6}}}},
        {"tileTapped",
         [](S &s) { return s.tileTapped("b-1", "tile-1", "water", "speak", "noun"); },
         "tile_tapped",
         {{"boardId", textValue("b-1")},
          {"tileId", textValue("tile-1")},
          {"tileAction", textValue("speak")},
          {"category", textValue("noun")}}},
        {"aiGenerationFailed",
         [](S &s) { return s.aiGenerationFailed("network"); },
         "ai_generation_failed",
         {{"errorType", textValue("network")}, {"model", textValue("claude-sonnet-5")}}},
        {"aiBoardGenerated",
         [](S &s) { return s.aiBoardGenerated(4200, "set", 3, 48, "ar"); },
         "ai_board_generated",
         {{"generation_time_ms", Number{4200}},
          {"board_type", textValue("set")},
          {"board_count", Number{3}},
          {"tile_count", Number{48}},
          {"language", textValue("ar")}}},
        {"aiGenerationCompleted",
         [](S &s) { return s.aiGenerationCompleted("b-10", 16, 2, 9000, "a food board"); },
         "ai_generation_completed",
         {{"boardId", textValue("b-10")},
          {"tileCount", Number{16}},
          {"boardCount", Number{2}},
          {"durationMs", Number{9000}},
          {"model", textValue("claude-sonnet-5")},
          {"prompt", textValue("a food board")}}},
        {"tileCreated",
         [](S &s) { return s.tileCreated("b-11", "verb", true, false, "speak", "eat", "ai"); },
         "tile_created",
         {{"boardId", textValue("b-11")},
          {"category", textValue("verb")},
          {"hasCustomImage", true},
          {"hasCustomAudio", false},
          {"tileAction", textValue("speak")},
          {"tileWord", textValue("eat")},
          {"boardCreationMethod", textValue("ai")}}},
        {"tileEdited",
         [](S &s) { return s.tileEdited("b-12", "tile-2", "drink", "water", "arasaac"); },
         "tile_edited",
         {{"boardId", textValue("b-12")},
          {"tileId", textValue("tile-2")},
          {"tileWord", textValue("drink")},
          {"tileWordBefore", textValue("water")},
          {"tileSource", textValue("arasaac")}}},
        {"tileDeleted",
         [](S &s) { return s.tileDeleted("b-13", "tile-3", "ball"); },
         "tile_deleted",
         {{"boardId", textValue("b-13")}, {"tileId", textValue("tile-3")}, {"tileWord", textValue("ball")}}},
        {"multiAddCompleted",
         [](S &s) { return s.multiAddCompleted("b-14", 10, 4, 3, 2, 1, true); },
         "multi_add_completed",
         {{"boardId", textValue("b-14")},
          {"tileCount", Number{10}},
          {"arasaacCount", Number{4}},
          {"galleryCount", Number{3}},
          {"imageOnlyCount", Number{2}},
          {"deletedCount", Number{1}},
          {"boardResized", true}}},
        {"aiEditFailed",
         [](S &s) { return s.aiEditFailed("b-15", "quota", 0); },
         "ai_edit_failed",
         {{"boardId", textValue("b-15")}, {"errorType", textValue("quota")}, {"attemptsUsed", Number{0}}}},
        {"aiEditCompleted",
         [](S &s) { return s.aiEditCompleted("b-16", 5, 3000, ""); },
         "ai_edit_completed",
         {{"boardId", textValue("b-16")},
          {"actionsCount", Number{5}},
          {"durationMs", Number{3000}},
          {"retriesNeeded", Number{1}},
          {"prompt", textValue("")}}},
        {"dynamicRowGenerated",
         [](S &s) { return s.dynamicRowGenerated("b-17", 6, 800, "greetings"); },
         "dynamic_row_generated",
         {{"boardId", textValue("b-17")},
          {"wordCount", Number{6}},
          {"durationMs", Number{800}},
          {"prompt", textValue("greetings")}}},
        {"dynamicRowToggled",
         [](S &s) { return s.dynamicRowToggled("b-18", false); },
         "dynamic_row_toggled",
         {{"boardId", textValue("b-18")}, {"enabled", false}}},
        {"undoTriggered",
         [](S &s) { return s.undoTriggered("b-19"); },
         "undo_triggered",
         {{"boardId", textValue("b-19")}}},
        {"redoTriggered",
         [](S &s) { return s.redoTriggered("b-20"); },
         "redo_triggered",
         {{"boardId", textValue("b-20")}}},
        {"audioRecorded",
         [](S &s) { return s.audioRecorded("tile-4"); },
         "audio_recorded",
         {{"tileId", textValue("tile-4")}}},
        {"webImageSearched",
         [](S &s) { return s.webImageSearched("illustration", 12); },
         "web_image_searched",
         {{"provider", textValue("pixabay")}, {"imageType", textValue("illustration")}, {"resultCount", Number{12}}}},
        {"webImageSelected",
         [](S &s) { return s.webImageSelected("openverse", "tile-5"); },
         "web_image_selected",
         {{"provider", textValue("openverse")}, {"tileId", textValue("tile-5")}}},
        {"photoAdded",
         [](S &s) { return s.photoAdded("camera", "tile-6"); },
         "photo_added",
         {{"source", textValue("camera")}, {"tileId", textValue("tile-6")}}},
        {"bugReported",
         [](S &s) { return s.bugReported("wrong_picture"); },
         "bug_reported",
         {{"bugType", textValue("wrong_picture")}}},
        {"boardsReordered",
         [](S &s) { return s.boardsReordered("templates", 7); },
         "boards_reordered",
         {{"section", textValue("templates")}, {"count", Number{7}}}},
    };
}

// Google Test builds a new fixture for each test, so the call list starts empty and a count of one
// can only come from the row under test.
class AnalyticsEventTest : public ::testing::TestWithParam<EventCase> {
protected:
    // Must stay above the service: members are initialised in declaration order, and the service
    // is constructed from this pointer. The fixture keeps its own share so the recorded calls can
    // be read afterwards.
    std::shared_ptr<FakeAnalyticsClient> client = std::make_shared<FakeAnalyticsClient>();
    AnalyticsService service{client};
};

TEST_P(AnalyticsEventTest, SendsItsEventNameWithTypedProperties)
{
    // Has to exist before the event is sent, because the service looks at readiness during the
    // call.
    ScopedAnalyticsReady ready(true);
    auto task = GetParam().send(service);
    // QCoro tasks start running as soon as they are created. A ready task here means the method
    // reached its end without an event loop, so the recorded calls are complete when they are read
    // below.
    EXPECT_TRUE(task.isReady());
    // An ASSERT, since front() on an empty list would be undefined behaviour.
    ASSERT_EQ(client->calls.size(), 1u);
    const auto &call = client->calls.front();
    EXPECT_EQ(call.kind, Kind::capture);
    EXPECT_EQ(call.name.toStdString(), GetParam().event);
    // Comparing the descriptions and not the lists makes a mismatch readable in the test output.
    EXPECT_EQ(describe(call.properties), describe(GetParam().expected));
}

TEST_P(AnalyticsEventTest, SendsNothingWhileAnalyticsIsNotReady)
{
    ScopedAnalyticsReady ready(false);
    auto task = GetParam().send(service);
    // The skipped event must still give a finished task, or a caller awaiting it would be left
    // waiting.
    EXPECT_TRUE(task.isReady());
    EXPECT_TRUE(client->calls.empty());
}

TEST_P(AnalyticsEventTest, AbsorbsAFailingClient)
{
    ScopedAnalyticsReady ready(true);
    client->failCalls = true;
    // The log is shared by the whole process, so entries left by earlier tests have to go before
    // the first entry can be tied to this failure.
    DebugLogService::shared().clear();
    // An exception inside a coroutine is kept in its task and does not come out of the call that
    // created it. The task is therefore run through runTask, not just created, so that an
    // unabsorbed failure would show.
    EXPECT_NO_THROW(runTask(GetParam().send(service)));
    // The fake records a call even when it makes it fail. One entry therefore shows that the
    // client was tried, and tried only once.
    ASSERT_EQ(client->calls.size(), 1u);
    const auto entries = DebugLogService::shared().entries();
    ASSERT_FALSE(entries.isEmpty());
    // Absorbed does not mean silent: the warning has to name the event, so that the log tells
    // which one was lost.
    EXPECT_TRUE(entries.front().message.contains(QString::fromUtf8(GetParam().event)));
    EXPECT_EQ(entries.front().level, QStringLiteral("warn"));
}

// Each row yields one test per TEST_P above, so a new row in eventCases() is covered in all three
// situations. The lambda replaces the default numeric suffix with the operation, giving names that
// end in, for example, "/boardCreated".
INSTANTIATE_TEST_SUITE_P(EveryEvent, AnalyticsEventTest, ::testing::ValuesIn(eventCases()),
                         [](const auto &info) { return std::string(info.param.operation); });

// Sends the whole table through one client and then looks at the calls together, which the tests
// of single rows cannot do.
TEST(AnalyticsEvents, ThirtySixDistinctEventsWithSnakeCaseKeysOnlyForAiBoardGenerated)
{
    ScopedAnalyticsReady ready(true);
    auto client = std::make_shared<FakeAnalyticsClient>();
    AnalyticsService service(client);
    // The returned tasks are dropped because the fake lets them finish within the call, as the
    // isReady() checks of the single-row test show.
    for (const EventCase &c : eventCases())
        c.send(service);

    // A one-word key such as "platform" fits both patterns. Only keys of several words tell them
    // apart: "board_type" fits just this one and "durationMs" just the next. Neither pattern
    // accepts digits.
    const QRegularExpression snake(QStringLiteral("^[a-z]+(_[a-z]+)*$"));
    const QRegularExpression camel(QStringLiteral("^[a-z]+([A-Z][a-z]*)*$"));
    // Two methods sending the same event name would collapse into one entry here and make the
    // final count too small.
    std::set<QString> names;
    for (const auto &call : client->calls) {
        names.insert(call.name);
        EXPECT_TRUE(snake.match(call.name).hasMatch()) << call.name.toStdString();
        // Event names are always checked as snake case; only the form of the property keys depends
        // on the event.
        const auto &keyForm = call.name == u"ai_board_generated" ? snake : camel;
        for (const auto &[key, value] : call.properties)
            EXPECT_TRUE(keyForm.match(key).hasMatch()) << call.name.toStdString() << ": " << key.toStdString();
    }
    // Tied to the size of the table: adding or removing an event means changing this number and
    // the test's name as well.
    EXPECT_EQ(names.size(), 36u);
}

// The service is created before either guard exists, so one that read readiness only in its
// constructor would fail here.
TEST(AnalyticsEvents, ReadinessIsCheckedAtEachCall)
{
    auto client = std::make_shared<FakeAnalyticsClient>();
    AnalyticsService service(client);
    {
        ScopedAnalyticsReady notReady(false);
        // Must be dropped for good and not queued. If it were kept until analytics became ready,
        // the count below would be two.
        service.undoTriggered("b-1");
    }
    {
        ScopedAnalyticsReady ready(true);
        service.redoTriggered("b-1");
    }
    ASSERT_EQ(client->calls.size(), 1u);
    EXPECT_EQ(client->calls.front().name, u"redo_triggered");
}

// One way of calling identify. An empty optional means the property must be missing from the sent
// list, not present with an empty value. The email and the user id are the same in every row and
// so are not fields.
struct IdentifyCase {
    const char *label;
    std::optional<UserGender> gender;
    std::optional<QString> name;
    std::optional<QString> platform;
    std::optional<QString> appVersion;
    AnalyticsProperties expected;
};

TEST(AnalyticsIdentify, SendsEmailAlwaysAndTheOtherPersonPropertiesOnlyWhenGiven)
{
    // The expected order is email, name, gender, platform, app_version, although identify takes
    // the gender before the name. In the first row doNotMention is an answer like the others and
    // is sent as text; only nullopt leaves the gender out.
    const IdentifyCase cases[] = {
        {"at start-up",
         UserGender::doNotMention,
         QStringLiteral("Dana"),
         QStringLiteral("macOS"),
         QStringLiteral("1.4.0+12"),
         {{"email", textValue("dana@example.com")},
          {"name", textValue("Dana")},
          {"gender", textValue("doNotMention")},
          {"platform", textValue("macOS")},
          {"app_version", textValue("1.4.0+12")}}},
        {"after a profile change",
         UserGender::female,
         QStringLiteral("Dana L"),
         std::nullopt,
         std::nullopt,
         {{"email", textValue("dana@example.com")}, {"name", textValue("Dana L")}, {"gender", textValue("female")}}},
        {"without name and gender",
         std::nullopt,
         std::nullopt,
         QStringLiteral("macOS"),
         QStringLiteral("1.4.0"),
         {{"email", textValue("dana@example.com")},
          {"platform", textValue("macOS")},
          {"app_version", textValue("1.4.0")}}},
        {"email only",
         std::nullopt,
         std::nullopt,
         std::nullopt,
         std::nullopt,
         {{"email", textValue("dana@example.com")}}},
    };
    ScopedAnalyticsReady ready(true);
    for (const IdentifyCase &c : cases) {
        // Adds the row's label to any failure below, which would otherwise give no hint which pass
        // of the loop it came from.
        SCOPED_TRACE(c.label);
        // A new client per row keeps the calls of earlier rows out of the count.
        auto client = std::make_shared<FakeAnalyticsClient>();
        AnalyticsService service(client);
        service.identify(QStringLiteral("dana@example.com"), c.gender, c.name, QStringLiteral("user-42"), c.platform,
                         c.appVersion);
        ASSERT_EQ(client->calls.size(), 1u);
        EXPECT_EQ(client->calls[0].kind, Kind::identify);
        // The user id travels as the name of the call and is not repeated among the properties.
        EXPECT_EQ(client->calls[0].name, u"user-42");
        EXPECT_EQ(describe(client->calls[0].properties), describe(c.expected));
    }
}

TEST(AnalyticsSuperProperties, RegistersFourInOrderWithLocaleAlwaysHebrew)
{
    ScopedAnalyticsReady ready(true);
    auto client = std::make_shared<FakeAnalyticsClient>();
    AnalyticsService service(client);
    service.registerSuperProperties(QStringLiteral("2.0.1+30"), true, QStringLiteral("macOS"));

    // Joins the properties of all calls into one list. The test thereby fixes their content and
    // overall order, but not how they are spread over the calls.
    AnalyticsProperties registered;
    for (const auto &call : client->calls) {
        EXPECT_EQ(call.kind, Kind::registerProperty);
        registered.insert(registered.end(), call.properties.begin(), call.properties.end());
    }
    // The order differs from the argument order, where the tablet flag comes before the platform.
    // The locale is not an argument at all: the service adds "he" itself.
    EXPECT_EQ(describe(registered), describe({{"app_version", textValue("2.0.1+30")},
                                              {"platform", textValue("macOS")},
                                              {"locale", textValue("he")},
                                              {"is_tablet", true}}));
}

TEST(AnalyticsSession, ResetReachesTheClient)
{
    ScopedAnalyticsReady ready(true);
    auto client = std::make_shared<FakeAnalyticsClient>();
    AnalyticsService service(client);
    service.reset();
    ASSERT_EQ(client->calls.size(), 1u);
    EXPECT_EQ(client->calls[0].kind, Kind::reset);
}

TEST(AnalyticsSession, IdentifyRegisterAndResetSendNothingWhileNotReady)
{
    ScopedAnalyticsReady notReady(false);
    auto client = std::make_shared<FakeAnalyticsClient>();
    AnalyticsService service(client);
    // Every argument is given, so readiness is the only reason left for the client to receive
    // nothing. The tasks must be finished all the same.
    EXPECT_TRUE(service
                    .identify(QStringLiteral("a@b.c"), UserGender::male, QStringLiteral("A"), QStringLiteral("u"),
                              QStringLiteral("macOS"), QStringLiteral("1"))
                    .isReady());
    EXPECT_TRUE(service.registerSuperProperties(QStringLiteral("1"), false, QStringLiteral("macOS")).isReady());
    EXPECT_TRUE(service.reset().isReady());
    EXPECT_TRUE(client->calls.empty());
}

TEST(AnalyticsSession, FailuresOfIdentifyRegisterAndResetAreAbsorbed)
{
    ScopedAnalyticsReady ready(true);
    auto client = std::make_shared<FakeAnalyticsClient>();
    client->failCalls = true;
    AnalyticsService service(client);
    // Leaves out the platform and the app version, which identify allows. As in
    // AbsorbsAFailingClient, runTask is what would bring a stored exception to light.
    EXPECT_NO_THROW(
        runTask(service.identify(QStringLiteral("a@b.c"), std::nullopt, std::nullopt, QStringLiteral("u"))));
    EXPECT_NO_THROW(runTask(service.registerSuperProperties(QStringLiteral("1"), false, QStringLiteral("macOS"))));
    EXPECT_NO_THROW(runTask(service.reset()));
    // The registrations stop at the first failure.
    ASSERT_EQ(client->calls.size(), 3u);
    // Index 0 is identify and index 2 is reset, which leaves exactly one registration between
    // them, that of the first super property. Carrying on with the others after the failure would
    // have recorded more than three calls.
    EXPECT_EQ(client->calls[1].name, u"app_version");
}

TEST(AnalyticsClientRegistry, ServiceWithoutItsOwnClientUsesTheRegisteredOne)
{
    ScopedAnalyticsReady ready(true);
    // Built without a client and before one is registered, so the service has to look up the
    // registered client when an event is sent, not when it is constructed.
    AnalyticsService service;
    // Nothing registered yet: nothing to send to, and no failure.
    AnalyticsClient::setInstance(nullptr);
    EXPECT_TRUE(service.bugReported(QStringLiteral("other")).isReady());

    auto client = std::make_shared<FakeAnalyticsClient>();
    AnalyticsClient::setInstance(client);
    service.bugReported(QStringLiteral("other"));
    // The registered client is global, so it is removed again to keep later tests from sending to
    // this fake. This comes before the ASSERT because a failed ASSERT leaves the test at once and
    // would skip it.
    AnalyticsClient::setInstance(nullptr);
    ASSERT_EQ(client->calls.size(), 1u);
    EXPECT_EQ(client->calls[0].name, u"bug_reported");
}

} // namespace
} // namespace kivoru
