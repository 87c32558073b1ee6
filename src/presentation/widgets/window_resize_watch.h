#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace kivoru {

// Runs a callback whenever the window around a widget may have changed size: when that window
// is resized, and when the widget gets a new parent or is shown (it may stand in another window
// by then). Layouts that follow the window's class or shape keep themselves current with it.
class WindowResizeWatch : public QObject {
public:
    WindowResizeWatch(QWidget *owner, std::function<void()> onResize);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void follow();

    QWidget *m_owner;
    QPointer<QWidget> m_window;
    std::function<void()> m_onResize;
};

} // namespace kivoru
