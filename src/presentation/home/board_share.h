#pragma once

// Hands an export file to the person. The desktop has no share sheet: the file is written to
// the temporary folder and then offered with a "Save as" dialog seeded with its name, in the
// documents folder. Every failure shows a message; a dismissed dialog leaves the temporary file.

#include "data/services/board_export_service.h"
#include "domain/enums.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace kivoru {

class BoardRepository;
class TileRepository;

// Asks where to save a file: (parent, title, suggested path) -> the chosen path, or none when
// the person cancelled.
using SaveFileDialog = std::function<std::optional<QString>(QWidget *, const QString &, const QString &)>;

// Qt's "Save as" dialog for JSON files over the parent's window.
SaveFileDialog qtSaveFileDialog();

enum class ShareOutcome {
    saved,
    // The dialog was cancelled; the file stays in the temporary folder.
    dismissed,
    // A message was shown.
    failed,
    // The context went away before the dialog opened; the file stays in the temporary folder.
    abandoned,
};

class BoardShare {
public:
    explicit BoardShare(AppLanguage language, SaveFileDialog dialog = qtSaveFileDialog());

    // Writes `text` under `fileName` in the temporary folder and offers it for saving.
    QCoro::Task<ShareOutcome> shareJson(QWidget *context, QString text, QString fileName);
    // "Export all": every exportable own board with its live tiles.
    QCoro::Task<ShareOutcome> exportAllBoards(QWidget *context, BoardRepository &boards, TileRepository &tiles);
    // "Export JSON" of one board card: the board with its live tiles.
    QCoro::Task<ShareOutcome> exportBoard(QWidget *context, BoardEntityPtr board, TileRepository &tiles);

    // Copies the file at `source` to `destination`, replacing what is there; throws
    // BoardExportError and leaves no half-written destination.
    static void copyFile(const QString &source, const QString &destination);

private:
    AppLanguage m_language;
    SaveFileDialog m_dialog;
};

} // namespace kivoru
