#pragma once

#include <stdexcept>

namespace kivoru {

// Misuse of the container: a circular dependency, a Ref used after its value was disposed, a
// disposed container used.
class ProviderStateError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// The outcome of awaiting future() of a provider that was disposed before it had one.
class ProviderDisposedError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace kivoru
