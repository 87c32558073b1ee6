#pragma once

#include <QString>

#include <cstdint>

namespace kivoru {

// A colour as one 32-bit value: 8 bits each of alpha, red, green and blue.
using Argb = std::uint32_t;

constexpr int alphaOf(Argb c)
{
    return static_cast<int>((c >> 24) & 0xFF);
}
constexpr int redOf(Argb c)
{
    return static_cast<int>((c >> 16) & 0xFF);
}
constexpr int greenOf(Argb c)
{
    return static_cast<int>((c >> 8) & 0xFF);
}
constexpr int blueOf(Argb c)
{
    return static_cast<int>(c & 0xFF);
}

constexpr Argb argbFromChannels(int a, int r, int g, int b)
{
    return (static_cast<Argb>(a & 0xFF) << 24) | (static_cast<Argb>(r & 0xFF) << 16) |
           (static_cast<Argb>(g & 0xFF) << 8) | static_cast<Argb>(b & 0xFF);
}

// The colour with its alpha replaced (0..255).
constexpr Argb withAlpha(Argb c, int alpha)
{
    return (c & 0x00FFFFFFu) | (static_cast<Argb>(alpha & 0xFF) << 24);
}

// Moves a fraction t of the way from x toward y, each channel linearly on its 0..1 value.
Argb lerpArgb(Argb x, Argb y, double t);

// Reads a colour text: "#" with six hexadecimal digits (opaque) or eight (alpha first),
// white space around it and the position of the "#" aside. Any other text gives the
// fallback.
Argb colorFromHex(const QString &text, Argb fallback = 0xFF2D3436);

} // namespace kivoru
