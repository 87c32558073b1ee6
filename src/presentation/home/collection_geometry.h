#pragma once

// Geometry of the home collections, as pure functions: the folder card's tab outline, the
// preview grid of a folder card, the split of a board grid around an open folder, the mini
// folder drawn inside board previews and the dashed outline of an empty slot.

#include "core/l10n/app_localizations.h"

#include <QColor>
#include <QPainterPath>
#include <QRectF>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

class QPainter;

namespace kivoru {

// An outline with a tab at the start of its top edge, the shape of a folder card.
struct FolderTabBorder {
    QColor color;
    // 0 (or a transparent colour) draws nothing.
    double width = 0;
    double radius = 16;
    // How far the tab rises above the body's top edge.
    double tabHeight = 10;
    // The share of the width that the tab covers.
    double tabWidthFactor = 0.4;
    // Radius of the two bottom corners; absent takes `radius`.
    std::optional<double> bottomRadius;

    // The outline of `rect`; right to left puts the tab at the right.
    QPainterPath outerPath(const QRectF &rect, Qt::LayoutDirection direction) const;
    // The outline of `rect` shrunk by the line's width on every edge.
    QPainterPath innerPath(const QRectF &rect, Qt::LayoutDirection direction) const;
    // The space the border takes from its content: the tab's height plus the line's width at
    // the top, the line's width on the other edges.
    QMarginsF dimensions() const;
    // Strokes the line along the outline of `rect` shrunk by half its width.
    void paint(QPainter &painter, const QRectF &rect, Qt::LayoutDirection direction) const;
    // Radius, tab height, bottom radius and the line's width scaled by `t`.
    FolderTabBorder scaled(double t) const;
    // The same corners and tab (the tab over 0.4 of the width) with another line: its colour
    // and width, each kept when not given.
    FolderTabBorder copyWith(std::optional<QColor> lineColor = std::nullopt,
                             std::optional<double> lineWidth = std::nullopt) const;
};

// The preview cells of a folder card for `count` previews (1 to 6) in an area.
struct FolderPreviewGrid {
    int columns = 0;
    int rows = 0;
    QSizeF cellSize;
    // In reading order, left to right (the caller mirrors for right to left).
    std::vector<QRectF> cells;
};
FolderPreviewGrid folderPreviewGrid(int count, const QSizeF &area);

// One of the eight colours of folders and board card borders.
struct CollectionColor {
    QColor color;
    // "#" and six upper-case hexadecimal digits.
    QString hex;
    // The colour's name among the interface texts.
    QString (AppLocalizations::*nameText)() const;

    QString name(const AppLocalizations &texts) const { return (texts.*nameText)(); }
};
const std::vector<CollectionColor> &collectionColors();
// The index of the colour whose text equals `selected` exactly, or -1.
int selectedCollectionColor(const std::optional<QString> &selected);

// A board grid split around the row that holds the open folder.
struct BoardGridSplit {
    // Cards [0, splitIndex) form the first grid, the rest the second.
    int splitIndex = 0;
    bool hasExpansion = false;
    bool hasSecondGrid() const { return splitIndex < itemCount; }
    int itemCount = 0;
};
BoardGridSplit boardGridSplit(int itemCount, int columns, std::optional<int> expansionAfterIndex);
// The collection's columns for an available width, and its card aspect ratio for them and
// the text scale.
int collectionColumns(double availableWidth);
double collectionAspectRatio(int columns, double textScaleFactor);

// The folder drawn for a tile of folder shape inside a board preview; never mirrored.
QPainterPath miniFolderBackPath(const QSizeF &size);
QPainterPath miniFolderFrontPath(const QSizeF &size);
void paintMiniFolder(QPainter &painter, const QRectF &rect, const QColor &fill, const QColor &stroke,
                     double strokeWidth);

// The pieces [start, end) along a contour of `length`: dashes of `dash` with `gap` between
// them; the last dash stops at the end.
std::vector<std::pair<double, double>> dashPieces(double length, double dash, double gap);
// The dashed outline of an empty slot: `size` shrunk by 1, corners of 16, dashes 6 and gaps 4.
QPainterPath dashedSlotOutline(const QSizeF &size);
void paintDashedSlot(QPainter &painter, const QSizeF &size, const QColor &color);

// `color` at `alpha` (0 to 255) laid over the opaque `base`, as one opaque colour.
QColor blendOver(const QColor &color, int alpha, const QColor &base);

} // namespace kivoru
