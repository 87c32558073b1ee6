#pragma once

#include <QAbstractButton>
#include <QIcon>
#include <QStringList>
#include <QWidget>

#include <vector>

namespace kivoru {

// A single-choice segmented control: segments side by side in one outlined, rounded bar, in
// the layout's direction; the selected one is filled and marked with a check. Choosing another
// segment reports its index with `chosen` (the owner stores it and sets the selection back
// from the store); choosing the selected one reports nothing.
class SegmentedChoice : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 40;

    explicit SegmentedChoice(const QStringList &labels, int selected, QWidget *parent = nullptr);

    void setSelected(int index);
    // An icon drawn in the check's place while the segment is not selected.
    void setSegmentIcon(int index, const QIcon &icon);
    int selected() const { return m_selected; }
    int count() const { return int(m_segments.size()); }
    QAbstractButton *segment(int index) const { return m_segments.at(std::size_t(index)); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void chosen(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void place();

    std::vector<QAbstractButton *> m_segments;
    int m_selected;
};

} // namespace kivoru
