#pragma once

#include <QFrame>
#include <QString>

#include <chrono>

class QLabel;

namespace kivoru {

// A short message along the bottom of a window, in the look's snack-bar colours. It goes
// away by itself; a new one replaces the one on screen.
class SnackBar : public QFrame {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds defaultDuration{4000};

    // Shows the message over the window of the context and returns the bar.
    static SnackBar *show(QWidget *context, const QString &message,
                          std::chrono::milliseconds duration = defaultDuration);
    // The same on the palette's error colour, in white (black in high contrast).
    static SnackBar *showError(QWidget *context, const QString &message,
                               std::chrono::milliseconds duration = defaultDuration);
    // The bar shown over the context's window, or null.
    static SnackBar *current(const QWidget *context);

    QString message() const;
    bool isError() const { return m_error; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    SnackBar(QWidget *window, const QString &message, bool error);
    static SnackBar *showBar(QWidget *context, const QString &message, std::chrono::milliseconds duration, bool error);
    void place();

    QLabel *m_label;
    bool m_error;
};

} // namespace kivoru
