#pragma once

// Interim: the editor's toolbar until its commands are built. It offers only the two commands
// this step has: "Board settings" (opens the settings drawer) and, inside a patient's
// workspace, "Preview". The full toolbar (undo, redo, the assistant, organizing, printing,
// multi-add, the dynamic row and the selection toolbar) replaces it.

#include "core/theme/argb.h"

#include <QWidget>

class QPushButton;

namespace kivoru {

class InterimEditToolbar : public QWidget {
    Q_OBJECT
public:
    explicit InterimEditToolbar(QWidget *parent = nullptr);

    // `preview`: the Preview command is offered (inside a workspace only).
    void setInputs(Argb background, bool preview);

    QPushButton *boardSettingsButton() const { return m_settings; }
    QPushButton *previewButton() const { return m_preview; }

signals:
    void boardSettingsRequested();
    void previewRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    Argb m_background = 0xFFFAF8F5;
    QPushButton *m_settings = nullptr;
    QPushButton *m_preview = nullptr;
};

} // namespace kivoru
