#pragma once

// The moving parts of a section that opens and closes: its header's chevron, which turns, the
// header's actions, which fade and shrink away while the section is closed, and its body, which
// fades in and out. Each takes 200 ms.

#include <QEasingCurve>
#include <QGraphicsEffect>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>

class QVariantAnimation;

namespace kivoru {

inline constexpr std::chrono::milliseconds kSectionFade{200};

// Points down while its section is open and a quarter turn toward the reading direction while
// it is closed, turning between the two.
class SectionChevron : public QWidget {
    Q_OBJECT
public:
    explicit SectionChevron(bool expanded, QWidget *parent = nullptr);

    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    // How far it has turned toward closed: 0 open, 1 closed.
    double closedness() const;
    // The turn drawn now, in degrees clockwise from pointing down.
    double angle() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVariantAnimation *m_turn;
    bool m_expanded;
};

// Draws its widget at a share of its opacity and shrinks it toward its centre as that share
// goes from 1 (whole) to 0 (gone, at `goneScale` of its size, 0.8 unless set). `baseOpacity`
// dims it when whole.
class FadeScaleEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    static constexpr double kGoneScale = 0.8;

    explicit FadeScaleEffect(double shown, double baseOpacity = 1.0, QObject *parent = nullptr);

    void setGoneScale(double scale) { m_goneScale = scale; }
    double shown() const { return m_shown; }
    double opacity() const { return m_baseOpacity * m_shown; }
    double scale() const { return m_goneScale + (1.0 - m_goneScale) * m_shown; }
    // Moves the share to `target` over the section fade.
    void animateTo(double target);
    // Moves the share to `target` over `duration` along `curve`.
    void animateTo(double target, std::chrono::milliseconds duration, const QEasingCurve &curve);
    bool isAnimating() const;

signals:
    // An animation reached its target.
    void arrived();

protected:
    void draw(QPainter *painter) override;

private:
    void setShown(double shown);

    QVariantAnimation *m_animation;
    double m_shown;
    double m_baseOpacity;
    double m_goneScale = kGoneScale;
};

// A section's body: its content 16 below the header, faded in when it appears and out before it
// goes. The fade is a veil of the window's colour over the content, so that what the content
// draws with effects of its own stays as it is.
class SectionBody : public QWidget {
    Q_OBJECT
public:
    explicit SectionBody(QWidget *content, QWidget *parent = nullptr);

    QWidget *content() const { return m_content; }
    // From hidden to whole.
    void fadeIn();
    // From what shows now to hidden; `done` runs once hidden, unless fadeIn() came first.
    void fadeOut(std::function<void()> done);
    bool isFadingOut() const { return m_fadingOut; }
    // How much of the content shows now: 0 veiled, 1 whole.
    double shown() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    class Veil;

    QWidget *m_content;
    Veil *m_veil;
    QVariantAnimation *m_animation;
    std::function<void()> m_done;
    bool m_fadingOut = false;
};

} // namespace kivoru
