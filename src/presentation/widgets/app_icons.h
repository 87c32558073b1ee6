#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>

class QPainter;

namespace kivoru {

// The few line and solid icons the shared controls need, drawn as vectors in one colour.
enum class AppIcon {
    backspaceOutlined,
    checkCircle,
    errorCircle,
    infoCircle,
    helpOutline,
    lockOutline,
    lockOpen,
    visibility,
    visibilityOff,
    edit,
    deleteOutline,
    // A floppy disk.
    save,
    // A lens with a plus or a minus.
    zoomIn,
    zoomOut,
    // A plain check mark.
    check,
    // A circling arrow: back to the default.
    refresh,
    // A colour drop crossed out: no colour of its own.
    colorReset,
    // A globe: a change of language.
    translate,
};

// Draws the icon into `box` (a square gives the intended proportions).
void paintAppIcon(QPainter &painter, AppIcon icon, const QRectF &box, const QColor &color);

// The icon as a QIcon for buttons, drawn at `size` logical pixels.
QIcon appIcon(AppIcon icon, const QColor &color, int size = 24);

} // namespace kivoru
