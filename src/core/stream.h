#pragma once

// The program's one stream facility: every change stream (watched queries, settings, the
// diagnostic log, provider values) is built on it.
//
// - A Stream<T> is a recipe. Nothing runs until it is listened to, and every listen() runs the
//   producer anew with its own sink: each listener has its own source subscription.
// - listen() returns a Subscription. Dropping the handle cancels the subscription; detach()
//   lets it run on without a handle until the stream ends.
// - Error events do not end a subscription; only close() (the done event) and cancel() do.
// - Events reach the listener on the thread that called listen(). A producer may add from any
//   thread: events from another thread are queued to the listener's thread through its event
//   loop. An event added on the listener's thread after listen() has returned is delivered at
//   once, inside add(); listen() itself never calls a listener callback. One subscription's
//   events always arrive one at a time and in the order they were added.
// - A paused subscription holds its events (data, errors and done) and delivers them in order
//   on resume(); the producer is told through onPause/onResume so it can stop producing.
// - After cancel() nothing more is delivered, also not events already queued across threads.
// - pause(), resume(), cancel() and the sink's onPause/onResume/onCancel/bind belong to the
//   listener's thread; add(), addError() and close() may come from any thread.
// - An exception thrown by a listener callback, and an error event for a listener without an
//   error callback, go to reportUnhandledError().

#include "core/unhandled_error.h"

#include <QThread>

#include <concepts>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

class QObject;

namespace kivoru {

namespace detail {

// The listener-side controls of one subscription, without its event type.
class SubscriptionControl {
public:
    virtual ~SubscriptionControl() = default;
    virtual void pause() = 0;
    virtual void resume() = 0;
    virtual void cancel() = 0;
    virtual bool isPaused() const = 0;
    virtual bool isActive() const = 0;
};

// A QObject made on the calling thread; queued deliveries are posted to it.
QObject *makeStreamReceiver();
// Runs `task` on the receiver's thread through its event loop.
void postToReceiver(QObject *receiver, std::function<void()> task);
// Ends the receiver: at once when `now`, else once control is back in its event loop.
void releaseStreamReceiver(QObject *receiver, bool now);

} // namespace detail

// The handle of one listener's subscription. Move-only. Destroying or overwriting a handle
// cancels its subscription unless detach() was called.
class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::shared_ptr<detail::SubscriptionControl> control);
    Subscription(Subscription &&other) noexcept;
    Subscription &operator=(Subscription &&other) noexcept;
    Subscription(const Subscription &) = delete;
    Subscription &operator=(const Subscription &) = delete;
    ~Subscription();

    // Pausing twice needs one resume; pause and resume of an ended subscription do nothing.
    void pause();
    void resume();
    // Drops held events, tells the producer (onCancel) and delivers nothing more.
    void cancel();

    bool isPaused() const;
    // True until the subscription is cancelled or its done event was delivered.
    bool isActive() const;

    // Releases the handle without cancelling: the subscription goes on until its stream ends.
    void detach();

private:
    std::shared_ptr<detail::SubscriptionControl> m_control;
};

template <typename T> class StreamSink;

namespace detail {

template <typename T>
class ListenerCore final : public SubscriptionControl, public std::enable_shared_from_this<ListenerCore<T>> {
public:
    struct Callbacks {
        std::function<void(const T &)> onData;
        std::function<void(std::exception_ptr)> onError;
        std::function<void()> onDone;
    };
    struct Hooks {
        std::function<void()> onPause;
        std::function<void()> onResume;
        std::function<void()> onCancel;
    };

    struct DataEvent {
        T value;
    };
    struct ErrorEvent {
        std::exception_ptr error;
    };
    struct DoneEvent {};
    using Event = std::variant<DataEvent, ErrorEvent, DoneEvent>;

    explicit ListenerCore(Callbacks callbacks)
        : m_thread(QThread::currentThread()), m_receiver(makeStreamReceiver()),
          m_callbacks(std::make_shared<Callbacks>(std::move(callbacks)))
    {
    }

    ~ListenerCore() override
    {
        // Only reached without cancel or done (a detached subscription whose producer let go),
        // possibly on the producer's thread: hand the receiver back to its own thread.
        if (m_receiver)
            releaseStreamReceiver(m_receiver, false);
    }

