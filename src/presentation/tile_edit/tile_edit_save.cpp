/*
 * Turns the editor's state into the tile to store, or into the reason why there is none. A save
 * checks the state, looks up a picture and reads the sort order where a new tile needs them,
 * builds the tile, reports the usage and returns an outcome; storing is left to the caller. Each
 * wait is followed by a question whether the page is still open, so a page that went away gets
 * neither a tile nor a message. The checks and the building take the same effective action, so
 * that what is stored is what was checked.
 */
#include "presentation/tile_edit/tile_edit_save.h"

#include "presentation/tile_edit/app_picker_sheet.h"

#include "data/services/kivoru_id_map.h"

#include "core/l10n/app_localizations.h"
#include "data/providers/catalog_providers.h"
#include "data/providers/repository_providers.h"
#include "data/providers/service_providers.h"
#include "data/providers/settings_providers.h"
#include "data/services/analytics_service.h"
#include "data/services/debug_log_service.h"
#include "data/services/system_actions_service.h"
#include "domain/board_language.h"
#include "domain/repositories/aac_image_provider.h"
#include "domain/repositories/tile_repository.h"
#include "platform/provider_container.h"
#include "presentation/board/board_providers.h"
#include "presentation/board_edit/grid_placement.h"

#include <QStringList>

#include <exception>
#include <utility>

