#include "home_screen_fixture.h"
#include "home_tools_fixture.h"

#include "data/database/app_database.h"
#include "data/providers/database_providers.h"
#include "data/services/debug_log_service.h"
#include "presentation/home/board_load_error.h"
#include "presentation/home/section_expand_notifier.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/widgets/snack_bar.h"

#include <QPushButton>

#include <stdexcept>

namespace kivoru {
namespace {

using test::processPendingEvents;
using test::waitUntil;

int loadErrorLogEntries()
{
    int count = 0;
    for (const DebugLogEntry &entry : DebugLogService::shared().entries())
        count += entry.message.startsWith(QStringLiteral("Board load stream error")) ? 1 : 0;
    return count;
}

AsyncValue<BoardList> failedList()
{
    return AsyncValue<BoardList>::error(
        std::make_exception_ptr(std::runtime_error("database disk image is malformed")));
}

class BoardLoadErrorSectionsTest : public test::HomeScreenFixture {
protected:
    QWidget *section(const QString &id) const
    {
        return home()->sections()->findChild<QWidget *>(QStringLiteral("home-section-") + id);
    }
    static bool showsNoBoards(QWidget *box)
    {
        for (QLabel *label : box->findChildren<QLabel *>())
            if (label->text() == l10nFor(AppLanguage::en).homeNoBoards())
                return true;
        return false;
    }
};

// A list that cannot be read shows the error view in the sections it feeds, never "No boards
// yet", and writes one log entry however often the home is rebuilt.
TEST_F(BoardLoadErrorSectionsTest, AFailedListShowsTheErrorViewAndNeverNoBoards)
{
    struct Case {
        const char *name;
        const StreamProvider<BoardList> *failing;
        std::vector<QString> failedSections;
        std::vector<QString> fineSections;
    };
    const Case cases[] = {
        {"own boards",
         &userBoardsProvider,
         {SectionExpandNotifier::kMyBoards},
         {SectionExpandNotifier::kTemplateBoards}},
        {"templates",
         &templateBoardsProvider,
         {SectionExpandNotifier::kTemplateBoards},
         {SectionExpandNotifier::kMyBoards}},
        {"pack boards",
         &kivoruPackBoardsProvider,
         {SectionExpandNotifier::kPackBoards},
         {SectionExpandNotifier::kMyBoards}},
        {"special boards",
         &specialBoardsProvider,
         {SectionExpandNotifier::kSpecialBoards},
         {SectionExpandNotifier::kMyBoards}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        DebugLogService::shared().clear();
        extraOverrides = {c.failing->overrideWithValue(failedList())};
        start();
        ASSERT_TRUE(home());
        const std::shared_ptr<SectionExpandNotifier> expand = container->read(sectionExpandProvider.notifier());
        for (const QString &id : c.failedSections)
            if (!expand->isExpanded(id))
                expand->toggle(id);
        home()->sections()->rebuildNow();
        processPendingEvents();
        for (const QString &id : c.failedSections) {
            QWidget *box = section(id);
            ASSERT_TRUE(box) << id.toStdString();
            auto *error = box->findChild<BoardLoadError *>();
            ASSERT_TRUE(error) << id.toStdString();
            EXPECT_EQ(error->titleLabel()->text(), "Something went wrong loading the boards");
            EXPECT_EQ(error->details(), nullptr) << "the error itself only in developer mode";
            EXPECT_FALSE(showsNoBoards(box));
        }
        for (const QString &id : c.fineSections) {
            QWidget *box = section(id);
            ASSERT_TRUE(box) << id.toStdString();
            EXPECT_EQ(box->findChild<BoardLoadError *>(), nullptr) << id.toStdString();
        }
        setLocked(false);
        home()->sections()->rebuildNow();
        EXPECT_EQ(loadErrorLogEntries(), int(c.failedSections.size()));
    }
}

TEST_F(BoardLoadErrorSectionsTest, DeveloperModeShowsTheErrorItself)
{
    extraOverrides = {userBoardsProvider.overrideWithValue(failedList())};
    start();
    container->read(devModeProvider.notifier())->setState(true);
    processPendingEvents();
    auto *error = section(SectionExpandNotifier::kMyBoards)->findChild<BoardLoadError *>();
    ASSERT_TRUE(error);
    ASSERT_TRUE(error->details());
    EXPECT_TRUE(error->details()->text().contains(QStringLiteral("database disk image is malformed")));
    EXPECT_TRUE(error->details()->textInteractionFlags() & Qt::TextSelectableByMouse);
}

class BoardLoadErrorResetTest : public test::HomeToolsFixture {
protected:
    BoardLoadErrorResetTest()
    {
        add(test::namedBoard(QStringLiteral("a"), QStringLiteral("Food")));
        add(test::namedBoard(QStringLiteral("b"), QStringLiteral("Play")));
        runSql(QStringLiteral("INSERT INTO undo_entries (id, board_id, sequence_number, action_type, action_label, "
                              "before_snapshot, after_snapshot, created_at) VALUES ('u1', 'a', 1, 'edit', 'Edit', "
                              "'{}', '{}', 1)"));
        window.show();
    }
    void runSql(const QString &sql)
    {
        test::runTask([](std::shared_ptr<AppDatabase> database, QString statement) -> QCoro::Task<> {
            co_await database->execute(statement);
        }(container.read(databaseProvider), sql));
    }
    int rows(const QString &table)
    {
        int count = -1;
        test::runTask([](std::shared_ptr<AppDatabase> database, QString name, int &out) -> QCoro::Task<> {
            const sqlite::ResultSet result = co_await database->select(QStringLiteral("SELECT COUNT(*) FROM ") + name);
            out = int(result.row(0).columnInt64(0));
        }(container.read(databaseProvider), table, count));
        return count;
    }
    // Presses "Reset data" and answers its question; ends when the question has closed.
    void reset(const QString &answer)
    {
        auto *view = new BoardLoadError(container, std::make_exception_ptr(std::runtime_error("broken")), &window);
        view->show();
        view->resetButton()->click();
        ASSERT_TRUE(waitUntil([&] { return openDialog() != nullptr; }));
        dialogButton(answer)->click();
        ASSERT_TRUE(waitUntil([&] { return openDialog() == nullptr; }));
    }
};

TEST_F(BoardLoadErrorResetTest, ResetDataAsksFirstThenDeletesTheBoardsTilesAndUndoSteps)
{
    reset(QStringLiteral("cancel"));
    EXPECT_EQ(rows(QStringLiteral("boards")), 2) << "a cancelled question deletes nothing";
    EXPECT_EQ(rows(QStringLiteral("undo_entries")), 1);

    reset(QStringLiteral("confirm"));
    ASSERT_TRUE(waitUntil([&] { return rows(QStringLiteral("boards")) == 0; }));
    EXPECT_EQ(rows(QStringLiteral("tiles")), 0);
    EXPECT_EQ(rows(QStringLiteral("undo_entries")), 0);
}

// A store that refuses the delete loses nothing: the transaction is undone whole and the
// person is told.
TEST_F(BoardLoadErrorResetTest, AResetThatFailsKeepsEverythingAndSaysSo)
{
    runSql(QStringLiteral("CREATE TRIGGER refuse_board_delete BEFORE DELETE ON boards BEGIN "
                          "SELECT RAISE(ABORT, 'refused'); END"));
    reset(QStringLiteral("confirm"));
    ASSERT_TRUE(waitUntil([&] { return SnackBar::current(&window) != nullptr; }));
    EXPECT_EQ(rows(QStringLiteral("boards")), 2);
    EXPECT_EQ(rows(QStringLiteral("undo_entries")), 1);
    SnackBar *shown = SnackBar::current(&window);
    EXPECT_EQ(shown->message(), l10nFor(AppLanguage::he).homeResetDataFailed()) << "outside a language scope";
}

} // namespace
} // namespace kivoru
