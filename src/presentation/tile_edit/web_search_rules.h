#pragma once

// The rules of the web picture search of the tile editor that need no screen: the search state
// kept while the editor is open, the waits between save attempts, the failure texts and the
// picture changes of a picked hit.

#include "data/services/image_search_service.h"
#include "presentation/tile_edit/content_rules.h"

#include <QString>

#include <chrono>
#include <optional>
#include <vector>

namespace kivoru {

class AppLocalizations;

// A page of this many hits or more may have a next one.
inline constexpr int kWebSearchPageSize = 20;
// Attempts at keeping a picked picture on the backend.
inline constexpr int kWebSaveAttempts = 3;

struct WebSearchState {
    QString query;
    std::vector<WebImageResult> results;
    bool loading = false;
    std::optional<ImageSearchFailure> failure;
    std::optional<int> retryAfter;
    int page = 1;
    bool moreAvailable = false;
    // A search has been started in this editor; never reset.
    bool searched = false;
    QString resolvedQuery;
    QString attribution = QStringLiteral("Pixabay");
    // False asks for illustrations, true for photos.
    bool photos = false;
    // Only the answer of the newest search counts.
    int generation = 0;
};

// "photo" or "illustration".
QString webImageType(bool photos);

// The wait before the next save attempt after `failedAttempts` (1 or 2) failed ones: 2 s after
// the first, 5 s after the second; a backend's wait raises it, up to 30 s.
std::chrono::seconds webSaveRetryWait(int failedAttempts, std::optional<int> retryAfter);

// The text shown under the search for a failure.
QString webFailureMessage(const AppLocalizations &texts, ImageSearchFailure failure, std::optional<int> retryAfter);

// A picked hit as the tile's picture: "pixabay://<id>", no identifiers, not pinned.
TileContentChange webPictureChange(const QString &id);

// The tile's picture before a pick, put back when the save fails for good.
struct WebPictureRollback {
    ImageSource imageSource = ImageSource::arasaac;
    QString imagePath;
    std::optional<int> kivoruId;
    std::optional<int> arasaacId;

    static WebPictureRollback of(const ContentPanelInputs &inputs);
    TileContentChange change() const;
};

// The web picture the tile shows (the trimmed identifier), none for any other picture.
std::optional<QString> shownWebPictureId(const ContentPanelInputs &inputs);

} // namespace kivoru
