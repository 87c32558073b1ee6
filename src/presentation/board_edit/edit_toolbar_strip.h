#pragma once

// Interim: the sideways-scrolling strip of the editor's commands, a plain scroll area that
// moves with the wheel. It stands where the shared edge-tinted scroller will stand, which
// replaces it whole: the toolbar only hands it its content and reads nothing else from it.

#include <QScrollArea>

namespace kivoru {

class EditToolbarStrip : public QScrollArea {
    Q_OBJECT
public:
    // Takes `content`, laid out in a row that may be wider than the strip.
    explicit EditToolbarStrip(QWidget *content, QWidget *parent = nullptr);

    // The strip is as high as its content and as narrow as the toolbar makes it.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The content is wider than the strip.
    bool overflows() const;

protected:
    void wheelEvent(QWheelEvent *event) override;
};

} // namespace kivoru
