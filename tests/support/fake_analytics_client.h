#pragma once

#include "data/services/analytics_ready.h"
#include "platform/analytics_client.h"

#include <QString>

#include <stdexcept>
#include <vector>

namespace kivoru::test {

// Records every call in order; can be told to fail the set-up, every other call or the replay
// question.
class FakeAnalyticsClient : public AnalyticsClient {
public:
    enum class Kind { setup, capture, identify, registerProperty, reset, flush };

    struct Call {
        Kind kind;
        // The event name, the distinct id or the super property's key.
        QString name;
        // The event's or person's properties, or the one super property.
        AnalyticsProperties properties;
    };

    std::vector<Call> calls;
    bool failSetup = false;
    bool failCalls = false;
    bool replayActive = true;
    bool failReplayQuestion = false;

    QCoro::Task<> setup(AnalyticsConfig) override
    {
        calls.push_back({Kind::setup, {}, {}});
        if (failSetup)
            throw AnalyticsSetupError("set-up refused");
        co_return;
    }

    QCoro::Task<> capture(QString event, AnalyticsProperties properties) override
    {
        return record({Kind::capture, std::move(event), std::move(properties)});
    }

    QCoro::Task<> identify(QString distinctId, AnalyticsProperties personProperties) override
    {
        return record({Kind::identify, std::move(distinctId), std::move(personProperties)});
    }

    QCoro::Task<> registerProperty(QString key, AnalyticsValue value) override
    {
        return record({Kind::registerProperty, key, {{key, std::move(value)}}});
    }

    QCoro::Task<> reset() override { return record({Kind::reset, {}, {}}); }
    QCoro::Task<> flush() override { return record({Kind::flush, {}, {}}); }
    QString sessionId() const override { return QStringLiteral("fake-session"); }
    QCoro::Task<bool> isSessionReplayActive() override
    {
        if (failReplayQuestion)
            throw std::runtime_error("replay plug-in missing");
        co_return replayActive;
    }

private:
    QCoro::Task<> record(Call call)
    {
        calls.push_back(std::move(call));
        if (failCalls)
            throw std::runtime_error("the analytics client failed");
        co_return;
    }
};

// Sets analyticsReady for the life of the object and puts the old value back afterwards.
class ScopedAnalyticsReady {
public:
    explicit ScopedAnalyticsReady(bool ready) : m_previous(analyticsReady.exchange(ready)) {}
    ~ScopedAnalyticsReady() { analyticsReady = m_previous; }
    ScopedAnalyticsReady(const ScopedAnalyticsReady &) = delete;
    ScopedAnalyticsReady &operator=(const ScopedAnalyticsReady &) = delete;

private:
    bool m_previous;
};

} // namespace kivoru::test
