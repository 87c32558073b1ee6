#pragma once

// The actions that a collection hands to the card of one of its boards (folder membership and
// the card's border), their menu entries, and the text that a refused collection change shows.

#include "domain/enums.h"

#include <QString>

#include <exception>
#include <functional>

namespace kivoru {

class BoardMenuSheet;

struct CollectionBoardActions {
    std::function<void()> moveToFolder;
    std::function<void()> editBorder;
    // Only for a board inside a folder.
    std::function<void()> removeFromFolder;

    // Appends to the menu a divider, then "Remove from folder" (only with removeFromFolder),
    // "Move to folder" and "Board border". Each entry closes the menu, then runs its action.
    void menuTiles(BoardMenuSheet *menu, AppLanguage language) const;
};

// What "Error: " is followed by when a change of a collection fails: a refusal of the board
// store reads "Bad state: " and its message, any other failure its own text.
QString collectionErrorText(const std::exception_ptr &failure);

} // namespace kivoru
