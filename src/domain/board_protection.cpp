/*
 * Answers both protection questions from a board's lock, description and remote role alone.
 */
#include "domain/board_protection.h"

namespace kivoru {

namespace {

const QString packDescription = QStringLiteral("kivoru_pack");

bool hasRole(const BoardEntity &board, std::initializer_list<QLatin1StringView> roles)
{
    // A board without a role matches no list; the comparison below is exact, so case counts.
    if (!board.remoteRole)
        return false;
    for (const QLatin1StringView role : roles)
        if (*board.remoteRole == role)
            return true;
    return false;
}

} // namespace

bool isBuiltinPackBoard(const BoardEntity &board)
{
    // An absent description compares unequal to the text.
    return board.description == packDescription || hasRole(board, {QLatin1StringView("builtin")});
}

bool isContentEditProtected(const BoardEntity &board)
{
    return board.isLocked || board.description == packDescription ||
           hasRole(board, {QLatin1StringView("builtin"), QLatin1StringView("received"), QLatin1StringView("inspect")});
}

} // namespace kivoru
