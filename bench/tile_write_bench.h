#pragma once

// What the benches of tile writes share: running a coroutine to its end on the benchmark's
// thread, and the baseline they are measured against — every column of every tile written by
// id with one prepared statement in one raw transaction.

#include "data/database/app_database.h"
#include "data/models/tile_mapper.h"

#include "event_loop_wait.h"

#include <QCoro/QCoroTask>

#include <exception>
#include <vector>

// Runs the task to its end in the event loop; rethrows what it threw.
inline void runBenchTask(QCoro::Task<> task)
{
    bool done = false;
    std::exception_ptr failure;
    auto runner = [](QCoro::Task<> inner, bool &finished, std::exception_ptr &error) -> QCoro::Task<> {
        try {
            co_await std::move(inner);
        } catch (...) {
            error = std::current_exception();
        }
        finished = true;
    }(std::move(task), done, failure);
    waitFor([&done] { return done; });
    if (failure)
        std::rethrow_exception(failure);
}

inline void writeTilesRaw(kivoru::AppDatabase &db, const std::vector<kivoru::TileEntity> &tiles)
{
    using namespace kivoru;
    awaitFuture(db.transaction([&tiles](DatabaseSession &session) {
        const ColumnValues columns = TileEntityMapper::toCompanion(tiles.front()).toColumns();
        QString sql = QStringLiteral("UPDATE tiles SET ");
        for (std::size_t i = 0; i < columns.size(); ++i)
            sql += (i ? QStringLiteral(", \"") : QStringLiteral("\"")) + columns[i].column + QStringLiteral("\" = ?");
        sql += QStringLiteral(" WHERE id = ?");
        sqlite::Statement update = session.connection().prepare(sql);
        for (const TileEntity &tile : tiles) {
            const ColumnValues values = TileEntityMapper::toCompanion(tile).toColumns();
            std::vector<sqlite::Value> arguments;
            arguments.reserve(values.size() + 1);
            for (const ColumnWrite &value : values)
                arguments.push_back(std::get<sqlite::Value>(value.value));
            arguments.emplace_back(tile.id);
            update.bindAll(arguments);
            update.run();
            update.reset();
        }
    }));
}
