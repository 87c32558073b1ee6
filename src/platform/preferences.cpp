#include "platform/preferences.h"

namespace kivoru {

namespace {

std::shared_ptr<Preferences> &registered()
{
    static std::shared_ptr<Preferences> preferences;
    return preferences;
}

} // namespace

std::shared_ptr<Preferences> Preferences::instance()
{
    return registered();
}

void Preferences::setInstance(std::shared_ptr<Preferences> preferences)
{
    registered() = std::move(preferences);
}

} // namespace kivoru
