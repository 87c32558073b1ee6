/*
 * Checks how the PIN holder loads, moves, changes and removes its code across two stores, a secure
 * one and the plain preferences, which use the same key. The in-memory stores can be delayed or
 * made to fail, and the tests compare what the holder reports with what the stores contain. A
 * restart is played by making a second holder over the same stores, since it has to read the code
 * afresh. A holder reports no code until its read has finished, so most tests wait for
 * ensureLoaded() first.
 */
#include "presentation/edit_lock/pin_lock_notifier.h"
#include "support/event_loop.h"
#include "support/in_memory_preferences.h"
#include "support/in_memory_secure_storage.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <chrono>

namespace kivoru {
namespace {

using test::InMemoryPreferences;
using test::InMemorySecureStorage;
using Pin = std::optional<QString>;

// Blocks until the task has ended and returns its result. Task and target are passed as parameters
// because a coroutine's frame keeps its parameters, while captures would die with the temporary
// lambda. The reference to `out` stays valid because runTask() does not return before the end; if
// the task fails, the exception leaves through runTask() and `*out` is not reached.
template <typename T> T runFor(QCoro::Task<T> task)
{
    std::optional<T> out;
    test::runTask([](QCoro::Task<T> inner, std::optional<T> &result) -> QCoro::Task<> {
        result.emplace(co_await std::move(inner));
    }(std::move(task), out));
    return *out;
}

const QString kKey = QStringLiteral("unlock_pin");

// make() uses whatever stores the pointers hold at that moment, so a case that replaces them has
// to do so before it makes its holder.
class PinLockStores : public ::testing::Test {
protected:
    std::shared_ptr<PinLockNotifier> make() { return std::make_shared<PinLockNotifier>(storage, prefs); }
    // Looks straight into the map, so it works while reads are set to fail and does not disturb
    // the count of reads.
    Pin secure() const
    {
        const auto it = storage->entries.find(kKey);
        return it == storage->entries.end() ? Pin() : Pin(it->second);
    }
    Pin legacy() const { return prefs->getString(kKey); }