    // Any thread.
    void push(Event event)
    {
        std::unique_lock lock(m_mutex);
        if (m_ended || m_closed)
            return;
        if (std::holds_alternative<DoneEvent>(event))
            m_closed = true;
        m_queue.push_back(std::move(event));
        if (m_paused || m_delivering)
            return; // resume() or the running delivery loop takes it
        if (m_started && QThread::currentThread() == m_thread) {
            lock.unlock();
            drain();
            return;
        }
        postDrainLocked();
    }

    // Listener thread: called once the producer has been started.
    void markStarted()
    {
        std::lock_guard lock(m_mutex);
        m_started = true;
    }

    void pause() override
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_ended || m_paused)
                return;
            m_paused = true;
        }
        runHook(m_hooks.onPause);
    }

    void resume() override
    {
        bool started;
        {
            std::lock_guard lock(m_mutex);
            if (m_ended || !m_paused)
                return;
            m_paused = false;
            started = m_started;
            if (!started && !m_queue.empty())
                postDrainLocked();
        }
        // Held events first, so that what the producer sends after onResume comes after them.
        if (started)
            drain();
        if (isActive())
            runHook(m_hooks.onResume);
    }

    void cancel() override
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_ended)
                return;
            m_ended = true;
            m_queue.clear();
        }
        Hooks hooks = std::exchange(m_hooks, Hooks{});
        // A delivery in progress keeps its own reference to the callbacks.
        m_callbacks.reset();
        releaseReceiver();
        runHook(hooks.onCancel);
    }

    bool isPaused() const override
    {
        std::lock_guard lock(m_mutex);
        return m_paused && !m_ended;
    }

    bool isActive() const override
    {
        std::lock_guard lock(m_mutex);
        return !m_ended;
    }

    bool acceptsEvents() const
    {
        std::lock_guard lock(m_mutex);
        return !m_ended && !m_closed;
    }

    void setHook(std::function<void()> Hooks::*which, std::function<void()> hook)
    {
        if (isActive())
            m_hooks.*which = std::move(hook);
    }

private:
    void postDrainLocked()
    {
        if (m_drainPosted || !m_receiver)
            return;
        m_drainPosted = true;
        // A strong reference: queued events are delivered even when nobody else holds the
        // subscription any more (a detached listener of a producer that has let go).
        auto self = this->shared_from_this();
        postToReceiver(m_receiver, [self] {
            {
                std::lock_guard lock(self->m_mutex);
                self->m_drainPosted = false;
            }
            self->drain();
        });
    }

    void drain()
    {
        auto self = this->shared_from_this(); // a callback may drop the last handle
        {
            std::lock_guard lock(m_mutex);
            if (m_delivering)
                return;
            m_delivering = true;
        }
        for (;;) {
            std::optional<Event> event;
            {
                std::lock_guard lock(m_mutex);
                if (m_ended || m_paused || m_queue.empty()) {
                    m_delivering = false;
                    return;
                }
                event.emplace(std::move(m_queue.front()));
                m_queue.pop_front();
                if (std::holds_alternative<DoneEvent>(*event))
                    m_ended = true;
            }
            deliver(*event);
        }
    }

    void deliver(Event &event)
    {
        std::shared_ptr<Callbacks> callbacks = m_callbacks;
        if (!callbacks)
            return;
        try {
            if (auto *data = std::get_if<DataEvent>(&event)) {
                if (callbacks->onData)
                    callbacks->onData(data->value);
            } else if (auto *error = std::get_if<ErrorEvent>(&event)) {
                if (callbacks->onError)
                    callbacks->onError(error->error);
                else
                    reportUnhandledError(error->error);
            } else {
                finish();
                if (callbacks->onDone)
                    callbacks->onDone();
            }
        } catch (...) {
            reportUnhandledError(std::current_exception());
        }
    }

    // After the done event: the producer's hooks and the listener's callbacks are released.
    void finish()
    {
        Hooks hooks = std::exchange(m_hooks, Hooks{});
        m_callbacks.reset();
        releaseReceiver();
    }

    void releaseReceiver()
    {
        QObject *receiver;
        bool delivering;
        {
            std::lock_guard lock(m_mutex);
            receiver = std::exchange(m_receiver, nullptr);
            delivering = m_delivering;
        }
        // Inside a delivery we may be running in the receiver's own event handler.
        if (receiver)
            releaseStreamReceiver(receiver, !delivering);
    }

    void runHook(const std::function<void()> &hook)
    {
        if (!hook)
            return;
        std::function<void()> copy = hook; // the hook may replace or clear the hooks
        try {
            copy();
        } catch (...) {
            reportUnhandledError(std::current_exception());
        }
    }

    QThread *const m_thread;

    mutable std::mutex m_mutex;
    QObject *m_receiver;
    std::deque<Event> m_queue;
    bool m_started = false;
    bool m_paused = false;
    bool m_closed = false;     // done was added; later events are dropped
    bool m_ended = false;      // cancelled, or done delivered
    bool m_delivering = false; // the listener thread is inside drain()
    bool m_drainPosted = false;

    // Listener thread only.
    std::shared_ptr<Callbacks> m_callbacks;
    Hooks m_hooks;
};

} // namespace detail

