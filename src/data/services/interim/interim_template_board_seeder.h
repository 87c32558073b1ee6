/*
 * Gives a template board seeder whose seeding completes at once without touching a board or tile.
 * The constructor takes over the two repositories and the id source by move, and the object holds
 * a share of the repositories for as long as it lives.
 */
#pragma once

#include "domain/repositories/board_repository.h"
#include "domain/repositories/tile_repository.h"
#include "domain/services/template_board_seeder.h"

#include <QString>

#include <functional>
#include <memory>
#include <utility>

namespace kivoru {

// Until the keyboard board's content ships, the seeder leaves the boards as they are.
class InterimTemplateBoardSeeder : public TemplateBoardSeeder {
public:
    InterimTemplateBoardSeeder(std::shared_ptr<BoardRepository> boards, std::shared_ptr<TileRepository> tiles,
                               std::function<QString()> newId)
        : m_boards(std::move(boards)), m_tiles(std::move(tiles)), m_newId(std::move(newId))
    {
    }

    QCoro::Task<> seedKeyboardIfMissing() override { co_return; }

private:
    std::shared_ptr<BoardRepository> m_boards;
    std::shared_ptr<TileRepository> m_tiles;
    std::function<QString()> m_newId;
};

} // namespace kivoru
