/*
 * Exercises providers whose value is a list held by a notifier, driving them through a container
 * as an application would. Each test declares its providers first, then creates a container that
 * builds and caches their values, and publishes through the notifier read from it. Results are
 * checked from two sides: what the container returns, and how often dependent providers were
 * rebuilt or listeners called.
 */
#include "platform/provider_container.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace kivoru {

using testing::ElementsAre;

namespace {

// A list holder whose mark() publishes the same list again.
class WordsNotifier : public StateNotifier<std::vector<int>> {
public:
    WordsNotifier() : StateNotifier(std::vector<int>{}) {}
    void add(int word)
    {
        // Works on a copy, so the published list changes only through setState, which is what
        // tells the container.
        std::vector<int> words = state();
        words.push_back(word);
        setState(std::move(words));
    }
    void mark() { setState(state()); }
};

} // namespace

TEST(StateNotifierProviderTest, EveryPublicationReachesWatchersAndListenersAlsoWhenEqual)
{
    const StateNotifierProvider<WordsNotifier> words("readingLineProvider");
    int derivedBuilds = 0;
    const Provider<std::size_t> count("countProvider", [&](Ref &ref) {
        ++derivedBuilds;
        return ref.watch(words).size();
    });
    ProviderContainer container;
    std::vector<std::vector<int>> heard;
    // The starting empty list is not reported, so heard holds only the two later publications.
    ProviderSubscription listening =
        container.listen(words, [&](const auto &, const std::vector<int> &next) { heard.push_back(next); });
    ProviderSubscription watching = container.listen(count, [](const auto &, const auto &) {});
    EXPECT_EQ(container.read(count), 0u);

    const std::shared_ptr<WordsNotifier> notifier = container.read(words.notifier());
    notifier->add(7);
    notifier->mark();
    EXPECT_EQ(container.read(words), std::vector<int>{7});
    EXPECT_EQ(container.read(count), 1u);
    EXPECT_THAT(heard, ElementsAre(std::vector<int>{7}, std::vector<int>{7}));
    // One build for the empty list, one after add(7), one after mark(). No read happens between
    // those two calls, so the listened-to count must rebuild on each publication.
    EXPECT_EQ(derivedBuilds, 3) << "the equal publication is a change too";
    EXPECT_EQ(container.read(words.notifier()), notifier) << "one notifier for the value's life";
}

TEST(StateNotifierProviderTest, ANotifierOfADisposedContainerOnlyKeepsItsOwnState)
{
    const StateNotifierProvider<WordsNotifier> words("readingLineProvider");
    std::shared_ptr<WordsNotifier> notifier;
    {
        ProviderContainer container;
        notifier = container.read(words.notifier());
        notifier->add(1);
        EXPECT_EQ(container.read(words), std::vector<int>{1});
    }
    // The shared pointer outlives the container, so this publication must work with nobody left to
    // receive it.
    notifier->add(2);
    EXPECT_EQ(notifier->state(), (std::vector<int>{1, 2}));
}

TEST(StateNotifierProviderTest, AWatchedChangeMakesANewNotifierAndRebuildsItsWatchers)
{
    const StateProvider<int> start("startProvider", [](Ref &) { return 1; });
    class StartedNotifier : public StateNotifier<std::vector<int>> {
    public:
        explicit StartedNotifier(int first) : StateNotifier(std::vector<int>{first}) {}
    };
    const StateNotifierProvider<StartedNotifier> started(
        "startedProvider", [&](Ref &ref) { return std::make_shared<StartedNotifier>(ref.watch(start)); });
    int notifierWatchers = 0;
    const Provider<int> usesNotifier("usesNotifierProvider", [&](Ref &ref) {
        ref.watch(started.notifier());
        // Returns the build number: 1 at first, 2 once the notifier is replaced.
        return ++notifierWatchers;
    });
    ProviderContainer container;
    ProviderSubscription watching = container.listen(usesNotifier, [](const auto &, const auto &) {});
    // Holding the old notifier keeps its address from being reused, which makes the later
    // inequality meaningful.
    const std::shared_ptr<StartedNotifier> first = container.read(started.notifier());

    // Changing the watched start value reruns the factory, so the new list begins from 5 instead
    // of 1.
    container.read(start.notifier())->setState(5);
    EXPECT_EQ(container.read(started), std::vector<int>{5});
    EXPECT_NE(container.read(started.notifier()), first);
    EXPECT_EQ(container.read(usesNotifier), 2);
}

} // namespace kivoru
