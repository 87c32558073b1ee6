#pragma once

#include "domain/repositories/user_settings_repository.h"
#include "domain/services/image_pack_availability.h"
#include "domain/services/kivoru_api_client.h"
#include "platform/preferences.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace kivoru {

// Keeps the picture packs' availability: asks the backend, stores its answer under
// ImagePackAvailability::preferenceKey, and takes an active pack that the backend does not
// enable out of the settings record.
class ImagePackService {
public:
    // isAdmin: the signed-in user is an administrator. authSettled: the session is known and,
    // when someone is signed in, carries a role. Without preferences, the registered store is
    // fetched at first use and kept.
    ImagePackService(std::shared_ptr<KivoruApiClient> api, std::shared_ptr<UserSettingsRepository> settings,
                     std::function<bool()> isAdmin, std::function<bool()> authSettled,
                     std::shared_ptr<Preferences> preferences = nullptr);

    // The stored availability; only the built-in pack when nothing readable is stored.
    ImagePackAvailability cached();

    // Asks the backend (GET "/packs"): its answer is stored and given; without one (offline,
    // an error answer, an answer that is not an object) the stored availability is kept and
    // given. Then, when the session has settled, the user is not an administrator and the
    // availability does not enable the settings' active pack, the settings get the built-in
    // pack. That happens only on an availability that some backend answer gave (now or
    // stored): with nothing known, a user's choice is never undone. A failure to store the
    // answer is ignored; failures of reading or writing the settings reach the caller.
    QCoro::Task<ImagePackAvailability> sync();

private:
    std::shared_ptr<Preferences> preferences();

    std::shared_ptr<KivoruApiClient> m_api;
    std::shared_ptr<UserSettingsRepository> m_settings;
    std::function<bool()> m_isAdmin;
    std::function<bool()> m_authSettled;
    std::shared_ptr<Preferences> m_preferences;
};

} // namespace kivoru
