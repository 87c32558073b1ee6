#include "presentation/edit_lock/pin_lock_notifier.h"

#include "data/services/debug_log_service.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <exception>

namespace kivoru {

const QString PinLockNotifier::kEntry = QStringLiteral("unlock_pin");

const AsyncNotifierProvider<PinLockNotifier> pinLockProvider(QStringLiteral("pinLockProvider"), [](Ref &) {
    return std::make_shared<PinLockNotifier>(SecureStorage::instance(), Preferences::instance());
});

namespace {

void logPinFailure(const QString &what, std::exception_ptr error)
{
    DebugLogService::shared().log(QStringLiteral("[PinLock] ") + what, error, QStringLiteral("warn"));
}

// A missing store is reported like a store that refused.
SecureStorage &requireStorage(const std::shared_ptr<SecureStorage> &storage)
{
    if (!storage)
        throw SecureStorageError("no secure storage is registered");
    return *storage;
}

struct LoadAwaiter {
    bool ready;
    std::vector<std::coroutine_handle<>> *waiters;
    bool await_ready() const noexcept { return ready; }
    void await_suspend(std::coroutine_handle<> handle) { waiters->push_back(handle); }
    void await_resume() const noexcept {}
};

} // namespace

PinLockNotifier::PinLockNotifier(std::shared_ptr<SecureStorage> storage, std::shared_ptr<Preferences> preferences)
    : m_storage(std::move(storage)), m_preferences(std::move(preferences))
{
    _load();
}

PinLockNotifier::~PinLockNotifier()
{
    // Waiting callers end with no code; they see that the holder has gone.
    resumeWaiters();
}

bool PinLockNotifier::isValidPin(const QString &pin)
{
    if (pin.size() != 4)
        return false;
    for (QChar c : pin)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// QCoro moves from an lvalue handed to co_return, so members are returned as copies.
QCoro::Task<std::optional<QString>> PinLockNotifier::build(Ref &)
{
    co_return std::optional<QString>(m_pin);
}

void PinLockNotifier::assign(std::optional<QString> pin)
{
    m_pin = std::move(pin);
    setState(AsyncValue<std::optional<QString>>::data(m_pin));
}

QCoro::Task<> PinLockNotifier::_load()
{
    const std::weak_ptr<int> alive = m_alive;
    const auto storage = m_storage;
    const auto preferences = m_preferences;
    const int changesAtStart = m_changes;
    // A code set or removed while the read runs is newer than anything read.
    const auto stillCurrent = [&] { return !alive.expired() && m_changes == changesAtStart; };
    try {
        const std::optional<QString> stored = co_await requireStorage(storage).read(kEntry);
        if (alive.expired())
            co_return;
        if (stored && stored->size() == 4) {
            if (stillCurrent())
                assign(*stored);
        } else {
            const std::optional<QString> legacy = preferences ? preferences->getString(kEntry) : std::nullopt;
            if (legacy && legacy->size() == 4 && stillCurrent()) {
                assign(*legacy);
                co_await storage->write(kEntry, *legacy);
                // Once the code is safe in secure storage the plain copy goes.
                preferences->remove(kEntry);
            }
        }
    } catch (...) {
        // Whatever the stores threw, the load must finish, or its waiters would wait for ever.
        if (!alive.expired())
            logPinFailure(QStringLiteral("Reading the lock code failed"), std::current_exception());
    }
    if (!alive.expired())
        finishLoading();
}

void PinLockNotifier::finishLoading()
{
    m_loaded = true;
    resumeWaiters();
}

void PinLockNotifier::resumeWaiters()
{
    // Resumed from the event loop, so a caller's continuation never runs inside the load.
    for (std::coroutine_handle<> waiter : std::exchange(m_loadWaiters, {}))
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
}

QCoro::Task<std::optional<QString>> PinLockNotifier::ensureLoaded()
{
    const std::weak_ptr<int> alive = m_alive;
    co_await LoadAwaiter{m_loaded, &m_loadWaiters};
    if (alive.expired())
        co_return std::nullopt;
    co_return std::optional<QString>(m_pin);
}

QCoro::Task<> PinLockNotifier::setPin(QString pin)
{
    if (!isValidPin(pin))
        co_return;
    const std::weak_ptr<int> alive = m_alive;
    const auto storage = m_storage;
    const auto preferences = m_preferences;
    const std::optional<QString> previous = m_pin;
    const int change = ++m_changes;
    assign(pin);
    try {
        co_await requireStorage(storage).write(kEntry, pin);
    } catch (...) {
        if (!alive.expired()) {
            logPinFailure(QStringLiteral("Saving the lock code failed"), std::current_exception());
            if (m_changes == change)
                assign(previous);
        }
        throw;
    }
    try {
        if (preferences)
            preferences->remove(kEntry);
    } catch (const std::exception &) {
        // A PreferencesError: the secure entry is read first, so a stale plain copy is never used.
        if (!alive.expired())
            logPinFailure(QStringLiteral("Removing the old lock code preference failed"), std::current_exception());
    }
}

QCoro::Task<> PinLockNotifier::clearPin()
{
    const std::weak_ptr<int> alive = m_alive;
    const auto storage = m_storage;
    const auto preferences = m_preferences;
    const std::optional<QString> previous = m_pin;
    const int change = ++m_changes;
    assign(std::nullopt);
    try {
        // The plain copy goes first: left behind, it would be moved back at the next start.
        if (preferences)
            preferences->remove(kEntry);
        co_await requireStorage(storage).remove(kEntry);
    } catch (...) {
        if (!alive.expired()) {
            logPinFailure(QStringLiteral("Removing the lock code failed"), std::current_exception());
            if (m_changes == change)
                assign(previous);
        }
        throw;
    }
}

} // namespace kivoru
