/*
 * Fills the word_entries table from a bundled word list when the table is empty or the version
 * kept in the preferences is lower than the seeder's own. The list is parsed first, then the rows
 * are replaced in one transaction, and the version is stored last. A failure before that leaves
 * the old version in place, so the next call tries again.
 */
#include "data/services/word_database_seeder.h"

#include "core/date_time.h"
#include "core/uuid.h"
#include "data/services/word_list_rows.h"
#include "platform/preferences.h"

#include <QCoro/QCoroFuture>

namespace kivoru {

namespace {

std::shared_ptr<Preferences> requirePreferences()
{
    std::shared_ptr<Preferences> preferences = Preferences::instance();
    if (!preferences)
        throw PreferencesError("no preference store is registered");
    return preferences;
}

// Only an absent number becomes NULL; a present 0 is stored as 0.
sqlite::Value optionalIntValue(const std::optional<int> &value)
{
    if (value)
        return std::int64_t{*value};
    return sqlite::Null{};
}

} // namespace

// An unset key and text that is not an integer both count as version 0, while spaces around a
// number are ignored.
int storedVersion(const QString &key)
{
    const std::optional<QString> text = requirePreferences()->getString(key);
    if (!text)
        return 0;
    bool ok = false;
    const int value = text->trimmed().toInt(&ok);
    return ok ? value : 0;
}

void storeVersion(const QString &key, int value)
{
    requirePreferences()->setString(key, QString::number(value));
}

AssetWordDatabaseSeeder::AssetWordDatabaseSeeder(std::shared_ptr<AppDatabase> database,
                                                 std::shared_ptr<const AssetBundle> bundle)
    : m_database(std::move(database)), m_bundle(std::move(bundle))
{
}

QCoro::Task<bool> AssetWordDatabaseSeeder::isEmpty()
{
    // The database stays alive while the query runs, whatever happens to the seeder.
    const std::shared_ptr<AppDatabase> database = m_database;
    QFuture<sqlite::ResultSet> query = database->select(QStringLiteral("SELECT 1 FROM word_entries LIMIT 1"));
    const sqlite::ResultSet rows = co_await query;
    co_return rows.empty();
}

QCoro::Task<> AssetWordDatabaseSeeder::seedIfEmpty()
{
    const std::shared_ptr<AppDatabase> database = m_database;
    const std::shared_ptr<const AssetBundle> bundle = m_bundle ? m_bundle : AssetBundle::instance();
    const QString key = QString::fromLatin1(versionKey);

    const int stored = storedVersion(key);
    const bool empty = co_await isEmpty();
    // Either reason is enough to go on: an empty table is filled even when the version is current,
    // and rows of an older version are replaced.
    if (!empty && stored >= version)
        co_return;

    // The whole list is read and checked before the table is touched.
    QFuture<QByteArray> load = loadAssetAsync(bundle, QString::fromLatin1(assetKey));
    const QByteArray bytes = co_await load;
    // Shared, so the transaction's function owns the rows too and copying it does not copy the
    // list.
    auto rows = std::make_shared<const std::vector<WordListRow>>(readWordListRows(bytes));

    const std::int64_t stamp = DateTime::now().secondsSinceEpoch();
    QFuture<void> write = database->transaction([rows, stamp](DatabaseSession &session) {
        // Clears the whole table, but in the same transaction as the inserts, so a failed insert
        // brings the old rows back.
        session.execute(QStringLiteral("DELETE FROM word_entries"));
        sqlite::Statement insert = session.connection().prepare(
            QStringLiteral("INSERT INTO word_entries (id, word_hebrew, word_english, category, kivoru_id, "
                           "arasaac_id, image_path, tags, created_at, updated_at, deleted_at) "
                           "VALUES (?, ?, NULL, ?, ?, ?, ?, ?, ?, ?, NULL)"));
        for (const WordListRow &row : *rows) {
            // One prepared statement serves all rows and must be reset before it can be bound
            // again.
            insert.reset();
            // Ids are made anew, so none survives a reseed.
            insert.bindAll({newUuidV4(), row.wordHebrew, row.category, optionalIntValue(row.kivoruId),
                            optionalIntValue(row.arasaacId), row.imagePath, row.tags, stamp, stamp});
            insert.run();
        }
    });
    co_await write;

    storeVersion(key, version);
}

} // namespace kivoru
