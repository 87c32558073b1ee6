/*
 * Reads the list of shipped pictogram ids on a pool thread and keeps it after the first success.
 * load() gives each caller its own copy and looks at the kept set again after waiting, because
 * another call may have filled it meanwhile. Overlapping first calls may each read the file; the
 * first to finish decides.
 */
#include "data/services/kivoru_pictogram_set.h"

#include "core/json.h"
#include "data/services/kivoru_id_map.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>
#include <limits>

namespace kivoru {

namespace {

// All or nothing: one item that is no number or lies outside int makes the whole list unusable.
// 12.9 becomes 12, and duplicates merge.
std::optional<QSet<int>> readIds(const AssetBundle &bundle)
{
    try {
        const Json json = Json::parse(bundle.load(QString::fromLatin1(KivoruPictogramSet::assetKey)).toStdString());
        if (!json.is_array())
            return std::nullopt;
        QSet<int> ids;
        ids.reserve(static_cast<qsizetype>(json.size()));
        for (const Json &item : json) {
            if (!item.is_number())
                return std::nullopt;
            const double truncated = std::trunc(item.get<double>());
            // Tested before the cast, since converting a double outside int's range is undefined.
            if (truncated < std::numeric_limits<int>::min() || truncated > std::numeric_limits<int>::max())
                return std::nullopt;
            ids.insert(static_cast<int>(truncated));
        }
        return ids;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

} // namespace

KivoruPictogramSet::KivoruPictogramSet() : KivoruPictogramSet(nullptr, KivoruIdMap::instance()) {}

KivoruPictogramSet::KivoruPictogramSet(std::shared_ptr<const AssetBundle> bundle, KivoruIdMap &idMap)
    : m_bundle(std::move(bundle)), m_idMap(idMap)
{
}

QCoro::Task<QSet<int>> KivoruPictogramSet::load()
{
    // Explicit copies: QCoro 0.8's return_value moves from a non-const lvalue operand of
    // co_return, which would empty the kept set.
    if (_ids)
        co_return QSet<int>(*_ids);
    // A map that fails to load does not stop the set from loading.
    co_await m_idMap.ensureLoaded();
    if (_ids)
        co_return QSet<int>(*_ids);
    auto bundle = m_bundle ? m_bundle : AssetBundle::instance();
    // A named future: GCC 12 mishandles some temporaries that live across a co_await.
    QFuture<std::optional<QSet<int>>> reading = QtConcurrent::run([bundle] { return readIds(*bundle); });
    const std::optional<QSet<int>> ids = co_await reading;
    if (!ids)
        co_return QSet<int>();
    if (!_ids)
        _ids = *ids;
    co_return QSet<int>(*_ids);
}

} // namespace kivoru
