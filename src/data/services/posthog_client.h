#pragma once

#include "core/json.h"
#include "platform/analytics_client.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <deque>

class QNetworkAccessManager;

namespace kivoru {

// Our own client of PostHog's batch capture API: events wait in a queue and are POSTed as
// JSON to "<host>/batch/". A batch that fails is dropped with a console line and never
// retried, so analytics can never hold up or disturb the user. Lives on the UI thread.
class PosthogClient : public QObject, public AnalyticsClient {
    Q_OBJECT
public:
    explicit PosthogClient(QObject *parent = nullptr);
    ~PosthogClient() override;

    QCoro::Task<> setup(AnalyticsConfig config) override;
    QCoro::Task<> capture(QString event, AnalyticsProperties properties) override;
    QCoro::Task<> identify(QString distinctId, AnalyticsProperties personProperties) override;
    QCoro::Task<> registerProperty(QString key, AnalyticsValue value) override;
    QCoro::Task<> reset() override;
    QCoro::Task<> flush() override;
    QString sessionId() const override;
    // This client sends events only; it records no screens.
    QCoro::Task<bool> isSessionReplayActive() override;

    bool isSetUp() const { return m_setUp; }
    // The id that events are sent under: the identified person's, else an anonymous one.
    QString distinctId() const;
    int queuedEventCount() const { return static_cast<int>(m_queue.size()); }
    int sendsInFlight() const { return m_inFlight; }

    // The address batches are sent to for a host, or an empty URL when the host cannot be used.
    static QUrl batchUrlFor(const QString &host);

Q_SIGNALS:
    // One request has been answered: accepted (ok) or dropped.
    void batchFinished(int eventCount, bool ok);

private:
    void enqueue(const QString &event, Json properties);
    void sendQueued();
    void sendBatch(Json events);

    AnalyticsConfig m_config;
    bool m_setUp = false;
    QUrl m_batchUrl;
    QString m_anonymousId;
    QString m_identifiedId;
    QString m_sessionId;
    Json m_superProperties = Json::object();
    std::deque<Json> m_queue;
    QNetworkAccessManager *m_network;
    QTimer m_flushTimer;
    int m_inFlight = 0;
};

// The value as JSON: text, integer or boolean.
Json analyticsValueToJson(const AnalyticsValue &value);

} // namespace kivoru
