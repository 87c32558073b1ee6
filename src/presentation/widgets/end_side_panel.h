#pragma once

#include <QWidget>

namespace kivoru {

// A panel that slides over a screen from its end edge (the right in a left-to-right layout, the
// left in a right-to-left one), over a dimming scrim. Its width is 90 % of the screen's,
// at most 500. A tap on the scrim or Escape closes it; so does `close()`. Closing emits
// `closed` once and deletes the panel from the event loop.
class EndSidePanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 500;

    // Opens `content` at the end of `screen`; the panel owns the content.
    EndSidePanel(QWidget *screen, QWidget *content);

    QWidget *content() const { return m_content; }
    // The panel's surface, in the screen's coordinates.
    QRect surfaceRect() const;
    bool isClosing() const { return m_closing; }
    // Closes the panel; later calls do nothing.
    void dismiss();

signals:
    void closed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void relayout();

    QWidget *m_surface;
    QWidget *m_content;
    bool m_pressedOnScrim = false;
    bool m_closing = false;
};

} // namespace kivoru
