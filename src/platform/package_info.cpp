#include "platform/package_info.h"

namespace kivoru {

namespace {

std::shared_ptr<PackageInfo> &registered()
{
    static std::shared_ptr<PackageInfo> info;
    return info;
}

} // namespace

std::shared_ptr<PackageInfo> PackageInfo::instance()
{
    return registered();
}

void PackageInfo::setInstance(std::shared_ptr<PackageInfo> info)
{
    registered() = std::move(info);
}

} // namespace kivoru
