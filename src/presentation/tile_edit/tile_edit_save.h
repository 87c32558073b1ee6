#pragma once

// The tile editor's three ways out, without any view: the save (its checks, the picture look-up
// of a new tile, the tile it hands back and its usage report), the delete and the cancel. The
// save reads through injected services, so that the page gives it the program's and a test its
// fakes.

#include "core/date_time.h"
#include "domain/enums.h"
#include "presentation/tile_edit/tile_edit_result.h"
#include "presentation/tile_edit/tile_edit_state.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace kivoru {

class AnalyticsService;
class AppLocalizations;
class ProviderContainer;

// Why a save was refused, in the order the checks run.
enum class TileEditRefusal {
    // No word, and not a picture-only tile with a picture.
    noWord,
    // A navigation or dynamic-row action without a target board.
    noTargetBoard,
    // openApp without an application, or with a target a tile may not launch.
    noApp,
    // openUrl with text that is no http or https address.
    invalidWebsite,
};

enum class TileEditSaveStatus {
    // `result` holds the tile to hand back.
    saved,
    // A check failed (`refusal`); nothing was read or reported.
    refused,
    // The picture look-up or the sort-order read failed (logged); nothing was reported and
    // the save may be tried again.
    failed,
    // The page closed while the save waited: nothing is handed back or shown.
    closed,
};

struct TileEditSaveOutcome {
    TileEditSaveStatus status = TileEditSaveStatus::closed;
    std::optional<TileEditRefusal> refusal;
    std::optional<TileEditSaved> result;
};

// What the save reads and reports through.
struct TileEditSaveServices {
    // The catalogue picture path of a word of a category name in a language ("he", "ar",
    // "en"); empty when there is none (AacImageProvider::getImagePath).
    std::function<QCoro::Task<QString>(QString word, QString category, QString language)> lookUpPicture;
    // The board's highest sort order of live tiles, -1 without any (TileRepository).
    std::function<QCoro::Task<std::int64_t>(QString boardId)> maxSortOrder;
    // Null reports nothing.
    std::shared_ptr<AnalyticsService> analytics;
    // The interface language, for a board without words.
    AppLanguage interfaceLanguage = AppLanguage::he;
    // The creation method of the board as loaded now, "unknown" when it is not loaded.
    std::function<QString()> boardCreationMethod;
    // False once the page has closed; checked after each wait.
    std::function<bool()> isOpen;
    // The local time of the stamps; DateTime::now when not given.
    std::function<DateTime()> clock;
};

// The program's services for a page editing a tile of `boardId`, open while `isOpen` says so.
TileEditSaveServices tileEditSaveServices(ProviderContainer &container, const QString &boardId,
                                          std::function<bool()> isOpen);

// The checks of the save in order; none when the state may be saved.
std::optional<TileEditRefusal> checkTileEdit(const TileEditState &state);
// The target check of openApp and openUrl; none for every other action.
std::optional<TileEditRefusal> validateActionTarget(const TileEditState &state, TileAction action);
// The target to store: the application for openApp, the normalised address for openUrl
// ("https://" put in front of one without scheme), none for every other action or a refused
// address.
std::optional<QString> normalizedActionTarget(const TileEditState &state, TileAction action);

// The tile a save hands back once its reads are done: a new tile (from `maxSortOrder` + 1,
// source "manual") or the request's tile changed (its concept dropped), placed inside the grid
// with its spans kept, stamped `now`. `imagePath` and `imageSource` are the state's after the
// picture look-up.
TileEntity tileToStore(const TileEditState &state, const TileEditRequest &request, std::int64_t maxSortOrder,
                       const DateTime &now);

// The save: the checks, the picture look-up of a new tile without a picture (unpinned and
// not a camera tile), the sort order of a new tile, the usage report, and the tile to hand
// back while the page is open. Takes its arguments by value: the caller's state is never
// changed.
QCoro::Task<TileEditSaveOutcome> saveTileEdit(TileEditState state, TileEditRequest request,
                                              TileEditSaveServices services);

// The text a page shows for an outcome: the refusal's, "the change could not be saved" for a
// failure, none for a saved or closed one.
std::optional<QString> tileEditSaveMessage(const AppLocalizations &texts, const TileEditSaveOutcome &outcome);
QString tileEditRefusalText(const AppLocalizations &texts, TileEditRefusal refusal);

// The delete: none for a new tile; for an existing one the usage report and the id to delete,
// without asking.
std::optional<TileEditResult> deleteEditedTile(const TileEditRequest &request, AnalyticsService *analytics);

// The cancel: nothing handed back, nothing reported.
inline std::optional<TileEditResult> cancelTileEdit()
{
    return std::nullopt;
}

} // namespace kivoru
