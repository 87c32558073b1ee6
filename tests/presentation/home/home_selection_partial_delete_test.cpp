/*
 * Drives the selection controller's delete against a store in which triggers make the deletion of
 * chosen boards fail, then checks what is still stored, pushed, selected and shown. Boards are
 * stored and the home unlocked before each fixture test; the refusals have to be in place before
 * the delete is confirmed. The confirming helper returns once the closing message is up, so the
 * checks after it read a finished run. The last test needs no fixture and looks up the failure
 * message by language and count.
 */
#include "presentation/home/home_selection.h"

#include "core/l10n/app_localizations.h"
#include "data/database/app_database.h"
#include "data/providers/database_providers.h"
#include "home_tools_fixture.h"
#include "presentation/widgets/snack_bar.h"

#include <QCoro/QCoroFuture>

namespace kivoru {
namespace {

// Deleting several boards where the store refuses some of them.
class HomeSelectionPartialDeleteTest : public test::HomeToolsFixture {
protected:
    void SetUp() override
    {
        for (const char *id : {"a", "b", "c"})
            add(test::namedBoard(QString::fromLatin1(id), QString::fromLatin1(id).toUpper()));
        // An unlocked home is a precondition: boards cannot be picked while it is locked.
        container.read(homeLockProvider.notifier())->setState(false);
        // The boards reach the controller through the container, so selecting before all three
        // have arrived could leave some out.
        ASSERT_TRUE(test::waitUntil([&] { return controller.selectableIds().size() == 3; }));
    }

    // The store refuses to delete these boards from now on.
    void refuseDeleting(const QStringList &ids)
    {
        for (const QString &id : ids) {
            // Deleting a board sets its deleted_at column, so the trigger watches that update and
            // not a DELETE. The id goes into both the trigger's name and its condition: "b" gives
            // refuse_b and OLD.id = 'b', which lets several triggers stand side by side.
            const QString sql = QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE UPDATE OF deleted_at ON boards "
                                               "WHEN OLD.id = '%1' BEGIN SELECT RAISE(ABORT, 'refused'); END")
                                    .arg(id);
            // Pointer and statement are by-value parameters, so the coroutine's frame owns its own
            // copies.
            test::runTask([](std::shared_ptr<AppDatabase> database, QString statement) -> QCoro::Task<> {
                co_await database->execute(statement);
            }(container.read(databaseProvider), sql));
        }
    }

    void confirmDeleting()
    {
        controller.deleteSelected();
        ASSERT_TRUE(test::waitUntil([&] { return openDialog() != nullptr; }));
        dialogButton(QStringLiteral("confirm"))->click();
        // The run ends with its message.
        ASSERT_TRUE(test::waitUntil([&] { return SnackBar::current(&window) != nullptr; }));
    }

    // As a member of the derived class it is built after the fixture's container and window and
    // destroyed before them.
    HomeSelectionController controller{container, &window};
};

TEST_F(HomeSelectionPartialDeleteTest, TheFailuresAreToldAndOnlyTheBoardsStillThereStaySelected)
{
    window.show();
    // The opening board is the one whose deletion succeeds, so the setting has to be cleared.
    setOpeningBoard(QStringLiteral("a"));
    refuseDeleting({QStringLiteral("b"), QStringLiteral("c")});
    controller.enterSelectionMode();
    controller.selectAll();
    // Copied now because the delete shrinks the selection.
    const std::vector<QString> order = controller.selectedIds();
    ASSERT_EQ(order.size(), 3u);
    // The expected rest keeps the selection's order: c, a, b would leave c, b.
    std::vector<QString> stillThere;
    for (const QString &id : order) {
        if (id != QStringLiteral("a"))
            stillThere.push_back(id);
    }

    confirmDeleting();

    EXPECT_FALSE(stored(QStringLiteral("a")));
    EXPECT_TRUE(stored(QStringLiteral("b")));
    EXPECT_TRUE(stored(QStringLiteral("c")));
    EXPECT_EQ(sync->pushed, std::vector<QString>{QStringLiteral("a")}) << "only the deleted board is pushed";
    // The deleted opening board is cleared even though others failed.
    EXPECT_TRUE(test::waitUntil([&] { return container.read(defaultBoardIdProvider) == std::nullopt; }));
    EXPECT_TRUE(controller.selectionMode());
    EXPECT_EQ(controller.selectedIds(), stillThere) << "in the order of the selection";
    ASSERT_TRUE(SnackBar::current(&window));
    EXPECT_EQ(SnackBar::current(&window)->message(), QStringLiteral("2 boards could not be deleted"));
}

TEST_F(HomeSelectionPartialDeleteTest, OneFailureKeepsTheOpeningBoardThatWasNotDeleted)
{
    window.show();
    // The reverse case: the opening board is the refused one, so its setting has to survive.
    setOpeningBoard(QStringLiteral("c"));
    refuseDeleting({QStringLiteral("c")});
    controller.enterSelectionMode();
    controller.selectAll();

    confirmDeleting();

    EXPECT_FALSE(stored(QStringLiteral("a")));
    EXPECT_FALSE(stored(QStringLiteral("b")));
    EXPECT_EQ(controller.selectedIds(), std::vector<QString>{QStringLiteral("c")});
    ASSERT_TRUE(SnackBar::current(&window));
    EXPECT_EQ(SnackBar::current(&window)->message(), QStringLiteral("A board could not be deleted"));
    // A change that must not happen cannot be waited for; running the pending events gives a late
    // clearing the chance to show up.
    test::processPendingEvents();
    EXPECT_EQ(container.read(defaultBoardIdProvider), QStringLiteral("c"));
}

// The message in every language, with the count where the language's form shows it.
TEST(HomeBoardsDeleteFailedTextTest, EveryLanguageHasTheCountedForms)
{
    struct Case {
        const char *language;
        std::int64_t count;
        QString text;
    };
    // Arabic has a dual and separate plurals for 3 to 10 and for 11 to 99, so 2, 4 and 11 each
    // reach a different form. The dual and the singulars carry no digit.
    const Case cases[] = {
        {"en", 1, QStringLiteral("A board could not be deleted")},
        {"en", 4, QStringLiteral("4 boards could not be deleted")},
        {"he", 1, QStringLiteral("לא ניתן היה למחוק לוח אחד")},
        {"he", 4, QStringLiteral("לא ניתן היה למחוק 4 לוחות")},
        {"ar", 2, QStringLiteral("تعذر حذف لوحتين")},
        {"ar", 4, QStringLiteral("تعذر حذف 4 لوحات")},
        {"ar", 11, QStringLiteral("تعذر حذف 11 لوحة")},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(lookupAppLocalizations(QString::fromLatin1(c.language))->homeBoardsDeleteFailed(c.count), c.text)
            << c.language << " " << c.count;
    }
}

} // namespace
} // namespace kivoru
