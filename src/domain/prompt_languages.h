#pragma once

#include "domain/enums.h"

#include <QStringView>

#include <optional>
#include <vector>

namespace kivoru {

// The language of one word of a prompt, or none when it has no letters. Hebrew wins its
// ties; Arabic wins a tie with Latin.
std::optional<AppLanguage> _wordLanguage(QStringView word);

// The languages that a prompt is written in, each once, in the order of their first word.
// A language needs the top vote count, or at least 3 words, or at least 2 words making at
// least a fifth of all voting words.
std::vector<AppLanguage> promptLanguagesOf(QStringView prompt);

} // namespace kivoru