namespace kivoru {

namespace {

// The log line of a failed read; the tile's words never go into it.
void logTileEditReadFailure(const QString &what)
{
    // Must be called from a catch block: std::current_exception() holds the error only while it is
    // being handled. `what` has to be a fixed phrase, as the callers' are.
    DebugLogService::shared().log(QStringLiteral("[TileEdit] Tile not saved: ") + what, std::current_exception(),
                                  QStringLiteral("warn"));
}

// An isOpen that was not given counts as open, so a save without a page runs to its end.
bool tileEditStillOpen(const TileEditSaveServices &services)
{
    return !services.isOpen || services.isOpen();
}

// Closed wins over failed: tileEditSaveMessage has a text for a failure and none for a closed
// page, so an error that arrives after the user has left stays in the log.
TileEditSaveOutcome tileEditFailedOrClosed(const TileEditSaveServices &services)
{
    return TileEditSaveOutcome{.status = tileEditStillOpen(services) ? TileEditSaveStatus::failed
                                                                     : TileEditSaveStatus::closed};
}

} // namespace

// Most services are read from the container now and kept in the struct; the creation method is
// read at the time it is asked for.
TileEditSaveServices tileEditSaveServices(ProviderContainer &container, const QString &boardId,
                                          std::function<bool()> isOpen)
{
    // boardCreationMethod copies this pointer, not the container, so the container must outlive
    // the returned services.
    ProviderContainer *source = &container;
    TileEditSaveServices services;
    // No coroutine itself: it hands on the provider's task. saveTileEdit holds the services in its
    // own frame, so the captured provider stays there until the task has been awaited.
    services.lookUpPicture = [pictures = container.read(aacImageProvider)](QString word, QString category,
                                                                           QString language) {
        return pictures->getImagePath(std::move(word), std::move(category), std::move(language));
    };
    services.maxSortOrder = [tiles = container.read(tileRepositoryProvider)](QString id) {
        return tiles->getMaxSortOrder(std::move(id));
    };
    services.analytics = container.read(analyticsServiceProvider);
    services.interfaceLanguage = container.read(appLanguageProvider);
    // Asked after the waits of the save, so it sees the board as it is loaded then. A board that
    // is not there comes out as null and is reported as "unknown".
    services.boardCreationMethod = [source, boardId] {
        const BoardEntityPtr board = source->read(boardProvider(boardId)).valueOr(nullptr);
        return board ? board->creationMethod : QStringLiteral("unknown");
    };
    services.isOpen = std::move(isOpen);
    return services;
}

// The action is passed in rather than read from the state, so that the caller's effective action
// is the one that is checked.
std::optional<TileEditRefusal> validateActionTarget(const TileEditState &state, TileAction action)
{
    // A target received from another device is checked too: a tile never launches local files
    // or script.
    if (action == TileAction::openApp && (!state.appTarget || !isAcceptableAppTarget(*state.appTarget)))
        return TileEditRefusal::noApp;
    // normalizedActionTarget makes the stored address with this same call, so a text accepted here
    // also yields a target there.
    if (action == TileAction::openUrl && !normalizeWebUrl(state.websiteText))
        return TileEditRefusal::invalidWebsite;
    return std::nullopt;
}

// Repeats no check for openApp: the state's target is handed on as it stands, so
// validateActionTarget must have passed before the result is stored.
std::optional<QString> normalizedActionTarget(const TileEditState &state, TileAction action)
{
    if (action == TileAction::openApp)
        return state.appTarget;
    if (action == TileAction::openUrl) {
        if (const std::optional<QUrl> address = normalizeWebUrl(state.websiteText))
            return address->toString();
    }
    // A leftover is dropped here: a website typed before the action was changed to navigate does
    // not end up in the tile.
    return std::nullopt;
}

// Stops at the first refusal, so the user hears of one problem at a time: a state with neither a
// word nor a target board gives noWord, and noTargetBoard on the next try.
std::optional<TileEditRefusal> checkTileEdit(const TileEditState &state)
{
    // Both halves are needed: a picture-only tile whose picture path is empty would show nothing,
    // so it needs a word like other tiles. A word of spaces counts as none.
    const bool pictureOnlyWithPicture = state.displayMode == TileDisplayMode::pictureOnly && !state.imagePath.isEmpty();
    if (state.word.trimmed().isEmpty() && !pictureOnlyWithPicture)
        return TileEditRefusal::noWord;
    const TileAction action = state.effectiveTileAction();
    if (needsBoardTarget(action) && !state.navigationBoardId)
        return TileEditRefusal::noTargetBoard;
    return validateActionTarget(state, action);
}

// Reads no clock and no repository: the time and the highest sort order come in as arguments, so
// equal inputs give an equal tile.
TileEntity tileToStore(const TileEditState &state, const TileEditRequest &request, std::int64_t maxSortOrder,
                       const DateTime &now)
{
    const TileAction action = state.effectiveTileAction();
    // Only the cell comes from the clamp; the spans are stored as the state gives them.
    const GridCell cell = GridPlacement::clampToBounds(state.gridColumn, state.gridRow, state.colSpan, state.rowSpan,
                                                       request.gridColumns, request.gridRows);
    // A board chosen for an earlier action is left out when the present action needs none.
    const std::optional<QString> navigationBoardId =
        needsBoardTarget(action) ? state.navigationBoardId : std::optional<QString>();
    // Narrower than needsBoardTarget: a dynamic-row tile has a target board as well, but its flag
    // is stored as false.
    const bool speakOnNavigate =
        (action == TileAction::navigate || action == TileAction::navigateAndReturn) && state.speakOnNavigate;
    // Designated initialisers must follow the order in which TileEntityChanges declares its
    // fields, so a new field goes in at its declared place.
    const TileEntityChanges changes{.wordHebrew = state.word.trimmed(),
                                    .wordCategory = state.category,
                                    .imageSource = state.imageSource,
                                    .imagePath = state.imagePath,
                                    .kivoruId = state.kivoruId,
                                    .conceptId = std::nullopt,
                                    .imagePinned = state.imagePinned,
                                    .arasaacId = state.arasaacId,
                                    .soundSource = state.soundSource,
                                    .soundPath = state.soundPath,
                                    .backgroundColor = state.backgroundColor,
                                    .textColor = state.textColor,
                                    .borderColor = state.borderColor,
                                    .borderWidth = state.borderWidth,
                                    .tileShape = state.tileShape,
                                    .tileAction = action,
                                    .navigationBoardId = navigationBoardId,
                                    .actionTarget = normalizedActionTarget(state, action),
                                    .textScale = state.textScale,
                                    .imageScale = state.imageScale,
                                    .displayMode = state.displayMode,
                                    .speakOnNavigate = speakOnNavigate,
                                    .nikudText = state.nikudText,
                                    .animationPlayMode = state.animationPlayMode,
                                    .animationLineMode = state.animationLineMode,
                                    .animationShowBackground = state.animationShowBackground,
                                    .gridColumn = cell.column,
                                    .gridRow = cell.row,
                                    .gridColumnSpan = state.colSpan,
                                    .gridRowSpan = state.rowSpan,
                                    .updatedAt = now};
    // The id, the board and the creation time are not among the changes, so an edited tile keeps
    // them. `maxSortOrder` is not used on this path.
    if (request.tile)
        return request.tile->copyWith(changes);
    // copyWith never sets the sort order or the source: a new tile starts with them.
    const TileEntity fresh{.id = state.tileId,
                           .boardId = request.boardId,
                           .source = QStringLiteral("manual"),
                           .sortOrder = static_cast<int>(maxSortOrder + 1),
                           .createdAt = now,
                           .updatedAt = now};
    // An empty board reads -1, so its first tile gets sort order 0; a highest order of 7 gives 8.
    // The id comes from the state, so a save tried again builds a tile with the same id.
    return fresh.copyWith(changes);
}

// A coroutine copies its value parameters into its frame. They therefore survive the page being
// deleted during a wait, which references into the page would not.
QCoro::Task<TileEditSaveOutcome> saveTileEdit(TileEditState state, TileEditRequest request,
                                              TileEditSaveServices services)
{
    // Done before the first wait. The state is this coroutine's own copy and only its picture
    // fields change below, so the checks still hold when the tile is built.
    if (const std::optional<TileEditRefusal> refusal = checkTileEdit(state))
        co_return TileEditSaveOutcome{.status = TileEditSaveStatus::refused, .refusal = refusal};

    const TileAction action = state.effectiveTileAction();
    const QString word = state.word.trimmed();
    // Whether the editor holds a picture of its own, before the look-up sets a catalogue one.
    const bool customImage = state.imageSource != ImageSource::arasaac;

    // The word cannot be empty here: checkTileEdit lets an empty word through only with a picture
    // path, and a path rules this branch out. An edited tile whose picture was removed stays
    // without one.
    if (!request.tile && state.imagePath.isEmpty() && !state.imagePinned && action != TileAction::openCamera) {
        QStringList words;
        words.reserve(static_cast<qsizetype>(request.tiles.size()));
        for (const TileEntityPtr &tile : request.tiles)
            words.append(tile->wordHebrew);
        // The words on the board decide and the interface language is the fallback: a new word on
        // an Arabic board is looked up in Arabic even under a Hebrew interface.
        const QString language = appLanguageCode(boardLanguageOr(words, services.interfaceLanguage));
        try {
            // The call stands inside the try together with the wait, so an error thrown before
            // there is a task ends as a failed save too.
            QCoro::Task<QString> lookUp = services.lookUpPicture(word, enumName(state.category), language);
            state.imagePath = co_await lookUp;
        } catch (...) {
            logTileEditReadFailure(QStringLiteral("the catalogue picture could not be looked up"));
            co_return tileEditFailedOrClosed(services);
        }
        // Set even when nothing was found: the path is then empty and the tile is handed back
        // without a picture, not refused.
        state.imageSource = ImageSource::arasaac;
        // The catalogue names its own pictogram by the asset's path; the tiles draw catalogue
        // pictures by their id, so the id goes with the path.
        state.kivoruId = kivoruIdFromOwnAssetPath(state.imagePath);
    }
    // Asked whether or not a look-up ran, so that a closed page costs no sort-order read.
    if (!tileEditStillOpen(services))
        co_return TileEditSaveOutcome{.status = TileEditSaveStatus::closed};

    std::int64_t maxSortOrder = 0;
    // An edited tile keeps its place in the order, so it skips the read and `maxSortOrder` stays
    // at an unused 0.
    if (!request.tile) {
        try {
            QCoro::Task<std::int64_t> read = services.maxSortOrder(request.boardId);
            maxSortOrder = co_await read;
        } catch (...) {
            logTileEditReadFailure(QStringLiteral("the board's sort order could not be read"));
            co_return tileEditFailedOrClosed(services);
        }
        if (!tileEditStillOpen(services))
            co_return TileEditSaveOutcome{.status = TileEditSaveStatus::closed};
    }

    // Read once, so a new tile is created and updated at exactly the same time.
    const DateTime now = services.clock ? services.clock() : DateTime::now();
    TileEntity tile = tileToStore(state, request, maxSortOrder, now);

    // Comes after the checks and the reads, so a refused or failed save is not counted.
    if (services.analytics) {
        if (request.tile) {
            // The request's tile still is the one from before the edit, which is how the report
            // gets the old word next to the new one.
            services.analytics->tileEdited(request.boardId, tile.id, tile.wordHebrew, request.tile->wordHebrew,
                                           request.tile->source);
        } else {
            const QString method =
                services.boardCreationMethod ? services.boardCreationMethod() : QStringLiteral("unknown");
            // `customImage` was taken before the look-up. Asked here, the source of a looked-up
            // tile would already be arasaac.
            services.analytics->tileCreated(request.boardId, enumName(state.category), customImage,
                                            state.soundSource != SoundSource::tts, enumName(action), tile.wordHebrew,
                                            method);
        }
    }
    if (!tileEditStillOpen(services))
        co_return TileEditSaveOutcome{.status = TileEditSaveStatus::closed};
    co_return TileEditSaveOutcome{.status = TileEditSaveStatus::saved, .result = TileEditSaved{std::move(tile)}};
}

QString tileEditRefusalText(const AppLocalizations &texts, TileEditRefusal refusal)
{
    // No default case, so that a compiler can warn when a new refusal has no text. The last case
    // leaves the switch to reach the final return, which gives the function a value on each path.
    switch (refusal) {
    case TileEditRefusal::noWord:
        return texts.tileEditEnterWord();
    case TileEditRefusal::noTargetBoard:
        return texts.tileEditChooseTargetBoard();
    case TileEditRefusal::noApp:
        return texts.tileEditChooseApp();
    case TileEditRefusal::invalidWebsite:
        break;
    }
    return texts.tileEditInvalidWebsite();
}

std::optional<QString> tileEditSaveMessage(const AppLocalizations &texts, const TileEditSaveOutcome &outcome)
{
    switch (outcome.status) {
    case TileEditSaveStatus::refused:
        // A refusal without its reason gives no text; reading the empty optional would be
        // undefined.
        if (outcome.refusal)
            return tileEditRefusalText(texts, *outcome.refusal);
        return std::nullopt;
    case TileEditSaveStatus::failed:
        return texts.changeNotSaved();
    case TileEditSaveStatus::saved:
    case TileEditSaveStatus::closed:
        break;
    }
    return std::nullopt;
}

// Runs without a wait, so a plain pointer to the analytics is enough. With a null one the delete
// still goes through, unreported.
std::optional<TileEditResult> deleteEditedTile(const TileEditRequest &request, AnalyticsService *analytics)
{
    if (!request.tile)
        return std::nullopt;
    if (analytics)
        analytics->tileDeleted(request.boardId, request.tile->id, request.tile->wordHebrew);
    return TileEditResult(TileEditDeleted{request.tile->id});
}

} // namespace kivoru
