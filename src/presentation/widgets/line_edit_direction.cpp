#include "presentation/widgets/line_edit_direction.h"

#include "domain/script_detector.h"

#include <QLineEdit>

#include <optional>

namespace kivoru {

void alignTextToItsDirection(QLineEdit *field, QStringView text)
{
    const Qt::LayoutDirection direction = inputDirectionOf(text).value_or(field->layoutDirection());
    // Absolute: the field would otherwise mirror the side by the direction it guesses from the
    // text, which for digits alone is left to right.
    const Qt::Alignment start = direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
    field->setAlignment(Qt::AlignAbsolute | start | Qt::AlignVCenter);
}

} // namespace kivoru
