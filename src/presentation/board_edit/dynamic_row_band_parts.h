#pragma once

// The small views of the editor's dynamic-row band: the band's arithmetic (its panel, its
// slots, the view it shows), the round action buttons of the topic prompt, the menu handle,
// the populated band's slots with their tiles, plus cells and band drag, and the colour
// dialog's swatches.

#include "core/theme/app_palette.h"
#include "domain/tile_entity.h"
#include "presentation/board_edit/edit_empty_cell.h"
#include "presentation/board_edit/edit_toolbar_symbols.h"
#include "presentation/tiles/tile_painter.h"
#include "presentation/tiles/tile_picture_lookup.h"

#include <QAbstractButton>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <map>
#include <optional>
#include <vector>

class QLabel;

namespace kivoru {

class UiDelay;

// The view the band shows, by precedence: generating, then prompting, then empty, then
// populated.
enum class DynamicRowBandState { generating, prompting, empty, populated };
DynamicRowBandState dynamicRowBandStateFor(bool generating, bool prompting, bool hasTiles);

// The rounded panel behind every view of the band: in high contrast a fixed dark grey with a
// border in the divider colour, whatever the band's colour; otherwise the band's fill.
struct DynamicRowBandPanel {
    Argb fill = 0;
    std::optional<Argb> border;
    double borderWidth = 0;
    friend bool operator==(const DynamicRowBandPanel &, const DynamicRowBandPanel &) = default;
};
inline constexpr Argb kDynamicRowBandHighContrastFill = 0xFF2A2A2A;
inline constexpr double kDynamicRowBandRadius = 8;
DynamicRowBandPanel dynamicRowBandPanel(const std::optional<QString> &colorHex, const AppPalette &palette);

// Slot `column` of a band `width` wide: its leading edge column × (cellWidth + gap) from the
// left edge, or from the right edge right to left; its top at `topInset`.
QRectF dynamicRowBandSlot(int column, double width, double cellWidth, double cellHeight, double gap, double topInset,
                          bool rtl);
// The columns below `columns` that no band tile stands on, in order.
std::vector<int> freeDynamicRowBandSlots(const std::vector<TileEntityPtr> &tiles, int columns);
// The width of the pinned band's scrolled content: the slots and 52 px free at its end.
double pinnedDynamicRowBandWidth(int columns, double cellWidth, double gap);
inline constexpr double kPinnedBandEndRoom = 52;
inline constexpr double kBandMenuHandleWidth = 44;
inline constexpr int kBandDragDelayMs = 100;
inline constexpr double kBandDragScale = 1.05;

// A round 56 × 56 button of the topic prompt: a 30 px symbol in the icon colour on a disc,
// its label as the tooltip. Disabled, the disc is drawn at alpha 120 and it does not react.
class BandActionButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kSide = 56;
    static constexpr int kIconSide = 30;
    static constexpr int kDisabledAlpha = 120;

    BandActionButton(ToolbarSymbol symbol, QWidget *parent = nullptr);
    void setColors(Argb disc, Argb icon);
    // The disc's colour as drawn now.
    Argb discNow() const;
    QSize sizeHint() const override { return {kSide, kSide}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ToolbarSymbol m_symbol;
    Argb m_disc = kLightPalette.primary;
    Argb m_icon = kLightPalette.onPrimary;
};

// The populated band's menu handle: a 44 px wide rounded box with three dots, against the
// band's trailing edge.
class BandMenuHandle : public QAbstractButton {
    Q_OBJECT
public:
    explicit BandMenuHandle(QWidget *parent = nullptr);
    void setPalette(const AppPalette &palette);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AppPalette m_palette = AppPalette::light;
};

// What the populated band's slots show.
struct DynamicRowBandSlotsContent {
    std::vector<TileEntityPtr> tiles;
    int columns = 1;
    double cellWidth = 0;
    double cellHeight = 0;
    double gap = 0;
    double topInset = 0;
    bool rtl = false;
    // The plus cells' ink (from the board's background).
    Argb ink = kEmptyCellDarkInk;
    TilePaintStyle style;
    // Edits allowed: plus cells and edit buttons act, tiles can be dragged.
    bool enabled = true;
    Argb primary = kLightPalette.primary;
    Argb onPrimary = kLightPalette.onPrimary;
};

// The band's slots: a plus cell on each free slot, the band tiles in edit mode with their edit
// buttons, and the band drag (a 100 ms long press lifts a tile; it follows the pointer at 1.05
// from where it was grabbed; the slot last passed over is highlighted until the drag ends; a
// release over a slot drops the tile there).
class DynamicRowBandSlots : public QWidget {
    Q_OBJECT
public:
    explicit DynamicRowBandSlots(QWidget *parent = nullptr);
    ~DynamicRowBandSlots() override;

