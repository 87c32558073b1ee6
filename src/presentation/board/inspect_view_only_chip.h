#pragma once

#include "platform/provider_container.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace kivoru {

// Inspect mode: "View only" and the copy of the board into the administrator's own boards.
class InspectViewOnlyChip : public QWidget {
    Q_OBJECT
public:
    InspectViewOnlyChip(ProviderContainer &container, QString boardId, QString boardName,
                        std::function<QCoro::Task<std::optional<bool>>(QWidget *, QString)> confirm,
                        QWidget *parent = nullptr);
    void setBoard(QString boardId, QString boardName);

    bool copying() const { return _copying; }
    QWidget *copyButton() const { return m_copyButton; }
    QLabel *label() const { return m_label; }
    // Asks, then copies the board into the administrator's own boards and says how it went.
    void copyToSelf();

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void retranslate();
    void setCopying(bool copying);

    ProviderContainer &m_container;
    QString m_boardId;
    QString m_boardName;
    std::function<QCoro::Task<std::optional<bool>>(QWidget *, QString)> m_confirm;
    bool _copying = false;
    QLabel *m_icon = nullptr;
    QLabel *m_label = nullptr;
    QWidget *m_copyButton = nullptr;
    QWidget *m_spinner = nullptr;
};

} // namespace kivoru
