#pragma once

// The fixed-column grid of board and folder cards of a collection, split after the row of the
// open folder, with the band of the open folder's members between the two parts.

#include "presentation/home/collection_geometry.h"

#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <chrono>
#include <optional>
#include <vector>

class QVariantAnimation;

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

// A change of the room after the expansion row (a band opening, closing or growing) runs over
// 300 ms while the grid is shown; a band that closes stays drawn in the shrinking room.
class BoardGridLayout : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kExpansionAnimation{300};

    explicit BoardGridLayout(QWidget *parent = nullptr);
    ~BoardGridLayout() override;

    // The cards in order; the grid takes them as children.
    void setCards(std::vector<QWidget *> cards);
    const std::vector<QPointer<QWidget>> &cards() const { return m_cards; }
    void setColumns(int columns, double aspectRatio);
    // The open folder's index and the band shown after its row (may be null).
    void setExpansion(std::optional<int> expansionAfterIndex, QWidget *expandedChild);
    // Columns and aspect ratio follow the width (collectionColumns / collectionAspectRatio).
    void setAutoColumns(bool on, double textScaleFactor = 1.0);
    // With automatic columns, the columns are those of a grid `extra` pixels wider: a grid
    // inside a folder's band takes the columns of the grid that holds the band.
    void setColumnWidthOffset(int extra);
    int columnsFor(int width) const;
    double aspectFor(int width) const;
    QWidget *expandedChild() const { return m_expandedChild.data(); }
    // The room after the expansion row now, while it animates too.
    double shownExpansionHeight() const;
    bool expansionAnimating() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    BoardGridGeometry geometryFor(int width) const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    void relayout();
    // The room the expansion row asks for at a width, animation aside.
    double targetExpansionHeight(int width) const;

    std::vector<QPointer<QWidget>> m_cards;
    QPointer<QWidget> m_expandedChild;
    // A closed band, drawn in the room while it shrinks.
    QPointer<QWidget> m_leavingChild;
    QVariantAnimation *m_expansionAnimation = nullptr;
    std::optional<double> m_lastTarget;
    int m_columnWidthOffset = 0;
    std::optional<int> m_expansionAfterIndex;
    int m_columns = 2;
    double m_aspect = 0.95;
    bool m_autoColumns = true;
    double m_textScale = 1.0;
    int m_lastHeight = -1;
};

} // namespace kivoru
