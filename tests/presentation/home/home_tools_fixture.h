/*
 * Builds one provider container whose outside services are replaced by fakes that the fixture
 * holds as members, so a test sets or reads a member while the code under test goes through its
 * usual providers. Helpers run the repository's coroutines to their end and hand back plain
 * values, and others look for the open dialog among the application's widgets. The order of the
 * members matters: what the container's overrides use is declared before it, and what depends on
 * the container comes after it.
 */
#pragma once

// A home screen's surroundings for the board actions, the selection and the developer tools:
// a real store in a temporary data folder, analytics that record, a sync service that counts
// pushes, settings in memory, a patient list and a window to open dialogs over.

#include "data/providers/board_sync_providers.h"
#include "data/providers/media_providers.h"
#include "data/providers/repository_providers.h"
#include "data/providers/service_providers.h"
#include "data/providers/session_providers.h"
#include "data/providers/settings_providers.h"
#include "data/services/analytics_service.h"
#include "data/services/interim/interim_board_translation_service.h"
#include "domain/repositories/board_repository.h"
#include "domain/repositories/tile_repository.h"
#include "domain/services/board_sync_service.h"
#include "platform/provider_container.h"
#include "presentation/home/home_board_hooks.h"
#include "presentation/home/home_providers.h"
#include "presentation/widgets/dialog_barrier.h"
#include "support/boards.h"
#include "support/event_loop.h"
#include "support/fake_analytics_client.h"
#include "support/fake_user_settings_repository.h"
#include "support/run_task.h"
#include "support/scoped_data_directory.h"
#include "support/scripted_picture_backend.h"

#include <QAbstractButton>
#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace kivoru::test {

// Counts pushes and built-in refreshes; every push is requested, none is carried out.
class PushCountingSync : public BoardSyncService {
public:
    // Board ids in the order of the calls, with repeats kept, so tests can compare both order and
    // number.
    std::vector<QString> pushed;
    int builtinSyncs = 0;

    // The two general syncs return an empty report and leave no trace in the counters.
    QCoro::Task<SyncReport> syncAll() override { co_return SyncReport{}; }
    QCoro::Task<SyncReport> syncWorkspace(QString) override { co_return SyncReport{}; }
    QCoro::Task<> pushBoard(QString boardId) override
    {
        pushed.push_back(boardId);
        co_return;
    }
    QCoro::Task<SyncReport> syncBuiltinBoards() override
    {
        ++builtinSyncs;
        co_return SyncReport{};
    }
};

class HomeToolsFixture : public testing::Test {
protected:
    HomeToolsFixture()
    {
        window.resize(900, 700);
        // Member initialisers have run by now, so settingsWatch is already listening when these
        // first settings arrive.
        settings->deliver(UserSettings{});
    }

    // Returns the board as read back from the store, which may differ from the value passed in.
    BoardEntityPtr add(BoardEntity value)
    {
        // Copied first because the value is moved away on the next line.
        const QString id = value.id;
        runTask(boards()->createBoard(std::move(value)));
        return stored(id);
    }
    // Null when the repository finds no such board, which is how the tests recognise a deleted
    // one.
    BoardEntityPtr stored(const QString &id)
    {
        BoardEntityPtr found;
        // The result is written through a reference to a local, which is valid because runTask
        // returns only after the coroutine has finished.
        runTask([](std::shared_ptr<BoardRepository> repository, QString boardId, BoardEntityPtr &out) -> QCoro::Task<> {
            out = co_await repository->getBoardById(boardId);
        }(boards(), id, found));
        return found;
    }
    BoardRepository::Boards allBoards()
    {
        BoardRepository::Boards found;
        runTask([](std::shared_ptr<BoardRepository> repository, BoardRepository::Boards &out) -> QCoro::Task<> {
            out = co_await repository->getAllBoards();
        }(boards(), found));
        return found;
    }
    // Counts only capture calls with exactly this name; other kinds of recorded calls are passed
    // over.
    std::size_t captured(const QString &event) const
    {
        std::size_t count = 0;
        for (const FakeAnalyticsClient::Call &call : analytics->calls)
            count += call.kind == FakeAnalyticsClient::Kind::capture && call.name == event ? 1 : 0;
        return count;
    }
    std::shared_ptr<BoardRepository> boards() { return container.read(boardRepositoryProvider); }
    // Delivers fresh settings with only the opening board set, so values delivered earlier go back
    // to their defaults. It returns once the derived provider shows the id; without that wait a
    // test could act on the old value.
    void setOpeningBoard(const QString &id)
    {
        UserSettings value;
        value.defaultBoardId = id;
        settings->deliver(value);
        ASSERT_TRUE(waitUntil([&] { return container.read(defaultBoardIdProvider) == id; }));
    }

