/*
 * Turns typed calls into HTTP requests to the backend, and the answers into JSON values or
 * exceptions. An ordinary call runs from a public method through sendJson to call, exchange and
 * dispatch; sign-in and media build their own Outgoing and enter at call. Shared state sits in one
 * Core, held by shared_ptr so that a running call can outlive the client object. A 401 may lead
 * through renewAfter401 to one shared token refresh, after which the request goes out once more.
 * Streams take openStream and forwardStreamLines instead and report to a sink.
 */
#include "data/services/http_kivoru_api_client.h"

#include "data/services/debug_log_service.h"
#include "domain/services/api_exceptions.h"

#include <QDeadlineTimer>
#include <QHttpMultiPart>
#include <QHttpPart>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QStringDecoder>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <coroutine>
#include <stdexcept>
#include <string>
#include <utility>

#ifndef KIVORU_BACKEND_URL
// The address used when the environment names none; a definition given by the build takes
// precedence over this one.
#define KIVORU_BACKEND_URL "http://127.0.0.1:8765/api"
#endif

namespace kivoru {

using std::chrono::milliseconds;

QString backendBaseUrl()
{
    // The environment is read at run time and wins over the built-in address. A variable that is
    // set but empty counts as not set.
    const QString configured = qEnvironmentVariable("KIVORU_BACKEND_URL");
    return configured.isEmpty() ? QString::fromUtf8(KIVORU_BACKEND_URL) : configured;
}

// The client and its running calls own this together, so destroying the client in the middle of a
// call leaves the network manager and the token store alive until that call ends.
struct HttpKivoruApiClient::Core {
    // The refresh that runs; callers that meet 401 meanwhile wait for its result.
    struct RefreshFlight {
        // Set before the waiters are resumed; a caller that finds it true does not suspend at all.
        bool finished = false;
        bool result = false;
        // Suspended callers, each resumed once by the coroutine in refreshOnce that started the
        // refresh.
        std::vector<std::coroutine_handle<>> waiting;
    };

