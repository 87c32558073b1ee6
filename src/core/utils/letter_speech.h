#pragma once

#include <QString>

namespace kivoru {

// The form of a text that is handed to the speech engine. A lone Hebrew letter (blanks around
// it allowed) is read by its name or not at all, so it becomes a syllable: the letter with
// segol, plus dagesh for bet, gimel, dalet, kaf, pe and tav and the shin dot for shin; a final
// form becomes its ordinary letter with segol only. Every other text, the empty one included,
// comes back unchanged (untrimmed).
QString speechFormOf(const QString &text);

} // namespace kivoru
