/*
 * Keeps decoded pictures in memory, keyed by picture and box size, and drops the least recently
 * used ones once a byte budget is passed. A request that misses goes through start() to the
 * coroutine run(), which fetches web bytes, decodes on a pool thread and hands the result to
 * store(). store() files it, trims and emits pictureChanged, which load() waits for. m_entries,
 * m_uses and m_bytes describe the same set of pictures and must change together.
 */
#include "presentation/tiles/tile_picture_cache.h"

#include "core/thread_handoff.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroNetworkReply>
#include <QCoro/QCoroSignal>
#include <QFile>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace kivoru {

// The origin prefix keeps an asset and a file with the same path apart: "asset:a.png" against
// "file:a.png". pictureChanged carries this text and load() compares against it, so both sides
// must build it here.
QString PictureKey::text() const
{
    switch (origin) {
    case PictureOrigin::asset:
        return QStringLiteral("asset:") + path;
    case PictureOrigin::file:
        return QStringLiteral("file:") + path;
    case PictureOrigin::web:
        break;
    }
    return QStringLiteral("web:") + path;
}

size_t qHash(const PictureKey &key, size_t seed)
{
    return qHashMulti(seed, static_cast<int>(key.origin), key.path);
}

size_t qHash(const TilePictureCache::SizedKey &key, size_t seed) noexcept
{
    return qHashMulti(seed, key.key, key.box.width(), key.box.height());
}

