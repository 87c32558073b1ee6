/*
 * Stateless functions that turn search settings, failures and picked hits into request words,
 * waits, texts and tile changes. A WebPictureRollback is taken from the inputs before
 * webPictureChange() is applied, and its change() restores that picture when the save fails for
 * good.
 */
#include "presentation/tile_edit/web_search_rules.h"

#include "core/l10n/app_localizations.h"
#include "data/services/media_storage_service.h"

#include <algorithm>

namespace kivoru {

QString webImageType(bool photos)
{
    return photos ? QStringLiteral("photo") : QStringLiteral("illustration");
}

std::chrono::seconds webSaveRetryWait(int failedAttempts, std::optional<int> retryAfter)
{
    const int base = failedAttempts <= 1 ? 2 : 5;
    if (!retryAfter)
        return std::chrono::seconds(base);
    // The backend's wait counts only between the base and 30 s: after one failure, 1 gives 2 s, 12
    // gives 12 s and 90 gives 30 s.
    return std::chrono::seconds(std::clamp(*retryAfter, base, 30));
}

QString webFailureMessage(const AppLocalizations &texts, ImageSearchFailure failure, std::optional<int> retryAfter)
{
    switch (failure) {
    case ImageSearchFailure::offline:
        return texts.tileEditWebOffline();
    case ImageSearchFailure::rateLimited:
        // A wait of zero or less is treated like none, so no text counts down from 0 seconds.
        if (retryAfter && *retryAfter >= 1)
            return texts.tileEditWebRateLimitedSeconds(QString::number(*retryAfter));
        return texts.tileEditWebRateLimitedMinute();
    case ImageSearchFailure::blocked:
        return texts.tileEditWebBlocked();
    case ImageSearchFailure::unavailable:
        break;
    }
    return texts.tileEditWebUnavailable();
}

TileContentChange webPictureChange(const QString &id)
{
    TileContentChange change;
    change.imageSource = ImageSource::pixabay;
    change.imagePath = QStringLiteral("pixabay://") + id;
    // Both identifiers are emptied so that none of the former picture's goes along with the new
    // path.
    change.kivoruId = std::nullopt;
    change.arasaacId = std::nullopt;
    change.imagePinned = false;
    return change;
}

WebPictureRollback WebPictureRollback::of(const ContentPanelInputs &inputs)
{
    return {inputs.imageSource, inputs.imagePath, inputs.kivoruId, inputs.arasaacId};
}

TileContentChange WebPictureRollback::change() const
{
    TileContentChange change;
    change.imageSource = imageSource;
    change.imagePath = imagePath;
    change.kivoruId = kivoruId;
    change.arasaacId = arasaacId;
    change.imagePinned = false;
    return change;
}

std::optional<QString> shownWebPictureId(const ContentPanelInputs &inputs)
{
    if (inputs.imageSource != ImageSource::pixabay)
        return std::nullopt;
    return pixabayIdFromPath(inputs.imagePath);
}

} // namespace kivoru
