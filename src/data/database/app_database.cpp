/*
 * Joins a database connection to the change notices and the lazily made table descriptors of one
 * store. The connection calls back into prepareSchema to set up the file, and its update listener
 * publishes changes to the notices, whose callback queues tablesUpdated to this object's thread.
 * Queries and statements go through run as work that owns its SQL and arguments.
 */
#include "data/database/app_database.h"

#include "core/thread_handoff.h"

#include <QMetaObject>

namespace kivoru {

AppDatabase::AppDatabase() : AppDatabase(openConnection()) {}

AppDatabase::AppDatabase(std::unique_ptr<DatabaseConnection> connection) : m_connection(std::move(connection))
{
    // Installed before any work can be queued, because the first work opens the file and needs the
    // schema.
    m_connection->setSetup(
        [this](const sqlite::Connection &handle, int storedVersion) { prepareSchema(handle, storedVersion); });
    // The queued call is dropped if this object is gone by the time it would run.
    m_notices = std::make_shared<ChangeNotices>(m_connection.get(), [this](const TableChanges &changes) {
        QSet<QString> tables = changes.tables();
        markHandoffSent();
        QMetaObject::invokeMethod(
            this,
            [this, tables = std::move(tables)] {
                markHandoffReceived();
                Q_EMIT tablesUpdated(tables);
            },
            Qt::QueuedConnection);
    });
    // The listener shares ownership of the notices, so they live at least as long as it does.
    m_connection->setUpdateListener([notices = m_notices](const TableChanges &changes) { notices->publish(changes); });
}

AppDatabase::~AppDatabase()
{
    // Notices stop first: their callback captures this object, and closing still lets queued
    // writes finish.
    m_notices->shutdown();
    close();
}

void AppDatabase::close()
{
    m_connection->close();
    m_notices->storeClosed();
}

const BoardsTable &AppDatabase::boards() const
{
    return lazyTable(m_boards);
}
const TilesTable &AppDatabase::tiles() const
{
    return lazyTable(m_tiles);
}
const UndoEntriesTable &AppDatabase::undoEntries() const
{
    return lazyTable(m_undoEntries);
}
const UserSettingsTableTable &AppDatabase::userSettingsTable() const
{
    return lazyTable(m_userSettingsTable);
}
const WordEntriesTable &AppDatabase::wordEntries() const
{
    return lazyTable(m_wordEntries);
}

MigrationStrategy AppDatabase::migration()
{
    // The callables capture this object, so the strategy must not outlive it.
    return MigrationStrategy{
        [this](Migrator &migrator) { onCreate(migrator); },
        [this](Migrator &migrator, int from, int to) { onUpgrade(migrator, from, to); },
    };
}

QFuture<sqlite::ResultSet> AppDatabase::select(const QString &sql, std::vector<sqlite::Value> arguments)
{
    return run(
        [sql, arguments = std::move(arguments)](DatabaseSession &session) { return session.select(sql, arguments); });
}

QFuture<int> AppDatabase::execute(const QString &sql, std::vector<sqlite::Value> arguments)
{
    return run(
        [sql, arguments = std::move(arguments)](DatabaseSession &session) { return session.execute(sql, arguments); });
}

void AppDatabase::prepareSchema(const sqlite::Connection &connection, int storedVersion)
{
    if (storedVersion == currentSchemaVersion)
        return;
    // One transaction for the whole set-up and the new version: a failure half way leaves the
    // file exactly as it was, so that a later program can still upgrade it.
    const MigrationStrategy strategy = migration();
    Migrator migrator(connection);
    SqlTransaction transaction(connection);
    // SQLite reports user_version 0 for a new file. Every other version goes to the upgrade, so a
    // stored 44 arrives there as from 44, to 43.
    if (storedVersion == 0)
        strategy.onCreate(migrator);
    else
        strategy.onUpgrade(migrator, storedVersion, currentSchemaVersion);
    connection.executeScript(QStringLiteral("PRAGMA user_version = %1;").arg(currentSchemaVersion));
    transaction.commit();
}

InspectAppDatabase::InspectAppDatabase() : AppDatabase(createConnection(true)) {}

} // namespace kivoru
