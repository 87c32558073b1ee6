#pragma once

// The board settings as a full page at /board/<id>/settings: an app bar with the title and a
// back arrow over the same scrolling form as the drawer's. While loading, failed or missing it
// is a plain page without app bar. The back arrow and the platform's back action (on every one
// of its pages) leave the same way: a push of the board is requested without waiting, then the
// board's edit route replaces this one.

#include "platform/provider_container.h"
#include "presentation/navigation/route_arguments.h"

#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;

namespace kivoru {

class BackIntercept;
class BoardSettingsPages;

struct BoardSettingsScreenHooks {
    // Replaces the current location (default: the screen's router).
    std::function<void(QWidget *screen, const QString &location)> go;
};

class BoardSettingsScreen : public QWidget {
    Q_OBJECT
public:
    BoardSettingsScreen(ProviderContainer &container, BoardSettingsScreenArguments arguments,
                        BoardSettingsScreenHooks hooks = {}, QWidget *parent = nullptr);
    ~BoardSettingsScreen() override;

    const BoardSettingsScreenArguments &arguments() const { return m_arguments; }
    BoardSettingsPages *pages() const { return m_pages; }
    BackIntercept *backGuard() const { return m_guard; }
    QToolButton *backButton() const { return m_back; }
    QLabel *titleLabel() const { return m_title; }

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void exitToEdit();
    void restyle();

    ProviderContainer &m_container;
    BoardSettingsScreenArguments m_arguments;
    BoardSettingsScreenHooks m_hooks;
    BackIntercept *m_guard = nullptr;
    BoardSettingsPages *m_pages = nullptr;
    QToolButton *m_back = nullptr;
    QLabel *m_title = nullptr;
    bool m_left = false;
};

} // namespace kivoru
