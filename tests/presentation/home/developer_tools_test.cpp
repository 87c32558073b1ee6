/*
 * Drives the developer tools behind the home title: the tap counter, the password check, the
 * database reset, the seeding of built-in boards and the log dialog. The first two are tested
 * alone; the rest use a fixture with a container, a store on disk and a window, and build the
 * tools from options that can replace the clock, the file dialog and the file removal. Work that
 * finishes later is awaited by a visible sign, such as a snack bar or a provider's value, before
 * its result is checked. The debug log is shared by the whole process, so the tests that count
 * entries clear it first.
 */
#include "presentation/home/developer_tools.h"

#include "data/database/app_database.h"
#include "data/database/database_connection.h"
#include "data/providers/database_providers.h"
#include "data/services/debug_log_service.h"
#include "home_tools_fixture.h"
#include "presentation/widgets/snack_bar.h"
#include "support/manual_ui_clock.h"

#include <QClipboard>
#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace kivoru {
namespace {

using test::HomeToolsFixture;
using test::runTask;
using test::waitUntil;

TEST(DevTapCounterTest, TheFifthQuickTapActsAndAPauseStartsAgain)
{
    // The counter reads the time through the callback, so the test moves `now` instead of
    // sleeping. Taps 1 to 4 come at 1000, 2999, 4998 and 6997. The next comes at 8997, exactly
    // 2000 later, and begins a new run; if the old run had gone on, it would have been the fifth
    // tap and returned true.
    qint64 now = 1000;
    DevTapCounter counter([&now] { return now; });
    // Taps 1 to 4 with less than 2 s between them, then a pause of 2 s after the fourth.
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(counter.tap());
        now += 1999;
    }
    now += 1;
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(counter.tap()) << i;
        now += 300;
    }
    EXPECT_TRUE(counter.tap());
    // The fifth tap starts a new run.
    EXPECT_EQ(counter.count(), 0);
    EXPECT_FALSE(counter.tap());
}

TEST(DeveloperPasswordTest, ComparedExactlyAndNeverMatchedWithoutOne)
{
    const QString password = QStringLiteral("Kivoru-Dev1");
    EXPECT_TRUE(developerPasswordMatches(password, password));
    for (const QString &typed :
         {QStringLiteral("kivoru-dev1"), QStringLiteral(" Kivoru-Dev1"), QStringLiteral("Kivoru-Dev1 "), QString()})
        EXPECT_FALSE(developerPasswordMatches(typed, password)) << typed.toStdString();
    // An unset password matches nothing, not even an equally empty input; otherwise a blank field
    // would be accepted in a build without one.
    EXPECT_FALSE(developerPasswordMatches(QString(), QString()));
    EXPECT_FALSE(developerPasswordMatches(QStringLiteral("anything"), QString()));
}

// Supplies the options the tests start from, with a clock they move by hand. The clock callback
// captures the fixture, so tools built from these options must not outlive it; here they are
// locals of the test bodies.
class DeveloperToolsTest : public HomeToolsFixture {
protected:
    DeveloperTools::Options options(const QString &password)
    {
        DeveloperTools::Options result;
        result.password = password;
        result.clock = [this] { return now; };
        // Answers as a cancelled dialog does, so no native file dialog can block a test.
        result.saveDialog = [](QWidget *, const QString &, const QString &) { return std::optional<QString>(); };
        return result;
    }
    // Taps are 200 ms apart, well under the 2 s that end a run. The clock moves on after the last
    // tap too, so consecutive calls join up: 4 taps and then 1 make a run of five.
    void tapTitle(DeveloperTools &tools, int times)
    {
        for (int i = 0; i < times; ++i) {
            tools.onTitleTapped();
            now += 200;
        }
    }

    qint64 now = 50'000;
};

