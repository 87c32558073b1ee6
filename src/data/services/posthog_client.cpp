#include "data/services/posthog_client.h"

#include "core/uuid.h"

#include <QDateTime>
#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <algorithm>

namespace kivoru {

namespace {

// A stalled analytics host must not keep requests (and their events) alive for long.
constexpr int transferTimeoutMs = 30000;

Json toJsonObject(const AnalyticsProperties &properties)
{
    Json object = Json::object();
    for (const auto &[key, value] : properties)
        object[json::toStd(key)] = analyticsValueToJson(value);
    return object;
}

} // namespace

Json analyticsValueToJson(const AnalyticsValue &value)
{
    return std::visit(
        [](const auto &v) -> Json {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, QString>)
                return json::toStd(v);
            else
                return v;
        },
        value);
}

PosthogClient::PosthogClient(QObject *parent)
    : QObject(parent), m_anonymousId(newUuidV4()), m_network(new QNetworkAccessManager(this))
{
    connect(&m_flushTimer, &QTimer::timeout, this, &PosthogClient::sendQueued);
}

PosthogClient::~PosthogClient() = default;

QUrl PosthogClient::batchUrlFor(const QString &host)
{
    QUrl url(host.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || (url.scheme() != u"https" && url.scheme() != u"http"))
        return {};
    QString path = url.path();
    if (!path.endsWith(u'/'))
        path += u'/';
    url.setPath(path + QStringLiteral("batch/"));
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

QCoro::Task<> PosthogClient::setup(AnalyticsConfig config)
{
    if (config.apiKey.trimmed().isEmpty())
        throw AnalyticsSetupError("the analytics project key is empty");
    if (config.host.trimmed().isEmpty())
        throw AnalyticsSetupError("the analytics host is empty");
    const QUrl batchUrl = batchUrlFor(config.host);
    if (batchUrl.isEmpty())
        throw AnalyticsSetupError("the analytics host is not an http(s) address: " + config.host.toStdString());

    config.apiKey = config.apiKey.trimmed();
    config.flushAt = std::max(1, config.flushAt);
    config.maxBatchSize = std::max(1, config.maxBatchSize);
    config.maxQueueSize = std::max(1, config.maxQueueSize);
    m_config = std::move(config);
    m_batchUrl = batchUrl;
    if (m_sessionId.isEmpty())
        m_sessionId = newUuidV4();
    m_setUp = true;

    m_flushTimer.stop();
    if (m_config.flushInterval.count() > 0)
        m_flushTimer.start(m_config.flushInterval);
    co_return;
}

QString PosthogClient::distinctId() const
{
    return m_identifiedId.isEmpty() ? m_anonymousId : m_identifiedId;
}

QString PosthogClient::sessionId() const
{
    return m_sessionId;
}

QCoro::Task<bool> PosthogClient::isSessionReplayActive()
{
    co_return false;
}

void PosthogClient::enqueue(const QString &event, Json properties)
{
    if (!m_setUp || m_config.optOut)
        return;

    // Super properties first, so that the event's own keys win.
    Json merged = m_superProperties;
    for (auto &[key, value] : properties.items())
        merged[key] = std::move(value);
    merged["distinct_id"] = json::toStd(distinctId());
    merged["$session_id"] = json::toStd(m_sessionId);
    const bool personProfile =
        m_config.personProfiles == AnalyticsPersonProfiles::always ||
        (m_config.personProfiles == AnalyticsPersonProfiles::identifiedOnly && !m_identifiedId.isEmpty());
    if (!personProfile)
        merged["$process_person_profile"] = false;

    Json entry = Json::object();
    entry["event"] = json::toStd(event);
    entry["properties"] = std::move(merged);
    entry["timestamp"] = json::toStd(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
    entry["uuid"] = json::toStd(newUuidV4());

    if (m_config.debug)
        qDebug().noquote() << "[PostHog] queued" << QString::fromStdString(entry.dump());

    m_queue.push_back(std::move(entry));
    while (static_cast<int>(m_queue.size()) > m_config.maxQueueSize)
        m_queue.pop_front();
    if (static_cast<int>(m_queue.size()) >= m_config.flushAt)
        sendQueued();
}

void PosthogClient::sendQueued()
{
    while (!m_queue.empty()) {
        Json batch = Json::array();
        while (!m_queue.empty() && static_cast<int>(batch.size()) < m_config.maxBatchSize) {
            batch.push_back(std::move(m_queue.front()));
            m_queue.pop_front();
        }
        sendBatch(std::move(batch));
    }
}

void PosthogClient::sendBatch(Json events)
{
    const int count = static_cast<int>(events.size());
    Json body = Json::object();
    body["api_key"] = json::toStd(m_config.apiKey);
    body["batch"] = std::move(events);

    QNetworkRequest request(m_batchUrl);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setTransferTimeout(transferTimeoutMs);
    QNetworkReply *reply = m_network->post(request, QByteArray::fromStdString(body.dump()));
    ++m_inFlight;
    // Bound to this object, so an answer that comes after the client is gone is ignored.
    connect(reply, &QNetworkReply::finished, this, [this, reply, count] {
        reply->deleteLater();
        --m_inFlight;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const bool ok = reply->error() == QNetworkReply::NoError && status >= 200 && status < 300;
        if (!ok) {
            qWarning().noquote() << "[PostHog] Dropped" << count << "event(s):"
                                 << (reply->error() != QNetworkReply::NoError ? reply->errorString()
                                                                              : QStringLiteral("HTTP %1").arg(status));
        }
        Q_EMIT batchFinished(count, ok);
    });
}

QCoro::Task<> PosthogClient::capture(QString event, AnalyticsProperties properties)
{
    enqueue(event, toJsonObject(properties));
    co_return;
}

QCoro::Task<> PosthogClient::identify(QString distinctId, AnalyticsProperties personProperties)
{
    if (!m_setUp || m_config.optOut)
        co_return;
    if (distinctId.isEmpty()) {
        qWarning().noquote() << "[PostHog] identify without a distinct id ignored";
        co_return;
    }
    const bool wasAnonymous = m_identifiedId.isEmpty();
    m_identifiedId = distinctId;

    Json properties = Json::object();
    if (wasAnonymous)
        properties["$anon_distinct_id"] = json::toStd(m_anonymousId);
    properties["$set"] = toJsonObject(personProperties);
    enqueue(QStringLiteral("$identify"), std::move(properties));
}

QCoro::Task<> PosthogClient::registerProperty(QString key, AnalyticsValue value)
{
    if (m_setUp && !key.isEmpty())
        m_superProperties[json::toStd(key)] = analyticsValueToJson(value);
    co_return;
}

QCoro::Task<> PosthogClient::reset()
{
    if (!m_setUp)
        co_return;
    m_identifiedId.clear();
    m_anonymousId = newUuidV4();
    m_sessionId = newUuidV4();
    m_superProperties = Json::object();
}

QCoro::Task<> PosthogClient::flush()
{
    if (m_setUp)
        sendQueued();
    co_return;
}

} // namespace kivoru
