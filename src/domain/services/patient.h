#pragma once

#include <QString>

#include <optional>

namespace kivoru {

// A patient whose boards the signed-in therapist manages.
struct Patient {
    QString recipientId;
    QString recipientEmail;
    bool isBuiltin = false;
    // "he", "en" or "ar", only for the built-in patient.
    std::optional<QString> builtinLanguage;

    friend bool operator==(const Patient &, const Patient &) = default;
};

} // namespace kivoru
