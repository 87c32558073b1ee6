#include "presentation/home/board_share.h"

#include "data/services/debug_log_service.h"
#include "domain/repositories/board_repository.h"
#include "domain/repositories/tile_repository.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/widgets/snack_bar.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>

#include <exception>

namespace kivoru {

namespace {

void logShareFailure(const QString &what)
{
    DebugLogService::shared().log(what, std::current_exception(), QStringLiteral("error"));
}

QString suggestedPath(const QString &fileName)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    return QDir(folder).filePath(fileName);
}

} // namespace

SaveFileDialog qtSaveFileDialog()
{
    return [](QWidget *parent, const QString &title, const QString &suggested) -> std::optional<QString> {
        const QString chosen = QFileDialog::getSaveFileName(parent ? parent->window() : nullptr, title, suggested,
                                                            QStringLiteral("JSON (*.json)"));
        if (chosen.isEmpty())
            return std::nullopt;
        return chosen;
    };
}

BoardShare::BoardShare(AppLanguage language, SaveFileDialog dialog) : m_language(language), m_dialog(std::move(dialog))
{
}

void BoardShare::copyFile(const QString &source, const QString &destination)
{
    QFile input(source);
    if (!input.open(QIODevice::ReadOnly))
        throw BoardExportError("cannot read " + source.toStdString() + ": " + input.errorString().toStdString());
    const QByteArray bytes = input.readAll();
    QSaveFile output(destination);
    if (!output.open(QIODevice::WriteOnly) || output.write(bytes) != bytes.size() || !output.commit())
        throw BoardExportError("cannot write " + destination.toStdString() + ": " + output.errorString().toStdString());
}

QCoro::Task<ShareOutcome> BoardShare::shareJson(QWidget *context, QString text, QString fileName)
{
    QPointer<QWidget> screen(context);
    QString path;
    try {
        path = BoardExportService::writeTemporaryFile(text, fileName);
    } catch (const BoardExportError &) {
        logShareFailure(QStringLiteral("Export: the temporary file could not be written"));
        if (screen)
            SnackBar::show(screen, l10nFor(m_language).homeExportFailed());
        co_return ShareOutcome::failed;
    }
    if (!screen)
        co_return ShareOutcome::abandoned;
    const std::optional<QString> destination =
        m_dialog ? m_dialog(screen, l10nFor(m_language).homeExportSaveTitle(), suggestedPath(fileName)) : std::nullopt;
    if (!destination)
        co_return ShareOutcome::dismissed;
    try {
        if (QFileInfo(*destination).absoluteFilePath() != QFileInfo(path).absoluteFilePath())
            copyFile(path, *destination);
    } catch (const BoardExportError &) {
        logShareFailure(QStringLiteral("Export: the file could not be saved where the person chose"));
        if (screen)
            SnackBar::show(screen, l10nFor(m_language).homeExportSaveFailed());
        co_return ShareOutcome::failed;
    }
    co_return ShareOutcome::saved;
}

QCoro::Task<ShareOutcome> BoardShare::exportAllBoards(QWidget *context, BoardRepository &boards, TileRepository &tiles)
{
    QPointer<QWidget> screen(context);
    QString text;
    try {
        QCoro::Task<std::vector<BoardExportEntry>> reading = BoardExportService::exportableBoards(boards, tiles);
        const std::vector<BoardExportEntry> entries = co_await reading;
        text = BoardExportService().exportToJson(entries);
    } catch (const std::exception &) {
        // The store could not be read (a database error) or the boards not written out.
        logShareFailure(QStringLiteral("Export all: the boards could not be read"));
        if (screen)
            SnackBar::show(screen, l10nFor(m_language).homeExportFailed());
        co_return ShareOutcome::failed;
    }
    if (!screen)
        co_return ShareOutcome::abandoned;
    const QString fileName = BoardExportService::exportAllFileName(QDateTime::currentMSecsSinceEpoch());
    QCoro::Task<ShareOutcome> sharing = shareJson(screen, text, fileName);
    co_return co_await sharing;
}

QCoro::Task<ShareOutcome> BoardShare::exportBoard(QWidget *context, BoardEntityPtr board, TileRepository &tiles)
{
    QPointer<QWidget> screen(context);
    if (!board)
        co_return ShareOutcome::failed;
    QString text;
    try {
        const QString boardId = board->id;
        std::vector<TileEntityPtr> boardTiles = co_await tiles.getTilesForBoard(boardId);
        std::vector<BoardExportEntry> entries;
        entries.push_back({board, std::move(boardTiles)});
        text = BoardExportService().exportToJson(entries);
    } catch (const std::exception &) {
        // The store could not be read (a database error) or the board not written out.
        logShareFailure(QStringLiteral("Export JSON: the board's tiles could not be read"));
        if (screen)
            SnackBar::show(screen, l10nFor(m_language).homeExportFailed());
        co_return ShareOutcome::failed;
    }
    if (!screen)
        co_return ShareOutcome::abandoned;
    const QString fileName = BoardExportService::boardFileName(board->name, QDateTime::currentMSecsSinceEpoch());
    QCoro::Task<ShareOutcome> sharing = shareJson(screen, text, fileName);
    co_return co_await sharing;
}

} // namespace kivoru
