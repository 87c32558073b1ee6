#pragma once

#include "domain/board_entity.h"

namespace kivoru {

// A board of a built-in picture pack: its description is "kivoru_pack" or its remote role is
// "builtin". The export of all boards leaves such boards out.
bool isBuiltinPackBoard(const BoardEntity &board);

// A board whose content the user may not edit: locked, a pack board (description
// "kivoru_pack"), or one whose remote role is "builtin", "received" or "inspect". Boards of the
// role "managed" and boards without a role are editable unless locked.
bool isContentEditProtected(const BoardEntity &board);

} // namespace kivoru
