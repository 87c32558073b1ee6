#include "presentation/board_edit/edit_toolbar_symbols.h"

#include <QPainterPathStroker>
#include <QTransform>

#include <cmath>
#include <numbers>

namespace kivoru {

namespace {

constexpr double kSymbolGrid = 24;

QPainterPath symbolStroke(const QPainterPath &path, double width, Qt::PenCapStyle cap = Qt::RoundCap)
{
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(cap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return stroker.createStroke(path);
}

QPainterPath symbolLine(QPointF a, QPointF b)
{
    QPainterPath path(a);
    path.lineTo(b);
    return path;
}

QPainterPath symbolDisc(QPointF centre, double radius)
{
    QPainterPath path;
    path.addEllipse(centre, radius, radius);
    return path;
}

// A four-pointed star: the sparkle of the assistant's symbol.
QPainterPath symbolStar(QPointF centre, double radius)
{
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
    return symbolStroke(arc, 2.2, Qt::FlatCap).united(head);
}

QPainterPath symbolGear()
{
    constexpr int teeth = 8;
    QPainterPath outline;
    for (int i = 0; i < teeth * 2; ++i) {
        const double angle = std::numbers::pi * i / teeth;
        const double radius = i % 2 == 0 ? 10.5 : 8.2;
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
    return outline.subtracted(symbolDisc({12, 12}, 3.4));
}

QPainterPath symbolRoundedBox(const QRectF &box, double radius, double width)
{
    QPainterPath path;
    path.addRoundedRect(box, radius, radius);
    return symbolStroke(path, width);
}

} // namespace

QPainterPath toolbarSymbolPath(ToolbarSymbol symbol)
{
    switch (symbol) {
    case ToolbarSymbol::undoArrow:
        return symbolUndoArrow();
    case ToolbarSymbol::redoArrow:
        return QTransform(-1, 0, 0, 1, kSymbolGrid, 0).map(symbolUndoArrow());
    case ToolbarSymbol::sparkles:
        return symbolStar({10, 13}, 8.5).united(symbolStar({18.5, 5.5}, 4)).united(symbolStar({19, 18.5}, 3));
    case ToolbarSymbol::magicWand: {
        QPainterPath wand = symbolStroke(symbolLine({3.5, 20.5}, {15, 9}), 2.6);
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
        QPainterPath fold({14, 2.5});
        fold.lineTo(14, 8);
        fold.lineTo(19.5, 8);
        QPainterPath lines = symbolLine({8, 12.5}, {16, 12.5});
        lines.addPath(symbolLine({8, 16.5}, {16, 16.5}));
        return symbolStroke(sheet, 1.9).united(symbolStroke(fold, 1.6)).united(symbolStroke(lines, 1.7));
    }
    case ToolbarSymbol::addToCollection: {
        QPainterPath back({3, 7});
        back.lineTo(3, 21);
        back.lineTo(17, 21);
        QPainterPath plus = symbolLine({14.5, 8}, {14.5, 14});
        plus.addPath(symbolLine({11.5, 11}, {17.5, 11}));
        return symbolStroke(back, 1.9)
            .united(symbolRoundedBox(QRectF(7, 3, 14, 14), 2, 1.9))
            .united(symbolStroke(plus, 1.9));
    }
    case ToolbarSymbol::tableRows: {
        QPainterPath rows = symbolRoundedBox(QRectF(3, 4, 18, 16), 2, 1.9);
        QPainterPath lines = symbolLine({3, 9.3}, {21, 9.3});
        lines.addPath(symbolLine({3, 14.7}, {21, 14.7}));
        return rows.united(symbolStroke(lines, 1.7, Qt::FlatCap));
    }
    case ToolbarSymbol::play: {
        QPainterPath triangle({7, 4});
        triangle.lineTo(20, 12);
        triangle.lineTo(7, 20);
        triangle.closeSubpath();
        return triangle.united(symbolStroke(triangle, 1.6));
    }
    case ToolbarSymbol::gear:
        return symbolGear();
    case ToolbarSymbol::closeCross: {
        QPainterPath cross = symbolLine({6, 6}, {18, 18});
        cross.addPath(symbolLine({18, 6}, {6, 18}));
        return symbolStroke(cross, 2.2);
    }
    case ToolbarSymbol::selectAll:
    case ToolbarSymbol::deselect: {
        // A dashed frame around a box; ticked for select-all, crossed out for deselect.
        QPainterPath frame;
        for (int i = 0; i < 4; ++i) {
            const double at = 3 + i * 5;
            frame.addPath(symbolLine({at, 3}, {at + 2.2, 3}));
            frame.addPath(symbolLine({at, 21}, {at + 2.2, 21}));
            frame.addPath(symbolLine({3, at}, {3, at + 2.2}));
            frame.addPath(symbolLine({21, at}, {21, at + 2.2}));
        }
        QPainterPath shape = symbolStroke(frame, 1.8).united(symbolRoundedBox(QRectF(7.5, 7.5, 9, 9), 1.2, 1.7));
        if (symbol == ToolbarSymbol::selectAll) {
            QPainterPath tick({9.5, 12});
            tick.lineTo(11.3, 13.9);
            tick.lineTo(14.7, 10.2);
            return shape.united(symbolStroke(tick, 1.6));
        }
        return shape.united(symbolStroke(symbolLine({9.8, 9.8}, {14.2, 14.2}), 1.6));
    }
    case ToolbarSymbol::palette: {
        QPainterPath board({12, 2.5});
        board.cubicTo(6.5, 2.5, 2.5, 6.8, 2.5, 12);
        board.cubicTo(2.5, 17.3, 6.8, 21.5, 12, 21.5);
        board.cubicTo(13.3, 21.5, 14, 20.6, 13.6, 19.4);
        board.cubicTo(13.1, 18, 14, 16.6, 15.6, 16.6);
        board.lineTo(17.5, 16.6);
        board.cubicTo(19.8, 16.6, 21.5, 14.8, 21.5, 12.4);
        board.cubicTo(21.5, 6.8, 17.2, 2.5, 12, 2.5);
        board.closeSubpath();
        QPainterPath paints = symbolDisc({7.5, 11.5}, 1.5);
        paints.addPath(symbolDisc({10, 7}, 1.5));
        paints.addPath(symbolDisc({15, 7}, 1.5));
        paints.addPath(symbolDisc({17.5, 11.5}, 1.5));
        return symbolStroke(board, 1.9).united(paints);
    }
    case ToolbarSymbol::bin: {
        QPainterPath can({6, 7});
        can.lineTo(7, 20);
        can.quadTo(7.1, 21, 8.2, 21);
        can.lineTo(15.8, 21);
        can.quadTo(16.9, 21, 17, 20);
        can.lineTo(18, 7);
        QPainterPath lid = symbolLine({4, 6}, {20, 6});
        lid.addPath(symbolLine({9.5, 3.5}, {14.5, 3.5}));
        QPainterPath ribs = symbolLine({10, 10}, {10, 17.5});
        ribs.addPath(symbolLine({14, 10}, {14, 17.5}));
        return symbolStroke(can, 2).united(symbolStroke(lid, 2)).united(symbolStroke(ribs, 1.6));
    }
    }
    return {};
}

QPainterPath toolbarSymbolIn(ToolbarSymbol symbol, QPointF topLeft, double side, bool mirrored)
{
    const double scale = side / kSymbolGrid;
    QTransform transform;
    transform.translate(topLeft.x(), topLeft.y());
    if (mirrored) {
        transform.translate(side, 0);
        transform.scale(-scale, scale);
    } else {
        transform.scale(scale, scale);
    }
    return transform.map(toolbarSymbolPath(symbol));
}

} // namespace kivoru
