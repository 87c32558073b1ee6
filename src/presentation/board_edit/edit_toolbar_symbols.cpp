/*
 * Builds toolbar symbols as outlines in grid coordinates, with y pointing down. Open lines are
 * turned into outlines by icon_paths::stroked and then joined with united, so that overlapping
 * parts merge instead of cancelling out under the path's default odd-even fill. toolbarSymbolIn
 * takes the grid outline from toolbarSymbolPath and maps it into a pixel box. Nothing is cached,
 * so each call builds its path again.
 */
#include "presentation/board_edit/edit_toolbar_symbols.h"

#include "presentation/widgets/icon_paths.h"

#include <QPainterPathStroker>
#include <QTransform>

#include <cmath>
#include <numbers>

namespace kivoru {

namespace {

constexpr double kSymbolGrid = icon_paths::kIconGrid;

// A four-pointed star: the sparkle of the assistant's symbol.
QPainterPath symbolStar(QPointF centre, double radius)
{
    // Sets how far the control points sit from the centre in x and y. A larger factor makes a
    // fatter star: at 0.5 the sides would be straight, and below that they bow inward.
    const double waist = radius * 0.18;
    QPainterPath star(centre + QPointF(0, -radius));
    star.quadTo(centre + QPointF(waist, -waist), centre + QPointF(radius, 0));
    star.quadTo(centre + QPointF(waist, waist), centre + QPointF(0, radius));
    star.quadTo(centre + QPointF(-waist, waist), centre + QPointF(-radius, 0));
    star.quadTo(centre + QPointF(-waist, -waist), centre + QPointF(0, -radius));
    star.closeSubpath();
    return star;
}

// A curved arrow turning back toward the left: the undo symbol (redo is its mirror image).
QPainterPath symbolUndoArrow()
{
    QPainterPath arc({8, 9});
    arc.lineTo(14, 9);
    arc.cubicTo(18, 9, 20.5, 11.5, 20.5, 14.5);
    arc.cubicTo(20.5, 17.5, 18, 20, 14, 20);
    arc.lineTo(9, 20);
    QPainterPath head({9, 4});
    head.lineTo(3.5, 9);
    head.lineTo(9, 14);
    head.closeSubpath();
    // The flat cap ends the shaft at x = 8, one unit inside the head, whose base is at x = 9, so
    // the two overlap without a gap.
    return icon_paths::stroked(arc, 2.2, Qt::FlatCap).united(head);
}

QPainterPath symbolGear()
{
    constexpr int teeth = 8;
    QPainterPath outline;
    // Steps are 22.5° apart: even ones lay a tooth's outer edge at radius 10.5, odd ones the gap
    // at 8.2.
    for (int i = 0; i < teeth * 2; ++i) {
        const double angle = std::numbers::pi * i / teeth;
        const double radius = i % 2 == 0 ? 10.5 : 8.2;
        // An edge reaches 10.125° to either side of its angle, 20.25° of the 22.5° step. The
        // remaining 2.25° become the slanted flank that lineTo(a) draws from the previous edge.
        const double half = std::numbers::pi / teeth * 0.45;
        const QPointF a(12 + radius * std::cos(angle - half), 12 + radius * std::sin(angle - half));
        const QPointF b(12 + radius * std::cos(angle + half), 12 + radius * std::sin(angle + half));
        if (i == 0)
            outline.moveTo(a);
        else
            outline.lineTo(a);
        outline.lineTo(b);
    }
    outline.closeSubpath();
    return outline.subtracted(icon_paths::circle({12, 12}, 3.4));
}

QPainterPath symbolRoundedBox(const QRectF &box, double radius, double width)
{
    QPainterPath path;
    path.addRoundedRect(box, radius, radius);
    return icon_paths::stroked(path, width);
}

} // namespace

QPainterPath toolbarSymbolPath(ToolbarSymbol symbol)
{
    switch (symbol) {
    case ToolbarSymbol::undoArrow:
        return symbolUndoArrow();
    case ToolbarSymbol::redoArrow:
        // Maps x to 24 − x and leaves y alone, so the arrow's tip moves from x = 3.5 to 20.5.
        return QTransform(-1, 0, 0, 1, kSymbolGrid, 0).map(symbolUndoArrow());
    case ToolbarSymbol::sparkles:
        return symbolStar({10, 13}, 8.5).united(symbolStar({18.5, 5.5}, 4)).united(symbolStar({19, 18.5}, 3));
    case ToolbarSymbol::magicWand: {
        QPainterPath wand = icon_paths::stroked(icon_paths::line({3.5, 20.5}, {15, 9}), 2.6);
        // The wand's line, extended past its end at (15, 9), runs through this star's centre, so
        // moving one means moving the other.
        return wand.united(symbolStar({17.5, 6.5}, 4.5))
            .united(symbolStar({8, 5}, 2.5))
            .united(symbolStar({20, 15}, 2.3));
    }
    case ToolbarSymbol::document: {
        QPainterPath sheet({6, 2.5});
        sheet.lineTo(14, 2.5);
        sheet.lineTo(19.5, 8);
        sheet.lineTo(19.5, 21.5);
        sheet.lineTo(4.5, 21.5);
        sheet.lineTo(4.5, 2.5);
        sheet.closeSubpath();
        // The fold starts and ends on the sheet's cut corner, (14, 2.5) and (19.5, 8); these
        // points must change together.
        QPainterPath fold({14, 2.5});
        fold.lineTo(14, 8);
        fold.lineTo(19.5, 8);
        QPainterPath lines = icon_paths::line({8, 12.5}, {16, 12.5});
        // addPath keeps the second line a separate subpath, so one stroke call serves both without
        // a line joining them.
        lines.addPath(icon_paths::line({8, 16.5}, {16, 16.5}));
        return icon_paths::stroked(sheet, 1.9)
            .united(icon_paths::stroked(fold, 1.6))
            .united(icon_paths::stroked(lines, 1.7));
    }
    case ToolbarSymbol::addToCollection: {
        // Only the left and bottom edges of the rear box are drawn. It matches the front box's
        // size of 14, shifted 4 left and 4 down.
        QPainterPath back({3, 7});
        back.lineTo(3, 21);
        back.lineTo(17, 21);
        QPainterPath plus = icon_paths::line({14.5, 8}, {14.5, 14});
        plus.addPath(icon_paths::line({11.5, 11}, {17.5, 11}));
        return icon_paths::stroked(back, 1.9)
            .united(symbolRoundedBox(QRectF(7, 3, 14, 14), 2, 1.9))
            .united(icon_paths::stroked(plus, 1.9));
    }
    case ToolbarSymbol::tableRows: {
        QPainterPath rows = symbolRoundedBox(QRectF(3, 4, 18, 16), 2, 1.9);
        // The lines split the box's height of 16 into rows of 5.3, 5.4 and 5.3.
        QPainterPath lines = icon_paths::line({3, 9.3}, {21, 9.3});
        lines.addPath(icon_paths::line({3, 14.7}, {21, 14.7}));
        return rows.united(icon_paths::stroked(lines, 1.7, Qt::FlatCap));
    }
    case ToolbarSymbol::play: {
        QPainterPath triangle({7, 4});
        triangle.lineTo(20, 12);
        triangle.lineTo(7, 20);
        triangle.closeSubpath();
        // The stroke straddles the triangle's edge, so the union grows the solid shape outward by
        // 0.8.
        return triangle.united(icon_paths::stroked(triangle, 1.6));
    }
    case ToolbarSymbol::gear:
        return symbolGear();
    case ToolbarSymbol::closeCross: {
        QPainterPath cross = icon_paths::line({6, 6}, {18, 18});
        cross.addPath(icon_paths::line({18, 6}, {6, 18}));
        return icon_paths::stroked(cross, 2.2);
    }
    case ToolbarSymbol::selectAll:
    case ToolbarSymbol::deselect: {
        // A dashed frame around a box; ticked for select-all, crossed out for deselect.
        QPainterPath frame;
        // Each pass adds one dash per side, starting at 3, 8, 13 and 18. The last ends at 20.2,
        // just short of the corner at 21.
        for (int i = 0; i < 4; ++i) {
            const double at = 3 + i * 5;
            frame.addPath(icon_paths::line({at, 3}, {at + 2.2, 3}));
            frame.addPath(icon_paths::line({at, 21}, {at + 2.2, 21}));
            frame.addPath(icon_paths::line({3, at}, {3, at + 2.2}));
            frame.addPath(icon_paths::line({21, at}, {21, at + 2.2}));
        }
        QPainterPath shape = icon_paths::stroked(frame, 1.8).united(symbolRoundedBox(QRectF(7.5, 7.5, 9, 9), 1.2, 1.7));
        if (symbol == ToolbarSymbol::selectAll) {
            QPainterPath tick({9.5, 12});
            tick.lineTo(11.3, 13.9);
            tick.lineTo(14.7, 10.2);
            return shape.united(icon_paths::stroked(tick, 1.6));
        }
        // A single diagonal, centred on the box's middle at (12, 12).
        return shape.united(icon_paths::stroked(icon_paths::line({9.8, 9.8}, {14.2, 14.2}), 1.6));
    }
    case ToolbarSymbol::palette: {
        QPainterPath board({12, 2.5});
        board.cubicTo(6.5, 2.5, 2.5, 6.8, 2.5, 12);
        board.cubicTo(2.5, 17.3, 6.8, 21.5, 12, 21.5);
        // These two curves lead the edge inward from the bottom to (15.6, 16.6), which forms the
        // notch at the lower right.
        board.cubicTo(13.3, 21.5, 14, 20.6, 13.6, 19.4);
        board.cubicTo(13.1, 18, 14, 16.6, 15.6, 16.6);
        board.lineTo(17.5, 16.6);
        board.cubicTo(19.8, 16.6, 21.5, 14.8, 21.5, 12.4);
        board.cubicTo(21.5, 6.8, 17.2, 2.5, 12, 2.5);
        board.closeSubpath();
        QPainterPath paints = icon_paths::circle({7.5, 11.5}, 1.5);
        paints.addPath(icon_paths::circle({10, 7}, 1.5));
        paints.addPath(icon_paths::circle({15, 7}, 1.5));
        paints.addPath(icon_paths::circle({17.5, 11.5}, 1.5));
        // The board is stroked, not filled: a solid board would swallow the paint dots in the
        // union.
        return icon_paths::stroked(board, 1.9).united(paints);
    }
    case ToolbarSymbol::bin: {
        // The can stays open at the top, because the lid's stroke covers y = 5 to 7 and meets its
        // sides there.
        QPainterPath can({6, 7});
        can.lineTo(7, 20);
        can.quadTo(7.1, 21, 8.2, 21);
        can.lineTo(15.8, 21);
        can.quadTo(16.9, 21, 17, 20);
        can.lineTo(18, 7);
        QPainterPath lid = icon_paths::line({4, 6}, {20, 6});
        lid.addPath(icon_paths::line({9.5, 3.5}, {14.5, 3.5}));
        QPainterPath ribs = icon_paths::line({10, 10}, {10, 17.5});
        ribs.addPath(icon_paths::line({14, 10}, {14, 17.5}));
        return icon_paths::stroked(can, 2).united(icon_paths::stroked(lid, 2)).united(icon_paths::stroked(ribs, 1.6));
    }
    }
    // Reached only by a value that is no enumerator. Without a default case, compilers can warn
    // when a new symbol lacks its own case.
    return {};
}

QPainterPath toolbarSymbolIn(ToolbarSymbol symbol, QPointF topLeft, double side, bool mirrored)
{
    const double scale = side / kSymbolGrid;
    QTransform transform;
    // QTransform applies the latest call to a point first, so points are scaled and then moved.
    // These shifts must therefore come before the scaling to count in pixels.
    transform.translate(topLeft.x(), topLeft.y());
    if (mirrored) {
        // The negative scale flips the symbol to the left of the box, and this shift brings it
        // back. With a side of 48, grid x = 3.5 goes to −7 and then to 41.
        transform.translate(side, 0);
        transform.scale(-scale, scale);
    } else {
        transform.scale(scale, scale);
    }
    return transform.map(toolbarSymbolPath(symbol));
}

} // namespace kivoru
