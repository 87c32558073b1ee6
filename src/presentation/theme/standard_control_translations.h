#pragma once

#include <QLocale>

namespace kivoru {

// Gives the toolkit's standard controls (dialog buttons, context menus, file dialogs) their
// wording in the locale's language, replacing the language installed before. Returns false when
// the toolkit ships no wording for it (the controls then stay in English).
bool useStandardControlTranslations(const QLocale &locale);

} // namespace kivoru
