#pragma once

#include "domain/repositories/board_repository.h"
#include "domain/repositories/tile_repository.h"
#include "domain/services/template_board_seeder.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace kivoru {

// One key of the Hebrew keyboard board. Columns count from the board's start edge (the right
// edge of a right-to-left board).
struct KeyboardKey {
    QString text;
    int column = 0;
    int row = 0;
    int columnSpan = 1;
    std::optional<QString> color;
    std::optional<double> textScale; // 1.7 when none
};

// The keys in their order (the order is each tile's sortOrder): the three letter rows of the
// standard Israeli layout and the space key "רווח" under them.
const std::vector<KeyboardKey> &hebrewKeyboardKeys();

// Keeps the locked board "מקלדת עברית" (10 x 4, the keys above, word-only) on the device:
// a locked board of that name with more than 27 live tiles is kept; one with fewer is
// soft-deleted and made anew; without one, one is made. Unlocked boards of that name and
// locked boards of other names are never touched.
class KeyboardTemplateBoardSeeder : public TemplateBoardSeeder {
public:
    static constexpr int completeTileCount = 28;

    KeyboardTemplateBoardSeeder(std::shared_ptr<BoardRepository> boards, std::shared_ptr<TileRepository> tiles,
                                std::function<QString()> newId);

    QCoro::Task<> seedKeyboardIfMissing() override;

    static QString keyboardName();
    // The word of the space key, "רווח"; typing it adds a space, not the word.
    static QString spaceKeyWord();

private:
    std::shared_ptr<BoardRepository> m_boards;
    std::shared_ptr<TileRepository> m_tiles;
    std::function<QString()> m_newId;
};

} // namespace kivoru
