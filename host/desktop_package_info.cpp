/*
 * Answers with two strings fixed at compile time, so the coroutine never suspends.
 */
#include "desktop_package_info.h"

namespace kivoru {

QCoro::Task<PackageVersion> DesktopPackageInfo::read()
{
    co_return PackageVersion{.version = QStringLiteral(KIVORU_VERSION),
                             .buildNumber = QStringLiteral(KIVORU_BUILD_NUMBER)};
}

} // namespace kivoru
