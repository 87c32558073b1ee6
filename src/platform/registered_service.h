#pragma once

#include <memory>
#include <utility>

namespace kivoru {

// The implementation of a platform interface that the host registered: a base of the
// interface, `class Preferences : public RegisteredService<Preferences>`. The interface's header
// declares `extern template class RegisteredService<Preferences>;` and its source file holds
// the one instantiation, so the program and the application library share one slot. (The
// members are defined out of the class, so no other file instantiates them inline.)
template <typename Service> class RegisteredService {
public:
    // The registered implementation, or null before the host has registered one.
    static std::shared_ptr<Service> instance();
    static void setInstance(std::shared_ptr<Service> service);

private:
    static std::shared_ptr<Service> &slot();
};

template <typename Service> std::shared_ptr<Service> &RegisteredService<Service>::slot()
{
    static std::shared_ptr<Service> registered;
    return registered;
}

template <typename Service> std::shared_ptr<Service> RegisteredService<Service>::instance()
{
    return slot();
}

template <typename Service> void RegisteredService<Service>::setInstance(std::shared_ptr<Service> service)
{
    slot() = std::move(service);
}

} // namespace kivoru
