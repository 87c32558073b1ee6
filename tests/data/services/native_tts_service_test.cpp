/*
 * Drives the speech service against a fake engine that records calls and utterances and can be
 * told to hang, fail or hold speech. Tests either run a request to its end or launch it and step
 * the engine by hand while the event loop turns. Between them they check that requests speak one
 * at a time and in order, that the text's script selects the language, and that stops, time limits
 * and engine failures end a request without blocking the next. The service works on the engine it
 * was built with, so a test that swaps the engine rebuilds the service afterwards.
 */
#include "data/services/native_tts_service.h"

#include "data/services/debug_log_service.h"
#include "support/event_loop.h"
#include "support/fake_tts_engine.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace kivoru {
namespace {

using namespace std::chrono_literals;
using test::FakeTtsEngine;

// Starts a task without waiting; the flag is set when it has ended.
std::shared_ptr<bool> launch(QCoro::Task<> task)
{
    auto ended = std::make_shared<bool>(false);
    // The task and flag are parameters, not captures, because parameters live in the coroutine's
    // frame while captures would vanish with this temporary lambda. A QCoro task starts at once
    // and carries on after its Task object is dropped, so the result can be discarded. If the task
    // throws, the flag stays false.
    [](QCoro::Task<> running, std::shared_ptr<bool> flag) -> QCoro::Task<> {
        co_await std::move(running);
        *flag = true;
    }(std::move(task), ended);
    return ended;
}

// The first two words are in Hebrew letters and the third is in Arabic ones; the script is what
// the service goes by when it picks a language.
const QString kShalom = QStringLiteral("\u05E9\u05DC\u05D5\u05DD");
const QString kOd = QStringLiteral("\u05E2\u05D5\u05D3");
const QString kMarhaba = QStringLiteral("\u0645\u0631\u062D\u0628\u0627");

class NativeTtsServiceTest : public ::testing::Test {
protected:
    void SetUp() override { remake({}); }
    void TearDown() override
    {
        // Gives up the service first and then the fixture's hold on the engine. Several turns of
        // the event loop follow because a resumed request may need more than one to reach its end.
        service.reset();
        engine.reset();
        // Hung calls answer now; let the requests behind them end.
        for (int i = 0; i < 20; ++i)
            test::processPendingEvents();
    }

    // Limits left out of the braces keep their defaults. Tests that replace the engine do so
    // before calling this.
    void remake(TtsTimeLimits limits) { service = std::make_shared<NativeTtsService>(engine, limits); }
    QStringList spokenTexts() const
    {
        QStringList texts;
        for (const FakeTtsEngine::Utterance &utterance : engine->spoken)
            texts.append(utterance.text);
        return texts;
    }
    bool waitForSpoken(std::size_t count)
    {
        // An utterance is counted when it starts, not when it ends, so this can succeed while
        // speech is still held.
        return test::waitUntil([&] { return engine->spoken.size() >= count; });
    }
    // The calls after the first configuration.
    QStringList callsAfterConfiguration() const { return engine->calls.mid(5); }

