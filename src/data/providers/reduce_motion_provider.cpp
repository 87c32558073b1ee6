/*
 * Keeps one stored boolean and its published state in step: construction reads the store, and a
 * change is written there before it is published.
 */
#include "data/providers/reduce_motion_provider.h"

namespace kivoru {

const QString ReduceMotionNotifier::kPreferenceKey = QStringLiteral("reduce_motion_enabled");

const StateNotifierProvider<ReduceMotionNotifier> reduceMotionProvider(QStringLiteral("reduceMotionProvider"));

// The base class is initialised before m_preferences, so the parameter is read before it is moved
// from.
ReduceMotionNotifier::ReduceMotionNotifier(std::shared_ptr<Preferences> preferences)
    : StateNotifier<bool>(storedValue(preferences ? preferences : Preferences::instance())),
      m_preferences(std::move(preferences))
{
}

bool ReduceMotionNotifier::storedValue(const std::shared_ptr<Preferences> &preferences)
{
    if (!preferences)
        return false;
    return preferences->getBool(kPreferenceKey).value_or(false);
}

void ReduceMotionNotifier::setEnabled(bool enabled)
{
    // Without a store passed in, m_preferences stays null and the shared instance is looked up at
    // each change.
    const std::shared_ptr<Preferences> store = m_preferences ? m_preferences : Preferences::instance();
    if (!store)
        throw PreferencesError("no preference store is registered");
    // Must come before setState: if the write throws, the published state stays unchanged.
    store->setBool(kPreferenceKey, enabled);
    setState(enabled);
}

} // namespace kivoru