    std::shared_ptr<InMemorySecureStorage> storage = std::make_shared<InMemorySecureStorage>();
    std::shared_ptr<InMemoryPreferences> prefs = std::make_shared<InMemoryPreferences>();
};

// An entry counts as a code when it has four digits, and a valid secure entry wins over the
// preference. With "12345" secure and "0042" in the preferences, the first is passed over, "0042"
// becomes the code, overwrites the secure entry and leaves the preferences.
TEST_F(PinLockStores, LoadAndMoveOfTheOldPreference)
{
    struct Case {
        const char *name;
        Pin secureBefore;
        Pin legacyBefore;
        bool failReads;
        bool failWrites;
        Pin expected;
        Pin secureAfter;
        Pin legacyAfter;
    };
    const QString a = QStringLiteral("1234");
    const QString b = QStringLiteral("0042");
    // `{}` means no entry, while QString() is an entry holding an empty text, which is left in
    // place. A failed secure read is not treated as a missing entry: otherwise the old "0042"
    // would replace the "1234" that merely could not be read.
    const Case cases[] = {
        {"secure entry only", a, {}, false, false, a, a, {}},
        {"old preference only: moved", {}, b, false, false, b, b, {}},
        {"both: the secure entry wins, the preference is left", a, b, false, false, a, a, b},
        {"secure entry too short", QStringLiteral("123"), {}, false, false, {}, QStringLiteral("123"), {}},
        {"secure entry too long, preference moved", QStringLiteral("12345"), b, false, false, b, b, {}},
        {"preference too short", {}, QStringLiteral("123"), false, false, {}, {}, QStringLiteral("123")},
        {"empty preference", {}, QString(), false, false, {}, {}, QString()},
        {"nothing stored", {}, {}, false, false, {}, {}, {}},
        {"secure read fails: no code, nothing touched", a, b, true, false, {}, a, b},
        {"move fails: the code holds, the preference stays for next time", {}, b, false, true, b, {}, b},
    };
    for (const Case &c : cases) {
        storage = std::make_shared<InMemorySecureStorage>();
        prefs = std::make_shared<InMemoryPreferences>();
        if (c.secureBefore)
            storage->entries[kKey] = *c.secureBefore;
        if (c.legacyBefore)
            prefs->values[kKey] = *c.legacyBefore;
        storage->failReads = c.failReads;
        storage->failWrites = c.failWrites;
        // Keeps the read unfinished long enough for the check right after make() to see the state
        // before it.
        storage->delay = std::chrono::milliseconds(5);
        auto notifier = make();
        EXPECT_EQ(notifier->pin(), Pin()) << c.name << ": no code before the read";
        EXPECT_EQ(runFor(notifier->ensureLoaded()), c.expected) << c.name;
        EXPECT_EQ(notifier->pin(), c.expected) << c.name;
        EXPECT_EQ(secure(), c.secureAfter) << c.name;
        EXPECT_EQ(legacy(), c.legacyAfter) << c.name;
    }
}

TEST_F(PinLockStores, AMovedCodeIsStillTheCodeAfterARestart)
{
    prefs->values[kKey] = QStringLiteral("0042");
    EXPECT_EQ(runFor(make()->ensureLoaded()), QStringLiteral("0042"));
    // With the preference gone, the second holder can get the code from the secure entry alone.
    EXPECT_FALSE(prefs->containsKey(kKey));
    EXPECT_EQ(runFor(make()->ensureLoaded()), QStringLiteral("0042"));
}

TEST_F(PinLockStores, EnsureLoadedWaitsForTheReadWhoeverAsks)
{
    storage->entries[kKey] = QStringLiteral("2468");
    storage->delay = std::chrono::milliseconds(30);
    auto notifier = make();
    // The outer optional tells whether the wait is over, the inner one whether there is a code.
    // Shared ownership keeps it alive for the coroutine below, which runs on by itself.
    auto first = std::make_shared<std::optional<Pin>>();
    [](QCoro::Task<Pin> task, std::shared_ptr<std::optional<Pin>> out) -> QCoro::Task<> {
        out->emplace(co_await std::move(task));
    }(notifier->ensureLoaded(), first);
    EXPECT_FALSE(first->has_value());
    // Joins while the first caller is still waiting on the same 30 ms read; both have to get the
    // code from it.
    EXPECT_EQ(runFor(notifier->ensureLoaded()), QStringLiteral("2468"));
    ASSERT_TRUE(test::waitUntil([&] { return first->has_value(); }));
    EXPECT_EQ(**first, QStringLiteral("2468"));
    EXPECT_EQ(runFor(notifier->ensureLoaded()), QStringLiteral("2468")) << "after the read: at once";
    EXPECT_EQ(storage->reads, 1) << "the read runs once";
}

TEST_F(PinLockStores, SetPinTakesExactlyFourAsciiDigits)
{
    storage->entries[kKey] = QStringLiteral("1111");
    auto notifier = make();
    runFor(notifier->ensureLoaded());
    // Several of these have the right length, and QChar::isDigit() accepts the Arabic-Indic and
    // full-width digits, so neither a length check nor that function would be enough.
    const QString rejected[] = {
        QStringLiteral("123"),      QStringLiteral("12345"), QStringLiteral("12a4"), QStringLiteral("-123"),
        QStringLiteral("+123"),     QStringLiteral(" 123"),  QStringLiteral("12.3"), QString(),
        QStringLiteral("١٢٣٤"),     // Arabic-Indic digits
        QStringLiteral("１２３４"), // full-width digits
    };
    for (const QString &pin : rejected) {
        test::runTask(notifier->setPin(pin));
        EXPECT_EQ(notifier->pin(), QStringLiteral("1111")) << pin.toStdString();
    }
    // A bad code is turned down before storage is touched, and without an exception, which
    // runTask() would have passed on.
    EXPECT_EQ(storage->writes, 0);
    EXPECT_EQ(secure(), QStringLiteral("1111"));

    // The code is text, not a number: "0007" has to keep its zeros.
    test::runTask(notifier->setPin(QStringLiteral("0007")));
    EXPECT_EQ(notifier->pin(), QStringLiteral("0007"));
    EXPECT_EQ(secure(), QStringLiteral("0007"));
}

// Readers see a new or removed code before storage has answered; the plain copy goes too.
TEST_F(PinLockStores, ChangesShowAtOnceAndReachBothStores)
{
    auto notifier = make();
    runFor(notifier->ensureLoaded());
    // Put there after loading, or the load would have moved it into the secure store.
    prefs->values[kKey] = QStringLiteral("9999");
    storage->delay = std::chrono::milliseconds(30);

    // The task runs up to its first wait as soon as it is called, so the new code can be checked
    // before runTask() waits for the rest.
    auto setting = notifier->setPin(QStringLiteral("4321"));
    EXPECT_EQ(notifier->pin(), QStringLiteral("4321"));
    EXPECT_EQ(secure(), Pin()) << "the write is still running";
    test::runTask(std::move(setting));
    EXPECT_EQ(secure(), QStringLiteral("4321"));
    EXPECT_FALSE(prefs->containsKey(kKey));

    prefs->values[kKey] = QStringLiteral("9999");
    auto clearing = notifier->clearPin();
    EXPECT_EQ(notifier->pin(), Pin());
    test::runTask(std::move(clearing));
    EXPECT_EQ(secure(), Pin());
    EXPECT_FALSE(prefs->containsKey(kKey));
    // Nothing comes back at the next start.
    EXPECT_EQ(runFor(make()->ensureLoaded()), Pin());
}

TEST_F(PinLockStores, AStorageFailureLeavesEverythingAsItWas)
{
    struct Case {
        const char *name;
        bool clear;
        bool failWrites;
        bool failDeletes;
        bool failPreferences;
    };
    const Case cases[] = {
        {"write refused", false, true, false, false},
        {"deletion refused", true, false, true, false},
        {"preference file read-only while removing", true, false, false, true},
    };
    for (const Case &c : cases) {
        storage = std::make_shared<InMemorySecureStorage>();
        prefs = std::make_shared<InMemoryPreferences>();
        storage->entries[kKey] = QStringLiteral("1111");
        auto notifier = make();
        runFor(notifier->ensureLoaded());
        // The failures are switched on after loading, so that they hit the change itself.
        storage->failWrites = c.failWrites;
        storage->failDeletes = c.failDeletes;
        prefs->failWrites = c.failPreferences;
        bool failed = false;
        try {
            test::runTask(c.clear ? notifier->clearPin() : notifier->setPin(QStringLiteral("2222")));
        } catch (const SecureStorageError &) {
            failed = true;
        } catch (const PreferencesError &) {
            failed = true;
        }
        EXPECT_TRUE(failed) << c.name;
        // A change shows before storage has answered, so a refused one has to be taken back in
        // memory as well.
        EXPECT_EQ(notifier->pin(), QStringLiteral("1111")) << c.name;
        EXPECT_EQ(secure(), QStringLiteral("1111")) << c.name;
        // A fresh holder finds the old code too. In the preferences case this means that a removal
        // which fails halfway must not cost the secure entry.
        EXPECT_EQ(runFor(make()->ensureLoaded()), QStringLiteral("1111")) << c.name;
    }
}

// Loading without stores gives no code and no error, but setting one has to throw: a code shown as
// set would be gone at the next start.
TEST_F(PinLockStores, WithoutARegisteredStoreNothingIsClaimed)
{
    auto notifier = std::make_shared<PinLockNotifier>(nullptr, nullptr);
    EXPECT_EQ(runFor(notifier->ensureLoaded()), Pin());
    EXPECT_THROW(test::runTask(notifier->setPin(QStringLiteral("1234"))), SecureStorageError);
    EXPECT_EQ(notifier->pin(), Pin());
}

// The provider makes one holder over the registered stores and hands out its state as data.
TEST_F(PinLockStores, TheProviderSharesOneHolderAndAnnouncesChanges)
{
    storage->entries[kKey] = QStringLiteral("5555");
    storage->delay = std::chrono::milliseconds(10);
    // Registered before the container first reads the provider, and declared before it so that the
    // container is destroyed first.
    test::ScopedSecureStorage scopedStorage(storage);
    test::ScopedPreferences scopedPrefs(prefs);
    ProviderContainer container;
    std::vector<Pin> seen;
    // Declared after `seen`, which the callback refers to, so the subscription ends before the
    // vector does.
    ProviderSubscription subscription =
        container.listen(pinLockProvider, [&](const auto &, const AsyncValue<Pin> &next) {
            // A state without a value would be recorded as "loading" and make the final comparison
            // fail.
            seen.push_back(next.valueOr(QStringLiteral("loading")));
        });
    EXPECT_EQ(container.read(pinLockProvider).requireValue(), Pin()) << "no code until the read has finished";
    std::shared_ptr<PinLockNotifier> notifier = container.read(pinLockProvider.notifier());
    EXPECT_EQ(runFor(notifier->ensureLoaded()), QStringLiteral("5555"));
    EXPECT_EQ(container.read(pinLockProvider).requireValue(), QStringLiteral("5555"));
    test::runTask(notifier->clearPin());
    EXPECT_EQ(container.read(pinLockProvider).requireValue(), Pin());
    EXPECT_EQ(container.read(pinLockProvider.notifier()), notifier);
    // Two changes, the loaded code and its removal; the empty state at the start is not announced.
    EXPECT_EQ(seen, (std::vector<Pin>{QStringLiteral("5555"), Pin()}));
}

} // namespace
} // namespace kivoru
