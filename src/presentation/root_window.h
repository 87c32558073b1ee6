#pragma once

#include <QMainWindow>

namespace kivoru {

// The application's main window. For now it shows the product name; the screens of the
// router are mounted into it as they are built.
class RootWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit RootWindow(QWidget *parent = nullptr);
};

} // namespace kivoru
