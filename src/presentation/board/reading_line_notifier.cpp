/*
 * Keeps the sentence being built as a list of immutable tile values plus a set of indexes that a
 * typed space follows. Each edit copies the list, changes the copy, brings the marks in step and
 * then publishes, so whoever reads the marks on a new list finds them matching. Changed entries
 * are new tile objects, and the board's own tiles stay untouched. An open last entry, one without
 * a mark, is what new letters and some words attach to.
 */
#include "presentation/board/reading_line_notifier.h"

#include "core/date_time.h"
#include "core/uuid.h"
#include "domain/tile_speech.h"

#include <QHash>

#include <memory>
#include <utility>

namespace kivoru {

namespace {

bool isHebrewLetter(QChar c)
{
    // Vowel points have code points below this range, so they do not count as letters.
    return c.unicode() >= 0x05D0 && c.unicode() <= 0x05EA;
}

bool startsWithHebrewLetter(const QString &word)
{
    return !word.isEmpty() && isHebrewLetter(word.front());
}

// A difference between two values of one tile that the reading line shows or speaks.
bool meaningfullyDiffers(const TileEntity &a, const TileEntity &b)
{
    // Position, size and timestamps are left out on purpose: moving a tile on the board does not
    // disturb the line. The word is compared by the caller.
    return a.nikudText != b.nikudText || a.imageSource != b.imageSource || a.imagePath != b.imagePath ||
           a.wordCategory != b.wordCategory || a.soundSource != b.soundSource || a.soundPath != b.soundPath ||
           a.backgroundColor != b.backgroundColor || a.textColor != b.textColor;
}

// The word without its last character (a whole code point: a surrogate pair goes together).
QString withoutLastCharacter(const QString &word)
{
    // Needs a non-empty word. For a letter followed by a surrogate pair the size is 3, cut goes
    // from 2 to 1, and the letter remains.
    qsizetype cut = word.size() - 1;
    if (cut > 0 && word.at(cut).isLowSurrogate() && word.at(cut - 1).isHighSurrogate())
        --cut;
    return word.left(cut);
}

qsizetype characterCount(const QString &word)
{
    // Counts code points, not UTF-16 units: a single surrogate pair has size 2 but counts as 1, so
    // a backspace removes its entry instead of halving it.
    return word.toUcs4().size();
}

} // namespace

ReadingLineNotifier::ReadingLineNotifier() : StateNotifier(Entries{}) {}

bool ReadingLineNotifier::isPrefix(const QString &word)
{
    return (word.size() == 1 && isHebrewLetter(word.front())) || word == QStringLiteral("כש");
}

bool ReadingLineNotifier::hasTrailingSpace() const
{
    return !state().empty() && m_spaceAfter.contains(int(state().size()) - 1);
}

void ReadingLineNotifier::publish(Entries entries)
{
    setState(std::move(entries));
}

// The fresh id belongs to no board tile, so refreshFromTiles() leaves typed letters alone.
TileEntityPtr ReadingLineNotifier::letterEntry(const QString &letter)
{
    const DateTime now = DateTime::now();
    return std::make_shared<const TileEntity>(TileEntity{
        .id = newUuidV4(),
        .boardId = QString(),
        .wordHebrew = letter,
        .wordCategory = WordCategory::functionWord,
        .imageSource = ImageSource::arasaac,
        .imagePath = QString(),
        .imagePinned = false,
        .source = QStringLiteral("unknown"),
        .soundSource = SoundSource::tts,
        .tileAction = TileAction::addWord,
        .gridColumn = 0,
        .gridRow = 0,
        .gridColumnSpan = 1,
        .gridRowSpan = 1,
        .sortOrder = 0,
        .createdAt = now,
        .updatedAt = now,
    });
}

// With "ה" as the open last entry, adding "ילד" leaves one entry "הילד". It is a copy of the
// tapped tile with a new word, so it carries that tile's id and picture, and it takes the prefix's
// index, which keeps all marks valid.
void ReadingLineNotifier::addWord(const TileEntityPtr &tile)
{
    Entries entries = state();
    const int lastIndex = int(entries.size()) - 1;
    if (!entries.empty() && !m_spaceAfter.contains(lastIndex) && isPrefix(entries.back()->wordHebrew) &&
        startsWithHebrewLetter(tile->wordHebrew)) {
        const TileEntity &prefix = *entries.back();
        // The spoken forms are joined apart from the written ones, since a tile may be spoken
        // differently from how it is written.
        const QString spoken = spokenTextOf(prefix) + spokenTextOf(*tile);
        const QString word = prefix.wordHebrew + tile->wordHebrew;
        const bool customText =
            tile->soundSource == SoundSource::custom && tile->soundPath && !tile->soundPath->isEmpty();
        TileEntityChanges changes{.wordHebrew = word};
        // A custom sound keeps its text in soundPath, so the joined speech has to go there;
        // otherwise the prefix would be shown but not said.
        if (customText) {
            changes.soundPath = spoken;
            changes.nikudText = std::nullopt;
        } else {
            changes.nikudText = spoken;
        }
        entries.back() = std::make_shared<const TileEntity>(tile->copyWith(changes));
    } else {
        entries.push_back(tile);
    }
    publish(std::move(entries));
}

void ReadingLineNotifier::addLetter(const QString &letter)
{
    Entries entries = state();
    if (!entries.empty() && !m_spaceAfter.contains(int(entries.size()) - 1)) {
        const TileEntity &last = *entries.back();
        // The copy keeps the id but no longer has the board tile's word, and that difference stops
        // refreshFromTiles() from overwriting what was typed.
        entries.back() = std::make_shared<const TileEntity>(
            last.copyWith(TileEntityChanges{.wordHebrew = last.wordHebrew + letter}));
    } else {
        entries.push_back(letterEntry(letter));
    }
    publish(std::move(entries));
}

void ReadingLineNotifier::addSpace()
{
    if (state().empty())
        return;
    // The marks are a set, so a second space after the same entry adds nothing and one backspace
    // takes it back.
    m_spaceAfter.insert(int(state().size()) - 1);
    publish(state());
}

void ReadingLineNotifier::backspaceLetter()
{
    if (state().empty())
        return;
    Entries entries = state();
    const int lastIndex = int(entries.size()) - 1;
    // erase() returns how many marks went. After a word and a space, the first backspace ends here
    // and the second reaches the word.
    if (m_spaceAfter.erase(lastIndex) > 0) {
        publish(std::move(entries));
        return;
    }
    const TileEntity &last = *entries.back();
    if (characterCount(last.wordHebrew) >= 2) {
        entries.back() = std::make_shared<const TileEntity>(
            last.copyWith(TileEntityChanges{.wordHebrew = withoutLastCharacter(last.wordHebrew)}));
    } else {
        // The entry's mark is already gone at this point, so no mark is left pointing past the
        // end.
        entries.pop_back();
    }
    publish(std::move(entries));
}

void ReadingLineNotifier::removeLast()
{
    if (state().empty())
        return;
    Entries entries = state();
    m_spaceAfter.erase(int(entries.size()) - 1);
    entries.pop_back();
    publish(std::move(entries));
}

void ReadingLineNotifier::removeAt(int index)
{
    if (index < 0 || index >= int(state().size()))
        return;
    // Rebuilds the marks for the shorter list. With marks 0, 2 and 3, removing entry 2 keeps 0,
    // drops 2 and turns 3 into 2.
    std::set<int> marks;
    for (const int mark : m_spaceAfter) {
        if (mark < index)
            marks.insert(mark);
        else if (mark > index)
            marks.insert(mark - 1);
    }
    m_spaceAfter = std::move(marks);
    Entries entries = state();
    entries.erase(entries.begin() + index);
    publish(std::move(entries));
}

void ReadingLineNotifier::clear()
{
    m_spaceAfter.clear();
    publish(Entries{});
}

void ReadingLineNotifier::refreshFromTiles(const std::vector<TileEntityPtr> &tiles)
{
    if (state().empty())
        return;
    QHash<QString, TileEntityPtr> byId;
    for (const TileEntityPtr &tile : tiles)
        byId.insert(tile->id, tile);
    Entries entries = state();
    bool replaced = false;
    for (TileEntityPtr &entry : entries) {
        // Gives null for an id that is not among the tiles. If the tiles hold an id twice, the
        // later one counts.
        const TileEntityPtr fresh = byId.value(entry->id);
        // The equal word protects joined and edited entries: "הילד" carries the id of the tile
        // "ילד" but must not shrink back to it.
        if (fresh && fresh->wordHebrew == entry->wordHebrew && meaningfullyDiffers(*fresh, *entry)) {
            entry = fresh;
            replaced = true;
        }
    }
    if (replaced)
        publish(std::move(entries));
}

} // namespace kivoru
