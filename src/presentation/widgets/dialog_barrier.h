#pragma once

#include <QCoro/QCoroTask>
#include <QVariant>
#include <QWidget>

#include <coroutine>
#include <memory>

namespace kivoru {

class BoxShadow;

// A modal dialog drawn inside a window: a dimming barrier over the whole window with a
// rounded panel centred on it (or, for a sheet, standing on its bottom edge). A tap on the barrier outside the panel,
// or Escape, closes it without a result when it is dismissible; the dialog's own buttons close it with one.
class DialogBarrier : public QWidget {
    Q_OBJECT
public:
    struct Options {
        int maxWidth = 460;
        // Space between the panel's edge and its content, on every side.
        int inset = 24;
        double radius = 20;
        bool dismissible = true;
        // A sheet: the panel stands on the window's bottom edge, without the window margin,
        // and only its top corners are rounded.
        bool atBottom = false;
    };

    // Opens `content` in a panel over the window of `context`; the barrier owns the content.
    static DialogBarrier *open(QWidget *context, QWidget *content, Options options);
    static DialogBarrier *open(QWidget *context, QWidget *content) { return open(context, content, Options()); }
    // Opens `content` as a bottom sheet: at most 640 wide, and with its panel at most 0.8 of
    // the window's height (its rows scroll inside).
    static DialogBarrier *openSheet(QWidget *context, QWidget *content);
    ~DialogBarrier() override;

    // The dimming over everything under a modal surface (dialogs, side panels).
    static QColor scrimColor();

    QWidget *panel() const { return m_panel; }
    QWidget *content() const { return m_content; }
    // The barrier of the dialog that shows `widget`, or null.
    static DialogBarrier *of(const QWidget *widget);

    // Closes the dialog with `result` (an invalid QVariant: no result). Later calls do
    // nothing.
    void finish(QVariant result = {});
    bool isFinished() const;
    // The result once the dialog has closed; no result when it went with its window.
    QCoro::Task<QVariant> result();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Outcome;
    DialogBarrier(QWidget *window, QWidget *content, Options options);
    void relayout();

    Options m_options;
    QWidget *m_panel;
    QWidget *m_content;
    bool m_pressedOutside = false;
    std::shared_ptr<Outcome> m_outcome;
    // Blurring is slow; the shadow is kept while the panel keeps its size.
    std::unique_ptr<BoxShadow> m_shadow;
};

} // namespace kivoru
