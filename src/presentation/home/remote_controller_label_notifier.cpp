/*
 * Keeps the user's titles for remote controller sections in memory and mirrors them to the
 * preference store. The constructor loads them once; after that setLabel and clearLabel change the
 * state first and the store second, so listeners see the new title even when writing fails. Store
 * errors are caught and logged in each of these paths.
 */
#include "presentation/home/remote_controller_label_notifier.h"

#include "data/services/debug_log_service.h"

namespace kivoru {

const QString RemoteControllerLabelNotifier::kKeyPrefix = QStringLiteral("remote_controller_label.");

const StateNotifierProvider<RemoteControllerLabelNotifier>
    remoteControllerLabelProvider(QStringLiteral("remoteControllerLabelProvider"));

RemoteControllerLabelNotifier::RemoteControllerLabelNotifier(std::shared_ptr<Preferences> preferences)
    : StateNotifier<Labels>(Labels{}), m_preferences(std::move(preferences))
{
    _load();
}

std::shared_ptr<Preferences> RemoteControllerLabelNotifier::preferences() const
{
    // A store given to the constructor wins; otherwise the registered one is looked up at each
    // call. Having neither throws, so callers keep this call inside their try block.
    std::shared_ptr<Preferences> store = m_preferences ? m_preferences : Preferences::instance();
    if (!store)
        throw PreferencesError("no preference store is registered");
    return store;
}

void RemoteControllerLabelNotifier::_load()
{
    if (m_loaded)
        return;
    // Set before reading, so a failed read also counts as loaded and is not repeated.
    m_loaded = true;
    try {
        const std::shared_ptr<Preferences> store = preferences();
        // Collected apart and published only after the whole read, so an exception halfway leaves
        // no partial set of titles.
        Labels stored;
        for (const QString &key : store->keys()) {
            if (!key.startsWith(kKeyPrefix))
                continue;
            const std::optional<QString> value = store->getString(key);
            // Empty values are left out to keep the rule that a stored label has text. The prefix
            // is 24 characters, so "remote_controller_label.u7" gives the id "u7".
            if (value && !value->isEmpty())
                stored[key.mid(kKeyPrefix.size())] = *value;
        }
        setState(std::move(stored));
    } catch (const std::exception &error) {
        // The sections keep their default titles.
        DebugLogService::shared().log(QStringLiteral("[RemoteControllerLabels] stored titles unreadable"), error,
                                      QStringLiteral("warn"));
    }
}

QCoro::Task<> RemoteControllerLabelNotifier::setLabel(QString controllerUserId, QString title)
{
    const QString trimmed = title.trimmed();
    // "  Office " is kept as "Office", while a title of blanks alone takes the clearing path,
    // which also removes the stored preference.
    if (trimmed.isEmpty()) {
        QCoro::Task<> clearing = clearLabel(controllerUserId);
        co_await clearing;
        co_return;
    }
    Labels changed = state();
    changed[controllerUserId] = trimmed;
    setState(std::move(changed));
    try {
        preferences()->setString(kKeyPrefix + controllerUserId, trimmed);
    } catch (const std::exception &error) {
        // The title holds for this run only.
        DebugLogService::shared().log(QStringLiteral("[RemoteControllerLabels] title not saved"), error,
                                      QStringLiteral("warn"));
    }
}

QCoro::Task<> RemoteControllerLabelNotifier::clearLabel(QString controllerUserId)
{
    Labels changed = state();
    // Erasing an id that has no title does nothing, so clearing twice is harmless.
    changed.erase(controllerUserId);
    setState(std::move(changed));
    try {
        preferences()->remove(kKeyPrefix + controllerUserId);
    } catch (const std::exception &error) {
        // The stored title comes back at the next start.
        DebugLogService::shared().log(QStringLiteral("[RemoteControllerLabels] title not removed"), error,
                                      QStringLiteral("warn"));
    }
    // Makes this function a coroutine, which its Task return type needs, as nothing here is
    // awaited.
    co_return;
}

} // namespace kivoru
