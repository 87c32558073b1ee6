#include "platform/url_launcher.h"

namespace kivoru {

namespace {

std::shared_ptr<UrlLauncher> &registered()
{
    static std::shared_ptr<UrlLauncher> launcher;
    return launcher;
}

} // namespace

std::shared_ptr<UrlLauncher> UrlLauncher::instance()
{
    return registered();
}

void UrlLauncher::setInstance(std::shared_ptr<UrlLauncher> launcher)
{
    registered() = std::move(launcher);
}

} // namespace kivoru
