// The home screen's model on its own: a provider container whose board lists, patients, session
// and backend the test sets, and no widget at all.

#include "presentation/home/home_screen_model.h"

#include "data/providers/session_providers.h"
#include "presentation/home/section_expand_notifier.h"
#include "support/boards.h"
#include "support/event_loop.h"
#include "support/fake_kivoru_api_client.h"
#include "support/in_memory_preferences.h"

#include <QApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace kivoru {
namespace {

using test::processPendingEvents;
using test::waitUntil;
using Content = HomeSection::Content;
using Kind = HomeSection::Kind;

// Answers the broadcast with `answer`, or fails while there is none.
class HomeModelBroadcastClient : public test::UnreachableApiClient {
public:
    // An empty optional stands for an unreachable backend. Tests replace the value between
    // refreshes, which works because the container holds this same object through a shared
    // pointer.
    std::optional<Json> answer;
    // Being a coroutine, it does not throw at the call: the failure is kept in the returned task
    // and comes out where the caller awaits it, as a failed network request would.
    QCoro::Task<Json> getBroadcast() override
    {
        if (!answer)
            throw std::runtime_error("offline");
        co_return *answer;
    }
};

// The vector is taken by value so that its boards can be moved into shared constant entities, in
// the order given. An empty vector gives a loaded list without boards, which is a different state
// from a list that is loading or has failed.
AsyncValue<BoardList> listOf(std::vector<BoardEntity> boards)
{
    BoardList list;
    for (BoardEntity &board : boards)
        list.push_back(std::make_shared<const BoardEntity>(std::move(board)));
    return AsyncValue<BoardList>::data(std::move(list));
}

// A list in its error state. The exception is wrapped without being thrown here, so the failure
// surfaces when the model looks at the value.
AsyncValue<BoardList> brokenList()
{
    return AsyncValue<BoardList>::error(
        std::make_exception_ptr(std::runtime_error("database disk image is malformed")));
}

// One section as the test compares it: its id, what it shows and its boards' ids.
struct SectionView {
    QString id;
    Content content;
    // Ids in display order; the order counts in the comparison.
    std::vector<QString> boards;
    // The defaulted comparison goes member by member, so two views match when id, content and the
    // whole sequence of board ids agree.
    friend bool operator==(const SectionView &, const SectionView &) = default;
    // googletest prints a mismatch through this operator. The content is cast to int because a
    // scoped enum has no stream output of its own, so a search that found two boards reads as
    // "search/", the enum's number and then "[pk own ]".
    friend std::ostream &operator<<(std::ostream &out, const SectionView &view)
    {
        out << view.id.toStdString() << '/' << static_cast<int>(view.content) << '[';
        for (const QString &id : view.boards)
            out << id.toStdString() << ' ';
        return out << ']';
    }
};

// Sections and boards keep the order the model gives them, so a comparison of the result also
// checks the order on screen.
std::vector<SectionView> viewOf(const std::vector<HomeSection> &sections)
{
    std::vector<SectionView> views;
    for (const HomeSection &section : sections) {
        SectionView view{section.id, section.content(), {}};
        for (const BoardEntityPtr &board : section.boards)
            view.boards.push_back(board->id);
        views.push_back(std::move(view));
    }
    return views;
}

// Fixture that owns the container and the model on top of it. A test calls open() before set() or
// any use of the model, since both pointers are null until then, and may call it again to start
// over with fresh state.
class HomeScreenModelTest : public testing::Test {
protected:
    // Members are filled by position: user, templates, pack, special, search. Trailing ones may be
    // left out and are then loaded but empty, so {brokenList(), listOf({}), listOf({})} has a
    // failed user list and no special boards. The order on screen differs: there the pack comes
    // before the templates.
    struct Lists {
        AsyncValue<BoardList> user = listOf({});
        AsyncValue<BoardList> templates = listOf({});
        AsyncValue<BoardList> pack = listOf({});
        AsyncValue<BoardList> special = listOf({});
        // What the search of the current text finds.
        AsyncValue<BoardList> search = listOf({});
    };

