#pragma once

// The application's own "reduce motion" setting: animated tiles show their still poster while
// it is on. The desktop offers no such setting to read, so it is a preference of ours, off
// until the user turns it on.

#include "platform/preferences.h"
#include "platform/provider_container.h"

#include <QString>

#include <memory>

namespace kivoru {

class ReduceMotionNotifier : public StateNotifier<bool> {
public:
    static const QString kPreferenceKey; // "reduce_motion_enabled"

    // Reads the stored flag (off when absent or unreadable). Without a store,
    // Preferences::instance().
    explicit ReduceMotionNotifier(std::shared_ptr<Preferences> preferences = nullptr);

    // Stores the flag and publishes it; a store that fails keeps the old state and rethrows
    // PreferencesError.
    void setEnabled(bool enabled);

private:
    static bool storedValue(const std::shared_ptr<Preferences> &preferences);
    std::shared_ptr<Preferences> m_preferences;
};

// Whether animations are reduced; reads the preference once per container.
extern const StateNotifierProvider<ReduceMotionNotifier> reduceMotionProvider;

} // namespace kivoru
