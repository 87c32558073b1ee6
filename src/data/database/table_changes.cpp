/*
 * Collects what writes changed and tests it against what a watched query reads. Each side keeps
 * one entry per table, and a whole-table entry on either side matches whatever keys the other
 * names.
 */
#include "data/database/table_changes.h"

#include <QStringList>

#include <algorithm>

namespace kivoru {

void TableChanges::addWhole(const QString &table)
{
    Entry &entry = m_entries[table];
    // Whole absorbs keys: those gathered so far are dropped, and addKeys ignores later ones.
    entry.whole = true;
    entry.keys.clear();
}

void TableChanges::addKeys(const QString &table, const QSet<QString> &keys)
{
    // The entry is made even for an empty key set, so tables() lists the table and a watch on the
    // whole table still fires; a keyed watch does not.
    Entry &entry = m_entries[table];
    if (!entry.whole)
        entry.keys.unite(keys);
}

void TableChanges::merge(const TableChanges &other)
{
    for (auto it = other.m_entries.cbegin(); it != other.m_entries.cend(); ++it) {
        if (it->whole)
            addWhole(it.key());
        else
            addKeys(it.key(), it->keys);
    }
}

QSet<QString> TableChanges::tables() const
{
    QSet<QString> names;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it)
        names.insert(it.key());
    return names;
}

bool TableChanges::touches(const QString &table, const std::optional<QString> &key) const
{
    const auto found = m_entries.constFind(table);
    if (found == m_entries.cend())
        return false;
    return found->whole || !key || found->keys.contains(*key);
}

WatchScope::WatchScope(const QSet<QString> &tables)
{
    for (const QString &table : tables)
        m_tables.insert(table, std::nullopt);
}

WatchScope WatchScope::keyed(const QString &table, const QString &key)
{
    WatchScope scope;
    scope.m_tables.insert(table, key);
    return scope;
}

bool WatchScope::affectedBy(const TableChanges &changes) const
{
    for (auto it = m_tables.cbegin(); it != m_tables.cend(); ++it) {
        if (changes.touches(it.key(), it.value()))
            return true;
    }
    return false;
}

QString WatchScope::describe() const
{
    QStringList parts;
    for (auto it = m_tables.cbegin(); it != m_tables.cend(); ++it)
        parts << (it.value() ? it.key() + QLatin1Char('[') + *it.value() + QLatin1Char(']') : it.key());
    // Hash order can differ between equal scopes, so sorting is what makes the text stable.
    std::sort(parts.begin(), parts.end());
    return parts.join(QLatin1Char(','));
}

} // namespace kivoru
