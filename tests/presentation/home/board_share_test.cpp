/*
 * Checks how an export reaches a file the user picks: the text goes to a file in the temporary
 * folder, a save dialog is asked for a destination, and the result comes back as a ShareOutcome.
 * The dialog is passed in as a function, so each test answers it with a fixed path or with
 * nothing. Both the temporary folder and the destination lie in folders made for the test, and
 * failures are expected to show in the window's snack bar as well as in the outcome.
 */
#include "presentation/home/board_share.h"

#include "core/json.h"

#include "home_tools_fixture.h"
#include "presentation/widgets/snack_bar.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace kivoru {
namespace {

using test::HomeToolsFixture;
using test::runTask;

// Points the temporary folder elsewhere for the test's span.
class ScopedTempDir {
public:
    // The old value is saved in the initialiser, before the body overwrites it. Qt on Unix takes
    // QDir::tempPath() from TMPDIR, so the change reaches code that asks Qt for the folder.
    explicit ScopedTempDir(const QString &path) : m_previous(qgetenv("TMPDIR"))
    {
        qputenv("TMPDIR", path.toLocal8Bit());
    }
    ~ScopedTempDir() { qputenv("TMPDIR", m_previous); }

private:
    QByteArray m_previous;
};

class BoardShareTest : public HomeToolsFixture {
protected:
    ShareOutcome share(const SaveFileDialog &dialog, const QString &text = QStringLiteral("{\"a\": 1}"))
    {
        // None of the tests expects this value, so a task that ended without answering could not
        // pass for a real outcome.
        ShareOutcome outcome = ShareOutcome::abandoned;
        BoardShare sharing(AppLanguage::en, dialog);
        // The lambda takes everything as parameters instead of captures, because a coroutine's
        // frame keeps its parameters but not the lambda object that would hold the captures. The
        // outcome is a reference to a local, so the task has to finish before this function
        // returns.
        runTask([](BoardShare &s, QWidget *w, QString t, ShareOutcome &out) -> QCoro::Task<> {
            out = co_await s.shareJson(w, t, QStringLiteral("kivoru_test.json"));
        }(sharing, &window, text, outcome));
        return outcome;
    }
    QString message() const { return SnackBar::current(&window) ? SnackBar::current(&window)->message() : QString(); }

    // The order matters: the folder must exist before TMPDIR is pointed at it, and TMPDIR is put
    // back before the folder is removed.
    QTemporaryDir temp;
    ScopedTempDir tempDir{temp.path()};
    QTemporaryDir chosenFolder;
};

TEST_F(BoardShareTest, SaveAsIsSeededWithTheFileNameAndGetsTheExport)
{
    QString suggested;
    const QString destination = QDir(chosenFolder.path()).filePath(QStringLiteral("mine.json"));
    EXPECT_EQ(share(
                  [&](QWidget *, const QString &, const QString &seed) {
                      suggested = seed;
                      return std::optional<QString>(destination);
                  },
                  QStringLiteral("{\"name\": \"לוח\"}")),
              ShareOutcome::saved);
    // Only the file name is compared; the folder that the dialog is seeded with is left open.
    EXPECT_EQ(QFileInfo(suggested).fileName(), QStringLiteral("kivoru_test.json"));
    QFile saved(destination);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The Hebrew name shows that the text reaches the file as UTF-8 and comes back unchanged.
    EXPECT_EQ(QString::fromUtf8(saved.readAll()), QStringLiteral("{\"name\": \"לוח\"}"));
    EXPECT_EQ(message(), QString());
}

TEST_F(BoardShareTest, ADismissedDialogLeavesTheTemporaryFile)
{
    EXPECT_EQ(share([](QWidget *, const QString &, const QString &) { return std::optional<QString>(); }),
              ShareOutcome::dismissed);
    // The export is written whether or not a destination is chosen, and dismissing the dialog does
    // not remove it.
    EXPECT_TRUE(QFile::exists(QDir(temp.path()).filePath(QStringLiteral("kivoru_test.json"))));
    EXPECT_EQ(message(), QString());
}

TEST_F(BoardShareTest, FailuresShowAMessageInsteadOfEndingSilently)
{
    struct Case {
        const char *name;
        bool brokenTemp;
        QString destination;
        QString expected;
    };
    // The folder "gone" is never created, so no file can be opened for writing at this path.
    const QString missingFolder = QDir(chosenFolder.path()).filePath(QStringLiteral("gone/x.json"));
    for (const Case &c : std::vector<Case>{
             {"unwritable temporary folder", true, missingFolder,
              QStringLiteral("The export file could not be made. Please try again.")},
             {"unwritable destination", false, missingFolder,
              QStringLiteral("The file could not be saved there. Please choose another place.")},
         }) {
        SCOPED_TRACE(c.name);
        // Lives for one round: its destructor restores the fixture's folder, so the second case
        // fails at the destination and not at the temporary file.
        std::optional<ScopedTempDir> broken;
        if (c.brokenTemp) {
            // A file where the temporary folder should be: nothing can be written inside it.
            const QString notAFolder = QDir(temp.path()).filePath(QStringLiteral("not-a-folder"));
            QFile blocker(notAFolder);
            // Opening for writing creates the file, and it stays on disk after the QFile is closed
            // at the end of this block.
            ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
            broken.emplace(notAFolder);
        }
        bool asked = false;
        EXPECT_EQ(share([&](QWidget *, const QString &, const QString &) {
                      asked = true;
                      return std::optional<QString>(c.destination);
                  }),
                  ShareOutcome::failed);
        // With a broken temporary folder the failure comes before the dialog, so the user is not
        // asked for a place that could not be filled.
        EXPECT_EQ(asked, !c.brokenTemp);
        EXPECT_EQ(message(), c.expected);
        EXPECT_FALSE(QFile::exists(c.destination));
    }
}

TEST_F(BoardShareTest, ExportAllSavesEveryExportableBoard)
{
    add(test::namedBoard(QStringLiteral("food"), QStringLiteral("Food")));
    // The locked board is the one that must be missing from the export.
    add(test::namedBoard(QStringLiteral("kb"), QStringLiteral("Keys"), {.isLocked = true}));
    const QString destination = QDir(chosenFolder.path()).filePath(QStringLiteral("all.json"));
    QString suggested;
    BoardShare sharing(AppLanguage::en, [&](QWidget *, const QString &, const QString &seed) {
        suggested = seed;
        return std::optional<QString>(destination);
    });
    ShareOutcome outcome = ShareOutcome::failed;
    // The repositories go in by reference, through pointers that last until the end of this whole
    // statement, and so for as long as runTask is running.
    runTask([](BoardShare &s, QWidget *w, BoardRepository &b, TileRepository &t, ShareOutcome &out) -> QCoro::Task<> {
        out = co_await s.exportAllBoards(w, b, t);
    }(sharing, &window, *boards(), *container.read(tileRepositoryProvider), outcome));
    EXPECT_EQ(outcome, ShareOutcome::saved);
    EXPECT_TRUE(QFileInfo(suggested).fileName().startsWith(QStringLiteral("kivoru_export_")));
    QFile saved(destination);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const Json document = Json::parse(saved.readAll().toStdString());
    // One of the two stored boards is left. This is an assertion because the next line reads the
    // first entry.
    ASSERT_EQ(document["boards"].size(), 1u);
    EXPECT_EQ(document["boards"][0]["board"]["id"], "food");
}

} // namespace
} // namespace kivoru
