/*
 * Wires the media storage and the repositories to their data access objects, and derives two lists
 * from the tile repository. Dependencies obtained with watch rebuild a provider when they change,
 * whereas the board repository gets session and settings through callbacks. The list providers
 * pass the watched repository to a coroutine that owns it during the read.
 */
#include "data/providers/repository_providers.h"

#include "core/uuid.h"
#include "data/providers/database_providers.h"
#include "data/providers/media_providers.h"
#include "data/providers/provider_callbacks.h"
#include "data/repositories/board_repository_impl.h"
#include "data/repositories/tile_repository_impl.h"

namespace kivoru {

namespace {

// Hold the repository for as long as the read runs.
QCoro::Task<std::vector<RecordedSound>> recordedAudioOf(std::shared_ptr<TileRepository> repository)
{
    // The parameter is a shared pointer held by value in the coroutine frame, so the repository
    // survives this await even if its provider is rebuilt.
    std::vector<RecordedSound> sounds = co_await repository->getDistinctRecordedAudio();
    co_return sounds;
}

QCoro::Task<std::vector<QString>> customImagesOf(std::shared_ptr<TileRepository> repository)
{
    std::vector<QString> images = co_await repository->getDistinctCustomImages();
    co_return images;
}

} // namespace

const Provider<std::shared_ptr<MediaStorageService>>
    mediaStorageServiceProvider(QStringLiteral("mediaStorageServiceProvider"),
                                [](Ref &ref) { return makeMediaStorageService(ref); });

const Provider<std::shared_ptr<BoardRepository>> boardRepositoryProvider(
    QStringLiteral("boardRepositoryProvider"), [](Ref &ref) -> std::shared_ptr<BoardRepository> {
        BoardRepositoryImpl::Options options;
        options.newId = &newUuidV4;
        options.mediaStorage = ref.watch(mediaStorageServiceProvider);
        // Callbacks instead of watched values: signing in or changing a setting does not replace
        // the repository, which asks for the current answer when it needs one.
        options.accountId = accountUserIdCallback(ref.container());
        options.localOnlyRequested = localOnlyDeviceCallback(ref.container());
        return std::make_shared<BoardRepositoryImpl>(ref.watch(boardDaoProvider), ref.watch(tileDaoProvider),
                                                     std::move(options));
    });

const Provider<std::shared_ptr<TileRepository>>
    tileRepositoryProvider(QStringLiteral("tileRepositoryProvider"), [](Ref &ref) -> std::shared_ptr<TileRepository> {
        return std::make_shared<TileRepositoryImpl>(ref.watch(tileDaoProvider));
    });

// The lambda is not a coroutine itself: watch runs at once and registers the dependency, and the
// Ref is not carried across a suspension.
const FutureProvider<std::vector<RecordedSound>>
    recordedAudioBankProvider(QStringLiteral("recordedAudioBankProvider"),
                              [](Ref &ref) { return recordedAudioOf(ref.watch(tileRepositoryProvider)); });

const FutureProvider<std::vector<QString>>
    customImageBankProvider(QStringLiteral("customImageBankProvider"),
                            [](Ref &ref) { return customImagesOf(ref.watch(tileRepositoryProvider)); });

} // namespace kivoru
