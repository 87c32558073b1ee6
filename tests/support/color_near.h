#pragma once

#include <QColor>

#include <cstdlib>

namespace kivoru::test {

// True when each of the red, green and blue parts differs by at most `tolerance`: rendering
// blends edges and rounds, so picture checks compare colours within a margin.
inline bool colorNear(QColor a, QColor b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

} // namespace kivoru::test
