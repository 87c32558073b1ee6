#pragma once

// The batch edit panel beside the editor's grid (below it on a phone held upright): a raised
// sheet with the title, "Cancel" and "Save" over the tile appearance form. Every pick in the
// form goes to the editor model as a batch change; the model's values come back through
// showValues, and the grid previews them on the selected tiles.

#include "core/theme/app_palette.h"
#include "presentation/board_edit/batch_edit.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace kivoru {

class AppearancePanel;
class BoardEditScreenModel;

class BatchEditPanel : public QWidget {
    Q_OBJECT
public:
    BatchEditPanel(BoardEditScreenModel *model, QWidget *parent = nullptr);
    ~BatchEditPanel() override;

    // The model's batch values, the board's default scales and the palette of the page.
    void showValues(const TileBatchValues &values, double defaultTextScale, double defaultImageScale,
                    const AppPalette &palette);

    // Below the grid (a phone held upright) the raised edge is the top one, else the edge
    // towards the grid.
    void setBelowGrid(bool below);

    AppearancePanel *form() const { return m_form; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *saveButton() const { return m_save; }

signals:
    void cancelRequested();
    void saveRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void connectForm();
    void retranslate();

    BoardEditScreenModel *m_model;
    QWidget *m_header = nullptr;
    QLabel *m_title = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_save = nullptr;
    AppearancePanel *m_form = nullptr;
    Argb m_surface = kLightPalette.surfaceRaised;
    Argb m_border = kLightPalette.border;
    Argb m_titleColor = kLightPalette.textPrimary;
    bool m_belowGrid = false;
};

} // namespace kivoru
