#pragma once

// The board editor's grid area: the edit grid (or, while the tiles load or failed, a progress
// ring or the error text) beside the batch panel's slot. On a phone in portrait the slot lies
// below the grid and opens in height; elsewhere it lies at the start edge and opens in width.
// The slot animates its size and clips what it holds; while the panel is closed it is empty.

#include "core/theme/argb.h"
#include "presentation/board_edit/edit_tile_grid.h"

#include <QWidget>

class QBoxLayout;
class QLabel;
class QStackedLayout;
class QVariantAnimation;

namespace kivoru {

class BoardEditGridArea : public QWidget {
    Q_OBJECT
public:
    explicit BoardEditGridArea(QWidget *parent = nullptr);
    ~BoardEditGridArea() override;

    void showLoading();
    // "Error: <text>" in `colour`, centred.
    void showError(const QString &text, Argb colour);
    // The grid with its inputs, laid out in `direction`.
    void showGrid(EditTileGridInputs inputs, Qt::LayoutDirection direction);

    // Where the slot stands: below the grid (phone portrait) or at the start edge.
    void setSlotBelow(bool below);
    bool slotBelow() const { return m_slotBelow; }
    // Opens the slot to `extent` or closes it, animated.
    void setSlotOpen(bool open, double extent);
    // The slot's size across its edge now (width beside the grid, height below it).
    double slotExtent() const { return m_slotExtent; }

    EditTileGrid *grid() const { return m_grid; }
    QLabel *errorLabel() const { return m_error; }
    QWidget *batchSlot() const { return m_slot; }
    // What the slot holds: laid out at the slot's full open size, so that opening reveals it
    // from its start edge (the top below the grid). Owned by the slot.
    void setSlotContent(QWidget *content);
    QWidget *slotContent() const { return m_slotContent; }
    QWidget *shownContent() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applySlotExtent(double extent);
    void placeSlotContent();

    QBoxLayout *m_row = nullptr;
    QWidget *m_slot = nullptr;
    QWidget *m_content = nullptr;
    QWidget *m_slotContent = nullptr;
    QStackedLayout *m_pages = nullptr;
    QWidget *m_loading = nullptr;
    QLabel *m_error = nullptr;
    EditTileGrid *m_grid = nullptr;
    QVariantAnimation *m_slotAnimation = nullptr;
    bool m_slotBelow = false;
    double m_slotExtent = 0;
    // The extent the slot opens to (or last opened to while it closes).
    double m_slotFullExtent = 0;
};

} // namespace kivoru
