/*
 * Brings the kivoru_id column of catalogue tiles in line with the identifier map, once per stored
 * version. run() loads the map and the word list, reads the tiles, lets planBackfill decide the
 * changes in memory and then writes them in one transaction. The version is stored last, so a run
 * that ends earlier is repeated by a later call. A malformed word list, or a tile whose word or
 * category is not text, throws before anything is written.
 */
#include "data/services/kivoru_id_backfill.h"

#include "core/json.h"
#include "data/services/debug_log_service.h"
#include "data/services/kivoru_id_map.h"
#include "data/services/word_database_seeder.h"

#include <QCoro/QCoroFuture>
#include <QSet>

#include <map>
#include <set>
#include <utility>
#include <vector>

namespace kivoru {

namespace {

constexpr const char *wordListKey = "assets/data/words.json";

using PairIndex = std::map<std::pair<QString, QString>, std::set<int>>;

// Takes JSON integers only: 12 gives 12, while 12.0, "12" and null give none.
std::optional<int> wholeNumberOf(const Json &value)
{
    if (value.is_number_integer())
        return static_cast<int>(value.get<std::int64_t>());
    if (value.is_number_unsigned())
        return static_cast<int>(value.get<std::uint64_t>());
    return std::nullopt;
}

// (word trimmed, category as written) -> the own ids the word list gives that pair.
PairIndex wordListIndex(const QByteArray &bytes)
{
    Json list;
    try {
        list = Json::parse(bytes.constData(), bytes.constData() + bytes.size());
    } catch (const Json::exception &error) {
        throw JsonReadError(QStringLiteral("%1 is not valid JSON: %2")
                                .arg(QString::fromLatin1(wordListKey), QString::fromUtf8(error.what()))
                                .toStdString());
    }
    // Only a file that is no JSON array stops the run; a single unusable entry is skipped below.
    if (!list.is_array())
        throw JsonReadError(
            QStringLiteral("%1 is not a JSON array").arg(QString::fromLatin1(wordListKey)).toStdString());
    PairIndex index;
    for (const Json &element : list) {
        if (!element.is_object())
            continue;
        const auto word = element.find("word_hebrew");
        const auto category = element.find("word_category");
        const auto id = element.find("kivoru_id");
        if (word == element.end() || !word->is_string() || category == element.end() || !category->is_string() ||
            id == element.end())
            continue;
        const std::optional<int> kivoruId = wholeNumberOf(*id);
        if (!kivoruId)
            continue;
        // The ids form a set: a pair listed twice with id 5 still has one id, while 5 and 9 for
        // the same pair make it ambiguous, and resolvedKivoruId then leaves it aside.
        index[{QString::fromStdString(word->get<std::string>()).trimmed(),
               QString::fromStdString(category->get<std::string>())}]
            .insert(*kivoruId);
    }
    return index;
}

std::optional<int> optionalIntColumn(const sqlite::ResultRow &row, int column)
{
    if (row.isNull(column))
        return std::nullopt;
    return static_cast<int>(row.columnInt64(column));
}

// Throws for NULL or a number instead of converting it, and names the tile, the column and the
// value found.
QString requiredText(const sqlite::ResultRow &row, int column, const char *name, const QString &tileId)
{
    const sqlite::Value &value = row.value(column);
    if (!std::holds_alternative<QString>(value))
        throw std::runtime_error(QStringLiteral("tile %1: %2 is not text (%3)")
                                     .arg(tileId, QString::fromLatin1(name), sqlite::describe(value))
                                     .toStdString());
    return std::get<QString>(value);
}

// What the backfill writes: the tiles whose id changes, with their new id.
struct BackfillPlan {
    std::vector<std::pair<QString, int>> changes;
    int unresolved = 0;
};

// The own id of a tile: by its pictogram id, else by the pictogram of a legacy image path,
// else the one it carries when that is known, else the one the word list gives its word and
// category when it gives exactly one.
std::optional<int> resolvedKivoruId(const sqlite::ResultRow &row, const QString &id, std::optional<int> stored,
                                    const QHash<int, int> &kivoruByArasaac, const QSet<int> &knownIds,
                                    const PairIndex &index)
{
    // Both texts are read first although only the last rule uses them, so a tile with a non-text
    // word fails the run even when its pictogram id would have settled it.
    const QString word = requiredText(row, 1, "word_hebrew", id);
    const QString category = requiredText(row, 2, "word_category", id);
    const std::optional<QString> imagePath = row.isNull(3) ? std::nullopt : std::optional<QString>(row.columnText(3));
    const std::optional<int> arasaacId = optionalIntColumn(row, 5);

    // An id that the map does not know falls through to the next rule; it does not end the search.
    if (arasaacId && kivoruByArasaac.contains(*arasaacId))
        return kivoruByArasaac.value(*arasaacId);
    const std::optional<int> legacy = arasaacIdFromLegacyPath(imagePath);
    if (legacy && kivoruByArasaac.contains(*legacy))
        return kivoruByArasaac.value(*legacy);
    if (stored && knownIds.contains(*stored))
        return stored;
    const auto entry = index.find({word.trimmed(), category});
    if (entry != index.end() && entry->second.size() == 1)
        return *entry->second.begin();
    return std::nullopt;
}

// Rows: id, word_hebrew, word_category, image_path, kivoru_id, arasaac_id.
BackfillPlan planBackfill(const sqlite::ResultSet &tiles, const QHash<int, int> &kivoruByArasaac,
                          const PairIndex &index)
{
    // Iterating a QHash yields its values, so this collects the own ids, not the ARASAAC ids that
    // are the keys.
    QSet<int> knownIds;
    for (const int id : kivoruByArasaac)
        knownIds.insert(id);
    BackfillPlan plan;
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        const sqlite::ResultRow row = tiles.row(i);
        const QString id = row.columnText(0);
        const std::optional<int> stored = optionalIntColumn(row, 4);
        const std::optional<int> found = resolvedKivoruId(row, id, stored, kivoruByArasaac, knownIds, index);
        // A tile without a resolved id keeps what it carries, and one that already has the right
        // id is not written. With nothing stored and 7 found the optionals differ, so the tile
        // gets 7.
        if (!found)
            ++plan.unresolved;
        else if (found != stored)
            plan.changes.emplace_back(id, *found);
    }
    return plan;
}

} // namespace