// What a producer gets for one listener. Copies refer to the same subscription; a producer
// keeps a copy for as long as it wants to send. Events for a cancelled or closed subscription
// are dropped, so a producer never has to check before sending.
template <typename T> class StreamSink {
public:
    explicit StreamSink(std::shared_ptr<detail::ListenerCore<T>> core) : m_core(std::move(core)) {}

    // Any thread.
    void add(T value) const { m_core->push(typename Core::DataEvent{std::move(value)}); }
    void addError(std::exception_ptr error) const { m_core->push(typename Core::ErrorEvent{std::move(error)}); }
    template <typename E>
    requires std::derived_from<std::decay_t<E>, std::exception>
    void addError(E &&error) const { addError(std::make_exception_ptr(std::forward<E>(error))); }
    // Sends the done event; later events are dropped.
    void close() const { m_core->push(typename Core::DoneEvent{}); }

    // False once the listener cancelled, the stream was closed, or done was delivered.
    bool isActive() const { return m_core->acceptsEvents(); }
    bool isPaused() const { return m_core->isPaused(); }

    // Listener thread (usually inside the producer). Each replaces an earlier one.
    void onPause(std::function<void()> hook) const { m_core->setHook(&Core::Hooks::onPause, std::move(hook)); }
    void onResume(std::function<void()> hook) const { m_core->setHook(&Core::Hooks::onResume, std::move(hook)); }
    // Called once when the listener cancels; not after done.
    void onCancel(std::function<void()> hook) const { m_core->setHook(&Core::Hooks::onCancel, std::move(hook)); }

    // Ties an upstream subscription to this one: pause, resume and cancel pass through, and
    // the upstream subscription is cancelled when this one ends. Replaces the three hooks.
    void bind(Subscription upstream) const
    {
        auto shared = std::make_shared<Subscription>(std::move(upstream));
        onPause([shared] { shared->pause(); });
        onResume([shared] { shared->resume(); });
        onCancel([shared] { shared->cancel(); });
    }

private:
    using Core = detail::ListenerCore<T>;
    std::shared_ptr<Core> m_core;
};

template <typename T> class Stream {
public:
    using value_type = T;
    using DataCallback = std::function<void(const T &)>;
    using ErrorCallback = std::function<void(std::exception_ptr)>;
    using DoneCallback = std::function<void()>;
    // Runs once per listen(), on the listener's thread, with that listener's sink.
    using Producer = std::function<void(const StreamSink<T> &)>;

    // A stream that closes at once.
    Stream() = default;
    explicit Stream(Producer producer) : m_producer(std::make_shared<const Producer>(std::move(producer))) {}

    // The given values, then done.
    static Stream fromValues(std::vector<T> values)
    {
        return Stream([values = std::move(values)](const StreamSink<T> &sink) {
            for (const T &value : values)
                sink.add(value);
            sink.close();
        });
    }

    // A producer that throws while starting gives an error event.
    Subscription listen(DataCallback onData, ErrorCallback onError = {}, DoneCallback onDone = {}) const
    {
        using Core = detail::ListenerCore<T>;
        auto core =
            std::make_shared<Core>(typename Core::Callbacks{std::move(onData), std::move(onError), std::move(onDone)});
        StreamSink<T> sink(core);
        if (m_producer) {
            try {
                (*m_producer)(sink);
            } catch (...) {
                sink.addError(std::current_exception());
            }
        } else {
            sink.close();
        }
        core->markStarted();
        return Subscription(core);
    }

    // Each value transformed by `transform`; a throwing transform gives an error event.
    template <typename F> auto map(F transform) const -> Stream<std::decay_t<std::invoke_result_t<F &, const T &>>>
    {
        using U = std::decay_t<std::invoke_result_t<F &, const T &>>;
        Stream source = *this;
        return Stream<U>([source, transform](const StreamSink<U> &sink) {
            sink.bind(source.listen(
                [sink, transform](const T &value) {
                    std::optional<U> mapped;
                    try {
                        mapped.emplace(std::invoke(transform, value));
                    } catch (...) {
                        sink.addError(std::current_exception());
                        return;
                    }
                    sink.add(std::move(*mapped));
                },
                [sink](std::exception_ptr error) { sink.addError(std::move(error)); }, [sink] { sink.close(); }));
        });
    }

    // Drops a value equal to the one delivered just before it. Errors pass through and do not
    // reset the comparison.
    template <typename Equal> Stream distinct(Equal equal) const
    {
        Stream source = *this;
        return Stream([source, equal](const StreamSink<T> &sink) {
            auto last = std::make_shared<std::optional<T>>();
            sink.bind(source.listen(
                [sink, equal, last](const T &value) {
                    if (*last && std::invoke(equal, **last, value))
                        return;
                    *last = value;
                    sink.add(value);
                },
                [sink](std::exception_ptr error) { sink.addError(std::move(error)); }, [sink] { sink.close(); }));
        });
    }

    Stream distinct() const requires std::equality_comparable<T> { return distinct(std::equal_to<T>{}); }

private:
    std::shared_ptr<const Producer> m_producer;
};

