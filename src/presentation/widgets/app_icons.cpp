/*
 * Builds each icon as one filled outline in a fixed grid and scales it into the box asked for.
 * Lines are first turned into areas by stroking, then joined with or cut out of other shapes, so a
 * single fillPath() in one colour paints the whole icon and cut-outs show what lies behind.
 * appIcon() goes through the same painting for its pixmaps, so buttons and directly painted icons
 * look alike.
 */
#include "presentation/widgets/app_icons.h"

#include "presentation/widgets/icon_paths.h"

#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPixmap>

namespace kivoru {

namespace {

using icon_paths::circle;
using icon_paths::line;
using icon_paths::stroked;
// The side of the square in which the coordinates below are given; paintAppIcon() divides by it.
// Most shapes are centred on (12, 12).
constexpr double kGrid = icon_paths::kIconGrid;

// The outlined form cuts a hole 2 units inside the body on each side (x 5 to 19 becomes 7 to 17)
// and puts the keyhole back as a dot in its centre. The solid form comes without a keyhole, and
// the caller cuts it out.
QPainterPath lockBody(bool outline)
{
    QPainterPath body;
    body.addRoundedRect(QRectF(5, 10, 14, 11), 2, 2);
    if (!outline)
        return body;
    QPainterPath hole;
    hole.addRoundedRect(QRectF(7, 12, 10, 7), 0.5, 0.5);
    return body.subtracted(hole).united(circle({12, 15.5}, 1.6));
}

QPainterPath iconPath(AppIcon icon)
{
    switch (icon) {
    case AppIcon::backspaceOutlined: {
        QPainterPath tag;
        tag.moveTo(8, 5);
        tag.lineTo(20, 5);
        tag.quadTo(22, 5, 22, 7);
        tag.lineTo(22, 17);
        tag.quadTo(22, 19, 20, 19);
        tag.lineTo(8, 19);
        tag.lineTo(2, 12);
        tag.closeSubpath();
        // The two strokes are joined as paths before stroking, so they come out as a single cross.
        // The frame's point is at (2, 12), on the left.
        QPainterPath cross = line({11, 9}, {17, 15});
        cross.addPath(line({17, 9}, {11, 15}));
        return stroked(tag, 2, Qt::FlatCap).united(stroked(cross, 2));
    }
    case AppIcon::checkCircle: {
        QPainterPath check({7.5, 12.3});
        check.lineTo(10.6, 15.4);
        check.lineTo(16.6, 9.2);
        // The mark is cut out of the disc instead of drawn on it, since the icon has just one
        // colour.
        return circle({12, 12}, 10).subtracted(stroked(check, 2.2));
    }
    case AppIcon::errorCircle: {
        QPainterPath mark = stroked(line({12, 7}, {12, 13}), 2.2);
        // Appending the dot without uniting is enough because it does not touch the bar: the dot
        // starts at 16.6 - 1.3 = 15.3, while the bar ends at 13 plus at most 1.1 for its cap.
        mark.addPath(circle({12, 16.6}, 1.3));
        return circle({12, 12}, 10).subtracted(mark);
    }
    case AppIcon::infoCircle: {
        // The error mark turned upside down: the dot now ends at 8.7, above the bar that starts at
        // 11.
        QPainterPath mark = stroked(line({12, 11}, {12, 17}), 2.2);
        mark.addPath(circle({12, 7.4}, 1.3));
        return circle({12, 12}, 10).subtracted(mark);
    }
    case AppIcon::helpOutline: {
        // A disc of radius 10 less one of radius 8 leaves a ring 2 units thick, the same as the
        // hook's stroke.
        QPainterPath ring = circle({12, 12}, 10).subtracted(circle({12, 12}, 8));
        QPainterPath hook({9.2, 9.4});
        hook.cubicTo(9.2, 6.2, 14.8, 6.2, 14.8, 9.4);
        hook.cubicTo(14.8, 11.6, 12, 11.6, 12, 14.2);
        QPainterPath mark = stroked(hook, 2);
        mark.addPath(circle({12, 17.2}, 1.2));
        return ring.united(mark);
    }
    case AppIcon::lockOutline: {
        QPainterPath shackle({8, 10});
        shackle.lineTo(8, 7);
        shackle.cubicTo(8, 2.3, 16, 2.3, 16, 7);
        shackle.lineTo(16, 10);
        // The shackle's flat ends stop at y 10, exactly where the body begins.
        return lockBody(true).united(stroked(shackle, 2, Qt::FlatCap));
    }
    case AppIcon::lockOpen: {
        QPainterPath shackle({16, 10});
        shackle.lineTo(16, 7);
        // The right leg stays in the body, while the left one ends at y 6, 4 units above the
        // body's top edge; that gap is what reads as open.
        shackle.cubicTo(16, 2.3, 8, 2.3, 8, 6);
        QPainterPath body = lockBody(false).subtracted(circle({12, 15.5}, 1.6));
        return body.united(stroked(shackle, 2, Qt::FlatCap));
    }
    case AppIcon::visibility:
    case AppIcon::visibilityOff: {
        QPainterPath eye({1.5, 12});
        // Two curves from corner to corner. Their control points lie at y 5 and 19, but the lids
        // reach just 6.75 and 17.25, which leaves room for the pupil of radius 3.2.
        eye.cubicTo(5, 5, 19, 5, 22.5, 12);
        eye.cubicTo(19, 19, 5, 19, 1.5, 12);
        eye.closeSubpath();
        QPainterPath shape = stroked(eye, 2).united(circle({12, 12}, 3.2));
        if (icon == AppIcon::visibility)
            return shape;
        const QPainterPath slash = line({3.5, 3.5}, {20.5, 20.5});
        // First a band 4.5 wide is cut, then the slash of width 2 is drawn in it, leaving a clear
        // gap of 1.25 on either side. In the reverse order the cut would remove the slash too.
        return shape.subtracted(stroked(slash, 4.5)).united(stroked(slash, 2));
    }
    case AppIcon::edit: {
        QPainterPath pencil({4, 20});
        pencil.lineTo(4.5, 16);
        pencil.lineTo(15.5, 5);
        pencil.lineTo(19, 8.5);
        pencil.lineTo(8, 19.5);
        pencil.closeSubpath();
        // A solid end piece parallel to the pencil's upper edge. It is shifted by (1.3, -1.3),
        // about 1.84 units, so after half the stroke of 1.8 a gap of about 0.9 remains.
        QPainterPath tip({16.8, 3.7});
        tip.lineTo(18.2, 2.3);
        tip.quadTo(19, 1.5, 19.8, 2.3);
        tip.lineTo(21.7, 4.2);
        tip.quadTo(22.5, 5, 21.7, 5.8);
        tip.lineTo(20.3, 7.2);
        tip.closeSubpath();
        return stroked(pencil, 1.8).united(tip);
    }
    case AppIcon::deleteOutline: {
        // The path is left open at the top, where the lid's stroke, from y 5 to 7, meets the ends
        // of the walls.
        QPainterPath can({6, 7});
        can.lineTo(7, 20);
        can.quadTo(7.1, 21, 8.2, 21);
        can.lineTo(15.8, 21);
        can.quadTo(16.9, 21, 17, 20);
        can.lineTo(18, 7);
        QPainterPath lid = line({4, 6}, {20, 6});
        lid.addPath(line({9.5, 3.5}, {14.5, 3.5}));
        QPainterPath ribs = line({10, 10}, {10, 17.5});
        ribs.addPath(line({14, 10}, {14, 17.5}));
        return stroked(can, 2).united(stroked(lid, 2)).united(stroked(ribs, 1.6));
    }
    case AppIcon::save: {
        QPainterPath body({4, 3});
        body.lineTo(16.5, 3);
        // The slanted line from here to (21, 7.5) is the disk's cut corner; the other corners are
        // rounded.
        body.lineTo(21, 7.5);
        body.lineTo(21, 20);
        body.quadTo(21, 21, 20, 21);
        body.lineTo(4, 21);
        body.quadTo(3, 21, 3, 20);
        body.lineTo(3, 4);
        body.quadTo(3, 3, 4, 3);
        QPainterPath parts;
        parts.addRect(QRectF(6, 5.5, 9, 4));
        parts.addEllipse(QPointF(12, 15), 3, 3);
        return stroked(body, 2).united(parts);
    }
    case AppIcon::zoomIn:
    case AppIcon::zoomOut: {
        QPainterPath lens;
        lens.addEllipse(QPointF(10, 10), 6, 6);
        // Both lenses share the horizontal bar; the plus adds the upright one before stroking, so
        // the two merge into one mark. The bars are centred on the lens at (10, 10), not on the
        // grid.
        QPainterPath marks = line({7.5, 10}, {12.5, 10});
        if (icon == AppIcon::zoomIn)
            marks.addPath(line({10, 7.5}, {10, 12.5}));
        return stroked(lens, 2).united(stroked(line({14.5, 14.5}, {20, 20}), 2.6)).united(stroked(marks, 1.8));
    }
    case AppIcon::check: {
        QPainterPath mark({4.5, 12.5});
        mark.lineTo(9.5, 17.5);
        mark.lineTo(19.5, 7);
        return stroked(mark, 2.4);
    }
    case AppIcon::refresh: {
        const QRectF ring(5, 5, 14, 14);
        QPainterPath arc;
        // Sets the start of the arc; without it arcTo() would first draw a line from the origin.
        // Qt counts angles anticlockwise, so the sweep goes from 45 to 345 degrees and leaves a
        // gap of 60 degrees on the right.
        arc.arcMoveTo(ring, 45);
        arc.arcTo(ring, 45, 300);
        // The arc starts at about (16.95, 7.05), which lies on the head's long edge from (13, 11)
        // to (20, 4). Its flat end runs along that edge, so the two join without a step.
        QPainterPath head({13, 11});
        head.lineTo(20, 11);
        head.lineTo(20, 4);
        head.closeSubpath();
        return stroked(arc, 2, Qt::FlatCap).united(head);
    }
    case AppIcon::colorReset: {
        QPainterPath drop({12, 3});
        drop.cubicTo(14, 6, 18, 10, 18, 14);
        drop.cubicTo(18, 17.3, 15.3, 20, 12, 20);
        drop.cubicTo(8.7, 20, 6, 17.3, 6, 14);
        drop.cubicTo(6, 10, 10, 6, 12, 3);
        drop.closeSubpath();
        const QPainterPath slash = line({3.5, 3.5}, {20.5, 20.5});
        // The same cut and slash as in visibilityOff, here across a solid shape.
        return drop.subtracted(stroked(slash, 4.5)).united(stroked(slash, 2));
    }
    case AppIcon::translate: {
        // Outline, central meridian's lens, equator and two parallels.
        QPainterPath globe = circle({12, 12}, 10).subtracted(circle({12, 12}, 8.2));
        QPainterPath lens;
        lens.addEllipse(QPointF(12, 12), 4.2, 9.2);
        globe = globe.united(stroked(lens, 1.8));
        for (const double y : {12.0, 7.5, 16.5}) {
            // Each line must end inside the ring without sticking out. At 4.5 units from the
            // centre the ring spans about 6.85 to 8.93 sideways, so 7.6 fits; on the equator it
            // spans 8.2 to 10, hence 9.2.
            const double half = y == 12.0 ? 9.2 : 7.6;
            globe = globe.united(stroked(line({12 - half, y}, {12 + half, y}), 1.8));
        }
        return globe;
    }
    }
    // Reached by a value outside the enum, which then paints nothing. The switch has no default,
    // so compilers can warn when a new icon lacks its case.
    return {};
}

} // namespace

// Moves to the box before scaling, so the box's corner is taken in the caller's units and not
// multiplied. Width and height scale separately, so a box that is not square stretches the icon.
// The painter's transform and hints are restored for the caller.
void paintAppIcon(QPainter &painter, AppIcon icon, const QRectF &box, const QColor &color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(box.topLeft());
    painter.scale(box.width() / kGrid, box.height() / kGrid);
    painter.fillPath(iconPath(icon), color);
    painter.restore();
}

// Draws one pixmap for normal and one for doubled pixel density: size 24 gives 24 and 48 pixels a
// side. The ratio is set before painting starts, so both are drawn in the same logical coordinates
// and the larger one is sharp, not enlarged.
QIcon appIcon(AppIcon icon, const QColor &color, int size)
{
    QIcon result;
    for (qreal ratio : {1.0, 2.0}) {
        QPixmap pixmap(QSize(size, size) * ratio);
        pixmap.setDevicePixelRatio(ratio);
        // A new pixmap has undefined contents, so it must be cleared before the icon is painted.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paintAppIcon(painter, icon, QRectF(0, 0, size, size), color);
        // Painting has to be finished before the pixmap is copied into the icon.
        painter.end();
        result.addPixmap(pixmap);
    }
    return result;
}

} // namespace kivoru
