#include "domain/board_protection.h"

#include <gtest/gtest.h>

namespace kivoru {
namespace {

TEST(BoardProtectionTest, PackBoardsAndProtectedContentFollowDescriptionRoleAndLock)
{
    struct Case {
        const char *name;
        std::optional<QString> description;
        std::optional<QString> role;
        bool locked;
        bool pack;
        bool protectedContent;
    };
    const QString pack = QStringLiteral("kivoru_pack");
    const std::vector<Case> cases{
        {"plain board", std::nullopt, std::nullopt, false, false, false},
        {"locked board", std::nullopt, std::nullopt, true, false, true},
        {"pack description", pack, std::nullopt, false, true, true},
        {"other description", QStringLiteral("my board"), std::nullopt, false, false, false},
        {"builtin role, other description", QStringLiteral("my board"), QStringLiteral("builtin"), false, true, true},
        {"received role", std::nullopt, QStringLiteral("received"), false, false, true},
        {"inspect role", std::nullopt, QStringLiteral("inspect"), false, false, true},
        {"managed role", std::nullopt, QStringLiteral("managed"), false, false, false},
        {"managed role, locked", std::nullopt, QStringLiteral("managed"), true, false, true},
        {"role differs in case", std::nullopt, QStringLiteral("Builtin"), false, false, false},
        {"empty role", std::nullopt, QString(), false, false, false},
    };
    for (const Case &c : cases) {
        BoardEntity board;
        board.description = c.description;
        board.remoteRole = c.role;
        board.isLocked = c.locked;
        EXPECT_EQ(isBuiltinPackBoard(board), c.pack) << c.name;
        EXPECT_EQ(isContentEditProtected(board), c.protectedContent) << c.name;
    }
}

} // namespace
} // namespace kivoru
