#pragma once

// What committed writes changed, table by table: the whole table, or only the rows of some keys
// (a tile write names the boards whose tiles it changed). Watched queries use it to re-run only
// when their own rows may have changed.

#include <QHash>
#include <QSet>
#include <QString>

#include <initializer_list>
#include <optional>

namespace kivoru {

class TableChanges {
public:
    // Rows of the table may have changed anywhere.
    void addWhole(const QString &table);
    // Only rows under these keys changed (no key at all: the write changed nothing watched by key).
    void addKeys(const QString &table, const QSet<QString> &keys);
    void merge(const TableChanges &other);

    bool isEmpty() const { return m_entries.isEmpty(); }
    void clear() { m_entries.clear(); }
    QSet<QString> tables() const;
    // True when a write may have changed rows of `table`; with a key, rows under that key.
    bool touches(const QString &table, const std::optional<QString> &key = std::nullopt) const;

private:
    struct Entry {
        bool whole = false;
        QSet<QString> keys;
    };
    QHash<QString, Entry> m_entries;
};

// What a watched query reads: tables, each whole or narrowed to one key.
class WatchScope {
public:
    WatchScope() = default;
    // Every row of these tables.
    WatchScope(const QSet<QString> &tables);
    WatchScope(std::initializer_list<QString> tables) : WatchScope(QSet<QString>(tables)) {}
    // Only the rows of `table` under `key`.
    static WatchScope keyed(const QString &table, const QString &key);

    bool affectedBy(const TableChanges &changes) const;
    // A stable text for sharing one query among its listeners.
    QString describe() const;

private:
    QHash<QString, std::optional<QString>> m_tables;
};

} // namespace kivoru
