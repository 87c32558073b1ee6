#pragma once

// Interim: the board settings form belongs to the board editor, which is not built yet. This
// panel is the entry point the home screen's side panel opens: it shows the board's name and the
// opening-board section (set or clear the board as the opening board), or "Board not found" when
// the board does not exist. The full form replaces it.

#include "platform/provider_container.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class QCheckBox;
class QLabel;

namespace kivoru {

class BoardSettingsPanel : public QWidget {
    Q_OBJECT
public:
    // `openingBoardOnly`: only the opening-board section (the interim panel shows nothing else).
    BoardSettingsPanel(ProviderContainer &container, QString boardId, bool openingBoardOnly, QWidget *parent = nullptr);
    ~BoardSettingsPanel() override;

    const QString &boardId() const { return m_boardId; }
    bool openingBoardOnly() const { return m_openingBoardOnly; }
    bool isBoardMissing() const { return m_missing; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *openingBoardHeading() const { return m_heading; }
    QCheckBox *openingBoardCheck() const { return m_openingBoard; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();
    void retranslate();
    void setOpening(bool opening);

    ProviderContainer &m_container;
    QString m_boardId;
    bool m_openingBoardOnly;
    bool m_missing = false;
    bool m_loading = true;
    QLabel *m_title = nullptr;
    QLabel *m_heading = nullptr;
    QCheckBox *m_openingBoard = nullptr;
    ProviderSubscription m_boardSub;
    ProviderSubscription m_defaultSub;
};

} // namespace kivoru
