#include "presentation/widgets/dialog_controls.h"

#include <QLabel>
#include <QPushButton>

namespace kivoru {

QLabel *centredLabel(const TextStyleSpec &style, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    AppStyle::setTextStyle(label, style);
    return label;
}

QPushButton *variantButton(ButtonVariant variant, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    AppStyle::setButtonVariant(button, variant);
    return button;
}

} // namespace kivoru
