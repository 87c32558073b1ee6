#pragma once

#include "platform/preferences.h"
#include "platform/provider_container.h"
#include "platform/secure_storage.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <coroutine>
#include <memory>
#include <optional>
#include <vector>

namespace kivoru {

// The edit-lock code: four digits, or none when no code is set. It lives in secure storage
// under "unlock_pin"; earlier versions kept it as a plain preference under the same key,
// which is read once and moved. The first read starts when the holder is made.
//
// setPin and clearPin change the state at once, before storage has answered, so readers see
// the new code immediately. When storage refuses, they put the state back and fail with the
// storage's error (SecureStorageError or PreferencesError), so a caller never reports a code
// saved or removed that was not.
class PinLockNotifier : public AsyncNotifier<std::optional<QString>> {
public:
    static const QString kEntry;

    PinLockNotifier(std::shared_ptr<SecureStorage> storage, std::shared_ptr<Preferences> preferences);
    ~PinLockNotifier() override;

    // Exactly four ASCII digits.
    static bool isValidPin(const QString &pin);

    // The current code.
    const std::optional<QString> &pin() const { return m_pin; }
    bool isLoaded() const { return m_loaded; }

    // Waits for the first read from storage, then gives the current code. Never fails.
    QCoro::Task<std::optional<QString>> ensureLoaded();
    // Does nothing unless `pin` is a valid code.
    QCoro::Task<> setPin(QString pin);
    QCoro::Task<> clearPin();

protected:
    QCoro::Task<std::optional<QString>> build(Ref &ref) override;

private:
    QCoro::Task<> _load();
    void assign(std::optional<QString> pin);
    void finishLoading();
    void resumeWaiters();

    std::shared_ptr<SecureStorage> m_storage;
    std::shared_ptr<Preferences> m_preferences;
    std::optional<QString> m_pin;
    // Counts setPin and clearPin, so that a slower answer never overwrites a newer change.
    int m_changes = 0;
    bool m_loaded = false;
    std::vector<std::coroutine_handle<>> m_loadWaiters;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

// The one PinLockNotifier of a container, kept for the container's whole life. Its value is
// always data: the code or none.
extern const AsyncNotifierProvider<PinLockNotifier> pinLockProvider;

} // namespace kivoru
