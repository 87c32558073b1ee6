#pragma once

#include "core/theme/app_palette.h"

#include <QWidget>

class QVariantAnimation;

namespace kivoru {

// The box the language switch lays over every page while the texts change underneath. Raised
// (covering) it fades in and takes every mouse, touch, wheel and key event meant for its
// window; lowered it fades out, lets everything through at once and hides when transparent.
class LanguageCover : public QWidget {
    Q_OBJECT
public:
    static constexpr int fadeMs = 220;

    explicit LanguageCover(QWidget *parent = nullptr);
    ~LanguageCover() override;

    void setColor(Argb color);
    Argb color() const { return m_color; }

    void setCovering(bool covering);
    bool isCovering() const { return m_covering; }
    // 0 (transparent) .. 1 (opaque), as last painted.
    double opacity() const { return m_opacity; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;

private:
    void setOpacity(double opacity);

    Argb m_color = kLightPalette.background;
    bool m_covering = false;
    double m_opacity = 0;
    QVariantAnimation *m_animation;
};

} // namespace kivoru
