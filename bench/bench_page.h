#pragma once

// What the interface benchmarks share: their page of widgets, made on first use and let go of
// before the application ends, and a keystroke sent to a widget as the keyboard sends it.

#include <QCoreApplication>
#include <QKeyEvent>
#include <QString>
#include <QWidget>

#include <memory>

template <typename Page> class BenchPage {
public:
    static Page &get()
    {
        std::unique_ptr<Page> &page = holder();
        if (!page)
            page = std::make_unique<Page>();
        return *page;
    }
    // Before the application object goes.
    static void release() { holder().reset(); }

private:
    static std::unique_ptr<Page> &holder()
    {
        static std::unique_ptr<Page> page;
        return page;
    }
};

// A press and a release of `key` typing `text` (empty for keys that type nothing).
inline void sendKeystroke(QWidget *target, int key, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &release);
}
