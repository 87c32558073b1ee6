#pragma once

#include "core/theme/argb.h"

#include <QAbstractButton>

#include <optional>

namespace kivoru {

// An on/off switch: a rounded track with a round thumb at its start (off) or end (on), mirrored
// in a right-to-left layout. A click toggles it and reports `toggled`; an owner that shows a
// stored value sets it back with setChecked when the store says otherwise.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kTrackWidth = 52;
    static constexpr int kTrackHeight = 32;

    explicit ToggleSwitch(QWidget *parent = nullptr);

    // The thumb's colour while on; none takes the theme's primary colour.
    void setOnThumbColor(std::optional<Argb> color);
    std::optional<Argb> onThumbColor() const { return m_onThumb; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &position) const override;

private:
    std::optional<Argb> m_onThumb;
};

} // namespace kivoru
