/*
 * These tests check how the open or closed state of home sections is defaulted, loaded, toggled
 * and stored. Each one works on a notifier read from a fresh container, over an in-memory
 * preference store that the test fills or inspects directly. Stored choices sit under the key
 * "home_section_expanded." followed by the section id. load() brings them into the notifier's
 * state, toggle() changes the state and writes the store, and isExpanded() falls back to a default
 * for a section the state doesn't hold.
 */
#include "presentation/home/section_expand_notifier.h"

#include "support/in_memory_preferences.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <memory>

namespace kivoru {
namespace {

using test::InMemoryPreferences;
using test::runTask;
using test::ScopedPreferences;

// Member order matters: the store is put in place by `scoped` before the container exists and the
// notifier is read. Nothing passes the store to the notifier, so it has to be current by then.
class SectionExpandNotifierTest : public ::testing::Test {
protected:
    std::shared_ptr<InMemoryPreferences> preferences = std::make_shared<InMemoryPreferences>();
    ScopedPreferences scoped{preferences};
    ProviderContainer container;
    std::shared_ptr<SectionExpandNotifier> sections = container.read(sectionExpandProvider.notifier());
};

TEST_F(SectionExpandNotifierTest, WithoutStoredChoicesTheDefaultsApplyAndOtherSectionsAreOpen)
{
    runTask(sections->load());
    struct Case {
        QString id;
        bool expanded;
    };
    // The defaults go by the whole id. kTemplateBoards alone is closed, but the same text behind
    // "remote:" is just another section and so is open.
    const Case cases[] = {
        {SectionExpandNotifier::kMyBoards, true},
        {SectionExpandNotifier::kPackBoards, true},
        {SectionExpandNotifier::kTemplateBoards, false},
        {SectionExpandNotifier::kSpecialBoards, false},
        {QStringLiteral("remote:u-9"), true},
        {QStringLiteral("remote:") + SectionExpandNotifier::kTemplateBoards, true},
        {QStringLiteral("unknown"), true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(sections->isExpanded(c.id), c.expanded) << c.id.toStdString();
    EXPECT_TRUE(sections->expanded().empty()) << "defaults are not copied into the state";
}

TEST_F(SectionExpandNotifierTest, LoadTakesEveryStoredChoiceAndReplacesTheState)
{
    preferences->values[QStringLiteral("home_section_expanded.") + SectionExpandNotifier::kTemplateBoards] = true;
    preferences->values[QStringLiteral("home_section_expanded.") + SectionExpandNotifier::kMyBoards] = false;
    preferences->values[QStringLiteral("home_section_expanded.remote:u-1")] = false;
    // This key lacks the dot and a section id, and the next belongs to something else. Neither may
    // show up as a section in the loaded state.
    preferences->values[QStringLiteral("home_section_expanded")] = QStringLiteral("not a section");
    preferences->values[QStringLiteral("words_db_version")] = QStringLiteral("7");

    runTask(sections->load());

    const SectionExpandNotifier::Expanded expected{{SectionExpandNotifier::kTemplateBoards, true},
                                                   {SectionExpandNotifier::kMyBoards, false},
                                                   {QStringLiteral("remote:u-1"), false}};
    EXPECT_EQ(sections->expanded(), expected);
    EXPECT_EQ(container.read(sectionExpandProvider).value(), expected) << "watchers see the loaded state";
    EXPECT_TRUE(sections->isExpanded(SectionExpandNotifier::kTemplateBoards));
    EXPECT_FALSE(sections->isExpanded(QStringLiteral("remote:u-1")));
}

// A damaged entry beside good ones: only the damaged section loses its saved state.
TEST_F(SectionExpandNotifierTest, AStoredValueThatIsNoFlagIsSkippedAndTheOtherChoicesLoad)
{
    const QString prefix = QStringLiteral("home_section_expanded.");
    // Text is not accepted as a flag, not even "false", which could pass for one. Only real bool
    // values count.
    for (const QString &bad : {QStringLiteral("false"), QStringLiteral("yes"), QString()}) {
        // The same notifier loads once per bad value, so the store is refilled from nothing each
        // time and the state has to match in full after each load.
        preferences->values.clear();
        preferences->values[prefix + SectionExpandNotifier::kMyBoards] = false;
        preferences->values[prefix + SectionExpandNotifier::kTemplateBoards] = true;
        preferences->values[prefix + SectionExpandNotifier::kPackBoards] = bad;
        preferences->values[prefix + QStringLiteral("remote:u-2")] = false;

        EXPECT_NO_THROW(runTask(sections->load())) << bad.toStdString();

        const SectionExpandNotifier::Expanded expected{{SectionExpandNotifier::kMyBoards, false},
                                                       {SectionExpandNotifier::kTemplateBoards, true},
                                                       {QStringLiteral("remote:u-2"), false}};
        EXPECT_EQ(sections->expanded(), expected) << bad.toStdString();
        // The damaged section falls back to its default.
        EXPECT_TRUE(sections->isExpanded(SectionExpandNotifier::kPackBoards)) << bad.toStdString();
    }
}

TEST_F(SectionExpandNotifierTest, ToggleFlipsTheSectionAndStoresTheChoice)
{
    // The three ids cover both directions without a load first: kMyBoards and the remote section
    // go from open to closed, kTemplateBoards from closed to open. The first toggle therefore
    // starts from the default, not from a stored value.
    for (const QString &id :
         {SectionExpandNotifier::kMyBoards, SectionExpandNotifier::kTemplateBoards, QStringLiteral("remote:u-1")}) {
        const bool before = sections->isExpanded(id);
        runTask(sections->toggle(id));
        EXPECT_EQ(sections->isExpanded(id), !before) << id.toStdString();
        EXPECT_EQ(preferences->getBool(QStringLiteral("home_section_expanded.") + id), !before) << id.toStdString();
    }
    // A later run reads the choices back.
    ProviderContainer nextRun;
    // A second container makes its own notifier with no state, so what it reports after load() can
    // only come from the store. All three answers are the opposite of the defaults, so a load that
    // did nothing would fail here.
    const auto again = nextRun.read(sectionExpandProvider.notifier());
    runTask(again->load());
    EXPECT_TRUE(again->isExpanded(SectionExpandNotifier::kTemplateBoards));
    EXPECT_FALSE(again->isExpanded(SectionExpandNotifier::kMyBoards));
    EXPECT_FALSE(again->isExpanded(QStringLiteral("remote:u-1")));
}

TEST_F(SectionExpandNotifierTest, AFailedWriteStillFlipsTheSectionForTheRun)
{
    preferences->failWrites = true;
    // The write error reaches the caller, yet the flip stays: kSpecialBoards is closed by default
    // and reads as open afterwards. The store holds no key for it, so a later load would bring the
    // default back.
    EXPECT_THROW(runTask(sections->toggle(SectionExpandNotifier::kSpecialBoards)), PreferencesError);
    EXPECT_TRUE(sections->isExpanded(SectionExpandNotifier::kSpecialBoards));
    EXPECT_FALSE(
        preferences->containsKey(QStringLiteral("home_section_expanded.") + SectionExpandNotifier::kSpecialBoards));
}

} // namespace
} // namespace kivoru
