#pragma once

#include "domain/enums.h"

#include <QStringList>
#include <Qt>

namespace kivoru {

// The language of a board's words taken together; ties for the top count give he, and a
// board without letters follows the neutral script.
AppLanguage boardLanguageOf(const QStringList &words);
// boardLanguageOf when at least one word is not blank, else `fallback` (the interface
// language): the language of a board's catalogue look-ups.
AppLanguage boardLanguageOr(const QStringList &words, AppLanguage fallback);
Qt::LayoutDirection boardDirectionOf(const QStringList &words);
// The first word with letters decides; words are given in reading order.
Qt::LayoutDirection sentenceDirectionOf(const QStringList &words);

} // namespace kivoru
