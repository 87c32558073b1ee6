#pragma once

// The board settings over a real store: the real edit history, recording analytics, a sync
// service that counts pushes and settings in memory.

#include "data/database/app_database.h"
#include "data/database/undo_dao.h"
#include "data/providers/database_providers.h"
#include "presentation/board/board_providers.h"
#include "presentation/board_settings/board_settings_form.h"
#include "presentation/board_settings/board_settings_panel.h"
#include "presentation/home/home_tools_fixture.h"
#include "presentation/theme/localization_scope.h"
#include "support/bounded_task.h"

#include <QCoro/QCoroFuture>

namespace kivoru::test {

class BoardSettingsFixture : public HomeToolsFixture {
protected:
    BoardSettingsFixture() { setLocalizationScope(&window, QLocale(QStringLiteral("en"))); }

    // The board as the form sees it: the stream's latest value.
    BoardEntityPtr shown(const QString &id) { return container.read(boardProvider(id)).valueOr(nullptr); }
    // Waits until the stream shows a board for which `holds` is true.
    bool waitForBoard(const QString &id, const std::function<bool(const BoardEntity &)> &holds)
    {
        return waitUntil([&] {
            const BoardEntityPtr board = shown(id);
            return board && holds(*board);
        });
    }
    // How many history entries the board has (none undone).
    std::int64_t entries(const QString &id)
    {
        const std::shared_ptr<UndoDao> dao = container.read(undoDaoProvider);
        return valueWithin([](std::shared_ptr<UndoDao> source, QString boardId) -> QCoro::Task<std::int64_t> {
                   const std::int64_t next = co_await source->nextSequence(boardId);
                   co_return next;
               }(dao, id)) -
               1;
    }
    // From now on every history entry fails to be stored, as on a full disk.
    void failHistoryWrites()
    {
        const std::shared_ptr<AppDatabase> database = container.read(databaseProvider);
        runWithin([](std::shared_ptr<AppDatabase> db) -> QCoro::Task<> {
            co_await db->execute(QStringLiteral("CREATE TRIGGER fail_history BEFORE INSERT ON undo_entries "
                                                "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END"));
        }(database));
    }
    BoardSettingsPanel *openPanel(const QString &id, bool openingBoardOnly)
    {
        auto *panel = new BoardSettingsPanel(container, id, openingBoardOnly, &window);
        panel->resize(480, 700);
        window.show();
        panel->show();
        return panel;
    }
    BoardSettingsForm *openForm(const QString &id)
    {
        BoardSettingsPanel *panel = openPanel(id, false);
        EXPECT_TRUE(waitUntil([&] { return panel->pages()->state() == BoardSettingsPages::State::ready; }));
        return panel->pages()->form();
    }
};

} // namespace kivoru::test
