#pragma once

// The plus cell on a free cell of the board editor's grid: how it is drawn, and how its look
// and its size follow the pointer (hover and press change the look over 150 ms; a press
// shrinks the cell to 0.93 over 100 ms and a release brings it back).

#include "core/theme/argb.h"
#include "presentation/board_edit/edit_grid_layout.h"

#include <QObject>
#include <QRectF>

class QPainter;
class QVariantAnimation;

namespace kivoru {

// The plus cell as drawn at one moment: a look of the table, or a mix of two while it changes,
// and its scale about the cell's centre.
struct EmptyCellPaint {
    double fillAlpha = 17;
    double borderAlpha = 28;
    double borderWidth = 1;
    double iconAlpha = 70;
    double iconSize = 34;
    double scale = 1;

    static EmptyCellPaint of(const EmptyCellLook &look, double scale = 1);
    friend bool operator==(const EmptyCellPaint &, const EmptyCellPaint &) = default;
};

// The look a fraction `t` (0..1) of the way from `from` to `to`; the scale is `to`'s.
EmptyCellPaint mixEmptyCellPaint(const EmptyCellPaint &from, const EmptyCellPaint &to, double t);

// The rounded box (radius 12) filled and bordered in the ink, the rounded plus in its centre;
// the plus is never larger than the box's shorter side.
void paintEmptyCell(QPainter &painter, const QRectF &cell, Argb ink, const EmptyCellPaint &paint);

// One plus cell's pointer state and its animations. Entering sets hovered; leaving clears
// hovered and pressed; a press sets pressed and shrinks; a release or a cancel clears pressed
// and grows back. changed() follows every step that alters what is drawn; settled() tells
// that the cell came back to rest, drawn again as a cell never touched.
class EmptyCellMotion : public QObject {
    Q_OBJECT
public:
    explicit EmptyCellMotion(QObject *parent = nullptr);
    ~EmptyCellMotion() override;

    bool hovered() const { return m_hovered; }
    bool pressed() const { return m_pressed; }
    void enter();
    void leave();
    void press();
    // A release and a cancel look alike; only the caller's action differs.
    void release();

    EmptyCellPaint paintNow() const;
    // Idle, full size and nothing running: drawn as a cell that was never touched.
    bool atRest() const;

signals:
    void changed();
    void settled();

private:
    void setState(bool hovered, bool pressed);
    void runScale(bool forward);

    bool m_hovered = false;
    bool m_pressed = false;
    EmptyCellPaint m_from;
    EmptyCellPaint m_to;
    double m_lookProgress = 1;
    // The press controller's value: 0 at full size, 1 shrunk.
    double m_scaleProgress = 0;
    QVariantAnimation *m_look = nullptr;
    QVariantAnimation *m_scale = nullptr;
};

} // namespace kivoru
