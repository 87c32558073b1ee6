#pragma once

#include "platform/registered_service.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>

namespace kivoru {

// The application's version as the installed package gives it.
struct PackageVersion {
    // "major.minor.patch".
    QString version;
    // May be empty.
    QString buildNumber;
};

// Reads the version of the installed program. The host registers the implementation; tests
// register a fake.
class PackageInfo : public RegisteredService<PackageInfo> {
public:
    virtual ~PackageInfo() = default;

    // May fail with an exception when the package cannot be read.
    virtual QCoro::Task<PackageVersion> read() = 0;
};

extern template class RegisteredService<PackageInfo>;

} // namespace kivoru
