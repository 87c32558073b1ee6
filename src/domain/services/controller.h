#pragma once

#include <QString>

namespace kivoru {

// A remote controller of the signed-in account: someone who may send boards to it.
struct Controller {
    // The relation's own id, used to remove it.
    QString id;
    QString controllerUserId;
    // "" when the backend knows none.
    QString controllerEmail;

    friend bool operator==(const Controller &, const Controller &) = default;
};

} // namespace kivoru
