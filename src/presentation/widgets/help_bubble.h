#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class QVariantAnimation;

namespace kivoru {

class BoxShadow;
class UiDelay;

// Where a help bubble goes on a screen W by H for an anchor at (x, y) of size (w, h):
// downwards from 10 above the anchor when there is room below, else upwards with its bottom
// 10 above the anchor's bottom; hanging from the side of the screen's half that holds the
// anchor's centre, at `edgeDistance` from that screen edge.
struct HelpBubblePlacement {
    bool downward = true;
    // Downward: the bubble's top. Upward: the distance of its bottom from the screen's bottom.
    double verticalEdge = 0;
    bool fromRight = false;
    double edgeDistance = 16;
    double maxWidth = 0;
};
HelpBubblePlacement placeHelpBubble(QSizeF screen, QPointF anchorPosition, QSizeF anchorSize);

// The floating bubble with a help text over a control. It covers the whole window but lets
// every press pass through to what lies beneath; from its first frame on, the next press
// anywhere asks its owner to dismiss it, and so do 8 seconds without one. The owner removes it
// with dismiss(), after which it asks nothing more.
class HelpOverlay : public QWidget {
    Q_OBJECT
public:
    static constexpr int kAppearMs = 200;
    static constexpr int kAutoCloseMs = 8000;

    HelpOverlay(QWidget *window, QPoint anchorGlobalPosition, QSize anchorSize, QString text);
    ~HelpOverlay() override;

    const QString &text() const { return m_text; }
    // The bubble once fully grown, in the window's coordinates.
    QRectF bubbleRect() const;
    HelpBubblePlacement placement() const;
    // True once the overlay listens to every press of the application.
    bool isListening() const { return m_routeRegistered; }
public slots:
    // Removes the overlay: it stops listening, hides, emits closed() and is deleted from the
    // event loop. Does nothing the second time.
    void dismiss();

signals:
    void dismissRequested();
    // The overlay has been dismissed; emitted once.
    void closed();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void registerRoute();
    void _onPointerEvent(QEvent *event);
    double _bubbleScale() const;
    double _bubbleOpacity() const;

    QPoint m_anchorGlobal;
    QSize m_anchorSize;
    QString m_text;
    bool m_dismissed = false;
    QVariantAnimation *_bubbleController;
    UiDelay *m_autoClose;
    bool m_routeRegistered = false;
    bool m_registrationScheduled = false;
    std::unique_ptr<BoxShadow> m_shadow;
};

// A small round help icon; a tap opens its help text in a bubble over it.
class HelpBubble : public QAbstractButton {
    Q_OBJECT
public:
    explicit HelpBubble(QString helpText, std::optional<QColor> color = std::nullopt, double iconSize = 20,
                        QWidget *parent = nullptr);
    ~HelpBubble() override;

    const QString &helpText() const { return m_helpText; }
    HelpOverlay *openOverlay() const { return m_overlay; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void _showHelpPopup();
    void _removeOverlay();
    QColor color() const;

    QString m_helpText;
    std::optional<QColor> m_color;
    double m_iconSize;
    QPointer<HelpOverlay> m_overlay;
};

// Opens the help bubble with `text` over `control`; it dismisses itself on the next press or
// after its own timer. The owner may dismiss() it earlier (again, or after it closed, does
// nothing) and hears closed() once however it closes, so it can forget it.
QPointer<HelpOverlay> showMascotHelp(QWidget *control, const QString &text);

} // namespace kivoru
