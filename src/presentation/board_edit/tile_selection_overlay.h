#pragma once

// How the board editor shows its tile selection: the overlay of a single selection (a frame
// around the tile and round buttons to edit it, make it wider or narrower and taller or
// shorter) floating over the whole window, and the marks of the selection (frames and check
// badges) over the grid's tiles.

#include "core/theme/app_palette.h"
#include "presentation/board_edit/tile_selection.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <array>
#include <memory>
#include <vector>

namespace kivoru {

class BoxShadow;
class UiDelay;

// A round button of the selection overlay: a 42 x 42 circle in the palette's primary colour
// with a white rim and a soft shadow, holding its icon.
class SelectionButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Kind { edit, widen, narrow, taller, shorter };
    // Space around the circle for its shadow.
    static constexpr int kShadowMargin = 6;

    SelectionButton(Kind kind, QWidget *parent);
    ~SelectionButton() override;
    Kind kind() const { return m_kind; }
    // The circle's box, in the parent's coordinates.
    QRectF circle() const;
    void placeCircle(const QRectF &box);
    void setColors(Argb fill, Argb ink);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;

private:
    Kind m_kind;
    Argb m_fill = kLightPalette.primary;
    Argb m_ink = kLightPalette.onPrimary;
    std::unique_ptr<BoxShadow> m_shadow;
};

// The overlay of a single selection, over the whole window. Its frame takes no input; its
// buttons take their own presses. From the frame after it appears it listens to every press
// of the application and reports those that land neither on it nor on its buttons.
class TileSelectionOverlay : public QWidget {
    Q_OBJECT
public:
    explicit TileSelectionOverlay(QWidget *window);
    ~TileSelectionOverlay() override;

    // Places the frame and the buttons for a tile; `palette` colours them.
    void place(const SelectionOverlayInput &input, const AppPalette &palette);
    // Shows nothing (the selected tile left the grid).
    void showNothing();
    // Hides at once, stops listening and goes from the event loop (it may be running inside
    // a hide of its window).
    void dismiss();
    const SelectionOverlayGeometry &geometryNow() const { return m_geometry; }
    bool showsTile() const { return m_showsTile; }
    // The button, or null when it is not offered.
    SelectionButton *button(SelectionButton::Kind kind) const;
    // Presses anywhere are reported from here on (after the overlay's first frame).
    bool isListening() const { return m_listening; }

    // The refusal shake: the overlay moves 8, -8, 6, -6, 3, -3 and 0 px sideways, 40 ms apart.
    void shake();
    double shakeOffset() const { return m_shakeOffset; }
    // refreshRequested() 100 ms from now.
    void refreshLater();

signals:
    void buttonClicked(kivoru::SelectionButton::Kind kind);
    // A press that did not land on one of the buttons, in global coordinates (the owner
    // tells a press on a tile from one elsewhere).
    void pressedOutside(QPoint globalPosition);
    void refreshRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void startListening();
    void applyShake();
    void onPress(QEvent *event);

    SelectionOverlayGeometry m_geometry;
    bool m_showsTile = false;
    Argb m_primary = kLightPalette.primary;
    std::array<QPointer<SelectionButton>, 5> m_buttons;
    double m_shakeOffset = 0;
    int m_shakeStep = 0;
    UiDelay *m_shakeDelay;
    UiDelay *m_refreshDelay;
    bool m_listening = false;
    bool m_listenScheduled = false;
    ulong m_lastPressTime = 0;
    QPointF m_lastPressPosition;
};

// One tile's selection mark: its rectangle in the marks layer and whether it is selected.
struct SelectionMark {
    QRectF rect;
    bool selected = false;
};

// The selection marks over the grid's tiles; takes no input.
class TileSelectionMarks : public QWidget {
    Q_OBJECT
public:
    explicit TileSelectionMarks(QWidget *parent);
    void setMarks(std::vector<SelectionMark> marks, const AppPalette &palette);
    const std::vector<SelectionMark> &marks() const { return m_marks; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::vector<SelectionMark> m_marks;
    Argb m_primary = kLightPalette.primary;
    Argb m_onPrimary = kLightPalette.onPrimary;
    Argb m_surface = kLightPalette.surface;
    Argb m_muted = kLightPalette.textMuted;
};

} // namespace kivoru
