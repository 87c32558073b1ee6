#pragma once

// A fixed text in the program's three languages, as the screens' own text tables hold it.

#include "domain/enums.h"

#include <QString>

namespace kivoru {

struct LanguageTexts {
    const char *english;
    const char *hebrew;
    const char *arabic;

    // The text in `language`; Hebrew for any other value.
    QString in(AppLanguage language) const
    {
        switch (language) {
        case AppLanguage::en:
            return QString::fromUtf8(english);
        case AppLanguage::ar:
            return QString::fromUtf8(arabic);
        case AppLanguage::he:
            break;
        }
        return QString::fromUtf8(hebrew);
    }
};

} // namespace kivoru
