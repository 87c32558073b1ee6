#pragma once

#include "core/theme/argb.h"

#include <QString>

#include <optional>

namespace kivoru {

// A solid border line.
struct BorderLine {
    double width;
    Argb color;

    friend bool operator==(const BorderLine &, const BorderLine &) = default;
};

// Colour helpers of the board cards of the collections.
class CollectionStyle {
public:
    // "#" and the red, green and blue bytes as six upper-case hexadecimal digits.
    static QString hex(Argb color);
    // No border without a colour text; else a line 5 wide in the colour, brand green when
    // the text is no colour.
    static std::optional<BorderLine> boardBorder(const std::optional<QString> &hex);
};

} // namespace kivoru
