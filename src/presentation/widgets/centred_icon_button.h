#pragma once

// A wide button whose icon and words stay together in its middle, in either reading direction:
// the style draws the words of a wide right-to-left button at its far end, away from the icon.

#include <QPushButton>

namespace kivoru {

class CentredIconButton : public QPushButton {
public:
    explicit CentredIconButton(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace kivoru