    std::shared_ptr<FakeTtsEngine> engine = std::make_shared<FakeTtsEngine>();
    std::shared_ptr<NativeTtsService> service;
};

TEST_F(NativeTtsServiceTest, ConfiguresTheEngineOnceThenWarmsUpAlmostSilently)
{
    test::runTask(service->warmUp());
    test::runTask(service->speak(kShalom));

    // The first five calls are the configuration, the next three the warm-up with its volume
    // lowered and restored, and the last three the request. Rate and volume are set again before
    // the text, but no language is, since the configuration already chose he-IL.
    EXPECT_EQ(engine->calls, QStringList({"setLanguage he-IL", "setSpeechRate 0.4", "setVolume 1", "setPitch 1",
                                          "awaitSpeakCompletion true", "setVolume 0.01", "speak  ", "setVolume 1",
                                          "setSpeechRate 0.4", "setVolume 1", "speak " + kShalom}));
    ASSERT_EQ(engine->spoken.size(), 2u);
    EXPECT_DOUBLE_EQ(engine->spoken[0].volume, 0.01) << "the warm-up's blank";
    EXPECT_DOUBLE_EQ(engine->spoken[1].volume, 1.0);
}

TEST_F(NativeTtsServiceTest, SpeaksRequestsOneAfterAnotherInTheirOrder)
{
    engine->holdSpeech = true;
    const auto first = launch(service->speak(kShalom));
    const auto second = launch(service->speak(QStringLiteral("hello")));
    ASSERT_TRUE(waitForSpoken(1));
    // Gives the second request a chance to start too early; without this turn the check below
    // could pass merely because it had not run yet.
    test::processPendingEvents();
    EXPECT_EQ(spokenTexts(), QStringList{kShalom}) << "the second waits until the first has been spoken";
    EXPECT_FALSE(*first);

    engine->finishSpeaking();
    ASSERT_TRUE(waitForSpoken(2));
    EXPECT_TRUE(*first);
    EXPECT_FALSE(*second);
    engine->finishSpeaking();
    ASSERT_TRUE(test::waitUntil([&] { return *second; }));
    EXPECT_EQ(spokenTexts(), QStringList({kShalom, QStringLiteral("hello")}));
    EXPECT_EQ(engine->mostSpeakingAtOnce, 1);
}

TEST_F(NativeTtsServiceTest, StopSilencesTheEngineAndDropsEveryWaitingRequest)
{
    engine->holdSpeech = true;
    const auto speaking = launch(service->speak(QStringLiteral("one")));
    const auto waiting = launch(service->speak(QStringLiteral("two")));
    const auto alsoWaiting = launch(service->speak(QStringLiteral("three")));
    ASSERT_TRUE(waitForSpoken(1));

    // Stop must end the request being spoken as well as the two in the queue, yet leave alone a
    // request made afterwards. The held "one" is ended by the stop, so the single finishSpeaking
    // below is for "four".
    test::runTask(service->stop());
    const auto after = launch(service->speak(QStringLiteral("four")));
    ASSERT_TRUE(waitForSpoken(2));
    engine->finishSpeaking();
    ASSERT_TRUE(test::waitUntil([&] { return *after; }));

    EXPECT_EQ(spokenTexts(), QStringList({"one", "four"}));
    EXPECT_TRUE(*speaking && *waiting && *alsoWaiting) << "every dropped request ends";
    EXPECT_EQ(engine->count(QStringLiteral("stop")), 1);
    EXPECT_EQ(engine->mostSpeakingAtOnce, 1);
}

TEST_F(NativeTtsServiceTest, ARequestStoppedWhileGettingReadySaysNothingAndTheNextWaitsForIt)
{
    // Speaking English first moves the engine away from Hebrew, so the next request has to ask
    // about he-IL and hangs on that question.
    test::runTask(service->speak(QStringLiteral("hello")));
    engine->hanging.insert(QStringLiteral("isLanguageAvailable"));
    const auto hebrew = launch(service->speak(kShalom));
    test::processPendingEvents();

    test::runTask(service->stop());
    const auto english = launch(service->speak(QStringLiteral("again")));
    test::processPendingEvents();
    EXPECT_EQ(spokenTexts(), QStringList{"hello"}) << "nothing starts while a request is under way";

    // Clearing the set comes first so that calls made by the resumed requests do not hang again;
    // releaseAll then answers the call already waiting.
    engine->hanging.clear();
    engine->releaseAll();
    ASSERT_TRUE(test::waitUntil([&] { return *english; }));
    EXPECT_TRUE(*hebrew);
    // The Hebrew text is missing although its availability question was answered in the end: a
    // stopped request does not go on to speak when a late answer arrives.
    EXPECT_EQ(spokenTexts(), QStringList({"hello", "again"}));
}

TEST_F(NativeTtsServiceTest, SwitchesLanguageByScriptProbingEachLocaleOnce)
{
    struct Case {
        const char *what;
        QStringList installed;
        QStringList texts;
        // Languages the engine was switched to after its configuration.
        QStringList switches;
        // The language of each utterance.
        QStringList spokenIn;
        // Remembered answers add to neither this count nor the next, and that includes the answer
        // that a language is missing.
        int availabilityQuestions;
        int listRequests;
    };
    // In the third case "hello" asks about en-US, and the first Hebrew text asks about he-IL, is
    // told no, and finds he_IL in the list. The last two texts use remembered answers, leaving two
    // questions and one list request. In the second case the Arabic text is still spoken, in the
    // language already set.
    const std::vector<Case> cases = {
        {"Hebrew after English switches back; a second Hebrew text switches nothing",
         {"he-IL", "ar-SA", "en-US"},
         {"hello", kShalom, kOd},
         {"en-US", "he-IL"},
         {"en-US", "he-IL", "he-IL"},
         2,
         0},
        {"without any Arabic language nothing switches and ar-SA is asked about once",
         {"he-IL", "en-US"},
         {kMarhaba, kMarhaba},
         {},
         {"he-IL", "he-IL"},
         1,
         1},
        {"a Hebrew language under another identifier is found in the list, and remembered",
         {"en-US", "he_IL"},
         {"hello", kShalom, "hi", kOd},
         {"en-US", "he_IL", "en-US", "he_IL"},
         {"en-US", "he_IL", "en-US", "he_IL"},
         2,
         1},
    };
    for (const Case &c : cases) {
        // Each case needs a new engine and service, or recorded calls and remembered languages
        // would carry over into its counts.
        engine = std::make_shared<FakeTtsEngine>();
        engine->installed = c.installed;
        remake({});
        for (const QString &text : c.texts)
            test::runTask(service->speak(text));

        // The configuration's own setLanguage is among the five calls skipped, so only later
        // switches are collected. The prefix "setLanguage " is 12 characters long, which leaves
        // the identifier.
        QStringList switches;
        for (const QString &call : callsAfterConfiguration())
            if (call.startsWith(QStringLiteral("setLanguage ")))
                switches.append(call.mid(12));
        QStringList spokenIn;
        for (const FakeTtsEngine::Utterance &utterance : engine->spoken)
            spokenIn.append(utterance.language);
        EXPECT_EQ(switches, c.switches) << c.what;
        EXPECT_EQ(spokenIn, c.spokenIn) << c.what;
        EXPECT_EQ(engine->count(QStringLiteral("isLanguageAvailable")), c.availabilityQuestions) << c.what;
        EXPECT_EQ(engine->count(QStringLiteral("languages")), c.listRequests) << c.what;
    }
}

TEST_F(NativeTtsServiceTest, RemembersAMissingLanguageAsMissing)
{
    engine->installed = {QStringLiteral("he-IL")};
    test::runTask(service->speak(kMarhaba));
    // The cache answers with an optional inside an optional. An empty outer one means the language
    // was never looked up; a filled outer one with nothing inside means it was looked up and is
    // missing.
    ASSERT_TRUE(service->languageState().cached(QStringLiteral("ar-SA")).has_value());
    EXPECT_FALSE(service->languageState().cached(QStringLiteral("ar-SA"))->has_value());
    EXPECT_FALSE(service->languageState().cached(QStringLiteral("en-US")).has_value()) << "never looked up";
}

TEST_F(NativeTtsServiceTest, AConfigurationPastItsLimitEndsTheRequestAndIsTriedAgain)
{
    remake({.configuration = 20ms});
    engine->hanging.insert(QStringLiteral("setLanguage"));
    test::runTask(service->speak(kShalom));
    EXPECT_TRUE(engine->spoken.empty());

    // The abandoned configuration finishes late and does nothing more.
    engine->hanging.clear();
    engine->releaseAll();
    for (int i = 0; i < 5; ++i)
        test::processPendingEvents();
    // Only the first step was ever called: once the limit has passed, the late answer does not
    // lead on to the rate, volume or pitch.
    EXPECT_EQ(engine->calls, QStringList{"setLanguage he-IL"});

    test::runTask(service->speak(kShalom));
    // One call belongs to the abandoned attempt and one to the retry. awaitSpeakCompletion is the
    // last step of the configuration, so its count of one shows that just one attempt was
    // completed.
    EXPECT_EQ(engine->count(QStringLiteral("setLanguage")), 2);
    EXPECT_EQ(engine->count(QStringLiteral("awaitSpeakCompletion")), 1);
    EXPECT_EQ(spokenTexts(), QStringList{kShalom});
}

TEST_F(NativeTtsServiceTest, SpeechPastItsLimitIsStoppedBeforeTheNextRequest)
{
    struct Case {
        const char *what;
        bool warmUp;
    };
    // The warm-up is cut off while the volume is at 0.01, so the volume check at the end of the
    // loop shows that it is restored even after a timeout.
    for (const Case c : {Case{"an utterance", false}, Case{"the warm-up", true}}) {
        engine = std::make_shared<FakeTtsEngine>();
        remake({.utterance = 20ms, .warmUp = 20ms});
        engine->holdSpeech = true;
        test::runTask(c.warmUp ? service->warmUp() : service->speak(QStringLiteral("one")));
        engine->holdSpeech = false;
        test::runTask(service->speak(QStringLiteral("two")));

        const QStringList calls = callsAfterConfiguration();
        const qsizetype stop = calls.indexOf(QStringLiteral("stop"));
        // Must come before the comparison, because a missing stop would give -1, which is less
        // than any found position.
        ASSERT_NE(stop, -1) << c.what;
        EXPECT_LT(stop, calls.indexOf(QStringLiteral("speak two"))) << c.what;
        EXPECT_EQ(engine->mostSpeakingAtOnce, 1) << c.what;
        EXPECT_DOUBLE_EQ(engine->spoken.back().volume, 1.0) << c.what;
    }
}

TEST_F(NativeTtsServiceTest, ARunningUtteranceKeepsItsRateAndTheNextTakesTheNewOne)
{
    engine->holdSpeech = true;
    const auto first = launch(service->speak(QStringLiteral("one")));
    ASSERT_TRUE(waitForSpoken(1));
    // The change completes while "one" is still held, so it does not wait for the utterance to
    // end. The rate recorded for "one" stays at the initial 0.4.
    test::runTask(service->setSpeed(0.6));
    const auto second = launch(service->speak(QStringLiteral("two")));
    engine->finishSpeaking();
    ASSERT_TRUE(waitForSpoken(2));
    engine->finishSpeaking();
    ASSERT_TRUE(test::waitUntil([&] { return *second; }));
    EXPECT_DOUBLE_EQ(engine->spoken[0].rate, 0.4);
    EXPECT_DOUBLE_EQ(engine->spoken[1].rate, 0.6);
}

TEST_F(NativeTtsServiceTest, EngineFailuresEndRequestsSilently)
{
    // A failing speak strikes after the configuration, and in the warm-up after the volume was
    // lowered. A failing setLanguage strikes during the configuration, which must then be tried
    // again for "two" to be heard.
    for (const QString &operation : {QStringLiteral("speak"), QStringLiteral("setLanguage")}) {
        engine = std::make_shared<FakeTtsEngine>();
        remake({});
        engine->failing.insert(operation);
        EXPECT_NO_THROW(test::runTask(service->speak(QStringLiteral("one")))) << operation.toStdString();
        EXPECT_NO_THROW(test::runTask(service->warmUp())) << operation.toStdString();
        engine->failing.clear();
        test::runTask(service->speak(QStringLiteral("two")));
        EXPECT_EQ(spokenTexts().last(), QStringLiteral("two")) << operation.toStdString();
        EXPECT_DOUBLE_EQ(engine->volume, 1.0) << operation.toStdString();
    }
}

// The log names the failed step and never what was being said.
TEST_F(NativeTtsServiceTest, EngineFailuresAreLoggedWithoutTheText)
{
    struct Case {
        QString failing;
        QString text;
        QString logged;
    };
    // The first two failures end the request, one while speaking and one while configuring, and
    // share a message. The other two happen while looking for an Arabic language and have messages
    // of their own.
    const std::vector<Case> cases = {
        {QStringLiteral("speak"), kShalom, QStringLiteral("[Tts] speech request failed")},
        {QStringLiteral("setPitch"), kOd, QStringLiteral("[Tts] speech request failed")},
        {QStringLiteral("isLanguageAvailable"), kMarhaba, QStringLiteral("[Tts] availability of ar-SA unknown")},
        {QStringLiteral("languages"), kMarhaba, QStringLiteral("[Tts] language list unavailable")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.failing.toStdString());
        engine = std::make_shared<FakeTtsEngine>();
        // Arabic only as "ar": the check of "ar-SA" says no, so the list of languages is asked.
        engine->installed = {QStringLiteral("he-IL"), QStringLiteral("ar")};
        remake({});
        // The log is shared by the whole process, so entries from earlier cases have to go before
        // messages are counted.
        DebugLogService::shared().clear();
        engine->failing.insert(c.failing);
        test::runTask(service->speak(c.text));
        QStringList messages;
        for (const DebugLogEntry &entry : DebugLogService::shared().entries())
            messages << entry.level + QLatin1Char(' ') + entry.message;
        // The filter matches part of a message, so extra detail after the expected words is
        // accepted, but a second such warning is not. The text itself is then searched for at
        // every level.
        EXPECT_EQ(messages.filter(QStringLiteral("warn ") + c.logged).size(), 1) << messages.join(u'|').toStdString();
        EXPECT_TRUE(messages.filter(c.text).isEmpty()) << messages.join(u'|').toStdString();
    }
}

TEST_F(NativeTtsServiceTest, StopPassesTheEnginesRefusalOn)
{
    // Unlike speak and warmUp, which swallow engine errors, stop lets them reach its caller.
    engine->failing.insert(QStringLiteral("stop"));
    EXPECT_THROW(test::runTask(service->stop()), TtsEngineError);
}

TEST_F(NativeTtsServiceTest, SpeaksALoneLetterAsItsSyllable)
{
    test::runTask(service->speak(QStringLiteral("\u05E9")));
    // The lone shin gains a segol and a shin dot. The comparison is by code unit, so the order of
    // the two marks matters.
    EXPECT_EQ(spokenTexts(), QStringList{QStringLiteral("\u05E9\u05B6\u05C1")});
}

TEST_F(NativeTtsServiceTest, AfterDisposeTheEngineIsStoppedAndNothingMoreIsSpoken)
{
    // No request has run yet, so stop is the engine's only call, without any configuration before
    // it. Later requests end normally and stay silent.
    service->dispose();
    test::processPendingEvents();
    EXPECT_EQ(engine->calls, QStringList{"stop"});
    test::runTask(service->speak(QStringLiteral("late")));
    test::runTask(service->warmUp());
    EXPECT_TRUE(engine->spoken.empty());
}

} // namespace
} // namespace kivoru
