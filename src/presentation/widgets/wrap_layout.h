#pragma once

#include <QLayout>
#include <QList>

namespace kivoru {

// Lays items out in lines that wrap, in the reading direction, each line centred across the
// width (or at its start or end, see setLinesAtStart and setLinesAtEnd) and each item centred
// within the height of its line.
class WrapLayout : public QLayout {
public:
    WrapLayout(QWidget *parent, int spacing, int runSpacing);
    ~WrapLayout() override;

    // Lines begin at the start edge instead of standing in the middle.
    void setLinesAtStart(bool atStart);
    // Lines end at the end edge instead of standing in the middle.
    void setLinesAtEnd(bool atEnd);

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    void setGeometry(const QRect &rect) override;

private:
    int doLayout(const QRect &rect, bool apply) const;
    // Places one line's items across `band` (the line's strip of the layout's area).
    void placeLine(const QList<QLayoutItem *> &items, const QRect &band, int lineWidth, bool rtl) const;

    QList<QLayoutItem *> m_items;
    int m_spacing;
    int m_runSpacing;
    bool m_linesAtStart = false;
    bool m_linesAtEnd = false;
};

} // namespace kivoru
