/*
 * Checks that watchEntities turns a stream of row lists into a stream of entity lists, reusing an
 * entity object while the row behind its key stays equal. Each test listens first, which makes
 * FakeQuery store a sink, and then sends lists through that sink. The rows pass through keyOf and
 * a mapping, and the results land in a Received. Reuse is judged by comparing shared pointers,
 * which is object identity and not equal content, and by the number of mapping calls. Sending
 * before anyone has listened would throw, because no sink exists yet.
 */
#include "data/models/watch_entities.h"

#include "support/event_loop.h"
#include "support/unhandled_errors.h"

#include <QString>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kivoru {

using test::UnhandledErrors;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

struct FakeRow {
    QString id;
    QString title;
    int updatedAt = 0;
    // Equality covers the three columns, so a row that differs in updatedAt alone counts as
    // changed.
    bool operator==(const FakeRow &) const = default;
};

struct FakeEntity {
    QString id;
    QString title;
};

using FakeRows = std::vector<FakeRow>;
using Entities = std::vector<std::shared_ptr<const FakeEntity>>;

// A watched query stand-in: the test sends the lists; it counts the listener's controls.
struct FakeQuery {
    // One sink per listener, in the order of listening. Entries stay after a cancel, so an index
    // keeps meaning the same listener for the whole test.
    std::vector<StreamSink<FakeRows>> sinks;
    int pauses = 0;
    int resumes = 0;
    int cancels = 0;

    Stream<FakeRows> stream()
    {
        // This body runs for each listener and not when stream() is called. It captures this, so
        // the query has to outlive the streams made from it.
        return Stream<FakeRows>([this](const StreamSink<FakeRows> &sink) {
            sinks.push_back(sink);
            sink.onPause([this] { ++pauses; });
            sink.onResume([this] { ++resumes; });
            sink.onCancel([this] { ++cancels; });
        });
    }
    // The at() call throws std::out_of_range when that listener has not subscribed yet.
    void send(const FakeRows &rows, std::size_t listener = 0) { sinks.at(listener).add(rows); }
};

// Maps rows to entities, counting the calls; a row titled "bad" fails to map, a row with the
// id "no-key" fails to give its key.
struct Mapper {
    int calls = 0;

    auto mapping()
    {
        return [this](const FakeRow &row) {
            // Counted before the check for a bad title, so a failed mapping is included in the
            // total.
            ++calls;
            if (row.title == QLatin1String("bad"))
                throw std::runtime_error("cannot map");
            return std::make_shared<const FakeEntity>(FakeEntity{row.id, row.title});
        };
    }
};

// Two rows with equal ids share a key, whatever their other columns hold.
QString keyOf(const FakeRow &row)
{
    if (row.id == QLatin1String("no-key"))
        throw std::runtime_error("cannot key");
    return row.id;
}

// Records the lists and errors one listener receives.
struct Received {
    std::vector<Entities> lists;
    std::vector<std::string> errors;
    bool done = false;

    // The callbacks write into this object, so it must outlive the subscription. The tests declare
    // Received before Subscription, and C++ destroys the two in reverse order.
    Subscription listen(const Stream<Entities> &stream)
    {
        return stream.listen([this](const Entities &list) { lists.push_back(list); },
                             [this](std::exception_ptr error) { errors.push_back(errorText(error).toStdString()); },
                             [this] { done = true; });
    }
};

const FakeRow a{"a", "Apple", 1};
const FakeRow b{"b", "Ball", 1};
const FakeRow c{"c", "Cat", 1};

class WatchEntitiesTest : public testing::Test {
protected:
    // Builds a new stream on each call, but all of them use the one query and mapper. Sinks and
    // mapping calls therefore add up across calls within a test.
    Stream<Entities> entities() { return watchEntities(query.stream(), &keyOf, mapper.mapping()); }

    FakeQuery query;
    Mapper mapper;
    UnhandledErrors unhandled;
};

// Compares lists by content where the identity of the entities is not the point.
std::vector<QString> titles(const Entities &list)
{
    std::vector<QString> result;
    for (const auto &entity : list)
        result.push_back(entity->title);
    return result;
}

} // namespace

TEST_F(WatchEntitiesTest, MapsEveryRowOfTheFirstListInItsOrder)
{
    Received received;
    Subscription subscription = received.listen(entities());
    // The ids are deliberately not in sorted order, so a result sorted by key would fail the check
    // below.
    query.send({c, a, b});
    ASSERT_EQ(received.lists.size(), 1u);
    EXPECT_THAT(titles(received.lists[0]), ElementsAre("Cat", "Apple", "Ball"));
    EXPECT_EQ(mapper.calls, 3);
}

