/*
 * Turns boards with their tiles into an indented JSON document and writes text to a file in the
 * temporary directory. exportableBoards gathers the entries in the form exportToJson takes. Naming
 * and writing the file are separate steps, and none of these steps calls the next.
 */
#include "data/services/board_export_service.h"

#include "domain/board_protection.h"
#include "domain/repositories/board_repository.h"
#include "domain/repositories/tile_repository.h"

#include <QDir>
#include <QSaveFile>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace kivoru {

namespace {

// Starts from everything toJson writes and takes keys away, so a field added to the board's toJson
// is exported unless it is listed here.
Json boardObject(const BoardEntity &board)
{
    Json object = board.toJson();
    for (const char *key : {"createdAt", "updatedAt", "deletedAt", "sortOrder"})
        object.erase(key);
    return object;
}

// The tile loses its id and boardId; its place inside the board's element is what ties it to the
// board.
Json tileObject(const TileEntity &tile)
{
    Json object = tile.toJson();
    for (const char *key : {"id", "boardId", "createdAt", "updatedAt", "deletedAt", "sortOrder"})
        object.erase(key);
    // Media stay on the device: the keys keep their places, their values fall back.
    if (tile.imageSource != ImageSource::arasaac && tile.imageSource != ImageSource::animation) {
        object["imageSource"] = enumToJson(ImageSource::arasaac);
        object["imagePath"] = "";
    }
    // Judged apart from the picture, so a tile can lose its sound and keep its picture. The path
    // becomes null here, while the picture path becomes an empty text.
    if (tile.soundSource != SoundSource::tts) {
        object["soundSource"] = enumToJson(SoundSource::tts);
        object["soundPath"] = nullptr;
    }
    return object;
}

bool isReservedCharacter(QChar c)
{
    static const QString reserved = QStringLiteral("\\/:*?\"<>|");
    return c.unicode() < 0x20 || reserved.contains(c);
}

// A leading dot would make the file hidden on Unix systems.
bool isTrimmed(QChar c)
{
    return c == u'.' || c == u'_';
}

} // namespace

QString BoardExportService::exportToJson(const std::vector<BoardExportEntry> &entries, const DateTime &exportedAt) const
{
    Json boards = Json::array();
    for (const BoardExportEntry &entry : entries) {
        if (!entry.board)
            continue;
        Json tiles = Json::array();
        // Deleted tiles are dropped here, as exportableBoards passes on whatever the repository
        // gives. The array order alone carries the tile order, since sortOrder is removed.
        for (const TileEntityPtr &tile : entry.tiles) {
            if (tile && !tile->deletedAt)
                tiles.push_back(tileObject(*tile));
        }
        Json element = Json::object();
        element["board"] = boardObject(*entry.board);
        element["tiles"] = std::move(tiles);
        boards.push_back(std::move(element));
    }
    Json document = Json::object();
    document["exportVersion"] = 1;
    document["exportedAt"] = exportedAt.toLocal().toIso8601().toStdString();
    document["boards"] = std::move(boards);
    return QString::fromStdString(document.dump(2));
}

// Both repositories are held by reference across the waits, so they must live until the task ends.
// Tiles are read one board after another, and a failing read ends the whole task without a result.
QCoro::Task<std::vector<BoardExportEntry>> BoardExportService::exportableBoards(BoardRepository &boards,
                                                                                TileRepository &tiles)
{
    std::vector<BoardExportEntry> entries;
    const BoardRepository::Boards all = co_await boards.getAllBoards();
    for (const auto &board : all) {
        if (!board || board->isLocked || isBuiltinPackBoard(*board))
            continue;
        const QString boardId = board->id;
        std::vector<TileEntityPtr> boardTiles = co_await tiles.getTilesForBoard(boardId);
        entries.push_back({board, std::move(boardTiles)});
    }
    co_return entries;
}

// The result is never empty and has at most 60 UTF-16 units. "My: Board?" first gets blanks for
// the colon and the question mark, then becomes "My_Board_" and, trimmed, "My_Board".
QString BoardExportService::safeFileName(const QString &boardName)
{
    QString spaced = boardName;
    for (QChar &c : spaced) {
        if (isReservedCharacter(c))
            c = u' ';
    }
    QString joined;
    bool inSpace = false;
    for (const QChar c : spaced) {
        if (c.isSpace()) {
            if (!inSpace)
                joined += u'_';
            inSpace = true;
        } else {
            joined += c;
            inSpace = false;
        }
    }
    qsizetype start = 0;
    qsizetype end = joined.size();
    while (start < end && isTrimmed(joined.at(start)))
        ++start;
    while (end > start && isTrimmed(joined.at(end - 1)))
        --end;
    QString safe = joined.mid(start, end - start);
    if (safe.isEmpty())
        return QStringLiteral("board");
    if (safe.size() > 60) {
        // Cut between characters: a surrogate pair or a letter with its marks stays whole.
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, safe);
        graphemes.setPosition(60);
        qsizetype cut = 60;
        // If a surrogate pair fills units 59 and 60, position 60 would split it, so the cut moves
        // back to 59.
        if (!graphemes.isAtBoundary())
            cut = std::max<qsizetype>(graphemes.toPreviousBoundary(), 0);
        safe.truncate(cut);
        if (safe.isEmpty())
            return QStringLiteral("board"); // one character longer than the limit
    }
    return safe;
}

QString BoardExportService::exportAllFileName(qint64 msSinceEpoch)
{
    return QStringLiteral("kivoru_export_%1.json").arg(msSinceEpoch);
}

QString BoardExportService::boardFileName(const QString &boardName, qint64 msSinceEpoch)
{
    return QStringLiteral("kivoru_%1_%2.json").arg(safeFileName(boardName)).arg(msSinceEpoch);
}

// QSaveFile collects the bytes apart from the target, and only commit puts them under the final
// name, so a failed write leaves an earlier file of that name untouched.
QString BoardExportService::writeTemporaryFile(const QString &text, const QString &fileName)
{
    QString path = QDir(QDir::tempPath()).filePath(fileName);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw BoardExportError("cannot write " + path.toStdString() + ": " + file.errorString().toStdString());
    const QByteArray bytes = text.toUtf8();
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw BoardExportError("cannot write " + path.toStdString() + ": " + file.errorString().toStdString());
    return path;
}

} // namespace kivoru
