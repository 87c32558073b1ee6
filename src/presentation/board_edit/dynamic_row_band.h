#pragma once

// The board editor's dynamic-row band: one row above the grid that shows, by precedence, the
// generation's progress, the topic prompt, the "Dynamic row" pill while empty, or the band
// tiles on their columns with plus cells on the free ones and a menu handle (regenerate,
// background colour, clear). It changes nothing itself: requests leave as signals. Its colour
// rule is DynamicRowBand::bandFill (tiles/tile_grid_layout.h), shared with the board screen.

#include "core/theme/app_palette.h"
#include "domain/enums.h"
#include "domain/tile_entity.h"
#include "presentation/board_edit/dynamic_row_band_parts.h"
#include "presentation/tiles/tile_painter.h"
#include "presentation/tiles/tile_picture_lookup.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QMenu;

namespace kivoru {

class DialogBarrier;
class HorizontalOverflowScroller;
class ProgressRing;

// Everything the grid gives the band on every build.
struct DynamicRowBandInputs {
    // The band tiles: those of the dynamic row whose column is below `columns`.
    std::vector<TileEntityPtr> tiles;
    // The board's columns: one slot per column.
    int columns = 1;
    double cellWidth = 0;
    double cellHeight = 0;
    double gap = 0;
    // Slots are measured from the right edge.
    bool isRtl = false;
    // The board's background as the grid resolves it (the plus cells' ink follows it).
    Argb backgroundColor = kLightPalette.background;
    double defaultTextScale = 1;
    double defaultImageScale = 1;
    TileDisplayMode defaultDisplayMode = TileDisplayMode::pictureAndWord;
    bool generating = false;
    // The generation's progress line; none while the screen has none.
    std::optional<QString> progress;
    // The board's dynamicRowColor.
    std::optional<QString> colorHex;
    // From the band's top to the top of its slots.
    double topInset = 0;
    // Above a magnified grid: the slots scroll sideways under a fixed menu handle.
    bool pinned = false;
    // Edits accepted: false during a drag on the grid, while a tile editor is open and in
    // multi-select mode. "Close" on the prompt works regardless.
    bool enabled = true;
    // The user's look for the tiles (edit mode and the board defaults above are applied).
    TilePaintStyle look;
};

class DynamicRowBandWidget : public QWidget {
    Q_OBJECT
public:
    explicit DynamicRowBandWidget(QWidget *parent = nullptr);
    ~DynamicRowBandWidget() override;

    void setInputs(DynamicRowBandInputs inputs);
    const DynamicRowBandInputs &inputs() const { return m_in; }
    void setPictureLookup(TilePictureLookup lookup);
    void repaintTile(const QString &tileId);

    DynamicRowBandState state() const;
    bool prompting() const { return m_prompting; }
    // The parts, for tests and the grid.
    QLineEdit *promptEntry() const { return m_entry; }
    BandActionButton *generateButton() const { return m_generate; }
    BandActionButton *closeButton() const { return m_close; }
    BandMenuHandle *menuHandle() const { return m_handle; }
    DynamicRowBandSlots *slotView() const { return m_slots; }
    // The sideways scroller of the pinned band (null unless pinned).
    HorizontalOverflowScroller *scroller() const { return m_scroller; }
    QLabel *generatingLabel() const { return m_generatingText; }
    // The pill of the empty band, in this widget.
    QRectF pillRect() const;
    // The panel drawn behind every view.
    DynamicRowBandPanel panel() const;

    // The handle's menu, popped up at the handle as its tap does; null while the handle is
    // disabled. Its actions carry the values "regenerate", "color" and "clear".
    QMenu *openMenu();
    // What choosing a menu entry does, by its value.
    void chooseMenuEntry(const QString &value);
    // The colour dialog, opened over the window.
    DialogBarrier *openColorDialog();
    // The band's own tap on the empty view (what a click on it does).
    void tapEmpty();
    // Submits the prompt as the send key and the generate button do.
    void submitPrompt();

signals:
    // A non-blank, trimmed topic to generate the row from.
    void generateRequested(const QString &prompt);
    void clearRequested();
    void colorChosen(const QString &hex);
    void editTileRequested(const kivoru::TileEntityPtr &tile);
    void createTileRequested(int column);
    void reorderRequested(const kivoru::TileEntityPtr &tile, int column);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void showState();
    void placeParts();
    void retranslate();
    void setPrompting(bool prompting, bool focus);
    void updateHandle();
    DynamicRowBandSlotsContent slotsContent() const;

    DynamicRowBandInputs m_in;
    bool m_prompting = false;
    bool m_wasGenerating = false;
    bool m_bandDragging = false;
    TilePictureLookup m_pictures;

    QWidget *m_generatingRow = nullptr;
    ProgressRing *m_ring = nullptr;
    QLabel *m_generatingText = nullptr;
    QWidget *m_promptRow = nullptr;
    QLineEdit *m_entry = nullptr;
    BandActionButton *m_generate = nullptr;
    BandActionButton *m_close = nullptr;
    DynamicRowBandSlots *m_slots = nullptr;
    HorizontalOverflowScroller *m_scroller = nullptr;
    BandMenuHandle *m_handle = nullptr;
    QPointer<QMenu> m_menu;
};

} // namespace kivoru
