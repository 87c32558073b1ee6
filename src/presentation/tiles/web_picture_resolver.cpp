/*
 * Makes web pictures available locally and remembers a bounded number of thumbnail addresses by
 * picture id. A WebPictureResolver starts its work on construction, with the access functions it
 * is given, and reports the outcome through its state and the changed signal. The access functions
 * and the hint store are function-local statics shared by the whole process; nothing here locks
 * them for use from several threads.
 */
#include "presentation/tiles/web_picture_resolver.h"

#include "data/services/media_storage_service.h"
#include "platform/owned_task.h"

#include <QHash>

#include <list>
#include <utility>

namespace kivoru {

namespace {

WebPictureAccess &webAccessSlot()
{
    // Built on first use, even when setWebPictureAccess is that first use and replaces it at once.
    static WebPictureAccess access = mediaStorageWebPictureAccess();
    return access;
}

struct ThumbHintStore {
    std::list<std::pair<QString, QString>> entries; // oldest first
    // List iterators stay valid while other entries come and go, which lets the index point into
    // the list. An entry must leave both containers together.
    QHash<QString, std::list<std::pair<QString, QString>>::iterator> index;
};

ThumbHintStore &thumbHints()
{
    static ThumbHintStore store;
    return store;
}

// The save under way, then the download. A picture media storage cannot store is unavailable.
QCoro::Task<bool> makeWebPictureAvailable(WebPictureAccess access, QString id)
{
    try {
        // The save is awaited before ensuring, so that the second step sees its result. Both
        // parameters are held by value, as the coroutine may outlive the caller's copies.
        if (access.pendingSaveFor) {
            QCoro::Task<> saving = access.pendingSaveFor(id);
            co_await saving;
        }
        if (!access.ensurePixabayImage)
            co_return false;
        QCoro::Task<bool> ensuring = access.ensurePixabayImage(id);
        const bool ready = co_await ensuring;
        co_return ready;
    } catch (const MediaStorageError &) {
        co_return false;
    }
}

} // namespace

const WebPictureAccess &webPictureAccess()
{
    return webAccessSlot();
}

void setWebPictureAccess(WebPictureAccess access)
{
    webAccessSlot() = std::move(access);
}

void PixabayThumbHints::registerThumbHint(const QString &id, const QString &url)
{
    ThumbHintStore &store = thumbHints();
    // Registering an id again moves it to the newest end with its new address: a, b, c becomes b,
    // c, a, and b is then the next to be dropped.
    if (auto found = store.index.find(id); found != store.index.end()) {
        store.entries.erase(*found);
        store.index.erase(found);
    }
    store.entries.emplace_back(id, url);
    store.index.insert(id, std::prev(store.entries.end()));
    while (store.entries.size() > static_cast<size_t>(kCapacity)) {
        // The index entry goes first, since its key is read from the list node that is then
        // removed.
        store.index.remove(store.entries.front().first);
        store.entries.pop_front();
    }
}

std::optional<QString> PixabayThumbHints::thumbHintFor(const QString &id)
{
    const ThumbHintStore &store = thumbHints();
    // A lookup does not renew an entry's age; only registering does.
    if (auto found = store.index.constFind(id); found != store.index.constEnd())
        return (*found)->second;
    return std::nullopt;
}

int PixabayThumbHints::count()
{
    return static_cast<int>(thumbHints().entries.size());
}

QStringList PixabayThumbHints::ids()
{
    QStringList ids;
    for (const auto &[id, url] : thumbHints().entries)
        ids.append(id);
    return ids;
}

void PixabayThumbHints::clear()
{
    thumbHints().entries.clear();
    thumbHints().index.clear();
}

WebPictureResolver::WebPictureResolver(QString id, const WebPictureAccess &access, QObject *parent)
    : QObject(parent), m_id(std::move(id))
{
    // Passes m_id because id has been moved from. The state is set before the signal, so slots
    // already read the result.
    continueWith(makeWebPictureAvailable(access, m_id), this, [this](bool ready) {
        m_state = ready ? State::ready : State::failed;
        emit changed();
    });
}

} // namespace kivoru
