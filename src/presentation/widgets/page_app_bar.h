#pragma once

// The bar at the top of a full page: the surface with a one-pixel divider along its bottom, and
// the back arrow that pages put at its start.

#include "core/theme/app_palette.h"

#include <QIcon>
#include <QWidget>

class QToolButton;

namespace kivoru {

class PageAppBar : public QWidget {
public:
    // Painted in `palette` when given, else in the palette of the page's look.
    explicit PageAppBar(const AppPalette *palette = nullptr, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const AppPalette *m_palette;
};

// The app bar's back button: flat, 48 square, its icon 24 (set it with pageBackArrowIcon).
QToolButton *pageBackButton(const QString &objectName, QWidget *parent);

// The back arrow, pointing to the start of the line: to the right in a right-to-left layout.
QIcon pageBackArrowIcon(const QColor &color, bool rightToLeft);

} // namespace kivoru
