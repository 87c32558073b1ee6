#pragma once

#include "core/json.h"
#include "platform/preferences.h"

#include <memory>
#include <optional>

namespace kivoru {

// The per-word overrides of vowel marks and pictures that the remote configuration carries.
// The list is read at first use and kept until invalidate(), so a new configuration takes
// effect at the next use after it.
class WordOverrides {
public:
    // Reads the registered preference store when none is given; either is fetched once.
    explicit WordOverrides(std::shared_ptr<Preferences> preferences = nullptr);

    // The JSON array "word_overrides" of the stored configuration ("kivoru_app_config"); else
    // the shipped list "assets/data/word_overrides.json"; else an empty array. Never fails.
    Json overrideList();
    // Forgets the kept list.
    void invalidate();

private:
    std::shared_ptr<Preferences> preferences();

    std::shared_ptr<Preferences> m_preferences;
    std::optional<Json> m_overrides;
};

} // namespace kivoru
