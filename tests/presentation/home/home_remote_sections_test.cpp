/*
 * Checks how the home groups, orders, titles and refreshes the boards received from remote
 * controllers. Two plain tests call the ordering, grouping and e-mail functions directly; the rest
 * share a fixture that can put the sections widget into a shown window over a container with a
 * fake sign-in, a counting sync and in-memory preferences. A widget test stores its boards first
 * and then calls show(), which builds the sections and waits until the expected number is visible.
 * Only then does it look up a section by controller id, click its buttons or change provider
 * state, and wait for the widgets to follow.
 */
#include "presentation/home/home_remote_sections.h"

#include "data/providers/board_sync_providers.h"
#include "data/providers/repository_providers.h"
#include "data/providers/session_providers.h"
#include "data/providers/sync_providers.h"
#include "presentation/home/board_card.h"
#include "presentation/home/board_collection_view.h"
#include "presentation/home/home_providers.h"
#include "presentation/home/remote_controller_label_notifier.h"
#include "presentation/home/section_expand_notifier.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/widgets/dialog_barrier.h"
#include "presentation/widgets/help_bubble.h"
#include "presentation/widgets/progress_ring.h"
#include "support/boards.h"
#include "support/bounded_task.h"
#include "support/event_loop.h"
#include "support/fake_auth_service.h"
#include "support/in_memory_preferences.h"
#include "support/scoped_data_directory.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace kivoru {
namespace {

using test::InMemoryPreferences;
using test::ScopedPreferences;

// Finishes a full sync at once with a default report and counts it, so a test can tell from the
// number whether a click reached the service. Workspace syncs are answered but not counted.
class CountingSync : public BoardSyncService {
public:
    int fullSyncs = 0;
    QCoro::Task<SyncReport> syncAll() override
    {
        ++fullSyncs;
        co_return SyncReport{};
    }
    QCoro::Task<SyncReport> syncWorkspace(QString) override { co_return SyncReport{}; }
};

// A board received from the controller `from`, with the controller's e-mail when one is given.
BoardEntity received(const QString &id, const QString &from, const std::optional<QString> &email = std::nullopt,
                     int sortOrder = 0)
{
    BoardEntity board = test::namedBoard(id, QStringLiteral("Board ") + id);
    board.remoteRole = QStringLiteral("received");
    // The sender id is set even when `from` is empty, so a test that needs a board with no sender
    // at all has to reset the optional afterwards.
    board.remoteCounterpartUserId = from;
    board.remoteCounterpartEmail = email;
    board.sortOrder = sortOrder;
    return board;
}

class HomeRemoteSectionsTest : public testing::Test {
protected:
    HomeRemoteSectionsTest()
    {
        window.resize(900, 700);
        // The tests compare English texts such as "No boards yet", so the window's language is
        // fixed instead of following the machine.
        setLocalizationScope(&window, QLocale(QStringLiteral("en")));
    }
    ~HomeRemoteSectionsTest() override
    {
        // The widget goes first, while the window and the container it was built with still exist.
        // Events it leaves behind are then handled before the other members are destroyed.
        sections.reset();
        test::processPendingEvents();
    }

    // Writes through the repository of the same container that show() hands to the widget, so both
    // work on one store.
    void add(BoardEntity board)
    {
        test::runWithin(container.read(boardRepositoryProvider)->createBoard(std::move(board)));
    }
    // The sections widget in the window, once it shows `count` sections.
    HomeRemoteSections &show(std::size_t count)
    {
        // The widget has two owners, the unique_ptr and its Qt parent. That works because deleting
        // a child takes it off its parent, so the pointer has to let go before the window is
        // destroyed.
        sections = std::make_unique<HomeRemoteSections>(container, nullptr, &window);
        // Laid out in the window as the home lays it out: its sections get their room.
        if (!window.layout())
            new QVBoxLayout(&window);
        window.layout()->addWidget(sections.get());
        window.show();
        // Sections added to a shown parent appear on the next turn of the event loop.
        const auto allShown = [&] {
            // An entry that is still null or hidden counts as not shown, so the pointer is tested
            // before it is used.
            for (const auto &s : sections->sections())
                if (!s || !s->isVisible())
                    return false;
            return true;
        };
        // Both conditions belong to one wait: with a count of 4, three visible sections keep it
        // waiting, and so do four of which one is hidden. When time runs out the failure is
        // recorded and the test goes on with whatever is there.
        EXPECT_TRUE(test::waitUntil([&] { return sections->sections().size() == count && allShown(); }))
            << "sections on screen: " << sections->sections().size();
        return *sections;
    }
    RemoteControllerSection &section(const QString &id)
    {
        // A reference cannot stand for a missing section, so an unknown id throws, which
        // GoogleTest reports as a failure of the running test.
        RemoteControllerSection *found = sections->sectionFor(id);
        if (!found)
            throw std::runtime_error("no section of " + id.toStdString());
        return *found;
    }
    static DialogBarrier *openDialog()
    {
        // Searches every widget of the application, so the caller need not know the dialog's
        // parent. A barrier that has finished but is not yet deleted is still in this list and is
        // passed over; otherwise a wait for the dialog to close could not end until its deletion.
        for (QWidget *widget : QApplication::allWidgets())
            if (auto *barrier = qobject_cast<DialogBarrier *>(widget); barrier && !barrier->isFinished())
                return barrier;
        return nullptr;
    }
    void setLocked(bool locked) { container.read(homeLockProvider.notifier())->setState(locked); }

