/*
 * Loads the pictogram id map on a pool thread, publishes it once the waiting coroutine resumes,
 * and answers lookups from memory. Both directions are set together, so a lookup sees either no
 * map or a complete one. Lookups do not start a load themselves; a caller that needs the map
 * awaits ensureLoaded first. canonicalKivoruId lays the order of precedence over these lookups,
 * with the numbers that the path functions take out of picture paths.
 */
#include "data/services/kivoru_id_map.h"

#include "core/json.h"

#include <QCoro/QCoroFuture>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>

#include <limits>

namespace kivoru {

namespace {

// Takes an optional sign and ASCII digits: "12" and "-3" pass, while "1.5", "0x10" and empty text
// give none. A number beyond the range of int is caught by the flag of toInt.
std::optional<int> parseDecimalInt(const std::string &text)
{
    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
    const QString qtext = QString::fromStdString(text);
    if (!decimal.match(qtext).hasMatch())
        return std::nullopt;
    bool ok = false;
    const int value = qtext.toInt(&ok, 10);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// Unsigned values are tested first because is_number_integer is true for them as well. Read as a
// signed number, 18446744073709551615 would become -1 and pass the range check.
std::optional<int> jsonInt(const Json &value)
{
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
            return std::nullopt;
        return static_cast<int>(u);
    }
    if (!value.is_number_integer())
        return std::nullopt;
    const auto i = value.get<std::int64_t>();
    if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(i);
}

} // namespace

KivoruIdMap::KivoruIdMap(std::shared_ptr<const AssetBundle> bundle) : m_bundle(std::move(bundle)) {}

KivoruIdMap &KivoruIdMap::instance()
{
    static KivoruIdMap map;
    return map;
}

// Runs on the pool thread, so it is static and uses only the bundle it is given. A file that is no
// object gives null, as a read error does, but an object with only bad entries gives an empty map
// that counts as loaded.
std::shared_ptr<const KivoruIdMap::Maps> KivoruIdMap::readMaps(const AssetBundle &bundle)
{
    try {
        const Json json = Json::parse(bundle.load(QString::fromLatin1(assetKey)).toStdString());
        if (!json.is_object())
            return nullptr;
        auto maps = std::make_shared<Maps>();
        for (const auto &[key, value] : json.items()) {
            const auto arasaacId = parseDecimalInt(key);
            const auto kivoruId = jsonInt(value);
            if (!arasaacId || !kivoruId)
                continue;
            maps->kivoruByArasaac.insert(*arasaacId, *kivoruId);
            maps->arasaacByKivoru.insert(*kivoruId, *arasaacId);
        }
        return maps;
    } catch (const std::exception &) {
        // A missing or unreadable map is no error: lookups give nothing until a later load.
        return nullptr;
    }
}

QCoro::Task<> KivoruIdMap::ensureLoaded()
{
    if (m_maps)
        co_return;
    if (!m_pending) {
        auto bundle = m_bundle ? m_bundle : AssetBundle::instance();
        // The lambda owns a share of the bundle, so the read does not depend on this object's
        // members.
        m_pending = std::make_shared<QFuture<std::shared_ptr<const Maps>>>(
            QtConcurrent::run([bundle] { return readMaps(*bundle); }));
    }
    // Each waiter keeps its own pointer, since the first to resume clears m_pending; the pointer
    // also serves as the identity compared after the await. Members are used again then, so the
    // map object must outlive its waiters.
    const auto pending = m_pending;
    QFuture<std::shared_ptr<const Maps>> future = *pending;
    auto maps = co_await future;
    // The first waiter to resume finishes the load for all; a later load may have started
    // after a failure, and that one is left alone.
    if (m_pending == pending) {
        // Cleared after a failure too; otherwise later calls would join the finished load and
        // never read the file again.
        m_pending.reset();
        if (maps && !m_maps)
            m_maps = std::move(maps);
    }
}

std::optional<int> KivoruIdMap::kivoruForArasaac(int arasaacId) const
{
    if (!m_maps)
        return std::nullopt;
    const auto it = m_maps->kivoruByArasaac.constFind(arasaacId);
    return it == m_maps->kivoruByArasaac.constEnd() ? std::nullopt : std::optional<int>(*it);
}

std::optional<int> KivoruIdMap::arasaacForKivoru(int kivoruId) const
{
    if (!m_maps)
        return std::nullopt;
    const auto it = m_maps->arasaacByKivoru.constFind(kivoruId);
    return it == m_maps->arasaacByKivoru.constEnd() ? std::nullopt : std::optional<int>(*it);
}

bool KivoruIdMap::containsKivoruId(int kivoruId) const
{
    return m_maps && m_maps->arasaacByKivoru.contains(kivoruId);
}

QCoro::Task<QHash<int, int>> KivoruIdMap::arasaacToKivoru()
{
    co_await ensureLoaded();
    // The caller gets a table of its own, so changing it leaves the kept map as it was.
    co_return m_maps ? m_maps->kivoruByArasaac : QHash<int, int>();
}

std::optional<int> arasaacIdFromLegacyPath(const std::optional<QString> &path)
{
    // For example "assets/images/arasaac/2349.png?v=1" gives 2349, but "myarasaac/2349.png" gives
    // nothing, because the folder must be a whole path segment.
    static const QRegularExpression legacyArasaacPath(QStringLiteral("(?:^|/)arasaac/([0-9]+)\\.png(?:\\z|[?#])"),
                                                      QRegularExpression::CaseInsensitiveOption);
    if (!path)
        return std::nullopt;
    const auto match = legacyArasaacPath.match(*path);
    if (!match.hasMatch())
        return std::nullopt;
    // The pattern sets no limit on the digits, so a number too large for int is turned into none
    // here.
    bool ok = false;
    const int id = match.captured(1).toInt(&ok, 10);
    return ok ? std::optional<int>(id) : std::nullopt;
}

std::optional<int> kivoruIdFromOwnAssetPath(const std::optional<QString> &path)
{
    // Stricter than the legacy pattern: letter case counts and nothing may follow ".png", so a
    // path ending in "?v=1" gives none.
    static const QRegularExpression ownAsset(QStringLiteral("(?:^|/)images/kivoru/([0-9]+)\\.png\\z"));
    if (!path)
        return std::nullopt;
    const QRegularExpressionMatch match = ownAsset.match(*path);
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    const int id = match.captured(1).toInt(&ok, 10);
    return ok ? std::optional<int>(id) : std::nullopt;
}

std::optional<int> canonicalKivoruId(const KivoruIdMap &map, std::optional<int> arasaacId, std::optional<int> kivoruId,
                                     const std::optional<QString> &imagePath)
{
    // With a map of 3 to 70, ARASAAC id 3 gives 70 whatever own id is passed in. An unmapped 4
    // goes on to the path, and only then does the given own id count.
    if (arasaacId) {
        if (const auto mapped = map.kivoruForArasaac(*arasaacId))
            return mapped;
    }
    if (const auto fromPath = arasaacIdFromLegacyPath(imagePath)) {
        if (const auto mapped = map.kivoruForArasaac(*fromPath))
            return mapped;
    }
    if (!kivoruId)
        return std::nullopt;
    // Before the map is loaded nothing can speak against the given id, so it is kept; the same
    // arguments may therefore give none once the map is there.
    if (map.isLoaded() && !map.containsKivoruId(*kivoruId))
        return std::nullopt;
    return kivoruId;
}

std::optional<int> canonicalKivoruId(std::optional<int> arasaacId, std::optional<int> kivoruId,
                                     const std::optional<QString> &imagePath)
{
    return canonicalKivoruId(KivoruIdMap::instance(), arasaacId, kivoruId, imagePath);
}

std::optional<int> effectiveKivoruId(const KivoruIdMap &map, const EffectiveKivoruIdArgs &args)
{
    return canonicalKivoruId(map, args.arasaacId, args.kivoruId, args.imagePath);
}

std::optional<int> effectiveKivoruId(const EffectiveKivoruIdArgs &args)
{
    return canonicalKivoruId(KivoruIdMap::instance(), args.arasaacId, args.kivoruId, args.imagePath);
}

} // namespace kivoru
