/*
 * Draws an SVG from the assets directory in a single colour and returns it as an icon with pixmaps
 * for normal and double pixel density.
 */
#include "presentation/home/home_tool_icons.h"

#include "platform/app_directories.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace kivoru {

QIcon homeToolIcon(const QString &name, const QColor &color, int size)
{
    const QString path = QDir(assetsDirectory()).filePath(QStringLiteral("icons/") + name + QStringLiteral(".svg"));
    if (!QFile::exists(path))
        return {};
    QSvgRenderer renderer(path);
    // A file that exists but can't be read as SVG also gives an empty icon.
    if (!renderer.isValid())
        return {};
    QIcon icon;
    for (const int scale : {1, 2}) {
        QPixmap pixmap(size * scale, size * scale);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        renderer.render(&painter);
        // SourceIn keeps the transparency of the drawn shape and replaces its colours, so the fill
        // tints only the shape.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(pixmap.rect(), color);
        painter.end();
        // At size 24 the second pixmap has 48 by 48 pixels and, with ratio 2, still counts as 24
        // wide.
        pixmap.setDevicePixelRatio(scale);
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace kivoru
