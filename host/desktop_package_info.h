#pragma once

#include "platform/package_info.h"

namespace kivoru {

// The version that the build gave the program: the project's version and the build number
// chosen when it was configured (KIVORU_BUILD_NUMBER, empty unless set).
class DesktopPackageInfo : public PackageInfo {
public:
    QCoro::Task<PackageVersion> read() override;
};

} // namespace kivoru
