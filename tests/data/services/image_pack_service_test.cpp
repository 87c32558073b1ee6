/*
 * Drives the image pack registry, the reading and storing of pack availability, the service that
 * syncs it and the notifier that publishes it. Each service test sets up an installation of fakes
 * with a backend answer, a stored text or neither, runs a sync to its end and then looks at the
 * result, the preference store and the recorded settings writes. The notifier tests put the same
 * installation behind a provider container and listen to what is published. Backend calls can be
 * held in a queue, so that a test decides in which order overlapping refreshes end.
 */
#include "data/providers/picture_providers.h"
#include "data/services/image_pack_availability_notifier.h"
#include "data/services/image_pack_service.h"
#include "data/services/task_result.h"
#include "domain/services/image_pack_availability.h"
#include "support/event_loop.h"
#include "support/fake_kivoru_api_client.h"
#include "support/fake_user_settings_repository.h"
#include "support/in_memory_preferences.h"

#include <gtest/gtest.h>

#include <coroutine>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace kivoru {
namespace {

using test::FakeUserSettingsRepository;
using test::InMemoryPreferences;
using test::resultOf;
using Enabled = std::map<QString, bool>;

const QString cacheKey = QString::fromLatin1(ImagePackAvailability::preferenceKey);

Json parse(const char *text)
{
    return Json::parse(text);
}

// One held "/packs" call: the test answers it, fails it or lets it go when it chooses.
struct PendingFetch {
    // Still empty after finish() means offline: fetchPacks() then throws instead of returning.
    std::optional<Json> answer;
    // Lets a call that was finished before it is awaited go straight on, since await_ready()
    // returns this flag.
    bool done = false;
    // Room for one waiter: a second await would overwrite the handle, which is why every held call
    // gets a PendingFetch of its own.
    std::coroutine_handle<> waiter;

    struct Awaiter {
        // Not owned. The shared pointer in the frame of fetchPacks() keeps the fetch alive while
        // that coroutine is suspended.
        PendingFetch *fetch;
        bool await_ready() const noexcept { return fetch->done; }
        void await_suspend(std::coroutine_handle<> handle) noexcept { fetch->waiter = handle; }
        void await_resume() const noexcept {}
    };
    // Ends the call with the answer, or offline without one.
    void finish(std::optional<Json> value)
    {
        // The order matters: resume() runs the waiting coroutine inside this call, and it reads
        // `answer` at once, so both fields must be set first. The handle is emptied before
        // resuming, so that a second finish() does not resume the same coroutine again.
        answer = std::move(value);
        done = true;
        if (waiter)
            std::exchange(waiter, {}).resume();
    }
};

// The backend's "/packs": answers at once with `answer` (offline without one), or, while
// `hold` is set, keeps each call until the test finishes it.
class PacksApi : public test::UnreachableApiClient {
public:
    std::optional<Json> answer;
    bool hold = false;
    // In the order of the calls, so held[0] belongs to the first one. Finished entries stay in the
    // queue and the indexes do not shift.
    std::deque<std::shared_ptr<PendingFetch>> held;
    int calls = 0;

    QCoro::Task<Json> fetchPacks() override
    {
        ++calls;
        // Copied when the call begins, so changing `answer` later does not affect a call under
        // way. A held call replaces the copy with whatever finish() was given.
        std::optional<Json> result = answer;
        if (hold) {
            auto pending = std::make_shared<PendingFetch>();
            held.push_back(pending);
            PendingFetch::Awaiter awaiter{pending.get()};
            co_await awaiter;
            result = pending->answer;
        }
        // Reached by both kinds of call: an immediate one without `answer` and a held one finished
        // with nothing fail in the same way.
        if (!result)
            throw unreachable("fetchPacks");
        Json value = *result;
        co_return value;
    }
};

// The user name and picture style are filled in so that a test can see whether a write that
// changes the pack keeps the rest of the record.
UserSettings settingsWithPack(const QString &packId)
{
    UserSettings settings = UserSettings::newRecord(AppLanguage::he);
    settings.activeImagePackId = packId;
    settings.userName = QStringLiteral("Dana");
    settings.preferredImageStyle = QStringLiteral("stick");
    return settings;
}

// The defaults describe a settled user who is no administrator, the case in which a sync may reset
// the active pack.
struct SessionFlags {
    bool settled = true;
    bool admin = false;
};

// One installation: its backend, settings record, preference store and session flags.
struct Installation {
    std::shared_ptr<PacksApi> api = std::make_shared<PacksApi>();
    std::shared_ptr<FakeUserSettingsRepository> settings = std::make_shared<FakeUserSettingsRepository>();
    std::shared_ptr<InMemoryPreferences> preferences = std::make_shared<InMemoryPreferences>();
    std::shared_ptr<SessionFlags> session = std::make_shared<SessionFlags>();

