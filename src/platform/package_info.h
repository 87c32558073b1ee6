#pragma once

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
class PackageInfo {
public:
    virtual ~PackageInfo() = default;

    // May fail with an exception when the package cannot be read.
    virtual QCoro::Task<PackageVersion> read() = 0;

    // The registered reader, or null before the host has registered one.
    static std::shared_ptr<PackageInfo> instance();
    static void setInstance(std::shared_ptr<PackageInfo> info);
};

} // namespace kivoru