    // A model over these lists; every section open unless `expanded` says otherwise.
    HomeScreenModel &open(Lists lists, SectionExpandNotifier::Expanded expanded = allOpen())
    {
        // The model is built on *container, so it has to go before the container it refers to.
        model.reset();
        container.reset();
        // Everything the test controls is replaced here, with the session signed out but the
        // active account fixed to "acc-1", which is the account the folder keys are built from.
        // The client and the preferences are the fixture's own objects, so they carry over when a
        // test opens the model again.
        container = std::make_unique<ProviderContainer>(std::vector<Override>{
            userBoardsProvider.overrideWithValue(lists.user),
            templateBoardsProvider.overrideWithValue(lists.templates),
            kivoruPackBoardsProvider.overrideWithValue(lists.pack),
            specialBoardsProvider.overrideWithValue(lists.special),
            boardSearchResultsProvider.overrideWith([found = lists.search](Ref &) -> QCoro::Task<BoardList> {
                // The search provider is overridden by a function that returns a task, so a failed
                // list has to be turned into a failed task instead of being handed over as a
                // value.
                if (found.hasError())
                    return [](std::exception_ptr error) -> QCoro::Task<BoardList> {
                        // The exception arrives as a parameter because a coroutine copies its
                        // parameters into its own frame, while the captures of this temporary
                        // lambda would end with it.
                        std::rethrow_exception(error);
                        // Not reached, but without a co_return the lambda would be an ordinary
                        // function and the rethrow would leave it at the call.
                        co_return {};
                    }(found.error());
                // The task is already finished, so the result is there without a turn of the event
                // loop. A list with no value counts as nothing found.
                return detail::readyTask(found.valueOr({}));
            }),
            activeAccountIdProvider.overrideWithValue(std::optional<QString>(QStringLiteral("acc-1"))),
            authSessionProvider.overrideWithValue(AsyncValue<std::optional<AuthSession>>::data(std::nullopt)),
            patientsProvider.overrideWithValue(std::vector<Patient>{}),
            kivoruApiClientProvider.overrideWithValue(std::shared_ptr<KivoruApiClient>(client)),
            sectionExpandProvider.overrideWith(
                [this, expanded](Ref &) { return std::make_shared<SectionExpandNotifier>(expanded, preferences); }),
        });
        model = std::make_unique<HomeScreenModel>(*container);
        return *model;
    }
    // Names the four sections explicitly, so a test that passes nothing does not depend on what
    // the notifier would assume for a section missing from the map.
    static SectionExpandNotifier::Expanded allOpen()
    {
        return {{SectionExpandNotifier::kMyBoards, true},
                {SectionExpandNotifier::kPackBoards, true},
                {SectionExpandNotifier::kTemplateBoards, true},
                {SectionExpandNotifier::kSpecialBoards, true}};
    }
    // Changes a provider through its notifier, which informs the model as a change from anywhere
    // else would. T is deduced from both arguments, so the value must have the provider's exact
    // type: an optional string has to be spelled std::optional<QString>(...), not passed as a
    // plain QString. The container must exist already.
    template <typename T> void set(const StateProvider<T> &provider, T value)
    {
        container->read(provider.notifier())->setState(std::move(value));
    }

    void TearDown() override
    {
        model.reset();
        container.reset();
        // The dismissal is set through a free function and not through the container, so
        // destroying the container does not undo it; left set, it would hide the banner from later
        // tests in the same process.
        setUpdateBannerDismissed(false);
        // Lets work still queued by the destroyed objects run now instead of during the next test.
        processPendingEvents();
    }

