#pragma once

#include <QWidget>

namespace kivoru {

class Router;

// The application's root view: the router's pages fill it.
class RootView : public QWidget {
    Q_OBJECT
public:
    explicit RootView(Router &router, QWidget *parent = nullptr);
};

} // namespace kivoru
