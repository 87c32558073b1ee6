#pragma once

namespace kivoru {

enum class ScreenClass { phone, tablet };

// Tablet when the shortest side of the logical window size is at least 600.
ScreenClass screenClassFor(double width, double height);
// Landscape when wider than high; a square window is portrait.
bool isLandscapeSize(double width, double height);
// Spacing scale of a screen class: 0.6 on a phone, 1.0 otherwise.
double densityScaleFor(ScreenClass screenClass);

} // namespace kivoru
