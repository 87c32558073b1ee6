#pragma once

// What both hosts of the board settings show: a progress ring while the board loads, the
// centred "Error: " text or "Board not found", else the host's bar over the scrolling body
// (the full form, or the opening-board section alone). The body's scroll bar is always shown,
// 12 wide, on the end side. The pages follow the board's stream: every stored value is shown,
// and a board deleted meanwhile turns into "Board not found".

#include "platform/provider_container.h"

#include <QString>
#include <QWidget>

class QLabel;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

namespace kivoru {

class BoardSettingsForm;
class DefaultBoardSection;

class BoardSettingsPages : public QWidget {
    Q_OBJECT
public:
    enum class State { loading, failed, missing, ready };

    static constexpr int kScrollBarThickness = 12;

    BoardSettingsPages(ProviderContainer &container, QString boardId, bool openingBoardOnly, QWidget *parent = nullptr);

    // Puts the host's bar (header or app bar) above the body of the ready page.
    void setBar(QWidget *bar);

    State state() const { return m_state; }
    // The text of the failed or missing page.
    QString plainText() const;
    QScrollArea *scrollArea() const { return m_scroll; }
    // The full form; null in the opening-board-only mode.
    BoardSettingsForm *form() const { return m_form; }
    // The opening-board section: the form's, or the only one.
    DefaultBoardSection *openingBoardSection() const;

signals:
    void stateChanged(State state);

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    void styleScrollBar();

    ProviderContainer &m_container;
    QString m_boardId;
    State m_state = State::loading;
    QStackedLayout *m_pages = nullptr;
    QWidget *m_loadingPage = nullptr;
    QLabel *m_plainText = nullptr;
    QWidget *m_readyPage = nullptr;
    QVBoxLayout *m_readyLayout = nullptr;
    QScrollArea *m_scroll = nullptr;
    BoardSettingsForm *m_form = nullptr;
    DefaultBoardSection *m_section = nullptr;
    ProviderSubscription m_boardSub;
    ProviderSubscription m_contrastSub;
};

} // namespace kivoru