TEST_F(WatchEntitiesTest, AListEqualToThePreviousOneIsDroppedBeforeAnyMapping)
{
    Received received;
    Subscription subscription = received.listen(entities());
    query.send({a, b});
    // Fresh copies of the rows show that lists are compared by value.
    query.send(FakeRows{FakeRow(a), FakeRow(b)});
    EXPECT_EQ(received.lists.size(), 1u);
    // The two calls come from the first list; the repeated one adds none.
    EXPECT_EQ(mapper.calls, 2);
}

TEST_F(WatchEntitiesTest, OnlyAChangedRowGetsANewEntity)
{
    Received received;
    Subscription subscription = received.listen(entities());
    query.send({a, b, c});
    FakeRow newerB = b;
    newerB.updatedAt = 2; // any column counts, not only the shown ones
    query.send({FakeRow(a), newerB, FakeRow(c)});

    ASSERT_EQ(received.lists.size(), 2u);
    const Entities &before = received.lists[0];
    const Entities &after = received.lists[1];
    // Comparing shared pointers compares addresses, so this holds only when the very same entity
    // object was handed out again.
    EXPECT_EQ(after[0], before[0]);
    EXPECT_NE(after[1], before[1]);
    EXPECT_EQ(after[2], before[2]);
    // Three calls for the first list plus one for the changed "b".
    EXPECT_EQ(mapper.calls, 4);
}

TEST_F(WatchEntitiesTest, ReorderedAndAddedRowsKeepTheirEntities)
{
    Received received;
    Subscription subscription = received.listen(entities());
    query.send({a, b});
    query.send({b, c, a});
    ASSERT_EQ(received.lists.size(), 2u);
    // Entities are found by key and not by position: "b" was at index 1 and is now at index 0,
    // with the same object.
    EXPECT_EQ(received.lists[1][0], received.lists[0][1]);
    EXPECT_EQ(received.lists[1][2], received.lists[0][0]);
    // Two calls for the first list and one for the new "c".
    EXPECT_EQ(mapper.calls, 3);
}

TEST_F(WatchEntitiesTest, ARowThatLeavesAndComesBackGetsANewEntity)
{
    Received received;
    Subscription subscription = received.listen(entities());
    query.send({a, b});
    // The cache mirrors the latest list, so leaving out "b" here forgets its entity, while "a"
    // stays cached through all three lists.
    query.send({a});
    query.send({a, b});
    ASSERT_EQ(received.lists.size(), 3u);
    EXPECT_EQ(received.lists[2][0], received.lists[0][0]);
    EXPECT_NE(received.lists[2][1], received.lists[0][1]);
}

TEST_F(WatchEntitiesTest, AnEmptyListIsEmittedAndEmptiesTheCache)
{
    Received received;
    Subscription subscription = received.listen(entities());
    query.send({a});
    // An empty list differs from the previous {a}, so it is not dropped as a repeat. It leaves
    // nothing to reuse, and the next "a" is mapped again.
    query.send({});
    query.send({a});
    ASSERT_EQ(received.lists.size(), 3u);
    EXPECT_THAT(received.lists[1], IsEmpty());
    EXPECT_NE(received.lists[2][0], received.lists[0][0]);
}

TEST_F(WatchEntitiesTest, TwoListenersReceiveEqualListsOfDistinctObjects)
{
    Stream<Entities> stream = entities();
    Received first;
    Received second;
    Subscription s1 = first.listen(stream);
    Subscription s2 = second.listen(stream);
    // The indexes 0 and 1 used below rely on this, so the test stops here if it fails.
    ASSERT_EQ(query.sinks.size(), 2u) << "each listener has its own source subscription";
    query.send({a, b}, 0);
    query.send({a, b}, 1);
    ASSERT_EQ(first.lists.size(), 1u);
    ASSERT_EQ(second.lists.size(), 1u);
    EXPECT_EQ(titles(first.lists[0]), titles(second.lists[0]));
    // The cache belongs to a subscription and not to the stream, so equal rows give separate
    // objects to the two listeners.
    EXPECT_NE(first.lists[0][0], second.lists[0][0]);
    EXPECT_NE(first.lists[0][1], second.lists[0][1]);
}

TEST_F(WatchEntitiesTest, ANewSubscriptionStartsWithAnEmptyCache)
{
    Stream<Entities> stream = entities();
    Received first;
    Subscription s1 = first.listen(stream);
    query.send({a}, 0);
    s1.cancel();
    Received second;
    Subscription s2 = second.listen(stream);
    // The second listener has index 1 although the first has cancelled, since sinks are not
    // removed. Its list equals the one sent before, yet it is emitted and mapped afresh.
    query.send({a}, 1);
    ASSERT_EQ(second.lists.size(), 1u);
    EXPECT_NE(second.lists[0][0], first.lists[0][0]);
}

