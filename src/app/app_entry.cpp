#include "app/app_entry.h"

#include "presentation/root_window.h"

#include <QApplication>
#include <QTimer>

namespace kivoru {

int runApp()
{
    RootWindow window;
    window.show();
    // KIVORU_QUIT_AFTER_MS lets scripts and smoke tests open the window and close it cleanly.
    bool ok = false;
    const int quitAfter = qEnvironmentVariableIntValue("KIVORU_QUIT_AFTER_MS", &ok);
    if (ok && quitAfter >= 0)
        QTimer::singleShot(quitAfter, &window, &QWidget::close);
    return QApplication::exec();
}

} // namespace kivoru
