#pragma once

// A search field whose icon and clear button stay where the interface's reading direction puts
// them while the typed words sit at their own reading start: a Latin word typed into a Hebrew
// interface starts at the left, and the field's icon stays at the right.

#include <QStringView>

class QLineEdit;

namespace kivoru {

// Aligns the field's text to the start of `text`'s reading direction; text without letters
// of either direction (and an empty field) follows the field's own direction.
void alignTextToItsDirection(QLineEdit *field, QStringView text);

// Keeps the field aligned so from now on: after every change of its text and of its own
// direction.
void keepTextAlignedToItsDirection(QLineEdit *field);

} // namespace kivoru
