#pragma once

// The words of the dice and coin effects in the three interface languages.

#include "domain/enums.h"

#include <QString>

namespace kivoru {

// What is spoken when the die shows `value` ("Four!"); empty for a value outside 1 to 6.
QString diceResultText(int value, AppLanguage language);
// What is spoken when the coin comes to rest ("Heads!").
QString coinResultText(bool isHeads, AppLanguage language);
// The word written on a side of the coin ("Heads").
QString coinFaceWord(bool isHeads, AppLanguage language);

} // namespace kivoru