StoreKivoruIdBackfill::StoreKivoruIdBackfill(std::shared_ptr<AppDatabase> database, IdMapSource idMap,
                                             std::shared_ptr<const AssetBundle> bundle, DebugLogService *log)
    : m_database(std::move(database)), m_idMap(std::move(idMap)), m_bundle(std::move(bundle)), m_log(log)
{
}

QCoro::Task<> StoreKivoruIdBackfill::run()
{
    // Everything the task needs, copied before its first suspension.
    const std::shared_ptr<AppDatabase> database = m_database;
    // The copy in this frame keeps a coroutine lambda's captures alive until its task has ended.
    const IdMapSource idMap = m_idMap;
    const std::shared_ptr<const AssetBundle> bundle = m_bundle ? m_bundle : AssetBundle::instance();
    DebugLogService *const log = m_log ? m_log : &DebugLogService::shared();
    const QString key = QString::fromLatin1(versionKey);
    const QString tag = QStringLiteral("[KivoruIdBackfill:v%1]").arg(version);

    // Raising the constant makes the repair run again wherever an older number is stored.
    if (storedVersion(key) >= version)
        co_return;

    QCoro::Task<QHash<int, int>> mapTask = idMap ? idMap() : KivoruIdMap::instance().arasaacToKivoru();
    const QHash<int, int> kivoruByArasaac = co_await std::move(mapTask);
    // With an empty map the first three rules could not match, and tiles would be renumbered from
    // the word list alone, even where the map would have confirmed their stored id.
    if (kivoruByArasaac.isEmpty()) {
        log->log(tag + QStringLiteral(" id map unavailable"), std::nullopt, std::nullopt, QStringLiteral("warn"));
        co_return;
    }

    QFuture<QByteArray> load = loadAssetAsync(bundle, QString::fromLatin1(wordListKey));
    const QByteArray bytes = co_await load;
    const PairIndex index = wordListIndex(bytes);

    QFuture<sqlite::ResultSet> query = database->select(
        QStringLiteral("SELECT id, word_hebrew, word_category, image_path, kivoru_id, arasaac_id FROM tiles "
                       "WHERE image_source = 'arasaac'"));
    const sqlite::ResultSet tiles = co_await query;

    // The id each tile should carry; decided before the transaction, which only writes.
    const auto plan = std::make_shared<const BackfillPlan>(planBackfill(tiles, kivoruByArasaac, index));
    // The callback holds its own share of the plan, so the rows stay valid for as long as it
    // exists. An empty plan still passes through here, as an empty transaction.
    QFuture<void> write = database->transaction([plan](DatabaseSession &session) {
        for (const auto &[id, kivoruId] : plan->changes)
            session.execute(QStringLiteral("UPDATE tiles SET kivoru_id = ? WHERE id = ?"),
                            {sqlite::Value{std::int64_t{kivoruId}}, sqlite::Value{id}});
    });
    co_await write;

    // The rest of the scanned tiles were right already: updated=3 unresolved=2 scanned=10 means
    // that five needed no change.
    log->log(tag + QStringLiteral(" updated=%1 unresolved=%2 scanned=%3")
                       .arg(plan->changes.size())
                       .arg(plan->unresolved)
                       .arg(tiles.size()));
    storeVersion(key, version);
}

} // namespace kivoru