TEST_F(DeveloperToolsTest, WithoutAPasswordInTheBuildDeveloperModeCannotBeEntered)
{
    window.show();
    DeveloperTools tools(container, &window, options(QString()));
    // Ten taps are two full runs, so neither the first nor a repeated one may open the prompt.
    tapTitle(tools, 10);
    EXPECT_EQ(openDialog(), nullptr);
    EXPECT_FALSE(container.read(devModeProvider));
    // Asking directly must be refused as well, not only by way of the taps.
    tools.promptPassword();
    EXPECT_EQ(openDialog(), nullptr);
    EXPECT_FALSE(container.read(devModeProvider));
}

TEST_F(DeveloperToolsTest, AWrongPasswordKeepsTheDialogAndTheRightOneWithEnterSwitchesOn)
{
    window.show();
    DeveloperTools tools(container, &window, options(QStringLiteral("Open-Sesame")));
    // Created while the mode is off, so the later checks show that the buttons follow the mode by
    // themselves.
    QWidget *buttons = tools.createHeaderButtons(&window);
    tapTitle(tools, 4);
    EXPECT_EQ(openDialog(), nullptr);
    tapTitle(tools, 1);
    ASSERT_TRUE(openDialog());
    auto *field = openDialog()->findChild<QLineEdit *>(QStringLiteral("password"));
    ASSERT_TRUE(field);
    EXPECT_EQ(field->echoMode(), QLineEdit::Password);
    // Differs from the password only in case. The dialog stays and keeps the text, so it can be
    // corrected.
    field->setText(QStringLiteral("open-sesame"));
    dialogButton(QStringLiteral("ok"))->click();
    ASSERT_TRUE(openDialog());
    EXPECT_EQ(openDialog()->findChild<QLabel *>(QStringLiteral("error"))->text(), QStringLiteral("Wrong password"));
    EXPECT_EQ(field->text(), QStringLiteral("open-sesame"));
    field->setText(QStringLiteral("Open-Sesame"));
    QTest::keyClick(field, Qt::Key_Return);
    // Switching on may finish after the key press, so the mode is awaited; switching off below
    // takes effect before tapTitle returns.
    ASSERT_TRUE(waitUntil([&] { return container.read(devModeProvider); }));
    EXPECT_EQ(openDialog(), nullptr);
    EXPECT_TRUE(buttons->isVisibleTo(&window));
    EXPECT_EQ(SnackBar::current(&window)->message(), QStringLiteral("Developer mode enabled"));

    // Five taps while it is on switch it off without asking.
    tapTitle(tools, 5);
    EXPECT_EQ(openDialog(), nullptr);
    EXPECT_FALSE(container.read(devModeProvider));
    EXPECT_FALSE(buttons->isVisibleTo(&window));
    EXPECT_EQ(SnackBar::current(&window)->message(), QStringLiteral("Developer mode turned off"));
}

TEST_F(DeveloperToolsTest, BuiltInBoardsSeedTheKeyboardAndRefreshFromTheBackend)
{
    DeveloperTools tools(container, &window, options(QString()));
    tools.seedBuiltinBoards();
    // The seeding may go on after the call returns, and its snack bar marks the end. Reading the
    // boards or the sync count sooner could find it half done.
    ASSERT_TRUE(waitUntil([&] { return SnackBar::current(&window) != nullptr; }));
    EXPECT_EQ(sync->builtinSyncs, 1);
    bool keyboard = false;
    for (const BoardEntityPtr &b : allBoards())
        keyboard = keyboard || b->isLocked;
    EXPECT_TRUE(keyboard);
    EXPECT_EQ(SnackBar::current(&window)->message(), QStringLiteral("Built-in boards updated"));
}

