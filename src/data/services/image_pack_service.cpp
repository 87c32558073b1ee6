/*
 * Keeps a JSON text of the pack availability in the preferences in step with the backend, and
 * moves the settings off an active pack that is not enabled. cached() only reads that text. sync()
 * starts from the same text, replaces it when the backend answers, and then checks the settings
 * against whichever availability it ended up with. Both reach the store through preferences(),
 * which may find it late.
 */
#include "data/services/image_pack_service.h"

#include <exception>

namespace kivoru {

namespace {

QString preferenceKey()
{
    return QString::fromLatin1(ImagePackAvailability::preferenceKey);
}

std::optional<QString> storedText(const std::shared_ptr<Preferences> &preferences)
{
    return preferences ? preferences->getString(preferenceKey()) : std::nullopt;
}

} // namespace

ImagePackService::ImagePackService(std::shared_ptr<KivoruApiClient> api,
                                   std::shared_ptr<UserSettingsRepository> settings, std::function<bool()> isAdmin,
                                   std::function<bool()> authSettled, std::shared_ptr<Preferences> preferences)
    : m_api(std::move(api)), m_settings(std::move(settings)), m_isAdmin(std::move(isAdmin)),
      m_authSettled(std::move(authSettled)), m_preferences(std::move(preferences))
{
}

std::shared_ptr<Preferences> ImagePackService::preferences()
{
    if (!m_preferences)
        m_preferences = Preferences::instance();
    return m_preferences;
}

ImagePackAvailability ImagePackService::cached()
{
    return ImagePackAvailability::fromCache(storedText(preferences()));
}

QCoro::Task<ImagePackAvailability> ImagePackService::sync()
{
    // Everything the task needs, before its first suspension.
    const std::shared_ptr<Preferences> store = preferences();
    const std::shared_ptr<KivoruApiClient> api = m_api;
    const std::shared_ptr<UserSettingsRepository> settingsRepository = m_settings;
    const std::function<bool()> isAdmin = m_isAdmin;
    const std::function<bool()> authSettled = m_authSettled;

    const std::optional<ImagePackAvailability> stored = ImagePackAvailability::tryFromCache(storedText(store));
    // With nothing stored, a default availability stands in, but `known` stays false so that this
    // default cannot cause a reset of the active pack below.
    ImagePackAvailability availability = stored.value_or(ImagePackAvailability{});
    // Whether the availability rests on an answer of the backend, now or earlier.
    bool known = stored.has_value();

    std::optional<ImagePackAvailability> fetched;
    try {
        const Json answer = co_await api->fetchPacks();
        // Assigned only when both the request and the parsing succeed, so a failure in either
        // leaves `fetched` empty and the stored text untouched.
        fetched = ImagePackAvailability::fromServer(answer);
    } catch (const std::exception &) {
        // Offline, an error answer or an unreadable one: the stored availability stays.
    }
    if (fetched) {
        availability = *fetched;
        known = true;
        try {
            if (store)
                store->setString(preferenceKey(), QString::fromStdString(availability.toJson().dump()));
        } catch (const std::exception &) {
            // Not stored: the next start asks again.
        }
    }

    // Read after the backend call, so a pack chosen while the request was running is the one that
    // gets checked.
    const UserSettingsPtr settings = co_await settingsRepository->getSettings();
    const ImagePack &active = ImagePackRegistry::byId(settings->activeImagePackId);
    // A missing authSettled callback blocks the reset, while a missing isAdmin counts as not an
    // administrator. The session is tested first because the role means nothing until it has
    // settled.
    if (known && authSettled && authSettled() && !(isAdmin && isAdmin()) && !availability.isEnabled(active)) {
        UserSettingsChanges changes;
        changes.activeImagePackId = QString::fromLatin1(ImagePackRegistry::builtInId);
        co_await settingsRepository->updateSettings(settings->copyWith(changes));
    }
    co_return availability;
}

} // namespace kivoru
