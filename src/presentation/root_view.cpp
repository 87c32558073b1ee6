#include "presentation/root_view.h"

#include "platform/router/router.h"

#include <QVBoxLayout>

namespace kivoru {

RootView::RootView(Router &router, QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(router.view());
}

} // namespace kivoru
