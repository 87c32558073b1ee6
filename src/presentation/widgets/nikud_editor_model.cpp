/*
 * Turns a text into entries of one Hebrew letter with its marks, and turns the entries back into
 * text. initLetters picks the entries to start from, the tap functions then change a
 * NikudEditorState in place, and nikudReport gives the text to hand on. The selected position is
 * an index into the state's own letters, so the functions that edit one letter check it first.
 * layoutLines gives positions in that same list, blanks counted.
 */
#include "presentation/widgets/nikud_editor_model.h"

#include <algorithm>

namespace kivoru {

namespace nikud {

bool isHebrewLetter(QChar c)
{
    return c.unicode() >= 0x05D0 && c.unicode() <= 0x05EA;
}

// One range test, wider than the palette: parsing also keeps marks that no palette button sets,
// such as cantillation.
bool isMark(QChar c)
{
    return c.unicode() >= 0x0591 && c.unicode() <= 0x05C7;
}

} // namespace nikud

// nikudMarksFor returns its marks in this order. The names are member function pointers, so a name
// is looked up when it is called on an AppLocalizations object and is not fixed here.
const std::array<NikudPaletteMark, 11> kNikudPaletteMarks = {{
    {nikud::kSheva, &AppLocalizations::nikudMarkSheva, false},
    {nikud::kHiriq, &AppLocalizations::nikudMarkHiriq, false},
    {nikud::kTsere, &AppLocalizations::nikudMarkTsere, false},
    {nikud::kSegol, &AppLocalizations::nikudMarkSegol, false},
    {nikud::kPatah, &AppLocalizations::nikudMarkPatah, false},
    {nikud::kQamats, &AppLocalizations::nikudMarkQamats, false},
    {nikud::kHolam, &AppLocalizations::nikudMarkHolam, false},
    {nikud::kQubuts, &AppLocalizations::nikudMarkQubuts, false},
    {nikud::kDagesh, &AppLocalizations::nikudMarkDagesh, false},
    {nikud::kShinDot, &AppLocalizations::nikudMarkShinDot, true},
    {nikud::kSinDot, &AppLocalizations::nikudMarkSinDot, true},
}};

std::vector<NikudPaletteMark> nikudMarksFor(QChar letter)
{
    std::vector<NikudPaletteMark> marks;
    const bool shin = letter.unicode() == nikud::kShin;
    for (const NikudPaletteMark &mark : kNikudPaletteMarks) {
        if (!mark.shinOnly || shin)
            marks.push_back(mark);
    }
    return marks;
}

// One pass over the text. Alef, patah, space, space, bet gives three entries: alef with patah, one
// blank, bare bet.
NikudLetters parseLettersWithNikud(const QString &text)
{
    NikudLetters letters;
    // Marks belong to a letter only when nothing stands between them.
    bool afterLetter = false;
    for (const QChar c : text) {
        if (nikud::isHebrewLetter(c)) {
            letters.push_back({c, {}});
            afterLetter = true;
        } else if (nikud::isMark(c)) {
            if (afterLetter)
                letters.back().marks.append(c);
        } else {
            // Any other character cuts the letter off from later marks: alef, patah, 1, qamats
            // gives alef with patah alone.
            afterLetter = false;
            // The last entry must be a letter, so a text never starts with a blank, and space, 1,
            // space between two letters still gives one blank.
            if (c.isSpace() && !letters.empty() && !letters.back().isSpace())
                letters.push_back({QLatin1Char(' '), {}});
        }
    }
    while (!letters.empty() && letters.back().isSpace())
        letters.pop_back();
    return letters;
}

InitLettersResult initLetters(const QString &word, const std::optional<QString> &nikud)
{
    NikudLetters fromWord = parseLettersWithNikud(word);
    if (!nikud)
        return {std::move(fromWord), false};
    NikudLetters fromNikud = parseLettersWithNikud(*nikud);
    // The four-iterator form also compares lengths, so a form that is only the start of the word
    // does not fit. Blanks count as letters here; marks are ignored.
    const bool fits =
        std::equal(fromWord.begin(), fromWord.end(), fromNikud.begin(), fromNikud.end(),
                   [](const NikudLetterEntry &a, const NikudLetterEntry &b) { return a.letter == b.letter; });
    if (fits)
        return {std::move(fromNikud), false};
    return {std::move(fromWord), true};
}

QString buildNikudString(const NikudLetters &letters)
{
    QString text;
    for (const NikudLetterEntry &entry : letters) {
        text.append(entry.letter);
        text.append(entry.marks);
    }
    return text;
}

QString plainText(const NikudLetters &letters)
{
    QString text;
    for (const NikudLetterEntry &entry : letters)
        text.append(entry.letter);
    return text;
}

bool hasAnyNikud(const NikudLetters &letters)
{
    return std::any_of(letters.begin(), letters.end(), [](const NikudLetterEntry &e) { return !e.marks.isEmpty(); });
}

std::optional<QString> nikudReport(const NikudLetters &letters)
{
    const QString vocalised = buildNikudString(letters);
    // Marks only add characters, so the two texts are equal exactly when every entry is bare; an
    // empty list therefore reports none.
    if (vocalised == plainText(letters))
        return std::nullopt;
    return vocalised;
}

// Returns a new string and leaves its input alone. A newly set mark goes last: patah, dagesh with
// a tap on hiriq becomes dagesh, hiriq.
QString toggledMarks(const QString &marks, char16_t mark)
{
    const QChar m(mark);
    if (marks.contains(m)) {
        QString rest = marks;
        rest.remove(m);
        return rest;
    }
    if (mark == nikud::kShinDot || mark == nikud::kSinDot) {
        QString rest = marks;
        rest.remove(QChar(nikud::kShinDot));
        rest.remove(QChar(nikud::kSinDot));
        return rest + m;
    }
    if (mark == nikud::kDagesh)
        return marks + m;
    // A vowel: a letter carries one, beside dagesh and the dots only.
    QString kept;
    // Keeps a list of what may stay, so the old vowel goes and so does any cantillation mark.
    for (const QChar c : marks) {
        if (c.unicode() == nikud::kDagesh || c.unicode() == nikud::kShinDot || c.unicode() == nikud::kSinDot)
            kept.append(c);
    }
    return kept + m;
}

namespace {

// Null without a selection or with an index outside the letters. The pointer leads into the
// vector, so it must not be kept across a change to the list.
NikudLetterEntry *nikudSelectedEntry(NikudEditorState &state)
{
    if (!state.selected || *state.selected < 0 || *state.selected >= int(state.letters.size()))
        return nullptr;
    return &state.letters[std::size_t(*state.selected)];
}

} // namespace

bool toggleNikud(NikudEditorState &state, char16_t mark)
{
    NikudLetterEntry *entry = nikudSelectedEntry(state);
    if (!entry)
        return false;
    entry->marks = toggledMarks(entry->marks, mark);
    return true;
}

// True means that a letter was selected, even one that had no marks.
bool clearNikud(NikudEditorState &state)
{
    NikudLetterEntry *entry = nikudSelectedEntry(state);
    if (!entry)
        return false;
    entry->marks.clear();
    return true;
}

void clearAll(NikudEditorState &state)
{
    for (NikudLetterEntry &entry : state.letters)
        entry.marks.clear();
    state.selected.reset();
}

void tapLetter(NikudEditorState &state, int index)
{
    // Blanks and positions outside the list leave the current selection as it is.
    if (index < 0 || index >= int(state.letters.size()) || state.letters[std::size_t(index)].isSpace())
        return;
    if (state.selected == index)
        state.selected.reset();
    else
        state.selected = index;
}

std::vector<NikudLine> layoutLines(const NikudLetters &letters)
{
    // Starts with one empty word so that back() is valid for the first letter; words left empty
    // are skipped below.
    std::vector<NikudWordPositions> words(1);
    for (int i = 0; i < int(letters.size()); ++i) {
        if (letters[std::size_t(i)].isSpace())
            words.emplace_back();
        else
            words.back().push_back(i);
    }
    constexpr std::size_t kShortWord = 3;
    std::vector<NikudLine> lines;
    for (NikudWordPositions &word : words) {
        if (word.empty())
            continue;
        // Only the line's last word is compared, so a line can hold many short words. Word lengths
        // 2, 3, 4, 1, 2 give three lines: 2 and 3, then 4, then 1 and 2.
        if (!lines.empty() && lines.back().back().size() <= kShortWord && word.size() <= kShortWord)
            lines.back().push_back(std::move(word));
        else
            lines.push_back({std::move(word)});
    }
    return lines;
}

} // namespace kivoru
