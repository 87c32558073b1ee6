/*
 * Fills the shared selection sheet with the boards of userBoardsProvider that are not folders, and
 * wraps the sheet in a coroutine that gives back the ticked ids. The constructor subscribes to the
 * provider and fills the list once; a later change runs reload() again, which shows loading,
 * failure or the new list. The picks travel from handOut() through boardsChosen into a list shared
 * with the waiting coroutine.
 */
#include "presentation/home/board_multi_select_sheet.h"

#include "presentation/home/board_card.h"
#include "presentation/home/board_preview.h"
#include "presentation/home/home_providers.h"
#include "presentation/home/home_tool_icons.h"
#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/tiles/tile_picture_source.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include <memory>

namespace kivoru {

namespace {

} // namespace

BoardMultiSelectSheet::BoardMultiSelectSheet(ProviderContainer &container, std::optional<QString> confirmLabel,
                                             QWidget *parent)
    : SelectionSheet(parent), m_container(container), m_confirmLabel(std::move(confirmLabel)),
      m_pictures(new TilePictureSource(container, nullptr, this))
{
    setObjectName(QStringLiteral("board-multi-select"));
    // The values handed to the callback are ignored because reload() reads the provider itself, so
    // the first fill and later changes take the same path.
    m_boardsWatch = container.listen(userBoardsProvider, [this](const auto &, const auto &) { reload(); });
    reload();
}

BoardMultiSelectSheet::~BoardMultiSelectSheet() = default;

void BoardMultiSelectSheet::reload()
{
    const AsyncValue<BoardList> boards = m_container.read(userBoardsProvider);
    m_offered.clear();
    // Only a state with neither value nor error counts as loading. An error is tested before the
    // value is used, so a list that is still there beside an error is not offered.
    if (!boards.hasValue() && !boards.hasError()) {
        showLoading();
        return;
    }
    if (boards.hasError()) {
        showFailed();
        return;
    }
    // Ids and m_offered grow in the same pass and skip the same entries, so position n means the
    // same board in both. With a board, a folder and a board, row 1 is the third entry of the
    // provider's list.
    QStringList ids;
    for (const BoardEntityPtr &board : boards.value().value_or(BoardList{})) {
        if (!board || board->isFolder)
            continue;
        m_offered.push_back(board);
        ids << board->id;
    }
    showListed(ids);
}

QString BoardMultiSelectSheet::titleText(const AppLocalizations &texts) const
{
    return texts.homeBoardSheetTitle();
}

QString BoardMultiSelectSheet::emptyText(const AppLocalizations &texts) const
{
    return texts.homeNoBoardsToChoose();
}

QString BoardMultiSelectSheet::failedText(const AppLocalizations &texts) const
{
    return texts.homeBoardListFailed();
}

QString BoardMultiSelectSheet::confirmText(const AppLocalizations &texts, int count) const
{
    // Only a missing label falls back to the "Add" word; an empty one that was passed in is used
    // as it is.
    return texts.homeBoardSheetConfirm(m_confirmLabel.value_or(texts.homeBoardSheetAdd()), QString::number(count));
}

QIcon BoardMultiSelectSheet::messageIcon(const QColor &color) const
{
    return homeToolIcon(QStringLiteral("dashboard"), color, 64);
}

QIcon BoardMultiSelectSheet::confirmIcon(const QColor &color) const
{
    return homeToolIcon(QStringLiteral("check"), color, 20);
}

SelectionSheetRow *BoardMultiSelectSheet::makeRow(int index, QWidget *parent)
{
    // The index must be a position in the list last given to showListed(), which has the same
    // order and length as m_offered.
    const BoardEntityPtr &board = m_offered[std::size_t(index)];
    SelectionSheetRow::Content content;
    content.title = board->name;
    content.maxLines = 2;
    content.leading = new BoardRowPreview(m_container, board, m_pictures, 56, parent);
    return new SelectionSheetRow(std::move(content), parent);
}

void BoardMultiSelectSheet::handOut()
{
    emit boardsChosen(selectedIds());
}

QCoro::Task<std::optional<QStringList>> showBoardMultiSelectSheet(QWidget *context, ProviderContainer &container,
                                                                  std::optional<QString> confirmLabel)
{
    if (!context)
        co_return std::nullopt;
    // Shared between the connection and this coroutine, so the ids can still be read once the
    // sheet is gone.
    auto chosen = std::make_shared<QStringList>();
    auto *sheet = new BoardMultiSelectSheet(container, std::move(confirmLabel));
    QObject::connect(sheet, &BoardMultiSelectSheet::boardsChosen, sheet,
                     [chosen](const QStringList &ids) { *chosen = ids; });
    // A dismissal ends in nullopt and not in an empty list, so the caller can tell it from a
    // choice.
    if (!co_await openSelectionSheet(context, sheet))
        co_return std::nullopt;
    co_return *chosen;
}

} // namespace kivoru
