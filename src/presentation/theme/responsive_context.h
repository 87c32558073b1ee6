#pragma once

#include "core/theme/screen_class.h"

class QWidget;

namespace kivoru {

// The screen class of a widget's window, for layouts that adapt to narrow windows.
struct ResponsiveContext {
    static ScreenClass screenClass(const QWidget *context);
    static bool isPhone(const QWidget *context);
    static bool isPhonePortrait(const QWidget *context);
    static bool isPhoneLandscape(const QWidget *context);
    // 0.6 on a phone, 1.0 otherwise; screens scale their spacing by it.
    static double densityScale(const QWidget *context);
};

struct ScreenInfo {
    // The same test without a widget: the application's first window, or the primary
    // screen before any window exists, has a shortest logical side of at least 600.
    static bool isTabletDevice();
};

} // namespace kivoru