// The largest size with the source's proportions that fits the box; small sources grow too.
// 400×200 in 100×100 gives 100×50. 1000×1 would round to 100×0, so each side is raised to at least
// 1.
QSize containSize(QSize source, QSize box)
{
    if (source.isEmpty() || box.isEmpty())
        return {};
    return source.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

QImage decodePictureAt(const QByteArray &bytes, QSize box)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer);
    const QSize source = reader.size();
    const QSize target = containSize(source, box);
    // Scaling inside the reader can spare decoding a large picture at full size. The target is
    // invalid when the size is unknown or the box is empty, and the picture is then read unscaled.
    if (target.isValid())
        reader.setScaledSize(target);
    QImage image = reader.read();
    if (image.isNull())
        return {};
    // A reader that cannot tell its size up front (or ignores the scaled size) is scaled after.
    const QSize fitted = containSize(image.size(), box);
    if (fitted.isValid() && fitted != image.size())
        image = image.scaled(fitted, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

namespace {

// The bytes of an asset or a device file; none when they cannot be read. Any thread.
std::optional<QByteArray> readBytes(const PictureKey &key, const std::shared_ptr<const AssetBundle> &bundle)
{
    // Whatever is not an asset is opened as a local file, so web keys must not get here:
    // pictureNow() turns them away and run() passes their fetched bytes instead.
    if (key.origin == PictureOrigin::asset) {
        if (!bundle)
            return std::nullopt;
        try {
            return bundle->load(key.path);
        } catch (const std::exception &) {
            return std::nullopt;
        }
    }
    QFile file(key.path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

qsizetype bytesOf(const DecodedPicture &picture)
{
    return picture.image.sizeInBytes();
}

} // namespace

TilePictureCache::TilePictureCache(std::shared_ptr<const AssetBundle> bundle, qsizetype budgetBytes, QObject *parent)
    : QObject(parent), m_bundle(std::move(bundle)), m_budget(budgetBytes)
{
}

// Suspended coroutines hold a weak reference to this flag and check it on resuming, before they
// touch members again.
TilePictureCache::~TilePictureCache()
{
    *m_alive = false;
}

TilePictureCache &TilePictureCache::shared()
{
    // Owned by the application object, so it goes before Qt does.
    static QPointer<TilePictureCache> cache;
    // The QPointer turns null when the application object deletes the cache, so a later call
    // builds a new one instead of returning a dangling reference.
    if (!cache) {
        cache = new TilePictureCache(nullptr, kDefaultBudgetBytes, QCoreApplication::instance());
    }
    return *cache;
}

std::shared_ptr<const AssetBundle> TilePictureCache::bundle() const
{
    return m_bundle ? m_bundle : AssetBundle::instance();
}

QNetworkAccessManager *TilePictureCache::network()
{
    if (m_network)
        return m_network;
    if (!m_ownNetwork)
        m_ownNetwork = std::make_unique<QNetworkAccessManager>();
    return m_ownNetwork.get();
}

// Failures are stored like pictures, so a failed key is not tried again until its entry is trimmed
// or cleared. An empty path or box fails at once, with no entry and no signal.
DecodedPicture TilePictureCache::picture(const PictureKey &key, QSize box)
{
    const SizedKey sized{key, box};
    if (auto found = m_entries.find(sized); found != m_entries.end()) {
        touch(*found);
        return found->picture;
    }
    if (key.path.isEmpty() || box.isEmpty())
        return {PictureStatus::failed, {}};
    start(sized);
    return {};
}

// A pure lookup: it starts no load and leaves the order of use alone.
DecodedPicture TilePictureCache::find(const PictureKey &key, QSize box) const
{
    if (const auto found = m_entries.constFind(SizedKey{key, box}); found != m_entries.constEnd())
        return found->picture;
    if (key.path.isEmpty() || box.isEmpty())
        return {PictureStatus::failed, {}};
    return {};
}

DecodedPicture TilePictureCache::pictureNow(const PictureKey &key, QSize box)
{
    const SizedKey sized{key, box};
    if (auto found = m_entries.find(sized); found != m_entries.end()) {
        touch(*found);
        return found->picture;
    }
    if (key.path.isEmpty() || box.isEmpty())
        return {PictureStatus::failed, {}};
    // Web pictures cannot be had without waiting, and a key already in work would be decoded
    // twice, so both are left to run().
    if (key.origin == PictureOrigin::web || m_running.contains(sized)) {
        start(sized);
        return {};
    }
    const std::optional<QByteArray> bytes = readBytes(key, bundle());
    DecodedPicture decoded{PictureStatus::failed, {}};
    if (bytes) {
        ++m_decodes;
        decoded.image = decodePictureAt(*bytes, box);
        if (!decoded.image.isNull())
            decoded.status = PictureStatus::ready;
    }
    // Emits pictureChanged before this method returns, so listeners run inside the call.
    store(sized, decoded);
    return decoded;
}

QCoro::Task<DecodedPicture> TilePictureCache::load(PictureKey key, QSize box)
{
    DecodedPicture now = picture(key, box);
    if (now.status != PictureStatus::loading)
        co_return now;
    const QString text = key.text();
    std::weak_ptr<bool> alive = m_alive;
    while (true) {
        auto changed = qCoro(this, &TilePictureCache::pictureChanged);
        QString arrived = co_await changed;
        if (alive.expired() || !*alive.lock())
            co_return DecodedPicture{PictureStatus::failed, {}};
        // The signal names the picture but not its size. A waiter for 64×64 also wakes when
        // 128×128 arrives; picture() then still reports loading and the wait goes on.
        if (arrived != text)
            continue;
        DecodedPicture result = picture(key, box);
        if (result.status != PictureStatus::loading)
            co_return result;
    }
}

// Loads in progress are not cancelled: their keys stay in m_running and their results are stored
// when they finish.
void TilePictureCache::clear()
{
    m_entries.clear();
    m_uses.clear();
    m_bytes = 0;
}

void TilePictureCache::start(const SizedKey &key)
{
    if (m_running.contains(key))
        return;
    m_running.insert(key, true);
    run(key);
}

// The key is taken by value because the coroutine outlives the caller's reference.
QCoro::Task<> TilePictureCache::run(SizedKey key)
{
    const std::weak_ptr<bool> alive = m_alive;
    const auto gone = [&alive] { return alive.expired() || !*alive.lock(); };
    std::optional<QByteArray> fetched;
    if (key.key.origin == PictureOrigin::web) {
        QNetworkRequest request{QUrl(key.key.path)};
        // Redirects are followed, except from https down to http.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        QNetworkReply *reply = network()->get(request);
        co_await reply;
        if (gone()) {
            reply->deleteLater();
            co_return;
        }
        if (reply->error() == QNetworkReply::NoError)
            fetched = reply->readAll();
        reply->deleteLater();
        if (!fetched) {
            // Must come before store(), whose signal runs listeners at once: a new request from
            // one of them would be ignored while the key still counts as running.
            m_running.remove(key);
            store(key, {PictureStatus::failed, {}});
            co_return;
        }
    }
    std::shared_ptr<const AssetBundle> assets = bundle();
    ++m_decodes;
    QFuture<std::optional<QImage>> work =
        QtConcurrent::run([picture = key.key, box = key.box, assets, fetched]() -> std::optional<QImage> {
            std::optional<QByteArray> bytes = fetched ? fetched : readBytes(picture, assets);
            std::optional<QImage> image;
            if (bytes)
                image = decodePictureAt(*bytes, box);
            markHandoffSent();
            return image;
        });
    std::optional<QImage> image = co_await work;
    markHandoffReceived();
    if (gone())
        co_return;
    m_running.remove(key);
    if (image && !image->isNull())
        store(key, {PictureStatus::ready, *image});
    else
        store(key, {PictureStatus::failed, {}});
}

void TilePictureCache::store(const SizedKey &key, DecodedPicture picture)
{
    // Replacing an entry first takes its bytes and its place in m_uses away, otherwise both would
    // be counted twice.
    if (auto old = m_entries.find(key); old != m_entries.end()) {
        m_bytes -= bytesOf(old->picture);
        m_uses.erase(old->use);
        m_entries.erase(old);
    }
    m_uses.push_front(key);
    m_bytes += bytesOf(picture);
    m_entries.insert(key, Entry{std::move(picture), m_uses.begin()});
    // Trimming comes before the signal, and the new entry survives it, so a listener that asks for
    // this key finds it.
    trim();
    emit pictureChanged(key.key.text());
}

void TilePictureCache::touch(Entry &entry)
{
    // Splicing moves the node without invalidating iterators, so entry.use stays correct.
    m_uses.splice(m_uses.begin(), m_uses, entry.use);
}

void TilePictureCache::trim()
{
    // The newest entry always stays, even when it alone is over the budget. Failures weigh
    // nothing, so the number of entries has a limit too.
    constexpr size_t kMaxEntries = 4096;
    // With a budget of 100,000 bytes, two 200×100 pictures at 4 bytes a pixel take 160,000; the
    // older one goes and 80,000 remain.
    while ((m_bytes > m_budget || m_uses.size() > kMaxEntries) && m_uses.size() > 1) {
        const SizedKey oldest = m_uses.back();
        m_uses.pop_back();
        if (auto found = m_entries.find(oldest); found != m_entries.end()) {
            m_bytes -= bytesOf(found->picture);
            m_entries.erase(found);
        }
    }
}

} // namespace kivoru
