#pragma once

#include "platform/registered_service.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <utility>
#include <variant>
#include <vector>

namespace kivoru {

// A property value of an analytics event; there is no null.
using AnalyticsValue = std::variant<QString, std::int64_t, bool>;
// Properties in the order in which they are sent.
using AnalyticsProperties = std::vector<std::pair<QString, AnalyticsValue>>;

// Which events build person profiles on the analytics service.
enum class AnalyticsPersonProfiles { always, identifiedOnly, never };

// The analytics client's configuration. The defaults are the client's own; the program's
// values come from analyticsConfigFromBuild().
struct AnalyticsConfig {
    QString apiKey;
    // The service's base address, "https://..."; events go to its "batch/" path.
    QString host;
    // Send as soon as this many events wait.
    int flushAt = 20;
    // Send whatever waits this often; zero or less: only by flushAt and flush().
    std::chrono::milliseconds flushInterval{30000};
    bool debug = false;
    // The oldest waiting events are dropped beyond this many.
    int maxQueueSize = 1000;
    // At most this many events in one request.
    int maxBatchSize = 50;
    bool optOut = false;
    AnalyticsPersonProfiles personProfiles = AnalyticsPersonProfiles::identifiedOnly;
};

// The configuration cannot be used (no host, no key, an address that is not http(s)).
class AnalyticsSetupError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The client that carries usage events to the analytics service. Every call completes once
// the client has accepted it; sending happens later and its failures never reach the caller.
// Before a successful setup() the client sends nothing. The host registers the real client;
// tests register a fake.
class AnalyticsClient : public RegisteredService<AnalyticsClient> {
public:
    virtual ~AnalyticsClient() = default;

    // Fails with AnalyticsSetupError when the configuration cannot be used.
    virtual QCoro::Task<> setup(AnalyticsConfig config) = 0;
    virtual QCoro::Task<> capture(QString event, AnalyticsProperties properties) = 0;
    // Later events are sent under distinctId; personProperties are set on that person.
    virtual QCoro::Task<> identify(QString distinctId, AnalyticsProperties personProperties) = 0;
    // A super property: sent with every later event until reset().
    virtual QCoro::Task<> registerProperty(QString key, AnalyticsValue value) = 0;
    // Forgets the identified person and the super properties; later events are anonymous.
    virtual QCoro::Task<> reset() = 0;
    // Starts sending every waiting event now.
    virtual QCoro::Task<> flush() = 0;
    // The id that groups this run's events into one session; empty before setup().
    virtual QString sessionId() const = 0;
    // Whether the client is recording the screens of this session for replay.
    virtual QCoro::Task<bool> isSessionReplayActive() = 0;
};

extern template class RegisteredService<AnalyticsClient>;

} // namespace kivoru
