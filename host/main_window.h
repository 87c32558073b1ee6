#pragma once

#include <QMainWindow>

namespace kivoru {
class PluginRegistry;
}

// The program's one window. It opens at a fixed frame and keeps it when the application's
// view becomes its content; the plug-ins are registered as it is made, before the
// application runs.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(kivoru::PluginRegistry &registry);

    // The widget that the application fills.
    QWidget *content() const { return centralWidget(); }
};
