#include "data/services/template_board_seeder.h"

#include "core/date_time.h"

namespace kivoru {

namespace {

constexpr double letterTextScale = 1.7;

KeyboardKey letter(const char *text, int column, int row)
{
    return KeyboardKey{QString::fromUtf8(text), column, row, 1, std::nullopt, std::nullopt};
}

} // namespace

const std::vector<KeyboardKey> &hebrewKeyboardKeys()
{
    static const std::vector<KeyboardKey> keys = {
        letter("פ", 0, 0),
        letter("ם", 1, 0),
        letter("ן", 2, 0),
        letter("ו", 3, 0),
        letter("ט", 4, 0),
        letter("א", 5, 0),
        letter("ר", 6, 0),
        letter("ק", 7, 0),
        letter("ף", 0, 1),
        letter("ך", 1, 1),
        letter("ל", 2, 1),
        letter("ח", 3, 1),
        letter("י", 4, 1),
        letter("ע", 5, 1),
        letter("כ", 6, 1),
        letter("ג", 7, 1),
        letter("ד", 8, 1),
        letter("ש", 9, 1),
        letter("ץ", 0, 2),
        letter("ת", 1, 2),
        letter("צ", 2, 2),
        letter("מ", 3, 2),
        letter("נ", 4, 2),
        letter("ה", 5, 2),
        letter("ב", 6, 2),
        letter("ס", 7, 2),
        letter("ז", 8, 2),
        KeyboardKey{KeyboardTemplateBoardSeeder::spaceKeyWord(), 1, 3, 8, QStringLiteral("#FFFFFF"), 0.7},
    };
    return keys;
}

QString KeyboardTemplateBoardSeeder::keyboardName()
{
    return QString::fromUtf8("מקלדת עברית");
}

QString KeyboardTemplateBoardSeeder::spaceKeyWord()
{
    return QString::fromUtf8("רווח");
}

KeyboardTemplateBoardSeeder::KeyboardTemplateBoardSeeder(std::shared_ptr<BoardRepository> boards,
                                                         std::shared_ptr<TileRepository> tiles,
                                                         std::function<QString()> newId)
    : m_boards(std::move(boards)), m_tiles(std::move(tiles)), m_newId(std::move(newId))
{
}

QCoro::Task<> KeyboardTemplateBoardSeeder::seedKeyboardIfMissing()
{
    // Everything the task needs, copied before its first suspension.
    const std::shared_ptr<BoardRepository> boards = m_boards;
    const std::shared_ptr<TileRepository> tiles = m_tiles;
    const std::function<QString()> newId = m_newId;
    const QString name = keyboardName();

    QCoro::Task<BoardRepository::Boards> readBoards = boards->getAllBoards();
    const BoardRepository::Boards all = co_await std::move(readBoards);
    BoardEntityPtr existing;
    for (const BoardEntityPtr &board : all) {
        if (board && board->name == name && board->isLocked) {
            existing = board;
            break;
        }
    }
    if (existing) {
        QCoro::Task<std::vector<TileEntityPtr>> readTiles = tiles->getTilesForBoard(existing->id);
        const std::vector<TileEntityPtr> keys = co_await std::move(readTiles);
        if (keys.size() >= static_cast<std::size_t>(completeTileCount))
            co_return;
        QCoro::Task<> remove = boards->deleteBoard(existing->id);
        co_await std::move(remove);
    }

    const DateTime now = DateTime::now();
    BoardEntity board;
    board.id = newId();
    board.name = name;
    board.gridColumns = 10;
    board.gridRows = 4;
    board.backgroundColor = QStringLiteral("#FAF8F5");
    board.keepBackgroundOnNavigation = false;
    board.showReadingLine = true;
    board.readingLinePosition = ReadingLinePosition::top;
    board.readingLineDisplayMode = ReadingLineDisplayMode::wordOnly;
    board.defaultTileShape = TileShape::rounded;
    board.defaultTextScale = 1.0;
    board.defaultImageScale = 1.0;
    board.tileDisplayMode = TileDisplayMode::wordOnly;
    board.visibleColumns = 0;
    board.corePackColumns = 0;
    board.dynamicRowEnabled = false;
    board.creationMethod = QStringLiteral("template");
    board.isTemplate = true;
    board.isLocked = true;
    board.sortOrder = 0;
    board.isFolder = false;
    board.syncMode = BoardSyncMode::synced;
    board.createdAt = now;
    board.updatedAt = now;
    const QString boardId = board.id;
    QCoro::Task<> create = boards->createBoard(std::move(board));
    co_await std::move(create);

    const std::vector<KeyboardKey> &keys = hebrewKeyboardKeys();
    for (std::size_t position = 0; position < keys.size(); ++position) {
        const KeyboardKey &key = keys[position];
        TileEntity tile;
        tile.id = newId();
        tile.boardId = boardId;
        tile.wordHebrew = key.text;
        tile.wordCategory = WordCategory::functionWord;
        tile.imageSource = ImageSource::arasaac;
        tile.imagePath = QString();
        tile.imagePinned = false;
        tile.source = QStringLiteral("unknown");
        tile.soundSource = SoundSource::tts;
        tile.backgroundColor = key.color;
        tile.tileAction = TileAction::addLetter;
        tile.textScale = key.textScale.value_or(letterTextScale);
        tile.speakOnNavigate = false;
        tile.isAnchored = false;
        tile.isCorePack = false;
        tile.isDynamicRow = false;
        tile.gridColumn = key.column;
        tile.gridRow = key.row;
        tile.gridColumnSpan = key.columnSpan;
        tile.gridRowSpan = 1;
        tile.sortOrder = static_cast<int>(position);
        tile.createdAt = now;
        tile.updatedAt = now;
        QCoro::Task<> createTile = tiles->createTile(std::move(tile));
        co_await std::move(createTile);
    }
}

} // namespace kivoru
