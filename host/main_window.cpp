#include "main_window.h"

#include "register_generated_plugins.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

// The frame the window opens with: 1280 x 800, centred on the primary screen, smaller when
// the screen is.
QRect openingFrame()
{
    QSize size(1280, 800);
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return QRect(QPoint(0, 0), size);
    const QRect available = screen->availableGeometry();
    size = size.boundedTo(available.size());
    QRect frame(QPoint(0, 0), size);
    frame.moveCenter(available.center());
    return frame;
}

} // namespace

MainWindow::MainWindow(kivoru::PluginRegistry &registry)
{
    setWindowTitle(QStringLiteral("Kivoru"));
    setGeometry(openingFrame());
    const QRect frame = geometry();
    setCentralWidget(new QWidget(this));
    // The content's size hint must not change the frame the window opens with.
    setGeometry(frame);
    RegisterGeneratedPlugins(registry);
}
