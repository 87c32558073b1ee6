/*
 * Checks that the speech provider hands out one service per container, built on the engine
 * registered for the process, and that the service stops the engine when its container goes.
 * Without an engine, requests must still finish.
 */
#include "data/providers/speech_providers.h"

#include "support/event_loop.h"
#include "support/fake_tts_engine.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <memory>

namespace kivoru {
namespace {

// Registers an engine for one test, as the host does for the program.
class RegisteredEngine {
public:
    explicit RegisteredEngine(std::shared_ptr<TtsEngine> engine) { TtsEngine::setInstance(std::move(engine)); }
    // Clears the process-wide engine, so the test without an engine does not depend on test order.
    ~RegisteredEngine() { TtsEngine::setInstance(nullptr); }
};

TEST(TtsProviderTest, OneServiceOverTheRegisteredEngineDisposedWithTheContainer)
{
    const auto engine = std::make_shared<test::FakeTtsEngine>();
    const RegisteredEngine registered(engine);
    {
        ProviderContainer container;
        const std::shared_ptr<TtsService> service = container.read(ttsProvider);
        EXPECT_EQ(container.read(ttsProvider), service);
        test::runTask(service->speak(QStringLiteral("hello")));
        ASSERT_EQ(engine->spoken.size(), 1u);
        EXPECT_EQ(engine->count(QStringLiteral("stop")), 0);
    }
    // The stop request is carried out through the event loop, so it is counted only after pending
    // events have run.
    test::processPendingEvents();
    EXPECT_EQ(engine->count(QStringLiteral("stop")), 1) << "disposal stops the engine";
}

TEST(TtsProviderTest, WithoutARegisteredEngineRequestsEndAtOnce)
{
    ProviderContainer container;
    const std::shared_ptr<TtsService> service = container.read(ttsProvider);
    EXPECT_NO_THROW(test::runTask(service->warmUp()));
    EXPECT_NO_THROW(test::runTask(service->speak(QStringLiteral("hello"))));
}

} // namespace
} // namespace kivoru
