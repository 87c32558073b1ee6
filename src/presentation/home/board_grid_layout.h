#pragma once

// The fixed-column grid of board and folder cards of a collection, split after the row of the
// open folder, with the band of the open folder's members between the two parts.

#include "presentation/home/collection_geometry.h"

#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <optional>
#include <vector>

namespace kivoru {

inline constexpr double kBoardGridInset = 8;
inline constexpr double kBoardGridSpacing = 16;
inline constexpr double kBoardGridGap = 16;

// Where everything of a BoardGridLayout goes for a width.
struct BoardGridGeometry {
    BoardGridSplit split;
    std::vector<QRectF> cards;
    // The expansion's box (its width and place; zero height when there is none).
    QRectF expansion;
    double height = 0;
};
// `expansionHeight` is the expanded child's height; none without a child (then a gap of 16
// when cards follow, else 0). Cards run from the start edge of the reading direction.
BoardGridGeometry boardGridGeometry(double width, int itemCount, int columns, double aspectRatio,
                                    std::optional<int> expansionAfterIndex, std::optional<double> expansionHeight,
                                    Qt::LayoutDirection direction);

class BoardGridLayout : public QWidget {
    Q_OBJECT
public:
    explicit BoardGridLayout(QWidget *parent = nullptr);

    // The cards in order; the grid takes them as children.
    void setCards(std::vector<QWidget *> cards);
    const std::vector<QPointer<QWidget>> &cards() const { return m_cards; }
    void setColumns(int columns, double aspectRatio);
    // The open folder's index and the band shown after its row (may be null).
    void setExpansion(std::optional<int> expansionAfterIndex, QWidget *expandedChild);
    // Columns and aspect ratio follow the width (collectionColumns / collectionAspectRatio).
    void setAutoColumns(bool on, double textScaleFactor = 1.0);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    BoardGridGeometry geometryFor(int width) const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    void relayout();
    int columnsFor(int width) const;
    double aspectFor(int width) const;

    std::vector<QPointer<QWidget>> m_cards;
    QPointer<QWidget> m_expandedChild;
    std::optional<int> m_expansionAfterIndex;
    int m_columns = 2;
    double m_aspect = 0.95;
    bool m_autoColumns = true;
    double m_textScale = 1.0;
    int m_lastHeight = -1;
};

} // namespace kivoru