// A stream with any number of listeners, fed from outside (the diagnostic log). Each
// add reaches every listener subscribed at that moment, on that listener's thread; with no
// listener it is dropped. Adds from several threads are serialised, so all listeners see one
// order. A listener that subscribes after close() gets done at once. Pausing one listener
// holds its events only. Destroying the controller closes it.
template <typename T> class BroadcastController {
public:
    BroadcastController() : m_state(std::make_shared<State>()) {}
    ~BroadcastController()
    {
        // A destructor must not throw: a failure to close (locking, allocation) is reported.
        try {
            close();
        } catch (...) {
            reportUnhandledError(std::current_exception());
        }
    }
    BroadcastController(const BroadcastController &) = delete;
    BroadcastController &operator=(const BroadcastController &) = delete;

    Stream<T> stream() const
    {
        std::weak_ptr<State> weak = m_state;
        return Stream<T>([weak](const StreamSink<T> &sink) {
            auto state = weak.lock();
            if (!state) {
                sink.close();
                return;
            }
            std::uint64_t id;
            {
                std::lock_guard lock(state->listenersMutex);
                if (state->closed) {
                    sink.close();
                    return;
                }
                id = ++state->nextId;
                state->listeners.push_back({id, sink});
            }
            sink.onCancel([weak, id] {
                if (auto state = weak.lock()) {
                    std::lock_guard lock(state->listenersMutex);
                    std::erase_if(state->listeners, [id](const Listener &listener) { return listener.id == id; });
                }
            });
        });
    }

    void add(const T &value) const
    {
        sendToAll([&value](const StreamSink<T> &sink) { sink.add(value); });
    }
    void addError(std::exception_ptr error) const
    {
        sendToAll([&error](const StreamSink<T> &sink) { sink.addError(error); });
    }
    void close() const
    {
        std::lock_guard emitLock(m_state->emitMutex);
        std::vector<Listener> listeners;
        {
            std::lock_guard lock(m_state->listenersMutex);
            if (m_state->closed)
                return;
            m_state->closed = true;
            listeners.swap(m_state->listeners);
        }
        for (const Listener &listener : listeners)
            listener.sink.close();
    }

    bool hasListener() const
    {
        std::lock_guard lock(m_state->listenersMutex);
        return !m_state->listeners.empty();
    }
    bool isClosed() const
    {
        std::lock_guard lock(m_state->listenersMutex);
        return m_state->closed;
    }

private:
    struct Listener {
        std::uint64_t id;
        StreamSink<T> sink;
    };
    struct State {
        // Held for a whole emission; recursive so a listener on the emitting thread may add.
        std::recursive_mutex emitMutex;
        mutable std::mutex listenersMutex;
        std::vector<Listener> listeners;
        std::uint64_t nextId = 0;
        bool closed = false;
    };

    template <typename Send> void sendToAll(Send send) const
    {
        std::lock_guard emitLock(m_state->emitMutex);
        std::vector<Listener> listeners;
        {
            std::lock_guard lock(m_state->listenersMutex);
            listeners = m_state->listeners;
        }
        for (const Listener &listener : listeners)
            send(listener.sink);
    }

    std::shared_ptr<State> m_state;
};

} // namespace kivoru