TEST_F(DeveloperToolsTest, TheResetClosesTheStoreBeforeRemovingItsFilesAndStartsOnANewOne)
{
    add(test::namedBoard(QStringLiteral("food"), QStringLiteral("Food")));
    // Holding the old database keeps it alive after the container drops it. Its state can then be
    // read at each removal, a late write can be tried on it, and the new one can't reuse its
    // address, which would spoil the inequality below.
    std::shared_ptr<AppDatabase> before = container.read(databaseProvider);
    const QString file = QDir(dataDirectory.path()).filePath(QStringLiteral("kivoru.sqlite"));
    ASSERT_TRUE(QFile::exists(file));
    std::vector<std::pair<QString, DatabaseState>> removals;
    DeveloperTools::Options setup = options(QString());
    setup.dataDirectory = dataDirectory.path();
    // Notes the database's state at the moment each file goes, then removes the file for real. A
    // state read after the reset would say nothing about the order.
    setup.removeFile = [&](const QString &path) {
        removals.emplace_back(QFileInfo(path).fileName(), before->state());
        return QFile::remove(path);
    };
    DeveloperTools tools(container, &window, setup);
    EXPECT_TRUE(tools.performReset());

    ASSERT_FALSE(removals.empty());
    EXPECT_EQ(removals.front().first, QStringLiteral("kivoru.sqlite"));
    for (const auto &[name, state] : removals)
        EXPECT_EQ(state, DatabaseState::closed) << name.toStdString();
    // A write still aimed at the old store fails instead of vanishing into a removed file.
    EXPECT_THROW(runTask([](std::shared_ptr<AppDatabase> db) -> QCoro::Task<> {
                     // The database comes in as a parameter, which the coroutine's frame keeps; a
                     // capture would live only as long as the lambda object.
                     co_await db->execute(QStringLiteral("DELETE FROM boards"));
                 }(before)),
                 DatabaseClosedError);
    // The container opens a new, empty store.
    EXPECT_NE(container.read(databaseProvider), before);
    EXPECT_FALSE(stored(QStringLiteral("food")));
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_EQ(SnackBar::current(&window)->message(), QStringLiteral("The database was reset."));
}

TEST_F(DeveloperToolsTest, AFileThatCannotBeRemovedIsReportedAsAnError)
{
    add(test::namedBoard(QStringLiteral("food"), QStringLiteral("Food")));
    DeveloperTools::Options setup = options(QString());
    setup.dataDirectory = dataDirectory.path();
    // Refuses each removal without touching the file, so the reset has to report false and go back
    // to the existing store.
    setup.removeFile = [](const QString &) { return false; };
    DeveloperTools tools(container, &window, setup);
    EXPECT_FALSE(tools.performReset());
    EXPECT_EQ(SnackBar::current(&window)->message(), QStringLiteral("Error: the database files could not be deleted."));
    // The store that stayed is opened again and still answers.
    EXPECT_TRUE(stored(QStringLiteral("food")));
}

TEST_F(DeveloperToolsTest, TheResetAsksFirstAndCancelKeepsEverything)
{
    window.show();
    add(test::namedBoard(QStringLiteral("food"), QStringLiteral("Food")));
    DeveloperTools::Options setup = options(QString());
    setup.dataDirectory = dataDirectory.path();
    DeveloperTools tools(container, &window, setup);
    tools.resetDatabase();
    ASSERT_TRUE(openDialog());
    EXPECT_EQ(openDialog()->findChild<QLabel *>(QStringLiteral("warning"))->text(),
              QStringLiteral("This will delete all the data on this device!"));
    dialogButton(QStringLiteral("cancel"))->click();
    ASSERT_TRUE(waitUntil([&] { return openDialog() == nullptr; }));
    // Lets whatever follows the answer run, so a reset started in spite of the cancel would show
    // when the store is read.
    test::processPendingEvents();
    EXPECT_TRUE(stored(QStringLiteral("food")));
}

