#pragma once

#include <QString>

namespace kivoru {

// The operator's message to every installation.
struct BroadcastMessage {
    bool enabled = false;
    QString text;

    friend bool operator==(const BroadcastMessage &, const BroadcastMessage &) = default;
};

} // namespace kivoru
