/*
 * Sets up a 1024 by 768 window around one centred label, which setCentralWidget makes the window's
 * own to delete.
 */
#include "presentation/root_window.h"

#include <QLabel>

namespace kivoru {

RootWindow::RootWindow(QWidget *parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Kivoru"));
    resize(1024, 768);
    auto *label = new QLabel(QStringLiteral("Kivoru"), this);
    label->setAlignment(Qt::AlignCenter);
    QFont font = label->font();
    font.setPointSize(32);
    label->setFont(font);
    setCentralWidget(label);
}

} // namespace kivoru
