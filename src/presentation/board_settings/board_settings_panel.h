#pragma once

// The board settings in an end drawer: a header with a close button and the title, a divider,
// and the scrolling body, with the full form (the board editor's drawer) or only the
// opening-board section (the home screen's). Its close button requests a push of the board in
// the full mode, without waiting, and closes the drawer; closing the drawer any other way
// (the scrim, Escape) pushes nothing.

#include "platform/provider_container.h"
#include "presentation/board_settings/board_settings_pages.h"

#include <QString>
#include <QWidget>

class QLabel;
class QToolButton;

namespace kivoru {

class BoardSettingsPanel : public QWidget {
    Q_OBJECT
public:
    BoardSettingsPanel(ProviderContainer &container, QString boardId, bool openingBoardOnly, QWidget *parent = nullptr);
    ~BoardSettingsPanel() override;

    const QString &boardId() const { return m_boardId; }
    bool openingBoardOnly() const { return m_openingBoardOnly; }
    BoardSettingsPages *pages() const { return m_pages; }
    QToolButton *closeButton() const { return m_close; }
    QLabel *titleLabel() const { return m_title; }

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void close();
    void restyle();

    ProviderContainer &m_container;
    QString m_boardId;
    bool m_openingBoardOnly;
    BoardSettingsPages *m_pages = nullptr;
    QWidget *m_header = nullptr;
    QToolButton *m_close = nullptr;
    QLabel *m_title = nullptr;
};

} // namespace kivoru