    // The order of these members matters. The container's initializer uses the fakes declared
    // above it, and since members are destroyed in reverse, the data folder, preferences and fakes
    // outlive the container, and the container outlives the widgets.
    test::ScopedDataDirectory dataDirectory;
    std::shared_ptr<InMemoryPreferences> preferences = std::make_shared<InMemoryPreferences>();
    ScopedPreferences scopedPreferences{preferences};
    std::shared_ptr<test::FakeAuthService> auth = std::make_shared<test::FakeAuthService>();
    std::shared_ptr<CountingSync> sync = std::make_shared<CountingSync>();
    // Read when the controllers provider is built, not when the container is made, so a test can
    // still fill it in its body as long as it does so before show().
    std::vector<Controller> controllers;
    ProviderContainer container{{
        authServiceProvider.overrideWithValue(std::shared_ptr<AuthService>(auth)),
        boardSyncServiceProvider.overrideWith([this](Ref &) -> std::shared_ptr<BoardSyncService> { return sync; }),
        controllersProvider.overrideWith(
            [this](Ref &) { return detail::readyTask<std::vector<Controller>>(controllers); }),
    }};
    QWidget window;
    std::unique_ptr<HomeRemoteSections> sections;
};

TEST(RemoteSectionOrder, SortsByLowerCaseEmailElseById)
{
    struct Case {
        const char *name;
        std::vector<QString> ids;
        std::map<QString, QString> emails;
        std::vector<QString> expected;
    };
    const Case cases[] = {
        {"upper-case A before lower-case b",
         {QStringLiteral("u1"), QStringLiteral("u2")},
         {{QStringLiteral("u1"), QStringLiteral("bob@x.org")}, {QStringLiteral("u2"), QStringLiteral("Alice@x.org")}},
         {QStringLiteral("u2"), QStringLiteral("u1")}},
        {"an id without e-mail sorts by the id itself",
         {QStringLiteral("m-id"), QStringLiteral("u1"), QStringLiteral("u2")},
         {{QStringLiteral("u1"), QStringLiteral("zed@x.org")}, {QStringLiteral("u2"), QStringLiteral("ann@x.org")}},
         {QStringLiteral("u2"), QStringLiteral("m-id"), QStringLiteral("u1")}},
        {"ids compared in lower case too",
         {QStringLiteral("Zulu"), QStringLiteral("alpha")},
         {},
         {QStringLiteral("alpha"), QStringLiteral("Zulu")}},
        {"nothing received", {}, {}, {}},
    };
    for (const Case &c : cases) {
        ReceivedBoardsByController received;
        // The board lists stay empty because the expected order follows from the ids and e-mails
        // alone.
        for (const QString &id : c.ids)
            received.push_back(ControllerBoards{id, {}});
        EXPECT_EQ(remoteSectionOrder(received, c.emails), c.expected) << c.name;
    }
}

TEST(ReceivedBoardGrouping, ControllersFirstThenOtherSendersAndNoBoardWithoutSender)
{
    const BoardEntityPtr fromKnown = std::make_shared<const BoardEntity>(received("b1", "known", "k@x.org"));
    const BoardEntityPtr fromStranger = std::make_shared<const BoardEntity>(received("b2", "stranger"));
    BoardEntity loose = received("b3", "");
    // Makes the sender absent, which is a different state from the empty string set by received().
    loose.remoteCounterpartUserId.reset();
    const BoardEntityPtr withoutSender = std::make_shared<const BoardEntity>(loose);
    const std::vector<Controller> controllers{{"r1", "silent", ""}, {"r2", "known", ""}};

    // The boards are passed with the stranger's first and the known controller's last, so the
    // result cannot simply repeat the input order. Listed controllers come first in list order,
    // `silent` keeps an entry with no boards, and the board without a sender appears nowhere.
    const ReceivedBoardsByController grouped =
        groupReceivedBoards(controllers, {fromStranger, withoutSender, fromKnown});

    const ReceivedBoardsByController expected{
        {QStringLiteral("silent"), {}},
        {QStringLiteral("known"), {fromKnown}},
        {QStringLiteral("stranger"), {fromStranger}},
    };
    EXPECT_EQ(grouped, expected);

    // The controller list's e-mail wins unless it is empty; boards fill in the rest.
    const std::vector<Controller> listed{{"r1", "known", ""}, {"r2", "stranger", "listed@x.org"}};
    const std::map<QString, QString> emails = receivedControllerEmails(
        {{QStringLiteral("known"), {fromKnown}}, {QStringLiteral("stranger"), {fromStranger}}}, listed);
    const std::map<QString, QString> expectedEmails{{QStringLiteral("known"), QStringLiteral("k@x.org")},
                                                    {QStringLiteral("stranger"), QStringLiteral("listed@x.org")}};
    EXPECT_EQ(emails, expectedEmails);
}

TEST_F(HomeRemoteSectionsTest, SectionsFollowTheSortOrderAndAControllerWithoutBoardsShowsNoBoardsYet)
{
    controllers = {{QStringLiteral("r0"), QStringLiteral("quiet"), QString()}};
    add(received("b1", "u-bob", "bob@x.org"));
    add(received("b2", "u-alice", "Alice@x.org"));
    add(received("b3", "u-nomail"));
    // A second board from u-bob, this time without an e-mail. It joins b1 in one section and must
    // not cost that section its e-mail. With the listed `quiet` and a local board that has no
    // sender, five stored boards make four sections.
    add(received("own", "u-bob"));
    {
        BoardEntity own = test::namedBoard("mine", "Mine");
        add(own);
    }

    show(4);

    std::vector<QString> order;
    for (const auto &s : sections->sections())
        order.push_back(s->controllerUserId());
    EXPECT_EQ(order, (std::vector<QString>{QStringLiteral("u-alice"), QStringLiteral("u-bob"), QStringLiteral("quiet"),
                                           QStringLiteral("u-nomail")}));

    RemoteControllerSection &quiet = section(QStringLiteral("quiet"));
    EXPECT_TRUE(quiet.isExpanded());
    // Asserted, not just expected, because the next line uses the pointer. A section without
    // boards has this text in place of a collection.
    ASSERT_NE(quiet.emptyText(), nullptr);
    EXPECT_EQ(quiet.emptyText()->text(), QStringLiteral("No boards yet"));
    EXPECT_EQ(quiet.collection(), nullptr);

    RemoteControllerSection &bob = section(QStringLiteral("u-bob"));
    ASSERT_NE(bob.collection(), nullptr);
    EXPECT_EQ(bob.collection()->boards().size(), 2u);
    // Received boards sit in a collection that is not editable yet still offers the create button.
    // The collection key ends with the sender's id, which keeps the collections of different
    // controllers apart.
    const BoardCollectionConfig &config = bob.collection()->config();
    EXPECT_FALSE(config.editable);
    EXPECT_TRUE(config.cardsDrawBorder);
    EXPECT_TRUE(config.showCreateButton);
    EXPECT_EQ(config.collectionKey, QStringLiteral("home:null:received:u-bob"));
    // Asks for the cards at once, so the lookup below does not depend on when the view would
    // rebuild by itself.
    bob.collection()->rebuildNow();
    const QList<BoardCard *> cards = bob.collection()->findChildren<BoardCard *>();
    // With no cards the loop below would check nothing and still pass.
    ASSERT_FALSE(cards.isEmpty());
    for (BoardCard *card : cards)
        EXPECT_TRUE(card->isReceived()) << card->boardId().toStdString();
}

TEST_F(HomeRemoteSectionsTest, TitlesAndHelpTextsComeFromTheLabelElseTheEmailElseTheDefault)
{
    struct Case {
        QString controller;
        std::optional<QString> email;
        std::optional<QString> storedLabel;
        QString title;
        bool helpNamesEmail;
    };
    const std::vector<Case> cases{
        {"u-label", QStringLiteral("dana@clinic.org"), QStringLiteral("Speech team"), "Speech team", true},
        {"u-email", QStringLiteral("dana.k@clinic.org"), std::nullopt, "Boards from dana.k", true},
        {"u-noat", QStringLiteral("dana-clinic"), std::nullopt, "Boards from dana-clinic", true},
        {"u-none", std::nullopt, std::nullopt, "Received boards", false},
        {"u-blank", std::nullopt, QString(), "Received boards", false},
    };
    int n = 0;
    for (const Case &c : cases) {
        // Counting up gives the ids b1 to b5, one board and so one section for each case.
        add(received(QStringLiteral("b%1").arg(++n), c.controller, c.email));
        // Written before show(), so the label is already stored when the sections are built. An
        // absent label writes no key, while the blank one writes a key with empty text.
        if (c.storedLabel)
            preferences->values[QStringLiteral("remote_controller_label.") + c.controller] = *c.storedLabel;
    }

    show(cases.size());

    for (const Case &c : cases) {
        RemoteControllerSection &s = section(c.controller);
        EXPECT_TRUE(test::waitUntil([&] { return s.titleLabel()->text() == c.title; }))
            << c.controller.toStdString() << " shows " << s.titleLabel()->text().toStdString();
        const QString help = s.helpBubble()->helpText();
        if (c.helpNamesEmail) {
            // The help text names the full address twice even where a label replaces it in the
            // title. The optional can be read here because helpNamesEmail is true only in rows
            // that have an e-mail.
            EXPECT_EQ(help.count(*c.email), 2) << help.toStdString();
        } else {
            EXPECT_TRUE(help.startsWith(QStringLiteral("These boards were shared with you remotely")))
                << help.toStdString();
        }
    }
}

TEST_F(HomeRemoteSectionsTest, RenameSavesTrimmedTitlesAndABlankTitleClearsTheLabel)
{
    add(received("b1", "u1", "dana@clinic.org"));
    // The rename button is hidden while the home is locked, so the clicks below need it unlocked.
    setLocked(false);
    show(1);
    RemoteControllerSection &s = section(QStringLiteral("u1"));
    const QString key = QStringLiteral("remote_controller_label.u1");

    struct Step {
        QString typed;
        QString title;
        std::optional<QString> stored;
    };
    const Step steps[] = {
        {"  Speech team  ", "Speech team", QStringLiteral("Speech team")},
        {"   ", "Boards from dana", std::nullopt},
    };
    for (const Step &step : steps) {
        ASSERT_TRUE(s.renameButton()->isVisible());
        QTest::mouseClick(s.renameButton(), Qt::LeftButton);
        ASSERT_TRUE(test::waitUntil([] { return openDialog() != nullptr; }));
        auto *field = openDialog()->findChild<QLineEdit *>(QStringLiteral("name"));
        ASSERT_NE(field, nullptr);
        field->setText(step.typed);
        QTest::mouseClick(openDialog()->findChild<QPushButton *>(QStringLiteral("save")), Qt::LeftButton);

        // Waits for the dialog to be gone as well as for the title; otherwise the next step could
        // find this dialog when it looks for its own.
        EXPECT_TRUE(test::waitUntil([&] { return openDialog() == nullptr && s.titleLabel()->text() == step.title; }))
            << step.typed.toStdString() << " -> " << s.titleLabel()->text().toStdString();
        EXPECT_EQ(preferences->getString(key), step.stored) << step.typed.toStdString();
    }
}

TEST_F(HomeRemoteSectionsTest, LabelNotifierKeepsATitleItCouldNotStoreAndLoadsOnlyItsOwnKeys)
{
    // Only u1 should load: u2 holds empty text, u3 holds a bool instead of text, and the last key
    // belongs to another prefix.
    preferences->values[QStringLiteral("remote_controller_label.u1")] = QStringLiteral("Team");
    preferences->values[QStringLiteral("remote_controller_label.u2")] = QString();
    preferences->values[QStringLiteral("remote_controller_label.u3")] = true;
    preferences->values[QStringLiteral("home_section_expanded.remote:u4")] = false;
    auto notifier = std::make_shared<RemoteControllerLabelNotifier>(preferences);
    ProviderContainer local{{remoteControllerLabelProvider.overrideWith([notifier](Ref &) { return notifier; })}};
    // Kept in a variable so that the provider stays listened to for the whole test.
    auto listening = local.listen(remoteControllerLabelProvider, [](const auto &, const auto &) {});
    EXPECT_TRUE(notifier->loaded());
    EXPECT_EQ(notifier->labels(), (RemoteControllerLabelNotifier::Labels{{"u1", "Team"}}));

    // From here on writes fail, yet setting and clearing a label must not throw. The labels in
    // memory change all the same: u5 reads "Kept", already trimmed, though its key was not stored,
    // and u1 is gone.
    preferences->failWrites = true;
    EXPECT_NO_THROW(test::runWithin(notifier->setLabel(QStringLiteral("u5"), QStringLiteral(" Kept "))));
    EXPECT_EQ(local.read(remoteControllerLabelProvider).at(QStringLiteral("u5")), QStringLiteral("Kept"));
    EXPECT_FALSE(preferences->containsKey(QStringLiteral("remote_controller_label.u5")));
    EXPECT_NO_THROW(test::runWithin(notifier->clearLabel(QStringLiteral("u1"))));
    EXPECT_EQ(local.read(remoteControllerLabelProvider).count(QStringLiteral("u1")), 0u);
}

TEST_F(HomeRemoteSectionsTest, RenameIsHiddenWhileLockedAndRefreshStays)
{
    add(received("b1", "u1", "dana@clinic.org"));
    show(1);
    RemoteControllerSection &s = section(QStringLiteral("u1"));

    // Locks, unlocks and locks again, so hiding is also checked after the button has been shown.
    // The refresh button is read without a wait because no change of the lock may hide it.
    for (const bool locked : {true, false, true}) {
        setLocked(locked);
        EXPECT_TRUE(test::waitUntil([&] { return s.renameButton()->isVisible() == !locked; })) << locked;
        EXPECT_TRUE(s.refreshButton()->isVisible()) << locked;
    }
}

TEST_F(HomeRemoteSectionsTest, RefreshStartsOneFullSyncAndIsDisabledWithARingWhileSyncing)
{
    add(received("b1", "u1", "dana@clinic.org"));
    show(1);
    RemoteControllerSection &s = section(QStringLiteral("u1"));

    QTest::mouseClick(s.refreshButton(), Qt::LeftButton);
    EXPECT_TRUE(test::waitUntil([&] { return sync->fullSyncs == 1; }));
    // The counting sync does not touch the status provider, so the ring stays hidden after the
    // click, and the test sets the status itself below.
    EXPECT_FALSE(s.syncRing()->isVisible());

    container.read(syncStatusProvider.notifier())->setState(SyncStatus::syncing);
    ASSERT_TRUE(test::waitUntil([&] { return !s.refreshButton()->isEnabled(); }));
    EXPECT_TRUE(s.syncRing()->isVisible());
    // Qt ignores clicks on a disabled button. Pending events are handled before counting, so that
    // a sync started late would still show up as a 2.
    QTest::mouseClick(s.refreshButton(), Qt::LeftButton);
    test::processPendingEvents();
    EXPECT_EQ(sync->fullSyncs, 1) << "no second sync while one runs";

    container.read(syncStatusProvider.notifier())->setState(SyncStatus::idle);
    ASSERT_TRUE(test::waitUntil([&] { return s.refreshButton()->isEnabled(); }));
    EXPECT_FALSE(s.syncRing()->isVisible());
}

TEST_F(HomeRemoteSectionsTest, TheHeaderClosesTheSectionAndStoresTheChoiceUnderItsKey)
{
    add(received("b1", "u1", "dana@clinic.org"));
    show(1);
    RemoteControllerSection &s = section(QStringLiteral("u1"));
    ASSERT_NE(s.collection(), nullptr);

    QWidget *toggle = s.findChild<QWidget *>(QStringLiteral("toggle"));
    ASSERT_NE(toggle, nullptr);
    // Until the layout has given the header a size, its centre is not a useful point to click.
    ASSERT_TRUE(test::waitUntil([&] { return !toggle->size().isEmpty(); }));
    QTest::mouseClick(toggle, Qt::LeftButton, {}, toggle->rect().center());

    // A closed section drops its collection altogether instead of hiding it, so the null pointer
    // is the sign that it has closed.
    EXPECT_TRUE(test::waitUntil([&] { return s.collection() == nullptr; }));
    EXPECT_EQ(preferences->getBool(QStringLiteral("home_section_expanded.remote:u1")), false);
}

} // namespace
} // namespace kivoru
