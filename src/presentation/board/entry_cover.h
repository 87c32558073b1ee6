#pragma once

#include <QColor>
#include <QPixmap>
#include <QWidget>

namespace kivoru {

// Over the board while the entry (or exit) animation runs: the page colour, and a picture of
// the content at opacity v and scale 0.92 + 0.08 v. Never takes input, so taps reach the board
// from its first frame on.
class EntryCover : public QWidget {
public:
    explicit EntryCover(QWidget *parent);
    void setFrame(QPixmap picture, double value, QColor background);
    void release() { m_picture = QPixmap(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_picture;
    double m_value = 0;
    QColor m_background = Qt::white;
};

} // namespace kivoru
