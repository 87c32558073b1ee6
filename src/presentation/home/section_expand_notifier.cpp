/*
 * Answers whether a home section is open and remembers the user's changes. m_expanded holds only
 * explicit choices; isExpanded falls back to m_defaults and then to open. load() replaces the
 * choices from the preference store and toggle() adds one and writes it. Both publish through
 * assign(), which keeps the member and the notifier's state equal.
 */
#include "presentation/home/section_expand_notifier.h"

namespace kivoru {

const QString SectionExpandNotifier::kKeyPrefix = QStringLiteral("home_section_expanded.");
// These ids are also the ends of the preference keys, so changing one would leave its saved choice
// unread and put the section back to its default.
const QString SectionExpandNotifier::kMyBoards = QStringLiteral("הלוחות שלי");
const QString SectionExpandNotifier::kPackBoards = QStringLiteral("לוחות קיבו-רו");
const QString SectionExpandNotifier::kTemplateBoards = QStringLiteral("לוחות תבנית");
const QString SectionExpandNotifier::kSpecialBoards = QStringLiteral("לוחות מיוחדים");

const AsyncNotifierProvider<SectionExpandNotifier>
    sectionExpandProvider(QStringLiteral("sectionExpandProvider"), [](Ref &) {
        return std::make_shared<SectionExpandNotifier>(SectionExpandNotifier::Expanded{
            {SectionExpandNotifier::kMyBoards, true},
            {SectionExpandNotifier::kPackBoards, true},
            {SectionExpandNotifier::kTemplateBoards, false},
            {SectionExpandNotifier::kSpecialBoards, false},
        });
    });

SectionExpandNotifier::SectionExpandNotifier(Expanded defaults, std::shared_ptr<Preferences> preferences)
    : m_defaults(std::move(defaults)), m_preferences(std::move(preferences))
{
}

std::shared_ptr<Preferences> SectionExpandNotifier::preferences() const
{
    std::shared_ptr<Preferences> store = m_preferences ? m_preferences : Preferences::instance();
    if (!store)
        throw PreferencesError("no preference store is registered");
    return store;
}

QCoro::Task<SectionExpandNotifier::Expanded> SectionExpandNotifier::build(Ref &)
{
    // Empty until load() or toggle() has run, because saved choices are not read here.
    Expanded current = m_expanded; // co_return of a member would move it out
    co_return current;
}

void SectionExpandNotifier::assign(Expanded expanded)
{
    m_expanded = std::move(expanded);
    setState(AsyncValue<Expanded>::data(m_expanded));
}

QCoro::Task<> SectionExpandNotifier::load()
{
    const std::shared_ptr<Preferences> store = preferences();
    // Filled apart and assigned at the end, so an exception while reading leaves the current
    // choices in place.
    Expanded stored;
    for (const QString &key : store->keys()) {
        if (!key.startsWith(kKeyPrefix))
            continue;
        // A section skipped below gets no entry, so isExpanded gives its default, while a vanished
        // key is entered as true.
        const std::optional<bool> value = store->getBool(key);
        // One damaged entry costs only its own section's state, not every saved one.
        if (!value && store->containsKey(key))
            continue;
        // A key that went away meanwhile has no value, which counts as open.
        stored[key.mid(kKeyPrefix.size())] = value.value_or(true);
    }
    assign(std::move(stored));
    co_return;
}

bool SectionExpandNotifier::isExpanded(const QString &sectionId) const
{
    if (const auto it = m_expanded.find(sectionId); it != m_expanded.end())
        return it->second;
    // Received sections never consult the defaults; without a choice they are open.
    if (!sectionId.startsWith(u"remote:")) {
        if (const auto it = m_defaults.find(sectionId); it != m_defaults.end())
            return it->second;
    }
    return true;
}

QCoro::Task<> SectionExpandNotifier::toggle(QString sectionId)
{
    // Flips what the user sees, not just a stored choice: a template section without a choice is
    // closed by default, so its first toggle stores true.
    const bool next = !isExpanded(sectionId);
    Expanded changed = m_expanded;
    changed[sectionId] = next;
    // Comes before the write, since preferences() throws without a store and the flip would then
    // be lost.
    assign(std::move(changed));
    preferences()->setBool(kKeyPrefix + sectionId, next);
    co_return;
}

} // namespace kivoru
