// The picture views' access to web pictures: the web picture search's pending saves and media
// storage's cached files.

#include "data/services/image_search_service.h"
#include "data/services/media_storage_service.h"
#include "presentation/tiles/web_picture_resolver.h"

namespace kivoru {

WebPictureAccess mediaStorageWebPictureAccess()
{
    WebPictureAccess access;
    access.pendingSaveFor = [](QString id) -> QCoro::Task<> {
        Completion done = ImageSearchService::pendingSaveFor(id);
        co_await done;
    };
    access.ensurePixabayImage = [](QString id) -> QCoro::Task<bool> {
        return MediaStorageService::ensurePixabayImage(std::move(id));
    };
    access.cachedFilePath = [](QString id) { return MediaStorageService::cachedPixabayFile(id).value_or(QString()); };
    return access;
}

} // namespace kivoru
