#pragma once

// Small builders shared by the dialogs: a centred, wrapping label in a text style, and a button
// of one of the app's variants.

#include "presentation/theme/app_style.h"

class QLabel;
class QPushButton;
class QWidget;

namespace kivoru {

QLabel *centredLabel(const TextStyleSpec &style, QWidget *parent);
QPushButton *variantButton(ButtonVariant variant, QWidget *parent);

} // namespace kivoru
