/*
 * Passes the address to Qt's desktop services and returns their success flag.
 */
#include "desktop_url_launcher.h"

#include <QDesktopServices>

namespace kivoru {

QCoro::Task<bool> DesktopUrlLauncher::launchUrl(QUrl url)
{
    co_return QDesktopServices::openUrl(url);
}

} // namespace kivoru
