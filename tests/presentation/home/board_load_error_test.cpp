/*
 * Fails the board lists of the home on purpose and checks what the user then sees, and what the
 * reset offered by the error view does to the database. The first fixture starts the home with one
 * list provider overridden by an error, then looks into the sections for the error view and into
 * the debug log for its entry. The second puts the error view alone on a routed page over a small
 * filled database, answers the reset question and compares row counts, location, log and snack
 * bar. The debug log is shared by the whole process, so a test that counts its entries clears it
 * first.
 */
#include "home_screen_fixture.h"
#include "home_tools_fixture.h"

#include "data/database/app_database.h"
#include "data/providers/database_providers.h"
#include "data/services/debug_log_service.h"
#include "presentation/home/board_load_error.h"
#include "presentation/home/section_expand_notifier.h"
#include "presentation/router/router.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/widgets/snack_bar.h"
#include "support/bounded_task.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <map>
#include <stdexcept>

namespace kivoru {
namespace {

using test::processPendingEvents;
using test::waitUntil;

// Matches on the start of the message only, so the error text that may follow does not matter.
int loadErrorLogEntries()
{
    int count = 0;
    for (const DebugLogEntry &entry : DebugLogService::shared().entries())
        count += entry.message.startsWith(QStringLiteral("Board load stream error")) ? 1 : 0;
    return count;
}

// A value already in the error state: a provider overridden with it fails at once, without a
// damaged database. The developer mode test looks for this same text in the error view.
AsyncValue<BoardList> failedList()
{
    return AsyncValue<BoardList>::error(
        std::make_exception_ptr(std::runtime_error("database disk image is malformed")));
}

class BoardLoadErrorSectionsTest : public test::HomeScreenFixture {
protected:
    // Searches all descendants by object name and gives null when no such section is built. Look
    // it up again after a rebuild instead of keeping the pointer.
    QWidget *section(const QString &id) const
    {
        return home()->sections()->findChild<QWidget *>(QStringLiteral("home-section-") + id);
    }
    // Compares with the English text, so the answer means something only while the home is shown
    // in English. The English title expected next to it confirms that.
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
    // The failing provider is held by address, so it has to be one of the global providers, which
    // outlive the table.
    struct Case {
        const char *name;
        const StreamProvider<BoardList> *failing;
        std::vector<QString> failedSections;
        std::vector<QString> fineSections;
    };
    // Own boards and templates each serve as the healthy section of the other's case, which shows
    // that an error stays in the section its list feeds.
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
        // All cases share one test body, so the home of the round before is taken down by hand.
        // The first round does this before it has started a home, and gtest calls TearDown once
        // more after the body, so it has to bear repeated calls.
        TearDown();
        // Cleared between the old home's end and the new one's start, so that the count at the end
        // of the round covers this home alone.
        DebugLogService::shared().clear();
        // Assigned, not appended: the override of the round before must not stay, or two lists
        // would fail at once. It has to be in place before start().
        extraOverrides = {c.failing->overrideWithValue(failedList())};
        start();
        ASSERT_TRUE(home());
        const std::shared_ptr<SectionExpandNotifier> expand = container->read(sectionExpandProvider.notifier());
        // toggle() flips the state, so a section that is already expanded is skipped; toggling it
        // would close it.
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
        // The sections are built once more after the lock has changed. The count must stay at one
        // entry for each failed section, which is 1 in all four cases; logging on each build would
        // give more.
        setLocked(false);
        home()->sections()->rebuildNow();
        EXPECT_EQ(loadErrorLogEntries(), int(c.failedSections.size()));
    }
}

TEST_F(BoardLoadErrorSectionsTest, DeveloperModeShowsTheErrorItself)
{
    extraOverrides = {userBoardsProvider.overrideWithValue(failedList())};
    start();
    // Switched on while the home is already showing the error, so the test covers the change to
    // developer mode and not just a start in it.
    container->read(devModeProvider.notifier())->setState(true);
    processPendingEvents();
    auto *error = section(SectionExpandNotifier::kMyBoards)->findChild<BoardLoadError *>();
    ASSERT_TRUE(error);
    ASSERT_TRUE(error->details());
    EXPECT_TRUE(error->details()->text().contains(QStringLiteral("database disk image is malformed")));
    // Tested with a mask, so other interaction flags may be set beside this one.
    EXPECT_TRUE(error->details()->textInteractionFlags() & Qt::TextSelectableByMouse);
}

// "Reset data" on a page of its own, under a router whose "/" is the start of the program.
struct ResetCase {
    // Also becomes part of the test's name, so it must be unique and hold only letters, digits and
    // spaces.
    const char *name;
    // The name of the dialog button to click, "confirm" or "cancel".
    const char *answer;
    // A trigger that makes one of the deletes fail.
    const char *refusal;
    // True expects all three tables to be empty afterwards, false expects the row counts from
    // before the click.
    bool deleted;
    // Where the router stands after the answer; "/home" means the page was not left.
    const char *location;
};

// gtest makes a new fixture object for each parameter, so a reset in one case cannot take rows
// away from the next.
class BoardLoadErrorResetTest : public test::HomeToolsFixture, public testing::WithParamInterface<ResetCase> {
protected:
    BoardLoadErrorResetTest()
    {
        add(test::namedBoard(QStringLiteral("a"), QStringLiteral("Food")));
        add(test::namedBoard(QStringLiteral("b"), QStringLiteral("Play")));
        // Both tiles lie on board "a" and none on "b", so the reset also meets a board without
        // tiles.
        for (const char *id : {"t1", "t2"}) {
            TileEntity tile;
            tile.id = QString::fromLatin1(id);
            tile.boardId = QStringLiteral("a");
            tile.wordHebrew = QStringLiteral("word");
            test::runWithin(container.read(tileRepositoryProvider)->createTile(std::move(tile)));
        }
        // Gives the third table a row as well; if it were empty, a reset that forgot it would go
        // unnoticed.
        runSql(QStringLiteral("INSERT INTO undo_entries (id, board_id, sequence_number, action_type, action_label, "
                              "before_snapshot, after_snapshot, created_at) VALUES ('u1', 'a', 1, 'edit', 'Edit', "
                              "'{}', '{}', 1)"));
        // The "/home" builder captures this to reach the container, so the router must not outlive
        // the fixture.
        RouterConfig config;
        config.routes = {
            {.path = "/", .builder = [](const RouteState &) { return new QLabel(QStringLiteral("start")); }},
            {.path = "/home",
             .builder =
                 [this](const RouteState &) {
                     return new BoardLoadError(container, std::make_exception_ptr(std::runtime_error("broken")));
                 }},
        };
        // Starting away from "/" makes an arrival there proof that the reset navigated.
        config.initialLocation = QStringLiteral("/home");
        router = std::make_unique<Router>(std::move(config));
        auto *column = new QVBoxLayout(&window);
        column->addWidget(router->view());
        window.show();
        processPendingEvents();
    }
    // Runs before the base class destroys the window and the container. Deleting the view also
    // removes it from its parent, so the window does not delete it a second time.
    ~BoardLoadErrorResetTest() override
    {
        // The pages go with the view, before the router that made them.
        delete router->view();
        router.reset();
        processPendingEvents();
    }
    void runSql(const QString &sql)
    {
        // The lambda captures nothing and takes its values as parameters, because a coroutine
        // copies its parameters into its own frame, while captures would stay behind in the lambda
        // object.
        test::runWithin([](std::shared_ptr<AppDatabase> database, QString statement) -> QCoro::Task<> {
            co_await database->execute(statement);
        }(container.read(databaseProvider), sql));
    }
    int rows(const QString &table)
    {
        // Starts at -1, so a query that delivered nothing cannot pass for an empty table.
        int count = -1;
        test::runWithin([](std::shared_ptr<AppDatabase> database, QString name, int &out) -> QCoro::Task<> {
            // SQL cannot bind a table name as a parameter, so it is joined into the text; pass
            // only fixed names.
            const sqlite::ResultSet result = co_await database->select(QStringLiteral("SELECT COUNT(*) FROM ") + name);
            out = int(result.row(0).columnInt64(0));
        }(container.read(databaseProvider), table, count));
        return count;
    }
    // One map for all tables lets a single comparison show that either everything or nothing was
    // deleted.
    std::map<QString, int> allRows()
    {
        return {{QStringLiteral("tiles"), rows(QStringLiteral("tiles"))},
                {QStringLiteral("boards"), rows(QStringLiteral("boards"))},
                {QStringLiteral("undo_entries"), rows(QStringLiteral("undo_entries"))}};
    }
    static int resetFailures()
    {
        int count = 0;
        for (const DebugLogEntry &entry : DebugLogService::shared().entries())
            count += entry.message.startsWith(QStringLiteral("Resetting the board data failed")) &&
                             entry.level == QStringLiteral("error")
                         ? 1
                         : 0;
        return count;
    }