    // The button of that name in the open dialog, or null.
    static QAbstractButton *dialogButton(const QString &name)
    {
        // The list covers every widget of the application, including dialogs that are finished but
        // not yet destroyed, hence the isFinished check. A barrier without such a button is
        // skipped and the search goes on.
        for (QWidget *widget : QApplication::allWidgets()) {
            if (auto *barrier = qobject_cast<DialogBarrier *>(widget); barrier && !barrier->isFinished())
                if (auto *button = barrier->findChild<QAbstractButton *>(name))
                    return button;
        }
        return nullptr;
    }
    // Null when no unfinished dialog exists. With several open, which one is returned depends on
    // the order of Qt's widget list.
    static DialogBarrier *openDialog()
    {
        for (QWidget *widget : QApplication::allWidgets()) {
            if (auto *barrier = qobject_cast<DialogBarrier *>(widget); barrier && !barrier->isFinished())
                return barrier;
        }
        return nullptr;
    }

    // Declared first, so the folder is there before the container can open a store in it and goes
    // only after the container is destroyed.
    ScopedDataDirectory dataDirectory;
    ScopedAnalyticsReady ready{true};
    std::shared_ptr<FakeAnalyticsClient> analytics = std::make_shared<FakeAnalyticsClient>();
    std::shared_ptr<PushCountingSync> sync = std::make_shared<PushCountingSync>();
    std::shared_ptr<FakeUserSettingsRepository> settings = std::make_shared<FakeUserSettingsRepository>();
    // Read when patientsProvider is built; after a later change a test has to invalidate that
    // provider.
    std::vector<Patient> patients;
    AppLanguage language = AppLanguage::en;
    // The board translation; the interim one (always offline) unless a test sets one before
    // the first translation.
    std::shared_ptr<BoardTranslationService> translation;
    // The web picture search's backend.
    std::shared_ptr<ScriptedPictureBackend> pictureBackend = std::make_shared<ScriptedPictureBackend>();
    // Shares pictureBackend, which must therefore be declared before it.
    std::shared_ptr<ImageSearchService> imageSearch =
        std::make_shared<ImageSearchService>(pictureBackend, [] { return QStringLiteral("en"); });
    // Most overrides capture the fixture and read its members only when their provider is built,
    // so a test can still set a member before the first read. The analytics client and the
    // settings repository are taken when the container is constructed.
    ProviderContainer container{{
        analyticsServiceProvider.overrideWith(
            [client = analytics](Ref &) { return std::make_shared<AnalyticsService>(client); }),
        boardSyncServiceProvider.overrideWith([this](Ref &) -> std::shared_ptr<BoardSyncService> { return sync; }),
        userSettingsRepositoryProvider.overrideWithValue(settings),
        patientsProvider.overrideWith([this](Ref &) { return detail::readyTask<std::vector<Patient>>(patients); }),
        appLanguageProvider.overrideWith([this](Ref &) { return language; }),
        boardTranslationServiceProvider.overrideWith([this](Ref &) -> std::shared_ptr<BoardTranslationService> {
            if (translation)
                return translation;
            return std::make_shared<InterimBoardTranslationService>();
        }),
        imageSearchServiceProvider.overrideWith([this](Ref &) { return imageSearch; }),
    }};
    // The callback is empty on purpose: holding the subscription keeps the settings listened to
    // for as long as the fixture lives. It ends before the container does, being declared after
    // it.
    ProviderSubscription settingsWatch = container.listen(userSettingsProvider, [](const auto &, const auto &) {});
    // Declared last and so destroyed first, which takes its child widgets down while the container
    // still exists.
    QWidget window;
};

} // namespace kivoru::test