    QString baseUrl;
    std::shared_ptr<TokenStore> tokens;
    BackendTimeouts timeouts;
    std::unique_ptr<QNetworkAccessManager> network;
    // May be empty: then a 401 is not answered by a refresh, and the refused answer stands unless
    // the token has changed meanwhile.
    std::function<QCoro::Task<bool>()> refreshCallback;
    // Held only while a refresh runs. A non-null pointer here is what makes a second caller join
    // instead of starting its own.
    std::shared_ptr<RefreshFlight> refreshing;
};

namespace {

using Core = HttpKivoruApiClient::Core;
using Headers = HttpKivoruApiClient::Headers;

// The client keeps no state between calls, cookies included.
class NoCookieJar final : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    // False tells Qt that no cookie was taken, so the jar stays empty and later requests send
    // none.
    bool setCookiesFromUrl(const QList<QNetworkCookie> &, const QUrl &) override { return false; }
};

// Redirect codes are no success here: 204 passes, 304 does not.
bool isSuccess(int status)
{
    return status >= 200 && status <= 299;
}

// Plain joining: the path must begin with "/" and already be percent-encoded. The constructor has
// cut slashes off the end of the base, so a base ending in "/api" and "/users/me" give
// "/api/users/me" with no doubled slash.
QUrl addressOf(const Core &core, const QString &path)
{
    return QUrl(core.baseUrl + path);
}

Headers jsonHeaders(const Core &core, bool authed)
{
    Headers headers{{QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")}};
    // Without a held token the request still goes out, just without a bearer; the backend's 401
    // may then start a refresh.
    if (authed && core.tokens->accessToken)
        headers.append({QByteArrayLiteral("Authorization"), "Bearer " + core.tokens->accessToken->toUtf8()});
    return headers;
}

// An id as one path segment: every reserved character percent-encoded, so that "/", "?" and
// "#" stay inside the segment. "." and ".." would still be read as steps in the path (an
// address keeps those two unencoded), and an empty id would name the collection itself.
QString pathSegment(const QString &id)
{
    if (id.isEmpty() || id == u"." || id == u"..")
        throw std::invalid_argument("\"" + id.toStdString() + "\" cannot be sent as an id");
    // For example "a/b?c" becomes "a%2Fb%3Fc". The encoded bytes are plain ASCII, so reading them
    // as Latin-1 loses nothing.
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

// Encodes what would otherwise split or change a query: "1.2+34" becomes "1.2%2B34", as a bare "+"
// is commonly read as a space. Unlike pathSegment it accepts an empty value.
QString queryValue(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// --- Requests ------------------------------------------------------------------------------

enum class HeaderSet {
    json,       // jsonHeaders()
    form,       // "Content-Type: application/x-www-form-urlencoded" only
    bearerOnly, // the bearer when a token is held, nothing else
};

// One request as it goes out; sent again unchanged for a retry, when the headers, and with
// them the bearer, are read afresh.
struct Outgoing {
    QByteArray method;
    QUrl url;
    HeaderSet headers = HeaderSet::json;
    // Looked at only for HeaderSet::json; `form` never carries a bearer and `bearerOnly` carries
    // one whenever a token is held.
    bool authed = true;
    // POST, PUT and DELETE always send a body, empty when there is none.
    QByteArray payload;
    // Makes the multipart body of an upload instead of `payload`.
    std::function<QHttpMultiPart *()> multipart;
};

// Lets a reply be dropped at any point, for instance by a timeout exception leaving exchange. An
// unfinished one is aborted first, which closes its connection. Deletion is deferred because the
// coroutine that drops the reply may have been resumed from inside one of that reply's own
// signals.
struct ReplyRelease {
    void operator()(QNetworkReply *reply) const
    {
        if (!reply->isFinished())
            reply->abort();
        reply->deleteLater();
    }
};
using ReplyHandle = std::unique_ptr<QNetworkReply, ReplyRelease>;

// Owns the running request and remembers its token, which renewAfter401 later compares with the
// store.
struct Dispatched {
    ReplyHandle reply;
    // The bearer the request carries.
    std::optional<QString> token;
};

// Starts the request and returns without waiting. Nothing suspends between reading the token for
// the header and reading it for the result, so the returned token is the one that was sent.
// Calling it again with the same Outgoing picks up whatever token the store holds by then.
Dispatched dispatch(const Core &core, const Outgoing &out)
{
    QNetworkRequest request(out.url);
    std::optional<QString> token;
    switch (out.headers) {
    case HeaderSet::json:
        for (const auto &[name, value] : jsonHeaders(core, out.authed))
            request.setRawHeader(name, value);
        // Stays empty for a call without sign-in, even when the store holds a token, because no
        // bearer was sent.
        if (out.authed)
            token = core.tokens->accessToken;
        break;
    case HeaderSet::form:
        request.setRawHeader("Content-Type", "application/x-www-form-urlencoded");
        break;
    case HeaderSet::bearerOnly:
        token = core.tokens->accessToken;
        if (token)
            request.setRawHeader("Authorization", "Bearer " + token->toUtf8());
        break;
    }
    QNetworkReply *reply;
    if (out.multipart) {
        QHttpMultiPart *parts = out.multipart();
        reply = core.network->post(request, parts);
        // The parts are read while the upload runs and so must live as long as the reply; as its
        // child they are deleted together with it.
        parts->setParent(reply);
    } else if (out.method == "GET") {
        reply = core.network->get(request);
    } else {
        // A custom request is used because DELETE may carry a body here too, as deleteMyAccount
        // does.
        reply = core.network->sendCustomRequest(request, out.method, out.payload);
    }
    return Dispatched{ReplyHandle(reply), std::move(token)};
}

// The status attribute is unset until the status line has been read, so its validity marks the
// arrival of an HTTP answer.
bool headersArrived(const QNetworkReply &reply)
{
    return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
}

// Gives 0 while no status has arrived; callers run requireHttpAnswer first.
int statusOf(const QNetworkReply &reply)
{
    return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

// An answer came: its status line and headers were read, and what went wrong, if anything,
// is only the status (which Qt also reports as an error). Everything else is a transport
// failure: no connection, a failed look-up or handshake, a connection lost mid-answer.
void requireHttpAnswer(const QNetworkReply &reply)
{
    // Qt reports a 404 as a content error, a 400 as ProtocolInvalidOperationError and a 503 as a
    // server error; these pass, as the status will speak for itself. A connection closed after a
    // 200 and half a body has a status too, but its error lies outside these ranges and gives
    // OfflineException.
    const int error = reply.error();
    const bool statusError =
        error == QNetworkReply::NoError ||
        (error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError) ||
        error == QNetworkReply::ProtocolInvalidOperationError ||
        (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError);
    if (!headersArrived(reply) || !statusError)
        throw OfflineException(reply.errorString());
}

// Built, not thrown: the caller throws it. A timeout has the same type as a lost connection, so
// whoever handles being offline handles both.
OfflineException timedOut(const char *what, milliseconds limit)
{
    return OfflineException(QStringLiteral("Timed out: %1 within %2 ms").arg(QLatin1String(what)).arg(limit.count()));
}

// An expired deadline gives 0, which ReplyWait treats as already passed. The clamp matters for a
// deadline that never expires: Qt reports it as -1, and that becomes 0 as well.
milliseconds remaining(const QDeadlineTimer &deadline)
{
    return milliseconds(std::max<qint64>(0, deadline.remainingTime()));
}

// --- Waiting for a reply ---------------------------------------------------------------------

enum class Wake { finished, headers, data, deadline };

// Extra reasons to wake. The end of the reply always wakes, so a waiter for headers or data must
// also be ready for Wake::finished.
struct WakeOn {
    bool headers = false;
    bool data = false;
};

// Awaits the first of: the reply finished, its headers arrived, it has data to read (the
// latter two when asked for), the time limit passed. Make it a named local and co_await it.
// Copies share one wait (the compiler may copy an awaiter that is a named local).
class ReplyWait {
public:
    // No limit means waiting for as long as the reply takes; a limit of zero or less has already
    // passed. The reply is not owned and must stay alive until the wait is over.
    ReplyWait(QNetworkReply *reply, WakeOn on, std::optional<milliseconds> limit) : m_state(std::make_shared<State>())
    {
        m_state->reply = reply;
        m_state->on = on;
        m_state->limit = limit;
    }

    // Looks at the present state first, because a signal sent before the connections exist would
    // be missed for good. The deadline comes last: an answer that is already there wins over a
    // limit that has just run out.
    bool await_ready() const
    {
        State &state = *m_state;
        if (state.reply->isFinished())
            state.wake = Wake::finished;
        else if (state.on.headers && headersArrived(*state.reply))
            state.wake = Wake::headers;
        else if (state.on.data && state.reply->bytesAvailable() > 0)
            state.wake = Wake::data;
        else if (state.limit && state.limit->count() <= 0)
            state.wake = Wake::deadline;
        else
            return false;
        return true;
    }

    void await_suspend(std::coroutine_handle<> awaiting) const
    {
        // The connections hold the state only weakly: they end with the context object, which
        // the state deletes.
        State *state = m_state.get();
        state->awaiting = awaiting;
        // Everything the wait sets up hangs on this object, so that removing it ends the
        // connections and the timer in one step.
        state->context = new QObject;
        QObject *context = state->context;
        QNetworkReply *reply = state->reply;
        QObject::connect(reply, &QNetworkReply::finished, context, [state] { state->wakeUp(Wake::finished); });
        if (state->on.headers)
            QObject::connect(reply, &QNetworkReply::metaDataChanged, context, [state] {
                // The signal may come before a status is known; waking then would hand the caller
                // a status of 0.
                if (headersArrived(*state->reply))
                    state->wakeUp(Wake::headers);
            });
        if (state->on.data)
            QObject::connect(reply, &QIODevice::readyRead, context, [state] { state->wakeUp(Wake::data); });
        if (state->limit) {
            state->timer = new QTimer(context);
            state->timer->setSingleShot(true);
            // Qt's default coarse timer may be off by about five percent, which on a long limit is
            // seconds.
            state->timer->setTimerType(Qt::PreciseTimer);
            QObject::connect(state->timer, &QTimer::timeout, context, [state] { state->wakeUp(Wake::deadline); });
            state->timer->start(*state->limit);
        }
    }

    // Tells why the wait ended. The reply may have moved on since the wake-up was chosen, for
    // example from headers to finished.
    Wake await_resume() const { return m_state->wake; }

private:
    struct State {
        QNetworkReply *reply = nullptr;
        WakeOn on;
        std::optional<milliseconds> limit;
        Wake wake = Wake::finished;
        QObject *context = nullptr;
        QTimer *timer = nullptr;
        std::coroutine_handle<> awaiting;

        // Reached with a live context when a suspended coroutine is destroyed: deleting it cuts
        // the connections, so no signal can call into the freed state. After a wake-up the pointer
        // is null and nothing happens.
        ~State() { delete context; }

        void wakeUp(Wake why)
        {
            // The first reason wins. Taking the context out marks the wait as spent, so a second
            // call, such as a timeout right behind the end of the reply, returns without resuming
            // the coroutine twice.
            QObject *ending = std::exchange(context, nullptr);
            if (!ending)
                return;
            wake = why;
            // Nothing more may wake us; the context object itself goes later, as this runs
            // inside one of its connections.
            QObject::disconnect(reply, nullptr, ending, nullptr);
            if (timer)
                timer->stop();
            ending->deleteLater();
            // Last: the coroutine may end and take this state with it.
            awaiting.resume();
        }
    };

    std::shared_ptr<State> m_state;
};

// --- Answers ---------------------------------------------------------------------------------

struct Answer {
    // Stays 0 until answerHead fills it in.
    int status = 0;
    // The status line's reason phrase; none when the answer had none (HTTP/2).
    std::optional<QString> reason;
    // The header as it came, parameters included, such as "text/plain; charset=utf-8"; bodyText
    // takes it apart.
    QByteArray contentType;
    QByteArray body;
    // The bearer the request carried.
    std::optional<QString> token;
};

// Copies what is known once the headers are in. The body and the token stay empty for the caller
// to fill.
Answer answerHead(const QNetworkReply &reply)
{
    Answer answer;
    answer.status = statusOf(reply);
    const QString reason =
        QString::fromLatin1(reply.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray());
    if (!reason.isEmpty())
        answer.reason = reason;
    answer.contentType = reply.rawHeader("Content-Type");
    return answer;
}

// The body as text in the character set its Content-Type names; without one, UTF-8 for JSON
// and Latin-1 for anything else (also for a character set that is not known).
QString bodyText(const QByteArray &body, const QByteArray &contentType)
{
    // The first part is the media type and the rest are parameters. The first "charset" found
    // decides, whatever its letter case, and the value may be quoted: `text/plain;
    // Charset="utf-8"` yields utf-8.
    const QList<QByteArray> parts = contentType.split(';');
    const QByteArray mediaType = parts.value(0).trimmed().toLower();
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray parameter = parts[i].trimmed();
        const qsizetype equals = parameter.indexOf('=');
        if (equals < 0 || parameter.left(equals).trimmed().toLower() != "charset")
            continue;
        QByteArray charset = parameter.mid(equals + 1).trimmed();
        if (charset.size() >= 2 && charset.startsWith('"') && charset.endsWith('"'))
            charset = charset.mid(1, charset.size() - 2);
        // With this flag a leading byte order mark stays in the text as U+FEFF, where Qt would
        // drop it by default.
        QStringDecoder decoder(charset.constData(), QStringConverter::Flag::ConvertInitialBom);
        if (decoder.isValid())
            return decoder.decode(body);
        return QString::fromLatin1(body);
    }
    // The suffix covers types such as "application/problem+json", which are JSON under another
    // name.
    if (mediaType == "application/json" || mediaType.endsWith("+json"))
        return QString::fromUtf8(body);
    return QString::fromLatin1(body);
}

// Empty gives null; text that is not JSON gives the text itself.
Json decodeText(const QString &text)
{
    if (text.isEmpty())
        return nullptr;
    const std::string utf8 = text.toStdString();
    // The last argument turns exceptions off: bad input gives a discarded value, checked next. So
    // `{"a":1}` becomes an object, while a proxy's plain "Bad gateway" is kept as a JSON string
    // and a failed call still reports its status instead of a parse error.
    Json decoded = Json::parse(utf8, nullptr, false);
    if (decoded.is_discarded())
        return Json(utf8);
    return decoded;
}

Json decodeAnswer(const Answer &answer)
{
    return decodeText(bodyText(answer.body, answer.contentType));
}

// Accepts a null pointer, so the result of a member look-up can be passed straight in. A value of
// another type gives none and is not converted: 5 does not become "5".
std::optional<QString> optionalTextOf(const Json *value)
{
    if (value && value->is_string())
        return QString::fromStdString(value->get<std::string>());
    return std::nullopt;
}

// Error rules of the ordinary calls: a "detail" that is present and not null is the detail;
// the message is that detail when it is text, else its "code" when that is text, else the
// reason phrase.
ApiException shortFormError(const Answer &answer, const Json &decoded)
{
    // With `{"detail":{"code":"quota"}}` the message is "quota" and the exception carries the
    // inner object. With a list as detail the message falls back to the reason phrase, but the
    // list is still carried.
    const Json *detail = decoded.is_object() ? json::member(decoded, "detail") : nullptr;
    if (!detail)
        return ApiException(answer.status, answer.reason, nullptr);
    std::optional<QString> message = optionalTextOf(detail);
    if (!message && detail->is_object())
        message = optionalTextOf(json::member(*detail, "code"));
    return ApiException(answer.status, message ? message : answer.reason, *detail);
}

// Error rules of the streamed calls: also an object's "msg", and the "msg" of the first element
// of a list of objects (a validation error).
ApiException longFormError(const Answer &answer, const Json &decoded)
{
    // For `{"detail":[{"msg":"field required"}]}` the message is "field required", where
    // shortFormError would give the reason phrase. In an object "code" is tried before "msg"; in a
    // list only the first element counts.
    const Json *detail = decoded.is_object() ? json::member(decoded, "detail") : nullptr;
    if (!detail)
        return ApiException(answer.status, answer.reason, nullptr);
    std::optional<QString> message = optionalTextOf(detail);
    if (!message && detail->is_object()) {
        message = optionalTextOf(json::member(*detail, "code"));
        if (!message)
            message = optionalTextOf(json::member(*detail, "msg"));
    }
    if (!message && detail->is_array() && !detail->empty() && detail->front().is_object())
        message = optionalTextOf(json::member(detail->front(), "msg"));
    return ApiException(answer.status, message ? message : answer.reason, *detail);
}

// Serves the texts of type errors. The default branch gathers the JSON library's separate integer,
// unsigned and floating-point kinds under one word.
QString typeName(const Json &value)
{
    switch (value.type()) {
    case Json::value_t::null:
        return QStringLiteral("null");
    case Json::value_t::object:
        return QStringLiteral("an object");
    case Json::value_t::array:
        return QStringLiteral("a list");
    case Json::value_t::string:
        return QStringLiteral("a text");
    case Json::value_t::boolean:
        return QStringLiteral("a boolean");
    default:
        return QStringLiteral("a number");
    }
}

// Run after the status check, so it concerns an answer that reported success but has the wrong
// shape; that is a JsonTypeError, not an ApiException.
void requireObjectAnswer(const Json &answer, const QString &call)
{
    if (!answer.is_object())
        throw JsonTypeError(
            QStringLiteral("The answer to %1 is not a JSON object but %2").arg(call, typeName(answer)).toStdString());
}

// All or nothing: one entry that is no object fails the whole list, and the error names its index,
// counted from 0. An empty list is fine and gives an empty vector.
std::vector<Json> listOfObjects(Json answer, const QString &call)
{
    if (!answer.is_array())
        throw JsonTypeError(
            QStringLiteral("The answer to %1 is not a JSON list but %2").arg(call, typeName(answer)).toStdString());
    std::vector<Json> objects;
    objects.reserve(answer.size());
    for (std::size_t i = 0; i < answer.size(); ++i) {
        if (!answer[i].is_object())
            throw JsonTypeError(QStringLiteral("Entry %1 of the answer to %2 is not a JSON object but %3")
                                    .arg(i)
                                    .arg(call, typeName(answer[i]))
                                    .toStdString());
        // The answer was taken by value, so its entries can be moved out; the entry left behind is
        // not read again.
        objects.push_back(std::move(answer[i]));
    }
    return objects;
}

// --- Token refresh ---------------------------------------------------------------------------

class FlightWait {
public:
    // Shares ownership of the flight, since Core lets go of it before the waiters read the result.
    explicit FlightWait(std::shared_ptr<Core::RefreshFlight> flight) : m_flight(std::move(flight)) {}
    bool await_ready() const noexcept { return m_flight->finished; }
    void await_suspend(std::coroutine_handle<> awaiting) { m_flight->waiting.push_back(awaiting); }
    bool await_resume() const noexcept { return m_flight->result; }

private:
    std::shared_ptr<Core::RefreshFlight> m_flight;
};

// Runs one refresh at a time. The first caller registers a flight, awaits the callback and
// publishes the result; later callers suspend on that flight and get the same result without
// running the callback again. Without a callback the answer is false at once.
QCoro::Task<bool> refreshOnce(std::shared_ptr<Core> core)
{
    if (std::shared_ptr<Core::RefreshFlight> running = core->refreshing) {
        FlightWait joining(running);
        const bool joined = co_await joining;
        co_return joined;
    }
    if (!core->refreshCallback)
        co_return false;
    auto flight = std::make_shared<Core::RefreshFlight>();
    // Registered before the callback is started: the task begins running immediately, and a call
    // that meets a 401 from then on must find this flight.
    core->refreshing = flight;
    // A copy: the callback may be replaced while it runs.
    const std::function<QCoro::Task<bool>()> callback = core->refreshCallback;
    bool renewed = false;
    try {
        QCoro::Task<bool> running = callback();
        renewed = co_await running;
    } catch (...) {
        // Whatever the renewal threw, the flight must end, or its waiters would wait for ever.
        DebugLogService::shared().log(QStringLiteral("[KivoruApi] session renewal failed"), std::current_exception(),
                                      QStringLiteral("warn"));
        renewed = false;
    }
    // Cleared before anyone is resumed. A resumed caller may send its request, meet another 401
    // and come back here; it must then start a new refresh, not join this finished one.
    core->refreshing.reset();
    flight->finished = true;
    flight->result = renewed;
    // The handles are moved into a local list first, since resuming runs foreign code at once, up
    // to its next suspension, and the loop must not depend on a list that code could reach.
    const std::vector<std::coroutine_handle<>> waiting = std::exchange(flight->waiting, {});
    for (const std::coroutine_handle<> &waiter : waiting)
        waiter.resume();
    co_return renewed;
}

// After a 401: whether to send the request once more. A token that changed since the request
// went out (another call's refresh, a sign-in) is used as it is; otherwise one shared refresh.
QCoro::Task<bool> renewAfter401(std::shared_ptr<Core> core, std::optional<QString> sentToken)
{
    // Say the request went out with token A. If the store now holds B, retrying is enough; if it
    // still holds A, or nothing, the refresh decides. This keeps several calls refused for the
    // same old token from refreshing one after another.
    const std::optional<QString> current = core->tokens->accessToken;
    if (current && current != sentToken)
        co_return true;
    QCoro::Task<bool> refreshing = refreshOnce(core);
    const bool renewed = co_await refreshing;
    co_return renewed;
}

// --- Exchanges -------------------------------------------------------------------------------

enum class LimitScope {
    wholeExchange, // the limit runs until the last byte of the answer
    untilHeaders,  // the limit runs until the answer's headers; the body is read without one
};

// One attempt: sends the request and reads the whole answer.
QCoro::Task<Answer> exchange(std::shared_ptr<Core> core, Outgoing out, milliseconds limit, LimitScope scope)
{
    // Owns the reply for the whole attempt; leaving by a timeout below destroys it, which aborts
    // the transfer.
    Dispatched sent = dispatch(*core, out);
    QNetworkReply *reply = sent.reply.get();
    if (scope == LimitScope::untilHeaders) {
        ReplyWait forHeaders(reply, WakeOn{.headers = true}, limit);
        if (co_await forHeaders == Wake::deadline)
            throw timedOut("no answer headers", limit);
        // Headers came in time, so the rest may take as long as it needs. If the reply ended
        // during the first wait, this one is over at once.
        ReplyWait forEnd(reply, WakeOn{}, std::nullopt);
        co_await forEnd;
    } else {
        ReplyWait forEnd(reply, WakeOn{}, limit);
        if (co_await forEnd == Wake::deadline)
            throw timedOut("no complete answer", limit);
    }
    // Must come before the status is used: without an HTTP answer the status would read 0.
    requireHttpAnswer(*reply);
    Answer answer = answerHead(*reply);
    answer.body = reply->readAll();
    answer.token = sent.token;
    co_return answer;
}

// One call: an attempt and, after a 401 when `refreshOn401`, at most one more once the token
// is renewed; the second answer stands whatever its status.
QCoro::Task<Answer> call(std::shared_ptr<Core> core, Outgoing out, milliseconds limit, LimitScope scope,
                         bool refreshOn401)
{
    // `out` is passed as a copy because the second attempt needs it intact. Each attempt gets the
    // full limit: with 10 seconds, a refused call may take up to 10, then the time of the refresh,
    // then up to 10 more.
    QCoro::Task<Answer> first = exchange(core, out, limit, scope);
    Answer answer = co_await first;
    if (answer.status != 401 || !refreshOn401)
        co_return answer;
    // Compares with the token this answer's request carried, not with the one held now.
    QCoro::Task<bool> renewing = renewAfter401(core, answer.token);
    if (!co_await renewing)
        co_return answer;
    // exchange builds the headers anew, so this attempt carries the renewed token. A second 401 is
    // returned like any other status, which rules out an endless loop.
    QCoro::Task<Answer> second = exchange(core, out, limit, scope);
    Answer retried = co_await second;
    co_return retried;
}

QCoro::Task<Json> sendJson(std::shared_ptr<Core> core, QString method, QString path,
                           HttpKivoruApiClient::SendOptions options)
{
    const QByteArray verb = method.toLatin1();
    // Checked before anything is sent. As this is a coroutine, the exception is kept in the task
    // and reaches whoever awaits it.
    if (verb != "GET" && verb != "POST" && verb != "PUT" && verb != "DELETE")
        throw std::invalid_argument("Unsupported method " + method.toStdString());
    Outgoing out;
    out.method = verb;
    out.url = addressOf(*core, path);
    out.headers = HeaderSet::json;
    out.authed = options.authed;
    // A null body means no body and leaves the payload empty, whereas an empty list or object is
    // sent as "[]" or "{}". A body given to a GET is ignored.
    if (verb != "GET" && !options.body.is_null())
        out.payload = QByteArray::fromStdString(options.body.dump());
    const milliseconds limit = options.timeout.value_or(core->timeouts.request);
    // Refreshing makes sense only for a call that carried a bearer, and skipRefresh excludes the
    // refresh request itself.
    QCoro::Task<Answer> calling =
        call(core, std::move(out), limit, LimitScope::wholeExchange, options.authed && !options.skipRefresh);
    const Answer answer = co_await calling;
    // Decoded before the status check, as the error is built from the decoded body too.
    Json decoded = decodeAnswer(answer);
    if (!isSuccess(answer.status))
        throw shortFormError(answer, decoded);
    co_return decoded;
}

// Options for calls that work without a session: no bearer is sent, and so a 401 does not start a
// refresh.
HttpKivoruApiClient::SendOptions openCall()
{
    HttpKivoruApiClient::SendOptions options;
    options.authed = false;
    return options;
}

// Without a timeout the call falls back to the client's ordinary request limit in sendJson.
HttpKivoruApiClient::SendOptions withBody(Json body, std::optional<milliseconds> timeout = std::nullopt)
{
    HttpKivoruApiClient::SendOptions options;
    options.body = std::move(body);
    options.timeout = timeout;
    return options;
}

QCoro::Task<Json> requestObject(std::shared_ptr<Core> core, QString method, QString path,
                                HttpKivoruApiClient::SendOptions options)
{
    // Method and path are copied rather than moved, since both are needed again for the text of a
    // type error.
    QCoro::Task<Json> sending = sendJson(core, method, path, std::move(options));
    Json answer = co_await sending;
    requireObjectAnswer(answer, method + QLatin1Char(' ') + path);
    co_return answer;
}

QCoro::Task<std::vector<Json>> requestList(std::shared_ptr<Core> core, QString method, QString path,
                                           HttpKivoruApiClient::SendOptions options)
{
    QCoro::Task<Json> sending = sendJson(core, method, path, std::move(options));
    Json answer = co_await sending;
    std::vector<Json> objects = listOfObjects(std::move(answer), method + QLatin1Char(' ') + path);
    co_return objects;
}

// Success is judged by the status alone; whatever the body holds is decoded and dropped. Failures
// still arrive as exceptions.
QCoro::Task<> requestNothing(std::shared_ptr<Core> core, QString method, QString path,
                             HttpKivoruApiClient::SendOptions options)
{
    QCoro::Task<Json> sending = sendJson(core, method, path, std::move(options));
    co_await sending;
}

Json jsonTextList(const std::vector<QString> &texts)
{
    // Starts as an explicit array, so that no texts give "[]" and not null, which sendJson would
    // take for a missing body.
    Json list = Json::array();
    for (const QString &text : texts)
        list.push_back(text.toStdString());
    return list;
}

// Moves each item into one JSON array; as in jsonTextList, no items still give "[]".
Json itemList(std::vector<Json> items)
{
    Json list = Json::array();
    for (Json &item : items)
        list.push_back(std::move(item));
    return list;
}

// --- Streamed answers ------------------------------------------------------------------------

// Cuts bytes into lines ending at LF, CR LF or CR, across chunk boundaries. Neither byte occurs
// inside a multi-byte UTF-8 sequence, so lines are cut before they are decoded.
class LineSplitter {
public:
    // Returns the lines completed by this chunk, without their endings, and keeps the rest. Chunks
    // "ab\r" and "\ncd\ne" give "ab", then "cd", with "e" held back for the next call or finish.
    // Two endings in a row give an empty line.
    std::vector<QByteArray> feed(const QByteArray &chunk)
    {
        std::vector<QByteArray> lines;
        qsizetype start = 0;
        if (m_afterCr && !chunk.isEmpty() && chunk.front() == '\n')
            start = 1; // the LF of a CR LF cut at the chunk boundary
        // An empty chunk leaves the flag alone: the LF may still arrive with the next bytes.
        if (!chunk.isEmpty())
            m_afterCr = false;
        for (qsizetype i = start; i < chunk.size(); ++i) {
            const char c = chunk[i];
            if (c != '\n' && c != '\r')
                continue;
            m_partial.append(chunk.constData() + start, i - start);
            // Hands out the whole line, including what earlier chunks left, and empties the store
            // for the next one.
            lines.push_back(std::exchange(m_partial, QByteArray()));
            if (c == '\r') {
                // A CR at the very end ends the line now, without waiting to see whether an LF
                // follows; the flag lets the next chunk skip that LF instead of reporting an extra
                // empty line.
                if (i + 1 == chunk.size())
                    m_afterCr = true;
                else if (chunk[i + 1] == '\n')
                    ++i;
            }
            start = i + 1;
        }
        m_partial.append(chunk.constData() + start, chunk.size() - start);
        return lines;
    }

    // The last line when the answer did not end with a line ending.
    QByteArray finish() { return std::exchange(m_partial, QByteArray()); }

private:
    // Bytes of a line whose ending has not been seen yet; it may stop in the middle of a UTF-8
    // sequence, as nothing is decoded here.
    QByteArray m_partial;
    bool m_afterCr = false;
};

QString strictUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    // Decoding is lazy in Qt: it happens in this conversion to QString, so hasError() means
    // something only afterwards. Being stateless, the decoder also counts a sequence cut off at
    // the end as an error.
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw MalformedAnswerError("The streamed answer holds a malformed UTF-8 sequence");
    return text;
}

// What a listener's cancel reaches.
struct StreamRun {
    // Set before the reply is aborted. The stream's coroutines look at it after their waits, to
    // tell a cancel from a failure.
    bool cancelled = false;
    // Points at the current attempt's reply without owning it, and turns null by itself when that
    // reply is deleted.
    QPointer<QNetworkReply> reply;
};

// Sends the request of a stream and waits for the answer's headers, sending it once more after a
// 401 that a token refresh answers. The reply is empty when the listener cancelled meanwhile.
QCoro::Task<ReplyHandle> openStream(std::shared_ptr<Core> core, Outgoing out, std::shared_ptr<StreamRun> run,
                                    QDeadlineTimer idle)
{
    const BackendTimeouts limits = core->timeouts;
    ReplyHandle reply;
    // Runs at most twice: the second pass leaves the loop with whatever status it gets. `idle` is
    // one deadline across both passes and the refresh between them, while the limit for the
    // headers starts afresh on each.
    for (bool firstAttempt = true;; firstAttempt = false) {
        Dispatched sent = dispatch(*core, out);
        reply = std::move(sent.reply);
        // Set again on each pass, so a cancel always aborts the attempt that is under way.
        run->reply = reply.get();
        const QDeadlineTimer headersDue(limits.request, Qt::PreciseTimer);
        // The nearer deadline counts. With 10 seconds for the headers and 4 left of the idle
        // limit, the wait ends after 4, and the error below then speaks of a missing line.
        ReplyWait forHeaders(reply.get(), WakeOn{.headers = true}, std::min(remaining(headersDue), remaining(idle)));
        const Wake woke = co_await forHeaders;
        // Checked before the outcome: a cancel aborts the reply, which wakes this wait as finished
        // with an error that would otherwise be reported as a transport failure.
        if (run->cancelled)
            co_return ReplyHandle();
        if (woke == Wake::deadline)
            throw idle.hasExpired() ? timedOut("no line", limits.streamIdle)
                                    : timedOut("no answer headers", limits.request);
        requireHttpAnswer(*reply);
        // Other statuses, good or bad, leave with the reply, its body still unread; the caller
        // sorts them.
        if (!firstAttempt || statusOf(*reply) != 401)
            break;
        QCoro::Task<bool> renewing = renewAfter401(core, sent.token);
        const bool renewed = co_await renewing;
        if (run->cancelled)
            co_return ReplyHandle();
        // The 401 reply itself goes back to the caller, so the listener gets the backend's own
        // error.
        if (!renewed)
            break;
        // The refused answer is read to its end and dropped before the request goes again.
        ReplyWait drained(reply.get(), WakeOn{}, std::nullopt);
        co_await drained;
        if (run->cancelled)
            co_return ReplyHandle();
    }
    co_return reply;
}

// Reads a refused answer to its end and fails with its error, unless the listener cancelled
// meanwhile.
QCoro::Task<> failRefusedStream(QNetworkReply *answer, std::shared_ptr<StreamRun> run)
{
    // The headers were all openStream waited for, so the error text may still be on its way. This
    // wait has no time limit.
    ReplyWait forEnd(answer, WakeOn{}, std::nullopt);
    co_await forEnd;
    if (run->cancelled)
        co_return;
    requireHttpAnswer(*answer);
    Answer refused = answerHead(*answer);
    refused.body = answer->readAll();
    // Always read as UTF-8, whatever the Content-Type says. The exception passes through the
    // awaiting streamLines, which turns it into an error event.
    throw longFormError(refused, decodeText(QString::fromUtf8(refused.body)));
}

// Hands the lines of an accepted answer to the sink as they come, and closes it after the last.
QCoro::Task<> forwardStreamLines(QNetworkReply *answer, StreamSink<QString> sink, std::shared_ptr<StreamRun> run,
                                 milliseconds idleLimit, QDeadlineTimer idle)
{
    LineSplitter splitter;
    for (;;) {
        // Noted before reading: if the reply had ended by now, the read below takes its very last
        // bytes. Should it end while lines are being handed out, the wait further down is over at
        // once and the next round collects the rest.
        const bool ended = answer->isFinished();
        for (const QByteArray &line : splitter.feed(answer->readAll())) {
            // Only a complete line restarts the clock, and an empty one does too, though it is not
            // passed on. Bytes that trickle in without a line ending do not: with a limit of 30
            // seconds, such a stream fails after 30.
            idle.setRemainingTime(idleLimit, Qt::PreciseTimer);
            if (line.isEmpty())
                continue;
            sink.add(strictUtf8(line));
            if (run->cancelled) // the listener cancelled inside its callback
                co_return;
        }
        if (ended) {
            // Comes after the loop above, so lines that arrived whole before the connection broke
            // still reach the listener ahead of the error.
            requireHttpAnswer(*answer); // a connection lost in the middle of the answer
            const QByteArray last = splitter.finish();
            if (!last.isEmpty())
                sink.add(strictUtf8(last));
            sink.close();
            co_return;
        }
        // Waits only for what is left of the idle limit, because a wake-up with half a line must
        // not extend it.
        ReplyWait forMore(answer, WakeOn{.data = true}, remaining(idle));
        const Wake woke = co_await forMore;
        if (run->cancelled)
            co_return;
        if (woke == Wake::deadline)
            throw timedOut("no line", idleLimit);
    }
}

// Sends the request of one listener and hands its lines to the sink; every failure ends the
// stream (an error event, then done), a cancel ends the reading quietly.
QCoro::Task<> streamLines(std::shared_ptr<Core> core, QString path, Json body, StreamSink<QString> sink,
                          std::shared_ptr<StreamRun> run)
{
    // Nobody awaits this coroutine, so an exception that escaped would go unseen; everything,
    // including building the request, therefore sits inside the try.
    try {
        const milliseconds idleLimit = core->timeouts.streamIdle;
        // Started before the request is sent: the time until the first line includes connecting,
        // the headers and a possible refresh.
        const QDeadlineTimer idle(idleLimit, Qt::PreciseTimer);
        Outgoing out;
        out.method = "POST";
        out.url = addressOf(*core, path);
        out.headers = HeaderSet::json;
        out.authed = true;
        out.payload = QByteArray::fromStdString(body.dump());
        QCoro::Task<ReplyHandle> opening = openStream(core, std::move(out), run, idle);
        // Owns the reply until the end of the block; the coroutines called below get only the raw
        // pointer and are awaited before it goes.
        const ReplyHandle reply = co_await std::move(opening);
        if (!reply) // cancelled
            co_return;
        if (!isSuccess(statusOf(*reply))) {
            QCoro::Task<> failing = failRefusedStream(reply.get(), run);
            co_await std::move(failing);
            co_return;
        }
        QCoro::Task<> forwarding = forwardStreamLines(reply.get(), sink, run, idleLimit, idle);
        co_await std::move(forwarding);
    } catch (...) {
        // After a cancel the sink is left alone, as the listener asked for nothing more.
        if (!run->cancelled) {
            sink.addError(std::current_exception());
            sink.close();
        }
    }
}

// --- Sign-in and media -----------------------------------------------------------------------

QCoro::Task<QString> signIn(std::shared_ptr<Core> core, QString email, QString password)
{
    // Stores the token itself once it has it, so requests sent afterwards carry it. Goes through
    // call without refresh, because a 401 here is the verdict on the credentials and not on a
    // token.
    Outgoing out;
    out.method = "POST";
    out.url = addressOf(*core, QStringLiteral("/auth/login?remember_me=true"));
    out.headers = HeaderSet::form;
    out.authed = false;
    // Encoding keeps the two fields apart: a password "a&b=c" travels as "a%26b%3Dc" and cannot
    // start a new field.
    out.payload = "username=" + QUrl::toPercentEncoding(email) + "&password=" + QUrl::toPercentEncoding(password);
    QCoro::Task<Answer> calling = call(core, std::move(out), core->timeouts.signIn, LimitScope::wholeExchange, false);
    const Answer answer = co_await calling;
    const Json decoded = decodeAnswer(answer);
    const QString failed = QStringLiteral("Login failed");
    if (!isSuccess(answer.status)) {
        const std::optional<QString> detail =
            decoded.is_object() ? optionalTextOf(json::member(decoded, "detail")) : std::nullopt;
        // Differs from shortFormError: the exception carries the whole decoded body, and without a
        // text detail the message is "Login failed", not the reason phrase.
        throw ApiException(answer.status, detail ? detail : failed, decoded);
    }
    const std::optional<QString> token =
        decoded.is_object() ? optionalTextOf(json::member(decoded, "access_token")) : std::nullopt;
    // A success status without a usable token is still a failure. The exception then carries that
    // status, for example 200, so its status alone does not prove a refusal.
    if (!token || token->isEmpty())
        throw ApiException(answer.status, failed, decoded);
    // Written only after every check, so a failed sign-in leaves the token held before untouched.
    core->tokens->accessToken = token;
    QString signedIn = *token;
    co_return signedIn;
}

// Makes a name fit between the quotes of a header line: `a"b` becomes `a%22b`, and a line break
// becomes %0D or %0A, where a raw one would end the header. A "%" already in the name stays as it
// is.
QByteArray quotedFileName(const QString &name)
{
    QByteArray bytes = name.toUtf8();
    bytes.replace("\r\n", "%0D%0A").replace('\r', "%0D").replace('\n', "%0A").replace('"', "%22");
    return bytes;
}

QCoro::Task<Json> upload(std::shared_ptr<Core> core, QByteArray bytes, QString contentType, QString mediaId,
                         std::optional<QString> ownerUserId)
{
    Outgoing out;
    out.method = "POST";
    out.url = addressOf(*core, QStringLiteral("/sync/media"));
    out.headers = HeaderSet::bearerOnly;
    // A factory and not a finished body, because a multipart object belongs to one reply and dies
    // with it; the attempt after a 401 needs a new one. The captures are copies, so it can be
    // called at any time during the call.
    out.multipart = [bytes, contentType, mediaId, ownerUserId] {
        auto *parts = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        const auto field = [parts](const char *name, const QString &value) {
            QHttpPart part;
            part.setRawHeader("Content-Disposition", QByteArrayLiteral("form-data; name=\"") + name + '"');
            part.setBody(value.toUtf8());
            parts->append(part);
        };
        field("media_id", mediaId);
        field("content_type", contentType);
        // Without an owner the field is left out entirely and not sent empty.
        if (ownerUserId)
            field("owner_user_id", *ownerUserId);
        QHttpPart file;
        file.setRawHeader("Content-Disposition",
                          "form-data; name=\"file\"; filename=\"" + quotedFileName(mediaId) + '"');
        // The part is always labelled as plain bytes; the real type travels in the "content_type"
        // field above.
        file.setRawHeader("Content-Type", "application/octet-stream");
        file.setBody(bytes);
        parts->append(file);
        return parts;
    };
    // The limit ends with the answer's headers, but sending the file falls within it, so a large
    // file on a slow line can use it up.
    QCoro::Task<Answer> calling = call(core, std::move(out), core->timeouts.request, LimitScope::untilHeaders, true);
    const Answer answer = co_await calling;
    Json decoded = decodeText(QString::fromUtf8(answer.body));
    if (!isSuccess(answer.status))
        throw shortFormError(answer, decoded);
    requireObjectAnswer(decoded, QStringLiteral("POST /sync/media"));
    co_return decoded;
}

// The limit covers the whole transfer, unlike for an upload. A refused download reports status and
// reason phrase only; its body is not searched for a detail.
QCoro::Task<DownloadedMedia> download(std::shared_ptr<Core> core, QString mediaId)
{
    Outgoing out;
    out.method = "GET";
    out.url = addressOf(*core, QStringLiteral("/sync/media/") + pathSegment(mediaId));
    out.headers = HeaderSet::bearerOnly;
    QCoro::Task<Answer> calling = call(core, std::move(out), core->timeouts.request, LimitScope::wholeExchange, true);
    const Answer answer = co_await calling;
    if (!isSuccess(answer.status))
        throw ApiException(answer.status, answer.reason, nullptr);
    // A missing type is replaced by the general one for bytes, so the result always names a type.
    DownloadedMedia media{answer.body, answer.contentType.isEmpty() ? QStringLiteral("application/octet-stream")
                                                                    : QString::fromLatin1(answer.contentType)};
    co_return media;
}

} // namespace

// --- The client ------------------------------------------------------------------------------

HttpKivoruApiClient::HttpKivoruApiClient(QString baseUrl, std::shared_ptr<TokenStore> tokens, BackendTimeouts timeouts)
    : m_core(std::make_shared<Core>())
{
    // Cuts every slash at the end, not just one, as each path brings its own leading slash.
    while (baseUrl.endsWith(QLatin1Char('/')))
        baseUrl.chop(1);
    m_core->baseUrl = std::move(baseUrl);
    // A given store stays shared with its owner, and token changes made there apply from the next
    // request on. A null pointer gives the client an empty store of its own.
    m_core->tokens = tokens ? std::move(tokens) : std::make_shared<TokenStore>();
    m_core->timeouts = timeouts;
    m_core->network = std::make_unique<QNetworkAccessManager>();
    m_core->network->setCookieJar(new NoCookieJar(m_core->network.get()));
}

// Gives up just the client's share of Core; calls that still run hold theirs and go on to their
// end.
HttpKivoruApiClient::~HttpKivoruApiClient() = default;

QString HttpKivoruApiClient::baseUrl() const
{
    return m_core->baseUrl;
}
BackendTimeouts HttpKivoruApiClient::timeouts() const
{
    return m_core->timeouts;
}

QUrl HttpKivoruApiClient::_u(const QString &path) const
{
    return addressOf(*m_core, path);
}
HttpKivoruApiClient::Headers HttpKivoruApiClient::_headers(bool authed) const
{
    return jsonHeaders(*m_core, authed);
}

QCoro::Task<Json> HttpKivoruApiClient::_send(QString method, QString path, SendOptions options)
{
    return sendJson(m_core, std::move(method), std::move(path), std::move(options));
}

// Hands out the store in use and not a copy: changing its token changes what the next request
// sends.
std::shared_ptr<TokenStore> HttpKivoruApiClient::tokenStore() const
{
    return m_core->tokens;
}

// Takes effect with the next refresh; one that is running keeps the callback it started with. An
// empty function switches refreshing off.
void HttpKivoruApiClient::setRefreshCallback(std::function<QCoro::Task<bool>()> callback)
{
    m_core->refreshCallback = std::move(callback);
}

// Joins a refresh that is already running, just as a refused call would, so asking twice does not
// renew twice.
QCoro::Task<bool> HttpKivoruApiClient::tryRefresh()
{
    return refreshOnce(m_core);
}

// Authentication and account.

QCoro::Task<QString> HttpKivoruApiClient::login(QString email, QString password)
{
    return signIn(m_core, std::move(email), std::move(password));
}

// Returns the new token but, unlike login, does not put it into the store; that is left to the
// caller.
QCoro::Task<QString> HttpKivoruApiClient::refreshToken()
{
    SendOptions options;
    // A 401 must not lead to a refresh here. Called from within the refresh callback, this request
    // would join the very flight that waits for it, and neither would end.
    options.skipRefresh = true;
    QCoro::Task<Json> asking = requestObject(m_core, QStringLiteral("POST"),
                                             QStringLiteral("/auth/refresh?remember_me=true"), std::move(options));
    const Json answer = co_await asking;
    const QString token = json::requireString(answer, "access_token");
    co_return token;
}

QCoro::Task<Registration> HttpKivoruApiClient::registerAccount(QString email, QString password)
{
    SendOptions options = openCall();
    options.body = Json{{"email", email.toStdString()}, {"password", password.toStdString()}};
    // Uses sendJson directly, as any shape of answer is accepted, even an empty one.
    // `{"verification_required": false}` gives readyToSignIn; a missing key, null or the text
    // "false" gives verificationSent.
    QCoro::Task<Json> sending =
        sendJson(m_core, QStringLiteral("POST"), QStringLiteral("/auth/register"), std::move(options));
    const Json answer = co_await sending;
    // Only an explicit "no verification" counts; a backend that says nothing sent an e-mail.
    const bool ready = answer.is_object() && answer.contains("verification_required") &&
                       answer["verification_required"].is_boolean() && !answer["verification_required"].get<bool>();
    co_return ready ? Registration::readyToSignIn : Registration::verificationSent;
}

QCoro::Task<> HttpKivoruApiClient::forgotPassword(QString email)
{
    SendOptions options = openCall();
    options.body = Json{{"email", email.toStdString()}};
    return requestNothing(m_core, QStringLiteral("POST"), QStringLiteral("/auth/forgot-password"), std::move(options));
}

// The token is only handed back; the store keeps the session's own token.
QCoro::Task<QString> HttpKivoruApiClient::issueExchangeToken()
{
    QCoro::Task<Json> asking = requestObject(m_core, QStringLiteral("POST"), QStringLiteral("/auth/exchange"), {});
    const Json answer = co_await asking;
    const QString token = json::requireString(answer, "exchange_token");
    co_return token;
}

QCoro::Task<Json> HttpKivoruApiClient::me()
{
    return requestObject(m_core, QStringLiteral("GET"), QStringLiteral("/users/me"), {});
}

QCoro::Task<> HttpKivoruApiClient::deleteMyAccount(QString email, QString password)
{
    return requestNothing(m_core, QStringLiteral("DELETE"), QStringLiteral("/users/me"),
                          withBody(Json{{"email", email.toStdString()}, {"password", password.toStdString()}}));
}

// Remote configuration.

QCoro::Task<Json> HttpKivoruApiClient::fetchAppConfig()
{
    return requestObject(m_core, QStringLiteral("GET"), QStringLiteral("/app-config"), openCall());
}

QCoro::Task<Json> HttpKivoruApiClient::fetchPacks()
{
    return requestObject(m_core, QStringLiteral("GET"), QStringLiteral("/packs"), openCall());
}

QCoro::Task<Json> HttpKivoruApiClient::getBroadcast()
{
    return requestObject(m_core, QStringLiteral("GET"), QStringLiteral("/broadcast/current"), openCall());
}

QCoro::Task<Json> HttpKivoruApiClient::checkAppVersion(QString platform, QString version)
{
    // The platform is a plain name ("macOS"); the version carries "+" before the build number.
    return requestObject(m_core, QStringLiteral("GET"),
                         QStringLiteral("/version/check?platform=") + platform + QStringLiteral("&version=") +
                             queryValue(version),
                         openCall());
}

// Synchronisation of own and built-in boards.

QCoro::Task<std::vector<Json>> HttpKivoruApiClient::fetchSyncManifest()
{
    return requestList(m_core, QStringLiteral("GET"), QStringLiteral("/sync/boards"), {});
}

// A coroutine on purpose, though it only forwards: pathSegment may throw, and here the exception
// is kept in the task and appears at the co_await, like a failure of the call. The methods below
// that put an id into the path follow the same pattern.
QCoro::Task<Json> HttpKivoruApiClient::fetchSyncBoard(QString boardId)
{
    const std::shared_ptr<Core> core = m_core;
    QCoro::Task<Json> asking =
        requestObject(core, QStringLiteral("GET"), QStringLiteral("/sync/boards/") + pathSegment(boardId), {});
    Json answer = co_await asking;
    co_return answer;
}

QCoro::Task<std::vector<Json>> HttpKivoruApiClient::pushSyncBoards(std::vector<Json> items)
{
    // The body is a bare JSON array, with no object around it.
    return requestList(m_core, QStringLiteral("POST"), QStringLiteral("/sync/boards"),
                       withBody(itemList(std::move(items))));
}

QCoro::Task<std::vector<Json>> HttpKivoruApiClient::fetchBuiltinManifest(QString language)
{
    return requestList(m_core, QStringLiteral("GET"),
                       QStringLiteral("/sync/builtin-boards?language=") + queryValue(language), {});
}

QCoro::Task<Json> HttpKivoruApiClient::fetchBuiltinBoard(QString boardId)
{
    const std::shared_ptr<Core> core = m_core;
    QCoro::Task<Json> asking =
        requestObject(core, QStringLiteral("GET"), QStringLiteral("/sync/builtin-boards/") + pathSegment(boardId), {});
    Json answer = co_await asking;
    co_return answer;
}

QCoro::Task<Json> HttpKivoruApiClient::uploadMedia(QByteArray bytes, QString contentType, QString mediaId,
                                                   std::optional<QString> ownerUserId)
{
    return upload(m_core, std::move(bytes), std::move(contentType), std::move(mediaId), std::move(ownerUserId));
}

QCoro::Task<DownloadedMedia> HttpKivoruApiClient::downloadMedia(QString mediaId)
{
    return download(m_core, std::move(mediaId));
}

// Remote control of patients.

QCoro::Task<std::vector<Json>> HttpKivoruApiClient::listControllers()
{
    return requestList(m_core, QStringLiteral("GET"), QStringLiteral("/remote-control/controllers"), {});
}

QCoro::Task<Json> HttpKivoruApiClient::addController(QString email)
{
    return requestObject(m_core, QStringLiteral("POST"), QStringLiteral("/remote-control/controllers"),
                         withBody(Json{{"email", email.toStdString()}}));
}

QCoro::Task<> HttpKivoruApiClient::removeController(QString controllerId)
{
    const std::shared_ptr<Core> core = m_core;
    QCoro::Task<> asking = requestNothing(
        core, QStringLiteral("DELETE"), QStringLiteral("/remote-control/controllers/") + pathSegment(controllerId), {});
    co_await asking;
}

QCoro::Task<std::vector<Json>> HttpKivoruApiClient::listPatients()
{
    return requestList(m_core, QStringLiteral("GET"), QStringLiteral("/remote-control/patients"), {});
}

namespace {

// Returns a path without a slash at the end, for callers to extend with "/" and a board id or with
// "/copy". Throws for an id that pathSegment refuses, so call it inside a coroutine.
QString patientBoards(const QString &recipientId)
{
    return QStringLiteral("/remote-control/patients/") + pathSegment(recipientId) + QStringLiteral("/boards");
}

QString userPath(const QString &userId)
{
    return QStringLiteral("/admin/users/") + pathSegment(userId);
}

} // namespace

QCoro::Task<std::vector<Json>> HttpKivoruApiClient::fetchPatientManifest(QString recipientId)
{
    const std::shared_ptr<Core> core = m_core;
    QCoro::Task<std::vector<Json>> asking = requestList(core, QStringLiteral("GET"), patientBoards(recipientId), {});
    std::vector<Json> answer = co_await asking;
    co_return answer;
}

// Both ids are encoded separately, so a "/" inside either one cannot shift the boundary between
// them.
QCoro::Task<Json> HttpKivoruApiClient::fetchPatientBoard(QString recipientId, QString boardId)
{
    const std::shared_ptr<Core> core = m_core;
    QCoro::Task<Json> asking = requestObject(core, QStringLiteral("GET"),
                                             patientBoards(recipientId) + QLatin1Char('/') + pathSegment(boardId), {});
    Json answer = co_await asking;
    co_return answer;
}

QCoro::Task<std::vector<Json>> HttpKivoruApiClient::pushPatientBoards(QString recipientId, std::vector<Json> items)
{
    const std::shared_ptr<Core> core = m_core;
    QCoro::Task<std::vector<Json>> asking =
        requestList(core, QStringLiteral("POST"), patientBoards(recipientId), withBody(itemList(std::move(items))));
    std::vector<Json> answer = co_await asking;
    co_return answer;
}

QCoro::Task<std::vector<Json>> HttpKivoruApiClient::copyBoardsToPatient(QString recipientId,
                                                                        std::vector<QString> boardIds)
{
    const std::shared_ptr<Core> core = m_core;
    // Waits up to the limit for long calls instead of the ordinary one, and gets back a list with
    // one object per entry of the answer.
    QCoro::Task<std::vector<Json>> asking =
        requestList(core, QStringLiteral("POST"), patientBoards(recipientId) + QStringLiteral("/copy"),
                    withBody(Json{{"source_board_ids", jsonTextList(boardIds)}}, core->timeouts.longCall));
    std::vector<Json> answer = co_await asking;
    co_return answer;
}

// Administration.

QCoro::Task<Json> HttpKivoruApiClient::adminListUsers(AdminUsersQuery query)
{
    QStringList parameters;
    // A search of blanks counts as none and leaves "q" out. With " cat ", sort "name", order "asc"
    // and page 2, the query reads q=cat&sort=name&order=asc&page=2&page_size=20 and ends with the
    // include_internal flag.
    const QString search = query.q.trimmed();
    if (!search.isEmpty())
        parameters << QStringLiteral("q=") + queryValue(search);
    parameters << QStringLiteral("sort=") + queryValue(query.sort) << QStringLiteral("order=") + queryValue(query.order)
               << QStringLiteral("page=") + QString::number(query.page) << QStringLiteral("page_size=20")
               << QStringLiteral("include_internal=") +
                      (query.includeInternal ? QStringLiteral("true") : QStringLiteral("false"));
    return requestObject(m_core, QStringLiteral("GET"), QStringLiteral("/admin/users?") + parameters.join(u'&'), {});
}

QCoro::Task<std::vector<Json>> HttpKivoruApiClient::adminFetchUserBoards(QString userId)
{
    const std::shared_ptr<Core> core = m_core;
    QCoro::Task<std::vector<Json>> asking =
        requestList(core, QStringLiteral("GET"), userPath(userId) + QStringLiteral("/boards"), {});
    std::vector<Json> answer = co_await asking;
    co_return answer;
}

QCoro::Task<Json> HttpKivoruApiClient::adminFetchUserBoard(QString userId, QString boardId)
{
    const std::shared_ptr<Core> core = m_core;
    QCoro::Task<Json> asking = requestObject(core, QStringLiteral("GET"),
                                             userPath(userId) + QStringLiteral("/boards/") + pathSegment(boardId), {});
    Json answer = co_await asking;
    co_return answer;
}

QCoro::Task<std::vector<Json>> HttpKivoruApiClient::adminFetchUserCollectionFull(QString userId)
{
    const std::shared_ptr<Core> core = m_core;
    SendOptions options;
    // This read gets the long limit, which for a request without a body has to be set by hand
    // instead of through withBody.
    options.timeout = core->timeouts.longCall;
    QCoro::Task<std::vector<Json>> asking = requestList(
        core, QStringLiteral("GET"), userPath(userId) + QStringLiteral("/collection/full"), std::move(options));
    std::vector<Json> answer = co_await asking;
    co_return answer;
}

QCoro::Task<std::vector<Json>> HttpKivoruApiClient::adminCopyBoardsToSelf(std::vector<QString> boardIds)
{
    return requestList(m_core, QStringLiteral("POST"), QStringLiteral("/admin/boards/copy-to-self"),
                       withBody(Json{{"source_board_ids", jsonTextList(boardIds)}}, m_core->timeouts.longCall));
}

// The "nikud" key is part of the body even when no value is given.
QCoro::Task<> HttpKivoruApiClient::adminSetWordNikud(std::optional<QString> nikud, QString wordCategory, QString word)
{
    return requestNothing(m_core, QStringLiteral("PUT"), QStringLiteral("/admin/word-overrides/nikud"),
                          withBody(Json{{"word_hebrew", word.toStdString()},
                                        {"word_category", wordCategory.toStdString()},
                                        {"nikud", json::fromOptional(nikud)}}));
}

// Pictures, translation, AI and reports.

QCoro::Task<Json> HttpKivoruApiClient::searchImages(QString imageType, int page, QString query, QString sourceLanguage)
{
    return requestObject(m_core, QStringLiteral("POST"), QStringLiteral("/images/search"),
                         withBody(Json{{"q", query.toStdString()},
                                       {"image_type", imageType.toStdString()},
                                       {"page", page},
                                       {"source_language", sourceLanguage.toStdString()}}));
}

QCoro::Task<Json> HttpKivoruApiClient::saveWebImage(QString pictureId)
{
    return requestObject(m_core, QStringLiteral("POST"), QStringLiteral("/images/save"),
                         withBody(Json{{"id", pictureId.toStdString()}}));
}

// Returns one optional text per entry of the answer's list, in its order. An entry that is not
// text becomes none and does not fail the call, so the list ["a", 5] gives "a" and none.
QCoro::Task<std::vector<std::optional<QString>>>
HttpKivoruApiClient::translate(std::vector<QString> items, QString sourceLanguage, QString targetLanguage)
{
    const std::shared_ptr<Core> core = m_core;
    const std::size_t sent = items.size();
    Json body{{"items", jsonTextList(items)},
              {"source_language", sourceLanguage.toStdString()},
              {"target_language", targetLanguage.toStdString()}};
    QCoro::Task<Json> asking =
        sendJson(core, QStringLiteral("POST"), QStringLiteral("/translate"), withBody(std::move(body)));
    const Json answer = co_await asking;
    const Json *translations = answer.is_object() ? json::member(answer, "translations") : nullptr;
    std::vector<std::optional<QString>> result;
    if (translations && translations->is_array()) {
        for (const Json &entry : *translations)
            result.push_back(optionalTextOf(&entry));
    } else {
        // Without a usable list the caller still gets one entry per text sent: three items give
        // three empty results.
        result.assign(sent, std::nullopt);
    }
    co_return result;
}

QCoro::Task<Json> HttpKivoruApiClient::importBoard(QString imageBase64, QString imageMediaType)
{
    // The keys of this body are in camel case, unlike the underscored ones of the other calls, and
    // must stay so to match the endpoint.
    return requestObject(
        m_core, QStringLiteral("POST"), QStringLiteral("/ai/boards/import"),
        withBody(Json{{"imageBase64", imageBase64.toStdString()}, {"imageMediaType", imageMediaType.toStdString()}},
                 m_core->timeouts.longCall));
}

QCoro::Task<> HttpKivoruApiClient::reportBug(QString bugType, std::optional<QString> description, Json info)
{
    Json body{{"bug_type", bugType.toStdString()}};
    // A missing description is left out of the body, whereas "info" is always present, whatever it
    // holds.
    if (description)
        body["description"] = description->toStdString();
    body["info"] = std::move(info);
    return requestNothing(m_core, QStringLiteral("POST"), QStringLiteral("/bug-reports/"), withBody(std::move(body)));
}

// Only describes the stream; the request goes out when the function given to it runs for a
// listener. That function holds its own copies of path and body and a share of Core, so the stream
// may outlive the client.
Stream<QString> HttpKivoruApiClient::postNdjsonStream(QString path, Json body)
{
    const std::shared_ptr<Core> core = m_core;
    return Stream<QString>([core, path, body](const StreamSink<QString> &sink) {
        auto run = std::make_shared<StreamRun>();
        // Registered before the reading starts, because streamLines begins to run as soon as it is
        // called.
        sink.onCancel([run] {
            // The flag must be set first: abort() signals the end of the reply at once, which
            // resumes the waiting coroutine inside this very call, and it has to find the flag
            // set.
            run->cancelled = true;
            // Null before the first request and after the reply is gone; then the flag alone stops
            // the reading at its next check.
            if (QNetworkReply *reply = run->reply)
                reply->abort();
        });
        // Runs on by itself and reports only to the sink.
        QCoro::Task<> reading = streamLines(core, path, body, sink, std::move(run));
    });
}

} // namespace kivoru
