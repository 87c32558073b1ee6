#include "presentation/theme/responsive_context.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace kivoru {

namespace {

QSize windowSize(const QWidget *context)
{
    return context->window()->size();
}

} // namespace

ScreenClass ResponsiveContext::screenClass(const QWidget *context)
{
    const QSize s = windowSize(context);
    return screenClassFor(s.width(), s.height());
}

bool ResponsiveContext::isPhone(const QWidget *context)
{
    return screenClass(context) == ScreenClass::phone;
}

bool ResponsiveContext::isPhonePortrait(const QWidget *context)
{
    const QSize s = windowSize(context);
    return isPhone(context) && !isLandscapeSize(s.width(), s.height());
}

bool ResponsiveContext::isPhoneLandscape(const QWidget *context)
{
    const QSize s = windowSize(context);
    return isPhone(context) && isLandscapeSize(s.width(), s.height());
}

double ResponsiveContext::densityScale(const QWidget *context)
{
    return densityScaleFor(screenClass(context));
}

bool ScreenInfo::isTabletDevice()
{
    // Windows are listed in the order they were made; popups, tool tips and hidden windows
    // are no views.
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        if (window->isVisible() && (window->type() == Qt::Window || window->type() == Qt::Dialog)) {
            const QSize s = window->size();
            return screenClassFor(s.width(), s.height()) == ScreenClass::tablet;
        }
    }
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QSize s = screen->size();
        return screenClassFor(s.width(), s.height()) == ScreenClass::tablet;
    }
    return false;
}

} // namespace kivoru
