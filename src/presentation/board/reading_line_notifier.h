#pragma once

// The reading line: the sentence the user builds by tapping word tiles and typing letters,
// oldest entry first. An entry is the tapped tile itself (same id as the board's tile) or an
// entry made here from it: a Hebrew one-letter prefix (or "כש") joined with the word after it,
// a typed letter, or a word that letters were added to or taken from.
//
// Typed spaces are marks beside the list ("entry i is followed by a space"), not entries; they
// are kept in step with the list by every operation. Every operation that changes the list or
// the marks publishes a new list, also when only a mark changed.

#include "domain/tile_entity.h"
#include "platform/provider_container.h"

#include <QString>

#include <set>
#include <vector>

namespace kivoru {

class ReadingLineNotifier : public StateNotifier<std::vector<TileEntityPtr>> {
public:
    using Entries = std::vector<TileEntityPtr>;

    ReadingLineNotifier();

    // Joins the tile to a preceding prefix entry that no space closed when the tile's word
    // starts with a Hebrew letter; otherwise appends it.
    void addWord(const TileEntityPtr &tile);
    // Adds the letter to the last entry's word unless a space follows that entry; otherwise
    // (and on an empty line) appends a new letter entry.
    void addLetter(const QString &letter);
    // Marks the last entry as followed by a space; publishes also when it already was. Nothing
    // on an empty line.
    void addSpace();
    // Takes back the last typed thing: the space after the last entry, else the last character
    // of its word, else (a word of one character) the entry. Nothing on an empty line.
    void backspaceLetter();
    // Removes the last entry and its space mark. Nothing on an empty line.
    void removeLast();
    // Removes one entry; marks after it move down with their entries. An index outside the
    // line changes and publishes nothing.
    void removeAt(int index);
    // Empties the line and its marks; always publishes.
    void clear();
    // Replaces entries by fresher values of the same tiles (an edit on the board): an entry
    // whose tile is among `tiles` with the same word and a difference that shows or sounds
    // (vowel marks, picture, category, sound, colours). Publishes only when one was replaced;
    // the marks stay.
    void refreshFromTiles(const std::vector<TileEntityPtr> &tiles);

    // The line is not empty and a space follows its last entry.
    bool hasTrailingSpace() const;
    // The indexes of the entries that a typed space follows.
    const std::set<int> &spaceMarks() const { return m_spaceAfter; }

    // Exactly one Hebrew letter (U+05D0 to U+05EA, final forms included), or "כש".
    static bool isPrefix(const QString &word);

private:
    void publish(Entries entries);
    // A tile value made for one typed letter.
    static TileEntityPtr letterEntry(const QString &letter);

    std::set<int> m_spaceAfter;
};

} // namespace kivoru