TEST_F(DeveloperToolsTest, TheLogDialogCountsItsEntries)
{
    window.show();
    DebugLogService::shared().clear();
    DeveloperTools tools(container, &window, options(QString()));
    tools.showLog();
    ASSERT_TRUE(openDialog());
    EXPECT_EQ(openDialog()->findChild<QLabel *>(QStringLiteral("title"))->text(), QStringLiteral("Error log (0)"));
    EXPECT_TRUE(openDialog()->findChild<QLabel *>(QStringLiteral("noEntries")));
    EXPECT_FALSE(dialogButton(QStringLiteral("copyAll"))->isEnabled());
    dialogButton(QStringLiteral("close"))->click();
    // Lets the close finish, so that the next openDialog finds the new dialog.
    test::processPendingEvents();
    DebugLogService::shared().log(QStringLiteral("something broke"), std::nullopt, std::nullopt,
                                  QStringLiteral("error"));
    tools.showLog();
    ASSERT_TRUE(openDialog());
    EXPECT_EQ(openDialog()->findChild<QLabel *>(QStringLiteral("title"))->text(), QStringLiteral("Error log (1)"));
    dialogButton(QStringLiteral("clear"))->click();
    EXPECT_EQ(openDialog()->findChild<QLabel *>(QStringLiteral("title"))->text(), QStringLiteral("Error log (0)"));
}

// "Copy all" puts every entry on the clipboard, newest first, and says so for one second;
// "Clear" empties the log and the dialog shows "No entries" with both buttons off.
TEST_F(DeveloperToolsTest, TheLogDialogCopiesNewestFirstAndClears)
{
    using namespace std::chrono_literals;
    // Takes the place of real time for the snack bar, which then ends only through advance: 900 ms
    // leave it up, and 900 + 150 = 1050 ms are past its one second.
    test::ManualUiClock clock;
    window.show();
    DebugLogService::shared().clear();
    DebugLogService::shared().log(QStringLiteral("older step"));
    DebugLogService::shared().log(QStringLiteral("newer failure"), std::nullopt, std::nullopt, QStringLiteral("error"));
    DeveloperTools tools(container, &window, options(QString()));
    tools.showLog();
    ASSERT_TRUE(openDialog());
    const auto title = [] { return openDialog()->findChild<QLabel *>(QStringLiteral("title"))->text(); };
    EXPECT_EQ(title(), QStringLiteral("Error log (2)"));
    EXPECT_EQ(openDialog()->findChild<QLabel *>(QStringLiteral("noEntries")), nullptr);
    ASSERT_TRUE(dialogButton(QStringLiteral("copyAll"))->isEnabled());
    ASSERT_TRUE(dialogButton(QStringLiteral("clear"))->isEnabled());

    // Text left from before must not pass for the copy.
    QApplication::clipboard()->clear();
    dialogButton(QStringLiteral("copyAll"))->click();
    const QString copied = QApplication::clipboard()->text();
    const QList<DebugLogEntry> entries = DebugLogService::shared().entries();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(copied, entries[0].formatted() + QStringLiteral("\n\n") + entries[1].formatted());
    // The comparison above follows whatever order entries() has; this one ties that order to
    // newest first.
    EXPECT_LT(copied.indexOf(QStringLiteral("newer failure")), copied.indexOf(QStringLiteral("older step")));
    SnackBar *said = SnackBar::current(&window);
    ASSERT_TRUE(said);
    EXPECT_EQ(said->message(), QStringLiteral("Copied"));
    clock.advance(900ms);
    EXPECT_EQ(SnackBar::current(&window), said);
    clock.advance(150ms);
    EXPECT_EQ(SnackBar::current(&window), nullptr);

    dialogButton(QStringLiteral("clear"))->click();
    EXPECT_TRUE(DebugLogService::shared().entries().isEmpty());
    EXPECT_EQ(title(), QStringLiteral("Error log (0)"));
    EXPECT_TRUE(openDialog()->findChild<QLabel *>(QStringLiteral("noEntries")));
    EXPECT_FALSE(dialogButton(QStringLiteral("copyAll"))->isEnabled());
    EXPECT_FALSE(dialogButton(QStringLiteral("clear"))->isEnabled());
}

} // namespace
} // namespace kivoru
