#pragma once

#include <QString>

namespace kivoru {

// The version check's answer: "ok", "update_required" or "update_available" (other texts are
// carried but mean neither), the address of the new version and the oldest supported version
// (empty texts when absent).
struct AppVersionStatus {
    QString status;
    QString updateUrl;
    QString minSupported;

    bool requiresUpdate() const { return status == u"update_required"; }
    bool hasOptionalUpdate() const { return status == u"update_available"; }

    friend bool operator==(const AppVersionStatus &, const AppVersionStatus &) = default;
};

} // namespace kivoru
