#pragma once

// The logic of the vowel-mark (nikud) editor: a text split into letters with their marks, the
// palette of marks, what each tap on the palette does to a letter's marks, and how the letters
// are arranged into lines. Pure functions, checked without a window.

#include "core/l10n/app_localizations.h"

#include <QChar>
#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace kivoru {

namespace nikud {

inline constexpr char16_t kSheva = 0x05B0;
inline constexpr char16_t kHiriq = 0x05B4;
inline constexpr char16_t kTsere = 0x05B5;
inline constexpr char16_t kSegol = 0x05B6;
inline constexpr char16_t kPatah = 0x05B7;
inline constexpr char16_t kQamats = 0x05B8;
inline constexpr char16_t kHolam = 0x05B9;
inline constexpr char16_t kQubuts = 0x05BB;
inline constexpr char16_t kDagesh = 0x05BC;
inline constexpr char16_t kShinDot = 0x05C1;
inline constexpr char16_t kSinDot = 0x05C2;

// The letter that takes the shin and sin dots.
inline constexpr char16_t kShin = 0x05E9;

// Alef to tav, final forms included.
bool isHebrewLetter(QChar c);
// Every code unit from U+0591 to U+05C7: cantillation, vowel points, dagesh, the dots.
bool isMark(QChar c);

} // namespace nikud

// One cell of the editor: a Hebrew letter with the marks that follow it in their order, or a
// blank (with no marks) between two words.
struct NikudLetterEntry {
    QChar letter;
    QString marks;

    bool isSpace() const { return letter == QLatin1Char(' '); }
    friend bool operator==(const NikudLetterEntry &, const NikudLetterEntry &) = default;
};

using NikudLetters = std::vector<NikudLetterEntry>;

// A mark of the palette: its code point, its name (the button's tooltip) and whether only the
// letter shin offers it.
struct NikudPaletteMark {
    char16_t codePoint;
    QString (AppLocalizations::*name)() const;
    bool shinOnly;
};

// The palette in its order: eight vowels, dagesh, then the shin and sin dots.
extern const std::array<NikudPaletteMark, 11> kNikudPaletteMarks;

// The palette marks a letter offers: the nine common ones, and for shin also its two dots.
std::vector<NikudPaletteMark> nikudMarksFor(QChar letter);

// Splits a text into entries: each Hebrew letter takes the marks directly after it; a run of
// white space between letters is one blank; everything else (digits, Latin letters,
// punctuation, marks after no letter) is dropped, and so are blanks at either end.
NikudLetters parseLettersWithNikud(const QString &text);

struct InitLettersResult {
    NikudLetters letters;
    // `nikud` was given but its letters are not those of the word, so it was not used.
    bool nikudRejected = false;
};

// The entries to start editing from: those of `nikud` when it has exactly the word's letters,
// otherwise those of `word` (which keeps marks typed into the word itself).
InitLettersResult initLetters(const QString &word, const std::optional<QString> &nikud);

// Every letter followed by its marks.
QString buildNikudString(const NikudLetters &letters);
// The letters without their marks.
QString plainText(const NikudLetters &letters);
// What the editor reports: the vocalised text, or none when no letter carries a mark.
std::optional<QString> nikudReport(const NikudLetters &letters);
bool hasAnyNikud(const NikudLetters &letters);

// A letter's marks after a tap on `mark`: a mark it has goes (every occurrence); a shin or sin
// dot replaces the other dot; dagesh is added to what is there; a vowel replaces every mark
// but dagesh and the dots.
QString toggledMarks(const QString &marks, char16_t mark);

// The letters and the selected position being edited.
struct NikudEditorState {
    NikudLetters letters;
    std::optional<int> selected;
};

// Each gives true when it changed the letters (the editor then reports); without a selection
// nothing happens.
bool toggleNikud(NikudEditorState &state, char16_t mark);
bool clearNikud(NikudEditorState &state);
// Empties the marks of every letter and clears the selection; always reports.
void clearAll(NikudEditorState &state);
// A tap on the cell at `index`: selects it, or clears the selection when it was selected.
void tapLetter(NikudEditorState &state, int index);

// The positions of one word's letters in the entry list.
using NikudWordPositions = std::vector<int>;
using NikudLine = std::vector<NikudWordPositions>;

// The words in lines: a word shares the last line when both it and that line's last word have
// at most three letters; otherwise it starts a line of its own.
std::vector<NikudLine> layoutLines(const NikudLetters &letters);

} // namespace kivoru
