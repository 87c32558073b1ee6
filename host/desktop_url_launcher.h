#pragma once

#include "platform/url_launcher.h"

namespace kivoru {

// Hands addresses to the desktop's default application for them (the browser for web pages).
class DesktopUrlLauncher : public UrlLauncher {
public:
    QCoro::Task<bool> launchUrl(QUrl url) override;
};

} // namespace kivoru