TEST_F(WatchEntitiesTest, AnErrorIsPassedOnAndAnEqualListAfterItIsStillARepeat)
{
    Received received;
    Subscription subscription = received.listen(entities());
    query.send({a});
    query.sinks[0].addError(std::runtime_error("query failed"));
    // The error does not reset the remembered list, so this equal one is still dropped and the
    // count stays at 1.
    query.send({a});
    EXPECT_EQ(received.lists.size(), 1u);
    EXPECT_THAT(received.errors, ElementsAre("query failed"));
    EXPECT_TRUE(subscription.isActive());

    query.send({a, b}); // the cache outlived the error
    ASSERT_EQ(received.lists.size(), 2u);
    EXPECT_EQ(received.lists[1][0], received.lists[0][0]);
}

TEST_F(WatchEntitiesTest, AFailingKeyOrMappingDropsTheListAndKeepsTheCache)
{
    const FakeRow badTitle{"d", "bad", 1};
    const FakeRow noKey{"no-key", "Dog", 1};
    struct Case {
        const char *name;
        FakeRow failing;
        const char *error;
    };
    for (const Case &failure : {Case{"mapping", badTitle, "cannot map"}, Case{"key", noKey, "cannot key"}}) {
        SCOPED_TRACE(failure.name);
        FakeQuery localQuery;
        Mapper localMapper;
        // The fixture's collector is shared by both cases, so the texts of the first must go
        // before the second is checked.
        unhandled.texts.clear();
        Received received;
        Subscription subscription = received.listen(watchEntities(localQuery.stream(), &keyOf, localMapper.mapping()));

        localQuery.send({a, b});
        // The changed "a" comes before the failing row on purpose. Had it been written to the
        // cache before the failure, the next list would find "Apricot" under "a" and create a new
        // entity.
        localQuery.send({FakeRow{"a", "Apricot", 2}, failure.failing, b});
        EXPECT_EQ(received.lists.size(), 1u);
        // A failure in the key or mapping function is reported as unhandled and does not go to the
        // listener's error callback, unlike an error coming from the source.
        EXPECT_THAT(received.errors, IsEmpty());
        EXPECT_THAT(unhandled.texts, ElementsAre(failure.error));

        // Compared with the cache from before the failed list: "a" still maps to the old row.
        localQuery.send({a, b, c});
        ASSERT_EQ(received.lists.size(), 2u);
        EXPECT_EQ(received.lists[1][0], received.lists[0][0]);
        EXPECT_EQ(received.lists[1][1], received.lists[0][1]);
        EXPECT_TRUE(subscription.isActive());
    }
}

TEST_F(WatchEntitiesTest, RowsSharingAKeyAreComparedOnTheirOwnAndTheLaterOneIsKept)
{
    Received received;
    Subscription subscription = received.listen(entities());
    const FakeRow otherA{"a", "Acorn", 1};
    query.send({a});
    // Both rows have the key "a". The first equals the cached row and keeps its entity; the second
    // differs from it and is mapped to a new one.
    query.send({a, otherA});
    ASSERT_EQ(received.lists.size(), 2u);
    EXPECT_EQ(received.lists[1][0], received.lists[0][0]);
    EXPECT_THAT(titles(received.lists[1]), ElementsAre("Apple", "Acorn"));

    query.send({otherA});
    ASSERT_EQ(received.lists.size(), 3u);
    // The later row of the pair, "Acorn", is what the cache holds for "a", so its entity is reused
    // here.
    EXPECT_EQ(received.lists[2][0], received.lists[1][1]);
}

TEST_F(WatchEntitiesTest, PauseResumeAndCancelReachTheSourceAndDoneClosesTheStream)
{
    Received received;
    Subscription subscription = received.listen(entities());
    subscription.pause();
    EXPECT_EQ(query.pauses, 1);
    // Lists sent during the pause are held back and not merged: both arrive after resume, and the
    // second still shares the entity of "a" with the first.
    query.send({a});
    query.send({a, b});
    EXPECT_THAT(received.lists, IsEmpty());
    subscription.resume();
    EXPECT_EQ(query.resumes, 1);
    ASSERT_EQ(received.lists.size(), 2u);
    EXPECT_EQ(received.lists[1][0], received.lists[0][0]);

    subscription.cancel();
    EXPECT_EQ(query.cancels, 1);

    Received other;
    Subscription second = other.listen(entities());
    // The new listener's sink is the last one, as the cancelled listener's sink is still in the
    // vector.
    query.sinks.back().close();
    EXPECT_TRUE(other.done);
}

TEST_F(WatchEntitiesTest, AMapperGivingEntitiesByValueIsSharedTheSameWay)
{
    Received received;
    // The mapping returns a plain FakeEntity here, and the stream still delivers shared pointers,
    // so reuse can be checked by address as before.
    Subscription subscription = received.listen(watchEntities(query.stream(), &keyOf, [](const FakeRow &row) {
        return FakeEntity{row.id, row.title};
    }));
    query.send({a});
    query.send({a, b});
    ASSERT_EQ(received.lists.size(), 2u);
    EXPECT_EQ(received.lists[1][0], received.lists[0][0]);
}

} // namespace kivoru
