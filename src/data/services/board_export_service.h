#pragma once

// The board export file: boards with their live tiles in one JSON document, without media
// (own pictures become catalogue tiles, recordings become speech). Nothing reads it back; it is
// for developers to look at and to hand on.

#include "core/date_time.h"
#include "domain/board_entity.h"
#include "domain/tile_entity.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>
#include <stdexcept>
#include <vector>

namespace kivoru {

class BoardRepository;
class TileRepository;

struct BoardExportEntry {
    std::shared_ptr<const BoardEntity> board;
    // In the order they are to appear; deleted ones are left out of the file.
    std::vector<TileEntityPtr> tiles;
};

// Writing the file failed (no temporary folder, a full disk).
class BoardExportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class BoardExportService {
public:
    // The document text: "exportVersion", "exportedAt" (local time without an offset) and
    // "boards" in input order, indented by two spaces. Pure.
    QString exportToJson(const std::vector<BoardExportEntry> &entries,
                         const DateTime &exportedAt = DateTime::now()) const;

    // Every own board of the device that may leave it (not locked, not a built-in pack board),
    // by sort order descending, each with its live tiles; read one board at a time.
    static QCoro::Task<std::vector<BoardExportEntry>> exportableBoards(BoardRepository &boards, TileRepository &tiles);

    // A board name made safe for a file name: no reserved or control characters, runs of white
    // space as one "_", no leading or trailing "." or "_", "board" when nothing is left, at most
    // 60 UTF-16 units, cut between characters.
    static QString safeFileName(const QString &boardName);
    static QString exportAllFileName(qint64 msSinceEpoch);
    static QString boardFileName(const QString &boardName, qint64 msSinceEpoch);

    // Writes `text` as UTF-8 to `fileName` in the temporary folder, replacing a file of that
    // name, and answers its path. Throws BoardExportError; a failed write leaves no file.
    static QString writeTemporaryFile(const QString &text, const QString &fileName);
};

} // namespace kivoru
