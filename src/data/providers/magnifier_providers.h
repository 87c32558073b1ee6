#pragma once

// The magnifier switch: whether the board grid shows a few large cells in a pannable viewport.
// Kept across runs as the preference "magnifier_enabled".

#include "platform/preferences.h"
#include "platform/provider_container.h"

#include <memory>

namespace kivoru {

class MagnifierNotifier : public StateNotifier<bool> {
public:
    static const QString kPreferenceKey;

    // Starts off, then reads the stored switch. Without a store given, the registered one is
    // read at each use.
    explicit MagnifierNotifier(std::shared_ptr<Preferences> preferences = nullptr);

    // Flips the switch and stores the new value; a failed write keeps the flip for this run.
    void toggle();

private:
    void _load();
    void _persist(bool value);
    std::shared_ptr<Preferences> preferences() const;

    std::shared_ptr<Preferences> m_preferences;
};

// Made on first use and kept for the whole run.
extern const StateNotifierProvider<MagnifierNotifier> magnifierProvider;

} // namespace kivoru