    // Shared by all models a test opens, and readable by the test itself, which is how it checks
    // what a toggled section has stored.
    std::shared_ptr<test::InMemoryPreferences> preferences = std::make_shared<test::InMemoryPreferences>();
    std::shared_ptr<HomeModelBroadcastClient> client = std::make_shared<HomeModelBroadcastClient>();
    // Declared before the model: members are destroyed in reverse, so even without TearDown the
    // model would go first.
    std::unique_ptr<ProviderContainer> container;
    std::unique_ptr<HomeScreenModel> model;
};

// Which sections show and what each shows, for loaded, failed and empty lists, collapsed
// sections and the search.
TEST_F(HomeScreenModelTest, SectionsFollowTheirListsStatesAndTheSearch)
{
    const QString my = SectionExpandNotifier::kMyBoards;
    const QString pack = SectionExpandNotifier::kPackBoards;
    const QString templates = SectionExpandNotifier::kTemplateBoards;
    const QString special = SectionExpandNotifier::kSpecialBoards;
    const BoardEntity own = test::namedBoard(QStringLiteral("own"), QStringLiteral("Food"));
    const BoardEntity packed = test::namedBoard(QStringLiteral("pk"), QStringLiteral("Pack food"),
                                                {.description = QStringLiteral("kivoru_pack")});
    const BoardEntity keyboard = test::namedBoard(QStringLiteral("kb"), QStringLiteral("Keyboard"), {.isLocked = true});
    const BoardEntity shape =
        test::namedBoard(QStringLiteral("tp"), QStringLiteral("Food template"), {.isTemplate = true});
    // One row: the lists and the query put in, and the whole sequence of sections expected out. A
    // section missing from the expected list must not show at all.
    struct Case {
        const char *name;
        Lists lists;
        QString query;
        SectionExpandNotifier::Expanded expanded;
        std::vector<SectionView> expected;
    };
    // The rows fix two rules. "My boards" and the templates show even when empty or loading, while
    // the pack and special sections drop out then and appear with boards or a failure. A search
    // begins at two characters as typed, without trimming: "  " has length 2 and replaces the
    // sections by a single "search" section, "f" has length 1 and changes nothing, even though its
    // search list holds a board.
    const std::vector<Case> cases{
        {"every list loaded",
         {listOf({own}), listOf({shape}), listOf({packed}), listOf({keyboard})},
         QString(),
         allOpen(),
         {{my, Content::boards, {"own"}},
          {pack, Content::boards, {"pk"}},
          {templates, Content::boards, {"tp"}},
          {special, Content::boards, {"kb"}}}},
        {"own boards failed",
         {brokenList(), listOf({}), listOf({})},
         QString(),
         allOpen(),
         {{my, Content::failed, {}}, {templates, Content::empty, {}}}},
        {"the pack and special lists failed: their sections show the failure",
         {listOf({own}), listOf({}), brokenList(), brokenList()},
         QString(),
         allOpen(),
         {{my, Content::boards, {"own"}},
          {pack, Content::failed, {}},
          {templates, Content::empty, {}},
          {special, Content::failed, {}}}},
        {"still loading counts as no boards",
         {AsyncValue<BoardList>::loading(), AsyncValue<BoardList>::loading(), AsyncValue<BoardList>::loading(),
          AsyncValue<BoardList>::loading()},
         QString(),
         allOpen(),
         {{my, Content::empty, {}}, {templates, Content::empty, {}}}},
        {"a closed section hides its failure",
         {brokenList(), listOf({}), listOf({})},
         QString(),
         {{my, false}},
         {{my, Content::collapsed, {}}, {templates, Content::empty, {}}}},
        {"a search shows what the search found, alone",
         {listOf({own}), listOf({}), listOf({packed}), listOf({}), listOf({packed, own})},
         QStringLiteral(" fOo "),
         allOpen(),
         {{QStringLiteral("search"), Content::boards, {"pk", "own"}}}},
        {"two blanks are a search",
         {listOf({own}), listOf({}), listOf({}), listOf({}), listOf({})},
         QStringLiteral("  "),
         allOpen(),
         {{QStringLiteral("search"), Content::empty, {}}}},
        {"a failed search fails",
         {listOf({}), listOf({}), listOf({}), listOf({}), brokenList()},
         QStringLiteral("food"),
         allOpen(),
         {{QStringLiteral("search"), Content::failed, {}}}},
        {"one character is no search",
         {listOf({own}), listOf({}), listOf({}), listOf({}), listOf({own})},
         QStringLiteral("f"),
         allOpen(),
         {{my, Content::boards, {"own"}}, {templates, Content::empty, {}}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new container for each row, so no query or expanded state leaks from the row before.
        HomeScreenModel &home = open(c.lists, c.expanded);
        // Set after open(), which would otherwise throw the query away with the old container. No
        // waiting follows, because the overridden search finishes at once, failed or not.
        home.setSearchQuery(c.query);
        EXPECT_EQ(viewOf(home.sections()), c.expected);
    }
}

// Only "my boards" offers the multi-select pill, and only while unlocked and open; editable
// collections follow the lock; each collection keeps its folder under the account's key.
TEST_F(HomeScreenModelTest, ThePillAndEditingFollowTheLock)
{
    // Pack and special lists are empty, so two sections remain: "my boards" first, the templates
    // second. The pairs below follow that order.
    HomeScreenModel &home =
        open({listOf({test::namedBoard(QStringLiteral("own"), QStringLiteral("Food"))}), listOf({}), listOf({})});
    // Reads the sections afresh at each call, giving the pill flag first and the editable flag
    // second.
    const auto flags = [&] {
        std::vector<std::pair<bool, bool>> result;
        for (const HomeSection &section : home.sections())
            result.emplace_back(section.multiSelect, section.editable);
        return result;
    };
    EXPECT_EQ(flags(), (std::vector<std::pair<bool, bool>>{{false, false}, {false, false}})) << "locked at start";
    set(homeLockProvider, false);
    // Unlocking makes both collections editable, but the templates still offer no pill.
    EXPECT_EQ(flags(), (std::vector<std::pair<bool, bool>>{{true, true}, {false, true}}));
    EXPECT_EQ(home.sections().front().collectionKey,
              homeCollectionKey(QStringLiteral("acc-1"), SectionExpandNotifier::kMyBoards));

    // Made after the unlock, so the signals of that change are not counted.
    QSignalSpy changed(&home, &HomeScreenModel::sectionsChanged);
    home.toggleSection(SectionExpandNotifier::kMyBoards);
    // The notifier may apply the toggle later than the call, so the test waits for the state and
    // not for a signal.
    ASSERT_TRUE(waitUntil([&] { return home.sections().front().content() == Content::collapsed; }));
    // At least one: how many times a toggle announces itself is left open.
    EXPECT_GE(changed.count(), 1);
    EXPECT_FALSE(home.sections().front().multiSelect) << "a closed section offers no pill";
    // The closed state is stored under the prefix plus the section id, so it can be restored
    // later.
    EXPECT_EQ(preferences->getBool(SectionExpandNotifier::kKeyPrefix + SectionExpandNotifier::kMyBoards), false);
}

// What a card tap asks for: locked it opens the board; in selection mode a selectable board
// toggles; anything else asks for the card's menu.
TEST_F(HomeScreenModelTest, ACardTapAsksForWhatTheHomeStateSays)
{
    // One board of each sort, so that every section contributes a card to tap. The keyboard is
    // both a template and locked.
    const Lists lists{
        listOf({test::namedBoard(QStringLiteral("own"), QStringLiteral("Food"))}),
        listOf({test::namedBoard(QStringLiteral("tp"), QStringLiteral("Shape"), {.isTemplate = true})}),
        listOf({test::namedBoard(QStringLiteral("pk"), QStringLiteral("Pack"),
                                 {.description = QStringLiteral("kivoru_pack")})}),
        listOf({test::namedBoard(QStringLiteral("kb"), QStringLiteral("Keyboard"),
                                 {.isTemplate = true, .isLocked = true})}),
    };
    struct Case {
        const char *name;
        bool locked;
        bool selecting;
        QString boardId;
        BoardTapAction expected;
    };
    // The lock decides first: a locked home opens the board even with selection mode on. Unlocked,
    // selection mode toggles an own board, and all the rest fall back to the menu, including an id
    // that no list contains.
    const Case cases[] = {
        {"locked", true, false, QStringLiteral("own"), BoardTapAction::openBoard},
        {"locked while selecting", true, true, QStringLiteral("own"), BoardTapAction::openBoard},
        {"unlocked", false, false, QStringLiteral("own"), BoardTapAction::showMenu},
        {"selecting an own board", false, true, QStringLiteral("own"), BoardTapAction::toggleSelection},
        {"selecting a template", false, true, QStringLiteral("tp"), BoardTapAction::showMenu},
        {"selecting a pack board", false, true, QStringLiteral("pk"), BoardTapAction::showMenu},
        {"selecting the keyboard", false, true, QStringLiteral("kb"), BoardTapAction::showMenu},
        {"selecting a board that has gone", false, true, QStringLiteral("gone"), BoardTapAction::showMenu},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Reopened for each row so that a board selected in one row is not still selected in the
        // next.
        HomeScreenModel &home = open(lists);
        set(homeLockProvider, c.locked);
        set(homeSelectionModeProvider, c.selecting);
        // Both spies start after the lock and the mode are set, so what they count comes from the
        // tap alone.
        QSignalSpy pages(&home, &HomeScreenModel::navigationRequested);
        QSignalSpy menus(&home, &HomeScreenModel::boardMenuRequested);
        // Asking for the action must have no effect; the counts after tapBoard() would show it if
        // it had, since they allow one signal at most.
        EXPECT_EQ(home.tapActionFor(c.boardId), c.expected);
        home.tapBoard(c.boardId, QPoint(10, 20));
        EXPECT_EQ(pages.count(), c.expected == BoardTapAction::openBoard ? 1 : 0);
        EXPECT_EQ(menus.count(), c.expected == BoardTapAction::showMenu ? 1 : 0);
        // Exactly one of the three outcomes may happen: a page, a menu, or a changed selection.
        EXPECT_EQ(home.selectedIds(), c.expected == BoardTapAction::toggleSelection ? std::vector<QString>{c.boardId}
                                                                                    : std::vector<QString>{});
        // The check above does not stop the test when it fails, so this guard keeps at(0) from
        // reading an empty spy.
        if (pages.count() == 1) {
            EXPECT_EQ(pages.at(0).at(0).toString(), QStringLiteral("/board/") + c.boardId);
        }
        if (menus.count() == 1) {
            EXPECT_EQ(menus.at(0).at(0).toString(), c.boardId);
            // The tap position travels with the request, so the view can place the menu where the
            // person tapped.
            EXPECT_EQ(menus.at(0).at(1).toPoint(), QPoint(10, 20));
        }
    }
}

TEST_F(HomeScreenModelTest, SelectionKeepsItsOrderAndLockingKeepsItClosed)
{
    // Empty lists are enough here: the selection holds ids and does not require a board behind
    // them.
    HomeScreenModel &home = open({});
    home.enterSelectionMode();
    EXPECT_FALSE(home.selectionMode()) << "a locked home does not select";

    set(homeLockProvider, false);
    home.enterSelectionMode();
    ASSERT_TRUE(home.selectionMode());
    home.setBoardSelected(QStringLiteral("b"), true);
    home.setBoardSelected(QStringLiteral("a"), true);
    // Selecting "b" a second time neither duplicates it nor moves it to the end, so the order
    // stays b, a.
    home.setBoardSelected(QStringLiteral("b"), true);
    EXPECT_EQ(home.selectedIds(), (std::vector<QString>{QStringLiteral("b"), QStringLiteral("a")}));
    home.setBoardSelected(QStringLiteral("b"), false);
    EXPECT_EQ(home.selectedIds(), std::vector<QString>{QStringLiteral("a")});

    QSignalSpy menus(&home, &HomeScreenModel::boardMenuRequested);
    home.requestBoardMenu(QStringLiteral("a"), QPoint());
    set(homeLockProvider, true);
    home.requestBoardMenu(QStringLiteral("a"), QPoint());
    // Two requests were made, one unlocked and one locked; the one signal belongs to the first.
    EXPECT_EQ(menus.count(), 1) << "a locked home opens no card menu";

    // Leaving the mode also drops the chosen ids, so the next selection starts empty.
    home.leaveSelectionMode();
    EXPECT_FALSE(home.selectionMode());
    EXPECT_TRUE(home.selectedIds().empty());
}

// A folder opens in its own collection, a second tap closes it, and the back gesture closes the
// one opened last; search results keep none open.
TEST_F(HomeScreenModelTest, FoldersOpenPerCollectionAndBackClosesTheLast)
{
    HomeScreenModel &home = open({});
    // The key joins account and section, which lets the same section keep separate folders for
    // separate accounts.
    const QString mine = homeCollectionKey(QStringLiteral("acc-1"), SectionExpandNotifier::kMyBoards);
    const QString shapes = homeCollectionKey(QStringLiteral("acc-1"), SectionExpandNotifier::kTemplateBoards);
    QSignalSpy folders(&home, &HomeScreenModel::openFoldersChanged);
    EXPECT_FALSE(home.hasOpenFolder());

    home.toggleFolder(mine, QStringLiteral("f1"));
    home.toggleFolder(shapes, QStringLiteral("f2"));
    // An empty collection key is what search results carry. The call is ignored without a signal,
    // which is why three toggles give a count of two.
    home.toggleFolder(QString(), QStringLiteral("f3"));
    EXPECT_EQ(home.openFolder(mine), QStringLiteral("f1"));
    EXPECT_EQ(home.openFolder(shapes), QStringLiteral("f2"));
    EXPECT_EQ(home.openFolder(QString()), std::nullopt);
    EXPECT_EQ(folders.count(), 2);
    EXPECT_TRUE(home.hasOpenFolder());

    // The folder opened last is f2, so that one closes and f1 stays open in its own collection.
    EXPECT_TRUE(home.closeLastFolder());
    EXPECT_EQ(home.openFolder(shapes), std::nullopt);
    EXPECT_EQ(home.openFolder(mine), QStringLiteral("f1"));
    home.toggleFolder(mine, QStringLiteral("f1"));
    EXPECT_EQ(home.openFolder(mine), std::nullopt);
    EXPECT_FALSE(home.hasOpenFolder());
    // False tells the caller that there was nothing to close, leaving it free to treat the back
    // gesture otherwise.
    EXPECT_FALSE(home.closeLastFolder());
}

// A fetched message is stored and shown; a failed fetch or an answer of another shape keeps the
// message held before.
TEST_F(HomeScreenModelTest, BroadcastRefreshStoresOnlyAGoodAnswer)
{
    HomeScreenModel &home = open({});
    QSignalSpy refreshed(&home, &HomeScreenModel::broadcastRefreshed);
    struct Case {
        const char *name;
        std::optional<Json> answer;
        bool stored;
        // What the provider must hold after this row, which for a failed row is the message of an
        // earlier one.
        std::optional<BroadcastMessage> held;
        bool shown;
    };
    const BroadcastMessage tonight{true, QStringLiteral("Maintenance tonight")};
    // The rows run in order on one model and build on each other: the second and third succeed
    // only because the first stored its message. The last shows that storing and showing are
    // separate: a text of blanks is a valid answer and replaces the old message, yet nothing is
    // shown for it.
    const Case cases[] = {
        {"a message", Json::parse(R"({"enabled": true, "text": "Maintenance tonight"})"), true, tonight, true},
        {"offline", std::nullopt, false, tonight, true},
        {"another shape", Json::parse(R"([1, 2])"), false, tonight, true},
        {"an empty text hides the button", Json::parse(R"({"enabled": true, "text": "  "})"), true,
         BroadcastMessage{true, QStringLiteral("  ")}, false},
    };
    // Counts the refreshes so far. Each one must end in exactly one signal, failed ones included,
    // so the signal count is also the sign that the current fetch is over.
    int runs = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        client->answer = c.answer;
        home.refreshBroadcast();
        ++runs;
        ASSERT_TRUE(waitUntil([&] { return refreshed.count() == runs; }));
        // The signal's argument says whether this answer was stored, not whether a message is
        // held.
        EXPECT_EQ(refreshed.last().at(0).toBool(), c.stored);
        EXPECT_EQ(container->read(broadcastMessageProvider), c.held);
        EXPECT_EQ(home.header().broadcastShown, c.shown);
        EXPECT_EQ(home.shownBroadcast().has_value(), c.shown);
    }
}

// The update banner shows for an optional update until dismissed; its button opens only web
// addresses.
TEST_F(HomeScreenModelTest, UpdateBannerAndItsAddress)
{
    HomeScreenModel &home = open({});
    struct Case {
        QString status;
        QString url;
        bool banner;
        // Empty when the button may open nothing.
        std::optional<QUrl> opens;
    };
    // The address and the banner are judged apart. A file address or a missing one still shows the
    // banner but opens nothing, while a required update has an address to open and no banner.
    const Case cases[] = {
        {QStringLiteral("update_available"), QStringLiteral("https://example.org/get"), true,
         QUrl(QStringLiteral("https://example.org/get"))},
        {QStringLiteral("update_available"), QStringLiteral("http://example.org/get"), true,
         QUrl(QStringLiteral("http://example.org/get"))},
        {QStringLiteral("update_available"), QStringLiteral("file:///etc/passwd"), true, std::nullopt},
        {QStringLiteral("update_available"), QString(), true, std::nullopt},
        {QStringLiteral("update_required"), QStringLiteral("https://example.org/get"), false,
         QUrl(QStringLiteral("https://example.org/get"))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status.toStdString() + " " + c.url.toStdString());
        set(appVersionStatusProvider,
            std::optional<AppVersionStatus>(AppVersionStatus{.status = c.status, .updateUrl = c.url}));
        EXPECT_EQ(home.header().updateBannerShown, c.banner);
        EXPECT_EQ(home.updateUrl(), c.opens);
    }
    set(appVersionStatusProvider,
        std::optional<AppVersionStatus>(AppVersionStatus{.status = QStringLiteral("update_available")}));
    // Made after the status was set, so the one signal expected below is that of the dismissal.
    QSignalSpy header(&home, &HomeScreenModel::headerChanged);
    home.dismissUpdateBanner();
    EXPECT_EQ(header.count(), 1);
    EXPECT_FALSE(home.header().updateBannerShown);
}

// Each change reaches the views through its own signal.
TEST_F(HomeScreenModelTest, ChangesComeOutAsTypedSignals)
{
    HomeScreenModel &home = open({});
    // The spies stay for the whole test, so the counts below are running totals, not counts per
    // step.
    QSignalSpy lock(&home, &HomeScreenModel::lockChanged);
    QSignalSpy header(&home, &HomeScreenModel::headerChanged);
    QSignalSpy sections(&home, &HomeScreenModel::sectionsChanged);
    QSignalSpy settings(&home, &HomeScreenModel::boardSettingsChanged);

    set(homeLockProvider, false);
    // Stops the test when no signal came, because the next line reads the first one. No waiting is
    // needed: the signals come out during the change itself.
    ASSERT_EQ(lock.count(), 1);
    EXPECT_FALSE(lock.at(0).at(0).toBool());
    EXPECT_EQ(header.count(), 1);
    EXPECT_EQ(sections.count(), 1);

    set(devModeProvider, true);
    EXPECT_EQ(header.count(), 2);
    EXPECT_EQ(sections.count(), 2) << "the error view shows the error in developer mode";
    EXPECT_TRUE(home.header().developerMode);

    set(homeSelectedBoardIdsProvider, std::vector<QString>{QStringLiteral("a")});
    set(boardSearchQueryProvider, QStringLiteral("fo"));
    // Two from before, one for the selection and one for the search query.
    EXPECT_EQ(sections.count(), 4);
    EXPECT_EQ(header.count(), 2) << "the selection and the search leave the header alone";

    set(homeBoardSettingsProvider, std::optional<QString>(QStringLiteral("b1")));
    ASSERT_EQ(settings.count(), 1);
    EXPECT_EQ(home.boardSettingsBoardId(), QStringLiteral("b1"));
    // The closing panel names its board, so a late close of an earlier panel cannot clear the
    // board chosen since.
    home.boardSettingsClosed(QStringLiteral("other"));
    EXPECT_EQ(home.boardSettingsBoardId(), QStringLiteral("b1")) << "another board took its place";
    home.boardSettingsClosed(QStringLiteral("b1"));
    EXPECT_EQ(home.boardSettingsBoardId(), std::nullopt);
}

TEST_F(HomeScreenModelTest, TheModelMakesNoWidget)
{
    // Taken before the model exists, so that widgets made in its constructor would count too.
    const int before = QApplication::allWidgets().size();
    HomeScreenModel &home =
        open({listOf({test::namedBoard(QStringLiteral("own"), QStringLiteral("Food"))}), listOf({}), listOf({})});
    set(homeLockProvider, false);
    home.tapBoard(QStringLiteral("own"), QPoint());
    EXPECT_EQ(home.sections().size(), 2u);
    // Widgets created by queued calls would appear only after the event loop has run.
    processPendingEvents();
    EXPECT_EQ(QApplication::allWidgets().size(), before);
}

} // namespace
} // namespace kivoru
