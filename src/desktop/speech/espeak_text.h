#pragma once

#include <QString>

namespace kivoru {

// The text as espeak-ng is to read it. espeak-ng 1.51 reads most Hebrew vowel and cantillation
// marks (U+0591 to U+05C7) aloud by name, so they are removed (a maqaf, which joins two words,
// becomes a blank); what is shown keeps them. One exception: a text that is a single letter
// with segol (the spoken form of a lone letter, with dagesh or the shin or sin dot) would lose
// its syllable and be read as the letter's name, so it keeps its segol and the marks that
// change the sound, put before the vowel, the order espeak-ng reads as a syllable.
QString espeakTextOf(const QString &text);

} // namespace kivoru