    void setContent(DynamicRowBandSlotsContent content);
    const DynamicRowBandSlotsContent &content() const { return m_content; }
    void setPictureLookup(TilePictureLookup lookup);
    void repaintTile(const QString &tileId);

    QRectF slotRect(int column) const;
    // The tile's edit button, in this widget.
    static QRectF editButtonRect(const QRectF &tileRect, bool rtl);
    // The slot under a point, if any.
    std::optional<int> slotAt(const QPointF &point) const;
    // The tile of a slot, if any.
    TileEntityPtr tileInSlot(int column) const;
    // The edit buttons are offered: enabled and no band drag.
    bool editButtonsShown() const;

    const std::optional<QString> &draggingTileId() const { return m_draggingTileId; }
    const std::optional<int> &hoverColumn() const { return m_hoverColumn; }
    // Where the dragged tile is drawn now, if a drag runs.
    std::optional<QRectF> dragFeedbackRect() const;

    // One pointer, at points of this widget (the mouse calls these too).
    void pointerPress(const QPointF &point);
    void pointerMove(const QPointF &point);
    void pointerRelease(const QPointF &point);
    void pointerCancel();

signals:
    void createRequested(int column);
    void editRequested(const kivoru::TileEntityPtr &tile);
    void dropped(const kivoru::TileEntityPtr &tile, int column);
    void draggingChanged(bool dragging);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    EmptyCellMotion *motionFor(int column);
    void hoverTo(std::optional<int> column);
    void startDrag();
    void endDrag();
    bool slotIsFree(int column) const;

    DynamicRowBandSlotsContent m_content;
    TilePictureLookup m_pictures;
    std::map<int, EmptyCellMotion *> m_motions;
    std::optional<int> m_hoveredSlot;
    std::optional<int> m_pressedSlot;
    TileEntityPtr m_pressedTile;
    TileEntityPtr m_pressedEdit;
    QPointF m_pressPoint;
    QPointF m_pointer;
    QPointF m_grab;
    UiDelay *m_dragDelay = nullptr;
    TileEntityPtr m_dragTile;
    std::optional<QString> m_draggingTileId;
    std::optional<int> m_hoverColumn;
};

// One swatch of the band's colour dialog: 48 × 48, rounded, its colour's name as the tooltip;
// marked with a 3 px primary border and a check mark, otherwise a 1 px divider border.
class BandColorSwatch : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kSide = 48;
    BandColorSwatch(int index, bool marked, QWidget *parent = nullptr);
    int index() const { return m_index; }
    bool isMarked() const { return m_marked; }
    QSize sizeHint() const override { return {kSide, kSide}; }

    void retranslate();

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    int m_index;
    bool m_marked;
};

// The colour dialog's content: its title and the 25 swatches of the tile background palette
// in a wrapping grid 340 px wide, 8 px apart. A swatch is marked only when its hex equals
// `current` exactly.
class DynamicRowColorChooser : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 340;
    static constexpr int kSpacing = 8;
    DynamicRowColorChooser(const std::optional<QString> &current, QWidget *parent = nullptr);
    const std::vector<BandColorSwatch *> &swatches() const { return m_swatches; }
    QString title() const;
    // The title and the swatches' names in the language of the scope it now stands in.
    void retranslate();

signals:
    void chosen(const QString &hex);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void placeSwatches();
    QLabel *m_title = nullptr;
    QWidget *m_grid = nullptr;
    std::vector<BandColorSwatch *> m_swatches;
};

} // namespace kivoru
