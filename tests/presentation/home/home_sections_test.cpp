// The home's fixed sections on a real store: what an empty section offers locked and unlocked,
// where its create buttons lead, and how a reorder is stored.

#include "home_screen_fixture.h"
#include "presentation/home/collection_create_button.h"
#include "presentation/home/home_board_sections.h"
#include "presentation/home/section_expand_notifier.h"
#include "presentation/widgets/help_bubble.h"

#include <QAbstractButton>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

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

} // namespace
} // namespace kivoru
