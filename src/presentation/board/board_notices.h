#pragma once

// What the board screen shows for its model's notices: toasts for the navigation's notices and
// the dialog of guided mode.

#include "presentation/board/board_navigation.h"
#include "presentation/board/tile_actions.h"

class QWidget;

namespace kivoru {

// A toast over `view` in the view's language: an error for a missing linked board,
// information when there is no keyboard board.
void showBoardNotice(QWidget *view, BoardNotice notice);

// The dialog over `view` that says guided mode forbids an outside action; it closes with its
// button.
void showGuidedModeDialog(QWidget *view, const GuidedModeNotice &notice);

} // namespace kivoru