    std::unique_ptr<Router> router;
};

// Cancelled, the question changes nothing; confirmed, every board, tile and undo step goes
// and the program starts over at "/"; a delete that fails undoes the whole reset, is logged,
// says the change was not saved and stays on the page.
TEST_P(BoardLoadErrorResetTest, ResetDataDeletesAllOrNothing)
{
    const ResetCase &c = GetParam();
    // The trigger is added after the constructor has filled the tables and acts on deletes only,
    // so it first matters when the reset runs.
    if (c.refusal)
        runSql(QString::fromLatin1(c.refusal));
    // These counts must be above zero: with empty tables, a full reset and an undone one would
    // look the same.
    const std::map<QString, int> before = allRows();
    ASSERT_EQ(before.at(QStringLiteral("tiles")), 2);
    ASSERT_EQ(before.at(QStringLiteral("boards")), 2);
    ASSERT_EQ(before.at(QStringLiteral("undo_entries")), 1);
    DebugLogService::shared().clear();

    auto *view = qobject_cast<BoardLoadError *>(router->currentPage());
    ASSERT_TRUE(view);
    view->resetButton()->click();
    ASSERT_TRUE(waitUntil([&] { return openDialog() != nullptr; }));
    // Outside a language scope: Hebrew. The question's "Reset", not the button's "Reset data".
    EXPECT_EQ(dialogButton(QStringLiteral("confirm"))->text(), l10nFor(AppLanguage::he).homeResetDataConfirm());
    dialogButton(QString::fromLatin1(c.answer))->click();
    ASSERT_TRUE(waitUntil([&] { return openDialog() == nullptr; }));

    const bool failing = c.refusal != nullptr;
    // The reset goes on after the dialog has closed. In the refused cases the location is "/home"
    // from the start, so the snack bar is the sign that the attempt is over.
    ASSERT_TRUE(waitUntil([&] {
        return router->location() == QString::fromLatin1(c.location) && (!failing || SnackBar::current(&window));
    }));
    // A cancelled question meets the wait above at once; this gives a delete started by mistake a
    // chance to show.
    processPendingEvents();
    const std::map<QString, int> none = {
        {QStringLiteral("tiles"), 0}, {QStringLiteral("boards"), 0}, {QStringLiteral("undo_entries"), 0}};
    EXPECT_EQ(allRows(), c.deleted ? none : before);
    EXPECT_EQ(router->location(), QString::fromLatin1(c.location));
    EXPECT_EQ(resetFailures(), failing ? 1 : 0);
    SnackBar *shown = SnackBar::current(&window);
    if (failing) {
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->message(), l10nFor(AppLanguage::he).changeNotSaved()) << "outside a language scope";
    } else {
        EXPECT_EQ(shown, nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, BoardLoadErrorResetTest,
                         testing::Values(ResetCase{"cancelled", "cancel", nullptr, false, "/home"},
                                         ResetCase{"confirmed", "confirm", nullptr, true, "/"},
                                         // The tiles are already deleted when the boards refuse: the transaction puts
                                         // them back.
                                         ResetCase{"second delete refused", "confirm",
                                                   "CREATE TRIGGER refuse_board_delete BEFORE DELETE ON boards BEGIN "
                                                   "SELECT RAISE(ABORT, 'refused'); END",
                                                   false, "/home"},
                                         ResetCase{
                                             "last delete refused", "confirm",
                                             "CREATE TRIGGER refuse_undo_delete BEFORE DELETE ON undo_entries BEGIN "
                                             "SELECT RAISE(ABORT, 'refused'); END",
                                             false, "/home"}),
                         [](const testing::TestParamInfo<ResetCase> &info) {
                             // gtest allows only letters, digits and underscores here: "last
                             // delete refused" becomes "last_delete_refused".
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

} // namespace
} // namespace kivoru
