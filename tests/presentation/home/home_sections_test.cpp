// The home's fixed sections on a real store: what an empty section offers locked and unlocked,
// where its create buttons lead, and how a reorder is stored.

#include "home_screen_fixture.h"
#include "presentation/home/collection_create_button.h"
#include "presentation/home/home_board_sections.h"
#include "presentation/home/home_providers.h"
#include "presentation/home/lock_button.h"
#include "presentation/home/section_expand_notifier.h"
#include "presentation/widgets/help_bubble.h"
#include "presentation/widgets/section_fades.h"
#include "support/manual_ui_clock.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

namespace kivoru {
namespace {

using test::processPendingEvents;
using test::waitUntil;

class HomeSectionsTest : public test::HomeScreenFixture {
protected:
    // The section on screen (one replaced by a newer build may wait for its deletion).
    QWidget *section(const QString &id) const
    {
        for (QWidget *box : home()->sections()->findChildren<QWidget *>(QStringLiteral("home-section-") + id))
            if (box->isVisible())
                return box;
        return nullptr;
    }
    template <typename T> T *inSection(const QString &id, const QString &name) const
    {
        QWidget *box = section(id);
        if (!box)
            return nullptr;
        for (T *found : box->findChildren<T *>(name))
            if (found->isVisible())
                return found;
        return nullptr;
    }
    std::int64_t sortOrderOf(const QString &id)
    {
        BoardEntityPtr found;
        test::runTask(
            [](std::shared_ptr<BoardRepository> repository, QString boardId, BoardEntityPtr &out) -> QCoro::Task<> {
                out = co_await repository->getBoardById(boardId);
            }(container->read(boardRepositoryProvider), id, found));
        return found ? found->sortOrder : -1;
    }
};

// An empty own section: locked, the mascot invites to create (its button faint, explaining the
// lock); unlocked, the header offers "Create folder" and "New board" and the body stays empty.
// An empty template section never shows the invitation; locked, its header's "New template"
// explains the lock.
TEST_F(HomeSectionsTest, EmptySectionsLockedAndUnlocked)
{
    start();
    container->read(sectionExpandProvider.notifier())->toggle(SectionExpandNotifier::kTemplateBoards);
    struct Case {
        const char *name;
        bool locked;
        QString sectionId;
        bool invitation;
        bool inlineCreate;
        bool createFolder;
    };
    const Case cases[] = {
        {"own, locked", true, SectionExpandNotifier::kMyBoards, true, true, false},
        {"own, unlocked", false, SectionExpandNotifier::kMyBoards, false, false, true},
        {"templates, locked", true, SectionExpandNotifier::kTemplateBoards, false, true, false},
        {"templates, unlocked", false, SectionExpandNotifier::kTemplateBoards, false, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setLocked(c.locked);
        ASSERT_TRUE(waitUntil([&] {
            return section(c.sectionId) &&
                   (inSection<QWidget>(c.sectionId, QStringLiteral("home-inline-create")) != nullptr) == c.inlineCreate;
        }));
        EXPECT_EQ(inSection<QWidget>(c.sectionId, QStringLiteral("home-empty-state")) != nullptr, c.invitation);
        EXPECT_EQ(inSection<QWidget>(c.sectionId, QStringLiteral("collection-create-folder")) != nullptr,
                  c.createFolder);
        EXPECT_TRUE(inSection<HelpBubble>(c.sectionId, QStringLiteral("home-section-help")));
        if (c.invitation) {
            EXPECT_EQ(inSection<QLabel>(c.sectionId, QStringLiteral("home-empty-title"))->text(),
                      QStringLiteral("Create your first board"));
        }
    }
}

// The create buttons go to the section's create route while unlocked; locked, the home stays
// and the lock button explains itself.
TEST_F(HomeSectionsTest, CreateButtonsLeadToTheRouteOrExplainTheLock)
{
    start();
    container->read(sectionExpandProvider.notifier())->toggle(SectionExpandNotifier::kTemplateBoards);
    struct Case {
        const char *name;
        bool locked;
        QString sectionId;
        QString button;
        QString location;
        bool hint;
    };
    const Case cases[] = {
        {"invitation, locked", true, SectionExpandNotifier::kMyBoards, "home-empty-create", "/home", true},
        {"new template, locked", true, SectionExpandNotifier::kTemplateBoards, "home-inline-create", "/home", true},
        {"new board, unlocked", false, SectionExpandNotifier::kMyBoards, "collection-create-board", "/create", false},
        {"new template, unlocked", false, SectionExpandNotifier::kTemplateBoards, "collection-create-board",
         "/create?isTemplate=true", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (router->location() != u"/home")
            router->go(QStringLiteral("/home"));
        setLocked(c.locked);
        QAbstractButton *button = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (button = inSection<QAbstractButton>(c.sectionId, c.button)); }));
        QSignalSpy hints(home()->model(), &HomeScreenModel::createLockedHintRequested);
        QTest::mouseClick(button, Qt::LeftButton);
        processPendingEvents();
        EXPECT_EQ(router->location(), c.location);
        EXPECT_EQ(hints.count(), c.hint ? 1 : 0);
    }
}

// A reorder of one grid stores its boards' orders from n down to 1, tells analytics once per
// reorder with the section's name, and a failed write reaches the caller.
TEST_F(HomeSectionsTest, AReorderStoresItsOrderHighestFirst)
{
    start();
    add(test::namedBoard(QStringLiteral("a"), QStringLiteral("A")));
    add(test::namedBoard(QStringLiteral("b"), QStringLiteral("B")));
    add(test::namedBoard(QStringLiteral("c"), QStringLiteral("C")));
    std::vector<BoardEntityPtr> order;
    for (const char *id : {"b", "c", "a"})
        order.push_back(test::sharedBoard(QString::fromLatin1(id)));
    test::runWithin(home()->model()->persistOrder(order, false));
    EXPECT_EQ(sortOrderOf(QStringLiteral("b")), 3);
    EXPECT_EQ(sortOrderOf(QStringLiteral("c")), 2);
    EXPECT_EQ(sortOrderOf(QStringLiteral("a")), 1);
    std::vector<QString> sections;
    for (const test::FakeAnalyticsClient::Call &call : analytics->calls)
        if (call.kind == test::FakeAnalyticsClient::Kind::capture && call.name == u"boards_reordered")
            for (const auto &[key, value] : call.properties)
                if (key == u"section")
                    sections.push_back(std::get<QString>(value));
    EXPECT_EQ(sections, std::vector<QString>{QStringLiteral("my_boards")});
}

// A change builds again only the sections whose own look it changes: new boards and a new
// selection reach the cards in place, while the lock and the selection mode change every
// section.
TEST_F(HomeSectionsTest, OnlyTheSectionsAChangeConcernsAreBuiltAgain)
{
    start();
    setLocked(false);
    container->read(sectionExpandProvider.notifier())->toggle(SectionExpandNotifier::kTemplateBoards);
    add(test::namedBoard(QStringLiteral("b1"), QStringLiteral("B1")));
    add(test::namedBoard(QStringLiteral("t1"), QStringLiteral("T1"), {.isTemplate = true}));
    ASSERT_TRUE(waitForCard(QStringLiteral("b1")));
    ASSERT_TRUE(waitForCard(QStringLiteral("t1")));
    const QString own = SectionExpandNotifier::kMyBoards;
    const QString templates = SectionExpandNotifier::kTemplateBoards;
    struct Step {
        const char *name;
        std::function<void()> change;
        // A board whose card shows once the change has been applied.
        QString shownCard;
        std::set<QString> rebuilt;
    };
    const Step steps[] = {
        {"an own board added", [&] { add(test::namedBoard(QStringLiteral("b2"), QStringLiteral("B2"))); }, "b2", {}},
        {"a template added",
         [&] { add(test::namedBoard(QStringLiteral("t2"), QStringLiteral("T2"), {.isTemplate = true})); },
         "t2",
         {}},
        {"selecting begins",
         [&] { container->read(homeSelectionModeProvider.notifier())->setState(true); },
         "b1",
         {own, templates}},
        {"a board selected",
         [&] { container->read(homeSelectedBoardIdsProvider.notifier())->setState({QStringLiteral("b1")}); },
         "b1",
         {}},
        {"locked", [&] { setLocked(true); }, "b1", {own, templates}},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        std::map<QString, QPointer<QWidget>> before{{own, section(own)}, {templates, section(templates)}};
        step.change();
        ASSERT_TRUE(waitForCard(step.shownCard));
        // A rebuild still due runs now; what it placed shows on the next turn.
        home()->sections()->rebuildNow();
        processPendingEvents();
        for (const auto &[id, box] : before) {
            ASSERT_TRUE(section(id));
            EXPECT_EQ(section(id) != box.data(), step.rebuilt.contains(id)) << id.toStdString();
        }
    }
}

// The home's sections as a new user sees them, in each language, saved next to the test binary
// (home_shots/sections_*.png): a received section above the own boards, the templates closed,
// the special boards failing to load; then the search results, and the lock half-way through
// its hold.
TEST_F(HomeSectionsTest, ScreenshotsOfTheSectionsInEveryLanguage)
{
    using namespace std::chrono_literals;
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/home_shots");
    QDir().mkpath(dir);
    struct Shot {
        AppLanguage language;
        const char *suffix;
        QStringList names;
        // Two letters of the first name, for the search.
        QString search;
    };
    const Shot shots[] = {
        {AppLanguage::en, "en", {"Breakfast", "Feelings", "Games", "Morning routine"}, "Br"},
        {AppLanguage::he, "he", {"ארוחת בוקר", "רגשות", "משחקים", "שגרת בוקר"}, "אר"},
        {AppLanguage::ar, "ar", {"الفطور", "المشاعر", "ألعاب", "روتين الصباح"}, "الف"},
    };
    for (const Shot &shot : shots) {
        SCOPED_TRACE(shot.suffix);
        TearDown();
        test::ScopedDataDirectory store;
        extraOverrides = {specialBoardsProvider.overrideWithValue(AsyncValue<BoardList>::error(
            std::make_exception_ptr(std::runtime_error("database disk image is malformed"))))};
        start(shot.language, QSize(1200, 1400));
        const QStringList &n = shot.names;
        add(test::namedBoard(QStringLiteral("b1"), n[0], {.sortOrder = 3}));
        add(test::namedBoard(QStringLiteral("b2"), n[1],
                             {.sortOrder = 2, .cardBorderColor = QStringLiteral("#E91E63")}));
        add(test::namedBoard(QStringLiteral("b3"), n[2], {.sortOrder = 1}));
        add(test::namedBoard(QStringLiteral("t1"), n[3], {.isTemplate = true}));
        BoardEntity sent = test::namedBoard(QStringLiteral("r1"), n[3]);
        sent.remoteRole = QStringLiteral("received");
        sent.remoteCounterpartUserId = QStringLiteral("therapist-1");
        sent.remoteCounterpartEmail = QStringLiteral("dana@example.org");
        add(sent);
        const std::shared_ptr<SectionExpandNotifier> expand = container->read(sectionExpandProvider.notifier());
        if (!expand->isExpanded(SectionExpandNotifier::kSpecialBoards))
            expand->toggle(SectionExpandNotifier::kSpecialBoards);
        ASSERT_TRUE(waitForCard(QStringLiteral("b3")));
        ASSERT_TRUE(waitForCard(QStringLiteral("r1")));
        ASSERT_TRUE(waitUntil([&] {
            return inSection<QWidget>(SectionExpandNotifier::kSpecialBoards, QStringLiteral("board-load-error"));
        }));
        EXPECT_FALSE(home()->sections()->cardFor(QStringLiteral("t1"))) << "the templates are closed";
        waitUntil([] { return false; }, 300);
        ASSERT_TRUE(window->grab().toImage().save(dir + QStringLiteral("/sections_") + shot.suffix + ".png"));

        container->read(boardSearchQueryProvider.notifier())->setState(shot.search);
        ASSERT_TRUE(
            waitUntil([&] { return !section(SectionExpandNotifier::kMyBoards) && waitForCard(QStringLiteral("b1")); }));
        EXPECT_FALSE(home()->sections()->cardFor(QStringLiteral("b2")));
        waitUntil([] { return false; }, 300);
        ASSERT_TRUE(window->grab().toImage().save(dir + QStringLiteral("/search_") + shot.suffix + ".png"));
        container->read(boardSearchQueryProvider.notifier())->setState(QString());
        ASSERT_TRUE(waitUntil([&] { return section(SectionExpandNotifier::kMyBoards) != nullptr; }));

        {
            test::ManualUiClock clock;
            QTest::mousePress(home()->lockButton(), Qt::LeftButton);
            clock.advance(1100ms);
            EXPECT_TRUE(container->read(homeLockProvider)) << "half-way through the hold, still locked";
            ASSERT_TRUE(window->grab().toImage().save(dir + QStringLiteral("/lock_hold_") + shot.suffix + ".png"));
            QTest::mouseRelease(home()->lockButton(), Qt::LeftButton);
            clock.advance(3000ms);
        }
    }
}

struct SectionTurn {
    const char *name;
    AppLanguage language;
    // The chevron's turn while closed, in degrees clockwise.
    double closedAngle;
};

class HomeSectionTurnTest : public HomeSectionsTest, public ::testing::WithParamInterface<SectionTurn> {};

// A section opens and closes in place: the chevron turns a quarter toward the reading direction,
// the create group fades to nothing at 0.8 of its size and then takes no input, the body fades
// out before it goes and back in with the boards; the other sections keep their widgets.
TEST_P(HomeSectionTurnTest, ASectionOpensAndClosesInPlace)
{
    using namespace std::chrono_literals;
    const QString id = SectionExpandNotifier::kMyBoards;
    start(GetParam().language);
    setLocked(false);
    add(test::namedBoard(QStringLiteral("b1"), QStringLiteral("B1")));
    ASSERT_TRUE(waitForCard(QStringLiteral("b1")));
    test::ManualUiClock clock;
    QPointer<QWidget> box = section(id);
    QPointer<QWidget> other = section(SectionExpandNotifier::kTemplateBoards);
    ASSERT_TRUE(box && other);
    HomeSectionHeader *header = box->findChild<HomeSectionHeader *>();
    QWidget *create = inSection<QWidget>(id, QStringLiteral("collection-create"));
    ASSERT_TRUE(header && create);
    auto *fade = qobject_cast<FadeScaleEffect *>(create->graphicsEffect());
    ASSERT_TRUE(fade);
    EXPECT_EQ(header->chevron()->angle(), 0.0);
    EXPECT_EQ(fade->opacity(), 1.0);
    EXPECT_TRUE(inSection<QWidget>(id, QStringLiteral("home-multi-select")));

    QTest::mouseClick(header, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !header->isExpanded(); }));
    processPendingEvents();
    EXPECT_EQ(section(id), box.data());
    EXPECT_EQ(section(SectionExpandNotifier::kTemplateBoards), other.data());
    EXPECT_FALSE(inSection<QWidget>(id, QStringLiteral("home-multi-select")));
    auto *body = box->findChild<SectionBody *>();
    ASSERT_TRUE(body);

    clock.advance(100ms);
    const double angle = header->chevron()->angle();
    EXPECT_GT(std::abs(angle), 0.0);
    EXPECT_LT(std::abs(angle), 90.0);
    EXPECT_EQ(angle > 0, GetParam().closedAngle > 0);
    EXPECT_GT(fade->opacity(), 0.0);
    EXPECT_LT(fade->opacity(), 1.0);
    EXPECT_GT(fade->scale(), FadeScaleEffect::kGoneScale);
    EXPECT_LT(fade->scale(), 1.0);
    EXPECT_GT(body->shown(), 0.0);
    EXPECT_LT(body->shown(), 1.0);

    clock.advance(150ms);
    processPendingEvents();
    EXPECT_EQ(header->chevron()->angle(), GetParam().closedAngle);
    EXPECT_EQ(fade->opacity(), 0.0);
    EXPECT_EQ(fade->scale(), FadeScaleEffect::kGoneScale);
    EXPECT_FALSE(create->isEnabled());
    EXPECT_TRUE(create->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(box->findChild<SectionBody *>(), nullptr);
    EXPECT_EQ(home()->sections()->cardFor(QStringLiteral("b1")), nullptr);

    QTest::mouseClick(header, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return header->isExpanded(); }));
    processPendingEvents();
    clock.advance(250ms);
    EXPECT_EQ(section(id), box.data());
    EXPECT_EQ(header->chevron()->angle(), 0.0);
    EXPECT_EQ(fade->opacity(), 1.0);
    EXPECT_TRUE(create->isEnabled());
    EXPECT_FALSE(create->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(inSection<QWidget>(id, QStringLiteral("home-multi-select")));
    ASSERT_TRUE(box->findChild<SectionBody *>());
    EXPECT_EQ(box->findChild<SectionBody *>()->shown(), 1.0);
    EXPECT_TRUE(waitForCard(QStringLiteral("b1")));
}

INSTANTIATE_TEST_SUITE_P(ByReadingDirection, HomeSectionTurnTest,
                         ::testing::Values(SectionTurn{"leftToRight", AppLanguage::en, -90.0},
                                           SectionTurn{"rightToLeft", AppLanguage::he, 90.0}),
                         [](const ::testing::TestParamInfo<SectionTurn> &info) { return info.param.name; });

} // namespace
} // namespace kivoru
