#pragma once

#include "core/stream.h"

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace kivoru::test {

// A change stream the test feeds by hand, with values or failures; a listener that joins late
// gets the last value.
template <typename T> class StreamFeed {
public:
    Stream<T> stream()
    {
        return Stream<T>([state = m_state](const StreamSink<T> &sink) {
            state->sinks.push_back(sink);
            if (state->last)
                sink.add(*state->last);
        });
    }
    void push(T value)
    {
        m_state->last = value;
        for (const StreamSink<T> &sink : m_state->sinks)
            sink.add(value);
    }
    void fail()
    {
        for (const StreamSink<T> &sink : m_state->sinks)
            sink.addError(std::make_exception_ptr(std::runtime_error("store unreadable")));
    }

private:
    struct State {
        std::vector<StreamSink<T>> sinks;
        std::optional<T> last;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace kivoru::test