    // Each call builds a new service over the same fakes, so stored text, settings writes and
    // flags carry over from one service to the next.
    std::shared_ptr<ImagePackService> service()
    {
        // The callbacks hold their own shared pointer to the flags. They read the values when the
        // service asks, so a test may change a flag after building the service, and they stay
        // valid when the Installation is gone.
        return std::make_shared<ImagePackService>(
            api, settings, [flags = session] { return flags->admin; }, [flags = session] { return flags->settled; },
            preferences);
    }
    // Writes straight into the fake's map instead of going through a service, so that a test can
    // also plant text that no service would have written, such as broken JSON.
    void cache(const QString &text) { preferences->values[cacheKey] = text; }
    std::optional<QString> cached() const { return preferences->getString(cacheKey); }
};

TEST(ImagePackRegistryTest, KnowsThreePacksAndJudgesAnyOtherIdAsTheBuiltInOne)
{
    const std::vector<ImagePack> &all = ImagePackRegistry::all();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].id, u"kivoru");
    EXPECT_EQ(all[0].tier, ImagePackTier::official);
    EXPECT_EQ(all[1].id, u"arasaac");
    EXPECT_EQ(all[1].tier, ImagePackTier::communityFree);
    EXPECT_EQ(all[2].id, u"mulberry");
    EXPECT_EQ(all[2].tier, ImagePackTier::communityFree);
    EXPECT_EQ(ImagePackRegistry::byId(QStringLiteral("mulberry")).id, u"mulberry");
    // An id that names no pack gives the built-in one instead of failing. The match is exact:
    // "Mulberry" differs from "mulberry" only in its capital letter and still counts as unknown.
    for (const char *other : {"", "Mulberry", "symbols", "../kivoru"})
        EXPECT_EQ(ImagePackRegistry::byId(QString::fromLatin1(other)).id, u"kivoru") << other;
}

TEST(ImagePackAvailabilityTest, AnOfficialPackIsAlwaysEnabledAndACommunityPackOnlyWhenListed)
{
    ImagePackAvailability availability;
    // The three checks below cover the three situations: kivoru is listed as false, but its
    // official tier outweighs the entry; arasaac is listed as true; mulberry is missing, which
    // counts as disabled.
    availability.enabled = {{QStringLiteral("kivoru"), false}, {QStringLiteral("arasaac"), true}};
    EXPECT_TRUE(availability.isEnabled(ImagePackRegistry::byId(QStringLiteral("kivoru"))));
    EXPECT_TRUE(availability.isEnabled(ImagePackRegistry::byId(QStringLiteral("arasaac"))));
    EXPECT_FALSE(availability.isEnabled(ImagePackRegistry::byId(QStringLiteral("mulberry"))));
}

