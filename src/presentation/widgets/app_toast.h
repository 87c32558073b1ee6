#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>
#include <memory>

class QVariantAnimation;

namespace kivoru {

class UiDelay;

enum class ToastType { success, error, info };

class AppToastView;
struct ToastEntry;
void _dismiss(const std::shared_ptr<ToastEntry> &entry);

// Short transient messages floating in the bottom corner at the end edge of the window.
// Every call adds one more toast: toasts stack upwards, 72 apart, oldest lowest, across all
// windows; each goes away after its duration (counted from show, entrance included) or when
// tapped, and those above it drop into its place.
class AppToast {
public:
    static constexpr std::chrono::milliseconds defaultDuration{4000};
    static constexpr int kEdgeMargin = 24;
    static constexpr int kStackStep = 72;
    static constexpr int kMaxWidth = 400;
    static constexpr int kAnimationMs = 300;

    // The message comes already localised.
    static void show(QWidget *context, const QString &message, ToastType type = ToastType::info,
                     std::chrono::milliseconds duration = defaultDuration);

    // The toasts on screen, oldest first; a toast's position here is its stacking index.
    static QList<AppToastView *> active();
};

// One toast on screen.
class AppToastView : public QWidget {
    Q_OBJECT
public:
    ~AppToastView() override;

    const QString &message() const { return m_message; }
    ToastType type() const { return m_type; }
    int stackIndex() const;
    bool isDismissing() const;
    // The pending automatic dismissal.
    UiDelay *dismissTimer() const;
    // 0 hidden .. 1 shown.
    double visibility() const;
    // Where the toast stands once fully shown, in its window's coordinates.
    QRect restingGeometry() const;
    // Takes the place of its current stacking index and animation value.
    void relayout();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class AppToast;
    friend void _dismiss(const std::shared_ptr<ToastEntry> &entry);
    AppToastView(QWidget *window, QString message, ToastType type, Qt::LayoutDirection direction);
    QSize boxSize() const;

    QString m_message;
    ToastType m_type;
    QPointer<QWidget> m_shadow;
    QVariantAnimation *m_controller = nullptr;
    UiDelay *m_timer = nullptr;
};

} // namespace kivoru
