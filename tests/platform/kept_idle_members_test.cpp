#include "platform/provider_container.h"

#include "support/event_loop.h"

#include <QString>
#include <gtest/gtest.h>

#include <set>

namespace kivoru {

using test::processPendingEvents;

namespace {

// A family that keeps two idle members, with the set of members whose value is alive.
struct KeptFamily {
    std::set<int> alive;
    ProviderFamily<Provider<int>, int> family =
        ProviderFamily<Provider<int>, int>("boardProvider", [this](Ref &ref, const int &id) {
            alive.insert(id);
            ref.onDispose([this, id] { alive.erase(id); });
            return id;
        }).autoDispose(2);
};

} // namespace

TEST(KeptIdleMembersTest, OnlyTheMostRecentlyUsedIdleMembersStay)
{
    KeptFamily boards;
    ProviderContainer container;
    for (int id = 1; id <= 4; ++id)
        container.read(boards.family(id));
    processPendingEvents();
    EXPECT_EQ(boards.alive, (std::set<int>{3, 4}));

    // A read is a use: 3 becomes the newest, so reading 5 lets 4 go.
    container.read(boards.family(3));
    container.read(boards.family(5));
    processPendingEvents();
    EXPECT_EQ(boards.alive, (std::set<int>{3, 5}));

    // A dropped member is made again when asked for.
    EXPECT_EQ(container.read(boards.family(1)), 1);
    processPendingEvents();
    EXPECT_EQ(boards.alive, (std::set<int>{1, 5}));
}

TEST(KeptIdleMembersTest, WatchedOrListenedMembersDoNotCountAndStayHowManyGoIdle)
{
    KeptFamily boards;
    ProviderContainer container;
    ProviderSubscription shown = container.listen(boards.family(1), [](const auto &, const auto &) {});
    for (int id = 2; id <= 10; ++id)
        container.read(boards.family(id));
    processPendingEvents();
    EXPECT_EQ(boards.alive, (std::set<int>{1, 9, 10}));

    // Left by its last listener, a member counts as just used.
    shown.close();
    processPendingEvents();
    EXPECT_EQ(boards.alive, (std::set<int>{1, 10}));
}

TEST(KeptIdleMembersTest, FamiliesKeepTheirIdleMembersApart)
{
    KeptFamily boards;
    KeptFamily tiles;
    ProviderContainer container;
    for (int id = 1; id <= 3; ++id) {
        container.read(boards.family(id));
        container.read(tiles.family(id));
    }
    processPendingEvents();
    EXPECT_EQ(boards.alive, (std::set<int>{2, 3}));
    EXPECT_EQ(tiles.alive, (std::set<int>{2, 3}));
}

} // namespace kivoru
