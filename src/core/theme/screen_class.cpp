/*
 * Derives layout class, orientation and spacing scale from plain values.
 */
#include "core/theme/screen_class.h"

#include <algorithm>

namespace kivoru {

ScreenClass screenClassFor(double width, double height)
{
    // Using the shorter side keeps the class unchanged when width and height swap.
    return std::min(width, height) >= 600 ? ScreenClass::tablet : ScreenClass::phone;
}

bool isLandscapeSize(double width, double height)
{
    return width > height;
}

double densityScaleFor(ScreenClass screenClass)
{
    return screenClass == ScreenClass::phone ? 0.6 : 1.0;
}

} // namespace kivoru
