/*
 * Decides, without touching a widget, what board creation offers and produces: the picker's cards
 * and layout, the board to store, and the location to go to next. The optional workspace argument
 * steers the markers and the routes, and createWorkspaceEmail yields an e-mail in the form those
 * functions take. The functions work from their parameters alone and keep nothing between calls.
 */
#include "presentation/board_create/board_create_state.h"

#include "presentation/router/route_state.h"

#include <algorithm>
#include <cmath>

namespace kivoru {

// A workspace yields ai, scratch and copy whatever the other two flags say. Outside one, developer
// mode adds import and a non-template adds templateBoard, so the count runs from two to four.
std::vector<CreateCard> createCardsFor(bool developerMode, bool workspace, bool isTemplate)
{
    std::vector<CreateCard> cards{CreateCard::ai};
    if (developerMode && !workspace)
        cards.push_back(CreateCard::import);
    cards.push_back(CreateCard::scratch);
    if (!isTemplate && !workspace)
        cards.push_back(CreateCard::templateBoard);
    if (workspace)
        cards.push_back(CreateCard::copy);
    return cards;
}

CreatePickerLayout createPickerLayoutFor(QSize space, bool phone, int cardCount)
{
    // The comparison is strict, so a square space gets a column. On a phone, 800 by 400 gives
    // pairs for three cards but a row for two.
    if (space.width() > space.height())
        return phone && cardCount >= 3 ? CreatePickerLayout::pairs : CreatePickerLayout::row;
    return CreatePickerLayout::column;
}

std::optional<QString> createWorkspaceEmail(const BoardCreateScreenArguments &arguments,
                                            const std::optional<std::vector<Patient>> &patients)
{
    // An empty argument counts as missing and falls through to the patient list.
    if (arguments.email && !arguments.email->isEmpty())
        return arguments.email;
    if (!arguments.workspace || !patients)
        return std::nullopt;
    for (const Patient &patient : *patients)
        if (patient.recipientId == *arguments.workspace)
            return patient.recipientEmail;
    return std::nullopt;
}

BoardEntity applyWorkspaceMarkers(BoardEntity board, const BoardCreateScreenArguments &arguments,
                                  const std::optional<QString> &email)
{
    if (!arguments.workspace)
        return board;
    board.remoteRole = QStringLiteral("managed");
    board.remoteCounterpartUserId = *arguments.workspace;
    // Overwritten even when no e-mail was found, so an older value on the board does not survive.
    board.remoteCounterpartEmail = email;
    return board;
}

namespace {

QueryParameters emailQuery(const std::optional<QString> &email)
{
    // A missing and an empty e-mail both give no parameter at all.
    if (email && !email->isEmpty())
        return {{QStringLiteral("email"), *email}};
    return {};
}

} // namespace

QString createLeaveLocation(const BoardCreateScreenArguments &arguments, const std::optional<QString> &email)
{
    if (!arguments.workspace)
        return QStringLiteral("/home");
    return locationWithQuery(QStringLiteral("/manage-patients/") + encodePathSegment(*arguments.workspace),
                             emailQuery(email));
}

QString createEditorLocation(const QString &boardId, const BoardCreateScreenArguments &arguments,
                             const std::optional<QString> &email)
{
    const QString path = QStringLiteral("/board/") + encodePathSegment(boardId) + QStringLiteral("/edit");
    if (!arguments.workspace)
        return path;
    QueryParameters query{{QStringLiteral("workspace"), *arguments.workspace}};
    for (auto &entry : emailQuery(email))
        query.push_back(std::move(entry));
    return locationWithQuery(path, query);
}

BoardEntity scratchBoard(const BoardCreateState &state, bool isTemplate, const QString &defaultName, QString id,
                         DateTime now)
{
    // A name of blanks alone trims to nothing and so takes defaultName.
    const QString trimmed = state.name.trimmed();
    BoardEntity board;
    board.id = std::move(id);
    board.name = trimmed.isEmpty() ? defaultName : trimmed;
    board.gridColumns = state.gridColumns;
    board.gridRows = state.gridRows;
    board.backgroundColor = state.backgroundColor;
    board.keepBackgroundOnNavigation = false;
    board.showReadingLine = state.showReadingLine;
    board.readingLinePosition = state.readingLinePosition;
    board.readingLineDisplayMode = state.readingLineDisplayMode;
    board.defaultTileShape = TileShape::rounded;
    board.defaultTextScale = 1.0;
    board.defaultImageScale = 1.0;
    board.tileDisplayMode = TileDisplayMode::pictureAndWord;
    // With zero here layOutTemplateMiniGrid shows all grid columns, and with zero core-pack
    // columns it adds no band.
    board.visibleColumns = 0;
    board.corePackColumns = 0;
    board.dynamicRowEnabled = false;
    board.creationMethod = QStringLiteral("scratch");
    board.isTemplate = isTemplate;
    board.isLocked = false;
    board.sortOrder = 0;
    board.isFolder = false;
    board.syncMode = BoardSyncMode::synced;
    board.createdAt = now;
    board.updatedAt = now;
    return board;
}

int gridSliderValue(double position, int low, int high)
{
    // Rounds before clamping: 5.5 becomes 6, while 0.4 becomes 0 and is then raised to a low of 1.
    // low must not exceed high, as std::clamp requires.
    return std::clamp(static_cast<int>(std::round(position)), low, high);
}

} // namespace kivoru
