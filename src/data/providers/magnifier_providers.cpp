#include "data/providers/magnifier_providers.h"

#include "data/services/debug_log_service.h"

namespace kivoru {

const QString MagnifierNotifier::kPreferenceKey = QStringLiteral("magnifier_enabled");

const StateNotifierProvider<MagnifierNotifier> magnifierProvider(QStringLiteral("magnifierProvider"));

MagnifierNotifier::MagnifierNotifier(std::shared_ptr<Preferences> preferences)
    : StateNotifier<bool>(false), m_preferences(std::move(preferences))
{
    // The preference store answers synchronously, so the stored switch is in place before
    // anyone watches; a board does not first show unmagnified and then jump.
    _load();
}

std::shared_ptr<Preferences> MagnifierNotifier::preferences() const
{
    return m_preferences ? m_preferences : Preferences::instance();
}

void MagnifierNotifier::toggle()
{
    const bool next = !state();
    setState(next);
    _persist(next);
}

void MagnifierNotifier::_load()
{
    try {
        const std::shared_ptr<Preferences> store = preferences();
        if (!store)
            return;
        if (store->getBool(kPreferenceKey).value_or(false))
            setState(true);
    } catch (const std::exception &error) {
        // An unreadable store leaves the switch off.
        DebugLogService::shared().log(QStringLiteral("[Magnifier] stored switch unreadable"), error,
                                      QStringLiteral("warn"));
    }
}

void MagnifierNotifier::_persist(bool value)
{
    try {
        if (const std::shared_ptr<Preferences> store = preferences())
            store->setBool(kPreferenceKey, value);
    } catch (const std::exception &error) {
        // A PreferencesError: the switch still holds for this run, but the next start begins
        // from the value stored before.
        DebugLogService::shared().log(QStringLiteral("[Magnifier] switch not saved"), error, QStringLiteral("warn"));
    }
}

} // namespace kivoru