TEST(ImagePackAvailabilityTest, ServerAnswersAreReadEntryByEntry)
{
    struct Case {
        const char *name;
        const char *answer;
        Enabled expected;
    };
    // The built-in pack is in every result, whatever the answer says. Other entries count only
    // with a text id and a boolean `enabled`; a bad one is dropped without spoiling its
    // neighbours. In the last case 3 is no object, 7 is no text id and the first mulberry has no
    // `enabled`, so only the final element adds anything.
    const Case cases[] = {
        {"both community packs",
         R"({"packs":[{"id":"arasaac","enabled":true},{"id":"mulberry","enabled":false}]})",
         {{"arasaac", true}, {"kivoru", true}, {"mulberry", false}}},
        {"a value that is not a boolean", R"({"packs":[{"id":"arasaac","enabled":"yes"}]})", {{"kivoru", true}}},
        {"no packs", R"({})", {{"kivoru", true}}},
        {"packs that is not a list", R"({"packs":{"id":"arasaac","enabled":true}})", {{"kivoru", true}}},
        {"the built-in pack disabled", R"({"packs":[{"id":"kivoru","enabled":false}]})", {{"kivoru", true}}},
        {"malformed elements among good ones",
         R"({"packs":[3,{"id":7,"enabled":true},{"id":"mulberry"},{"id":"mulberry","enabled":true}]})",
         {{"kivoru", true}, {"mulberry", true}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ImagePackAvailability::fromServer(parse(c.answer)).enabled, c.expected) << c.name;
    // An answer that is no object throws, while an object with an unusable "packs" merely gives
    // the default. sync() relies on this difference to fall back to the stored availability.
    EXPECT_THROW(ImagePackAvailability::fromServer(parse("[]")), JsonTypeError);
}

TEST(ImagePackAvailabilityTest, TheStoredFormReadsBackAndAnythingUnreadableIsTheDefault)
{
    struct Case {
        const char *name;
        std::optional<QString> text;
        std::optional<Enabled> expected; // none: nothing readable
    };
    // Unlike a server answer, where an entry with a wrong type is dropped, a stored entry keeps
    // its key and becomes false: 1 and "true" both read as disabled.
    const Case cases[] = {
        {"nothing stored", std::nullopt, std::nullopt},
        {"not JSON", QStringLiteral("{enabled"), std::nullopt},
        {"not an object", QStringLiteral("[1]"), std::nullopt},
        {"enabled is not an object", QStringLiteral(R"({"enabled":["arasaac"]})"), std::nullopt},
        {"only true counts", QStringLiteral(R"({"enabled":{"arasaac":true,"mulberry":1,"x":"true"}})"),
         Enabled{{"arasaac", true}, {"kivoru", true}, {"mulberry", false}, {"x", false}}},
        {"the built-in pack stays", QStringLiteral(R"({"enabled":{"kivoru":false}})"), Enabled{{"kivoru", true}}},
    };
    for (const Case &c : cases) {
        // tryFromCache() tells "nothing readable" apart from a real value, whereas fromCache()
        // turns both missing and broken text into the default. The distinction matters because the
        // default lists no community pack and would make each of them look disabled.
        const std::optional<ImagePackAvailability> read = ImagePackAvailability::tryFromCache(c.text);
        EXPECT_EQ(read.has_value(), c.expected.has_value()) << c.name;
        const Enabled expected = c.expected.value_or(Enabled{{"kivoru", true}});
        EXPECT_EQ(ImagePackAvailability::fromCache(c.text).enabled, expected) << c.name;
    }

    const ImagePackAvailability availability =
        ImagePackAvailability::fromServer(parse(R"({"packs":[{"id":"mulberry","enabled":false}]})"));
    // The text is compared exactly, so a change in key order or spacing fails here even if it
    // would still read back as the same value.
    EXPECT_EQ(availability.toJson().dump(), R"({"enabled":{"kivoru":true,"mulberry":false}})");
    EXPECT_EQ(ImagePackAvailability::fromCache(QString::fromStdString(availability.toJson().dump())), availability);
}

TEST(ImagePackServiceTest, TheBackendsAnswerIsStoredAndGiven)
{
    Installation home;
    home.api->answer = parse(R"({"packs":[{"id":"arasaac","enabled":true}]})");
    const std::shared_ptr<ImagePackService> service = home.service();
    EXPECT_EQ(service->cached(), ImagePackAvailability{}) << "nothing stored yet";

    const ImagePackAvailability synced = resultOf(service->sync());

    const Enabled expected{{"arasaac", true}, {"kivoru", true}};
    EXPECT_EQ(synced.enabled, expected);
    // What is stored is the completed availability and not the raw answer: kivoru appears although
    // the backend named only arasaac.
    EXPECT_EQ(home.cached(), QStringLiteral(R"({"enabled":{"arasaac":true,"kivoru":true}})"));
    EXPECT_EQ(service->cached().enabled, expected);
}

TEST(ImagePackServiceTest, OfflineTheStoredAvailabilityIsKeptUntouched)
{
    // Leaves out kivoru, which reading adds. A sync that wrote the availability back would
    // therefore change the text and fail the comparison with `stored`.
    const QString stored = QStringLiteral(R"({"enabled":{"mulberry":true}})");
    Installation home;
    home.cache(stored);
    const ImagePackAvailability synced = resultOf(home.service()->sync());
    EXPECT_EQ(synced.enabled, (Enabled{{"kivoru", true}, {"mulberry", true}}));
    EXPECT_EQ(home.cached(), stored);

    // A new Installation has no backend answer, so it is offline from the start, and here it has
    // nothing stored to fall back on either.
    Installation fresh;
    EXPECT_EQ(resultOf(fresh.service()->sync()), ImagePackAvailability{});
    EXPECT_FALSE(fresh.cached()) << "nothing is stored without an answer";

    Installation odd;
    odd.cache(stored);
    odd.api->answer = parse(R"(["not", "an", "object"])");
    EXPECT_EQ(resultOf(odd.service()->sync()).enabled, (Enabled{{"kivoru", true}, {"mulberry", true}}))
        << "an answer that is no object is no answer";
    EXPECT_EQ(odd.cached(), stored);
}

TEST(ImagePackServiceTest, AnAnswerThatCannotBeStoredIsStillGiven)
{
    Installation home;
    home.api->answer = parse(R"({"packs":[{"id":"mulberry","enabled":true}]})");
    // A failed write to the preferences costs only the stored copy. The sync still returns what
    // the backend said, in contrast to failures of the settings, which are thrown to the caller.
    home.preferences->failWrites = true;
    EXPECT_EQ(resultOf(home.service()->sync()).enabled, (Enabled{{"kivoru", true}, {"mulberry", true}}));
    EXPECT_FALSE(home.cached());
}

// A sync judges the active pack by the backend's answer, or by the stored availability when there
// is none. If that pack is disabled, the settings get the built-in id, but only when something is
// really known about the packs and the session flags allow it.
TEST(ImagePackServiceTest, TheSettingsLoseADisabledPackOnlyForASettledUserWhoIsNoAdministrator)
{
    struct Case {
        const char *name;
        const char *activePack;
        const char *answer; // none: offline
        const char *stored; // none: nothing stored
        bool settled;
        bool admin;
        bool reset;
    };
    const char *mulberryOff = R"({"packs":[{"id":"mulberry","enabled":false}]})";
    const char *mulberryOn = R"({"packs":[{"id":"mulberry","enabled":true}]})";
    // In the second row the answer names only mulberry, so the active arasaac is missing from the
    // list, counts as disabled and is reset. The unknown "symbols" resolves to the built-in pack,
    // which is always enabled, so the record keeps the odd id. The last two rows differ from the
    // offline reset in having no readable availability; the default must not be taken for a
    // verdict against mulberry.
    const Case cases[] = {
        {"disabled pack", "mulberry", mulberryOff, nullptr, true, false, true},
        {"pack the answer does not name", "arasaac", mulberryOn, nullptr, true, false, true},
        {"session still loading", "mulberry", mulberryOff, nullptr, false, false, false},
        {"administrator", "mulberry", mulberryOff, nullptr, true, true, false},
        {"enabled pack", "mulberry", mulberryOn, nullptr, true, false, false},
        {"the built-in pack", "kivoru", "{}", nullptr, true, false, false},
        {"unknown pack, judged as the built-in one", "symbols", "{}", nullptr, true, false, false},
        {"offline, the stored availability disables it", "mulberry", nullptr, R"({"enabled":{"mulberry":false}})", true,
         false, true},
        {"offline, the stored availability enables it", "mulberry", nullptr, R"({"enabled":{"mulberry":true}})", true,
         false, false},
        // Nothing known about the packs: the user's choice stays.
        {"offline with nothing stored", "mulberry", nullptr, nullptr, true, false, false},
        {"offline with an unreadable store", "mulberry", nullptr, "{broken", true, false, false},
    };
    for (const Case &c : cases) {
        Installation home;
        if (c.answer)
            home.api->answer = parse(c.answer);
        if (c.stored)
            home.cache(QString::fromLatin1(c.stored));
        home.session->settled = c.settled;
        home.session->admin = c.admin;
        // Kept for the comparison below, since a reset has to write the same record with nothing
        // but the pack changed.
        const UserSettings before = settingsWithPack(QString::fromLatin1(c.activePack));
        home.settings->current = std::make_shared<const UserSettings>(before);

        resultOf(home.service()->sync());

        if (c.reset) {
            // Ends the test when there is no write, because front() on an empty container is
            // undefined.
            ASSERT_EQ(home.settings->writes.size(), 1u) << c.name;
            const UserSettings &written = home.settings->writes.front();
            EXPECT_EQ(written.activeImagePackId, u"kivoru") << c.name;
            EXPECT_EQ(written.id, before.id) << c.name;
            EXPECT_EQ(written.userName, before.userName) << c.name << ": the rest of the record stays";
            EXPECT_EQ(written.preferredImageStyle, before.preferredImageStyle) << c.name;
        } else {
            EXPECT_TRUE(home.settings->writes.empty()) << c.name;
        }
    }
}

TEST(ImagePackServiceTest, FailuresOfTheSettingsReachTheCaller)
{
    // The backend's answer is stored before the settings are read, so it survives the failing read
    // and is there for the next offline sync.
    Installation unreadable;
    unreadable.api->answer = parse("{}");
    unreadable.settings->failReads = true;
    EXPECT_THROW(resultOf(unreadable.service()->sync()), std::runtime_error);
    EXPECT_TRUE(unreadable.cached()) << "the answer was stored before";

    // An empty object enables no community pack, so the active mulberry has to be reset. That
    // leads to the settings write which fails here.
    Installation unwritable;
    unwritable.api->answer = parse("{}");
    unwritable.settings->current = std::make_shared<const UserSettings>(settingsWithPack(QStringLiteral("mulberry")));
    unwritable.settings->failWrites = true;
    EXPECT_THROW(resultOf(unwritable.service()->sync()), std::runtime_error);
}

// The availability holder in a container whose pack service is the installation's, with what
// the installation had stored before.
struct AvailabilityHolder {
    explicit AvailabilityHolder(std::optional<QString> stored = std::nullopt)
    {
        if (stored)
            home.cache(*stored);
        // The stored text is put in place above, before anything listens to the provider, so the
        // first value can already come from it. The callback captures `this`, so the holder must
        // stay at one address for as long as the subscription lives.
        subscription = container.listen(
            imagePackAvailabilityProvider,
            [this](const auto &, const AsyncValue<ImagePackAvailability> &next) { published.push_back(next); });
    }

    // The order of these members matters. `service` is built from `home` and `container` from
    // `service`; on destruction the subscription goes first, before the list its callback writes
    // to and before the container.
    Installation home;
    std::shared_ptr<ImagePackService> service = home.service();
    ProviderContainer container{{imagePackServiceProvider.overrideWithValue(service)}};
    std::vector<AsyncValue<ImagePackAvailability>> published;
    ProviderSubscription subscription;

    std::shared_ptr<ImagePackAvailabilityNotifier> notifier()
    {
        return container.read(imagePackAvailabilityProvider.notifier());
    }
    std::optional<ImagePackAvailability> value() { return container.read(imagePackAvailabilityProvider).value(); }
};

TEST(ImagePackAvailabilityNotifierTest, StartsWithTheStoredValueAndRefreshesWithoutLoading)
{
    AvailabilityHolder holder(QStringLiteral(R"({"enabled":{"mulberry":true}})"));
    EXPECT_EQ(holder.value()->enabled, (Enabled{{"kivoru", true}, {"mulberry", true}}));

    // Set only after the first value was checked, so that value can have come from nowhere but the
    // store.
    holder.home.api->answer = parse(R"({"packs":[{"id":"arasaac","enabled":true}]})");
    test::runTask(holder.notifier()->refresh());

    // The new answer replaces the stored availability and is not merged with it: mulberry, enabled
    // before, is gone.
    EXPECT_EQ(holder.value()->enabled, (Enabled{{"arasaac", true}, {"kivoru", true}}));
    for (const auto &value : holder.published)
        EXPECT_TRUE(value.hasValue()) << "no loading or error on the way";
}

TEST(ImagePackAvailabilityNotifierTest, AFailingRefreshLeavesTheValueAndReachesItsCaller)
{
    AvailabilityHolder holder;
    // No backend answer is set either, but being offline alone gives the default without an error.
    // It is the failing settings read that makes the refresh throw.
    holder.home.settings->failReads = true;
    const std::optional<ImagePackAvailability> before = holder.value();
    EXPECT_THROW(test::runTask(holder.notifier()->refresh()), std::runtime_error);
    EXPECT_EQ(holder.value(), before);
}

TEST(ImagePackAvailabilityNotifierTest, ARefreshThatEndsAfterANewerOneLeavesTheNewerValue)
{
    const Json older = parse(R"({"packs":[{"id":"arasaac","enabled":true}]})");
    const Json newer = parse(R"({"packs":[{"id":"mulberry","enabled":true}]})");
    // Both orders must end with mulberry, the answer to the refresh that was started last. What
    // counts is the order of starting, not of ending.
    for (const bool newerEndsFirst : {true, false}) {
        AvailabilityHolder holder;
        holder.home.api->hold = true;
        // Both refreshes are under way before either is answered. Two held calls show that the
        // second reached the backend itself instead of joining the first.
        QCoro::Task<> first = holder.notifier()->refresh();
        QCoro::Task<> second = holder.notifier()->refresh();
        ASSERT_EQ(holder.home.api->held.size(), 2u);

        if (newerEndsFirst) {
            holder.home.api->held[1]->finish(newer);
            // finish() resumes the fetch at once, but the rest of the refresh may still need turns
            // of the event loop, hence the wait before the next step.
            ASSERT_TRUE(test::waitUntil([&] { return second.isReady(); }));
            // The late answer enables arasaac. Publishing it would overwrite the newer value, so
            // the notifier has to drop it.
            holder.home.api->held[0]->finish(older);
            ASSERT_TRUE(test::waitUntil([&] { return first.isReady(); }));
        } else {
            holder.home.api->held[0]->finish(older);
            ASSERT_TRUE(test::waitUntil([&] { return first.isReady(); }));
            EXPECT_EQ(holder.value()->enabled, (Enabled{{"arasaac", true}, {"kivoru", true}}))
                << "an older refresh publishes while no newer one has";
            holder.home.api->held[1]->finish(newer);
            ASSERT_TRUE(test::waitUntil([&] { return second.isReady(); }));
        }
        EXPECT_EQ(holder.value()->enabled, (Enabled{{"kivoru", true}, {"mulberry", true}}))
            << (newerEndsFirst ? "newer ends first" : "older ends first");
    }
}

TEST(ImagePackAvailabilityNotifierTest, ARefreshThatOutlivesItsContainerChangesNothing)
{
    auto holder = std::make_unique<AvailabilityHolder>();
    // These copies keep the fakes alive after the holder is destroyed, so that the held call can
    // still be finished and the settings writes examined.
    std::shared_ptr<PacksApi> api = holder->home.api;
    std::shared_ptr<FakeUserSettingsRepository> settings = holder->home.settings;
    api->hold = true;
    QCoro::Task<> refresh = holder->notifier()->refresh();
    ASSERT_EQ(api->held.size(), 1u);
    std::shared_ptr<PendingFetch> pending = api->held.front();
    // Destroys the container, the notifier's home, while the refresh is suspended in its backend
    // call. The refresh then goes on from finish() and must come to its end without touching the
    // settings.
    holder.reset();
    pending->finish(parse(R"({"packs":[]})"));
    EXPECT_TRUE(test::waitUntil([&] { return refresh.isReady(); }));
    EXPECT_TRUE(settings->writes.empty());
}

} // namespace
} // namespace kivoru
