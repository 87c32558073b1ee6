#pragma once

// Collaborators of the start-up sequence whose answers a test sets.

#include "core/json.h"
#include "data/services/word_database_seeder.h"
#include "domain/services/api_exceptions.h"
#include "domain/services/app_config_service.h"
#include "domain/services/auth_service.h"
#include "domain/services/board_sync_service.h"
#include "domain/services/kivoru_api_client.h"
#include "domain/services/kivoru_id_backfill.h"
#include "domain/services/template_board_seeder.h"
#include "domain/services/tts_service.h"
#include "platform/package_info.h"
#include "platform/preferences.h"
#include "support/fake_kivoru_api_client.h"

#include <QCoro/QCoroFuture>

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace kivoru::test {

// Holds awaiting tasks until the test opens it.
class Gate {
public:
    // Connects co_await to the gate: an open gate lets the task go on without suspending, a closed
    // one stores its handle. The handle does not own the coroutine, so a parked task must stay
    // alive until the gate opens.
    struct Awaiter {
        Gate *gate;
        bool await_ready() const noexcept { return gate->m_open; }
        void await_suspend(std::coroutine_handle<> handle) { gate->m_waiters.push_back(handle); }
        void await_resume() const noexcept {}
    };

    bool isOpen() const { return m_open; }
    bool hasWaiters() const { return !m_waiters.empty(); }
    // The flag is set first, so a waiter that meets the gate again while it runs passes straight
    // through. Waiters resume inside this call, so their code runs up to its next suspension
    // before open() returns.
    void open()
    {
        m_open = true;
        // The list is emptied before the first waiter runs, so a second open() cannot resume a
        // handle twice, which would be undefined behaviour.
        for (std::coroutine_handle<> waiter : std::exchange(m_waiters, {}))
            waiter.resume();
    }

private:
    bool m_open = false;
    std::vector<std::coroutine_handle<>> m_waiters;
};

// Waits at the gate when there is one that is still closed.
inline QCoro::Task<> passGate(std::shared_ptr<Gate> gate)
{
    if (!gate)
        co_return;
    // The awaiter holds only a raw pointer. The shared_ptr parameter lives in the coroutine's
    // frame and keeps the gate alive during the wait, even if the fake's own gate field is reset
    // meanwhile.
    Gate::Awaiter awaiter{gate.get()};
    co_await awaiter;
}

// The word table of the real store: empty until seeded, and seeding puts one word in it.
class OneWordSeeder : public AssetWordDatabaseSeeder {
public:
    // The two failures fall on either side of the check for an empty table: isEmpty fails before
    // the answer is known, seedIfEmpty after it.
    enum class FailAt { nothing, isEmpty, seedIfEmpty };

    OneWordSeeder(std::shared_ptr<AppDatabase> database)
        : AssetWordDatabaseSeeder(database), m_database(std::move(database))
    {
    }

    FailAt failAt = FailAt::nothing;

    QCoro::Task<bool> isEmpty() override
    {
        // This override is a plain function and not a coroutine, so the exception leaves the call
        // itself, before any task exists to await.
        if (failAt == FailAt::isEmpty)
            throw std::runtime_error("the word table could not be read");
        return AssetWordDatabaseSeeder::isEmpty();
    }
    QCoro::Task<> seedIfEmpty() override
    {
        if (failAt == FailAt::seedIfEmpty)
            throw std::runtime_error("the word list is damaged");
        // The copy in the coroutine's frame keeps the database alive across the await, even if the
        // seeder is destroyed in between.
        const auto database = m_database;
        // The fixed id together with OR IGNORE makes repeated seeding harmless: a second run
        // leaves the one row as it is.
        co_await database->execute(
            QStringLiteral("INSERT OR IGNORE INTO word_entries (id, word_hebrew, category, created_at, updated_at) "
                           "VALUES ('w1', 'כלב', 'noun', 1, 1)"));
    }

private:
    std::shared_ptr<AppDatabase> m_database;
};

class CountingBackfill : public KivoruIdBackfill {
public:
    int runs = 0;
    bool fail = false;
    QCoro::Task<> run() override
    {
        // Counted before the failure, so a run that throws still shows up in runs.
        ++runs;
        if (fail)
            throw std::runtime_error("the id map could not be read");
        co_return;
    }
};

class CountingKeyboardSeeder : public TemplateBoardSeeder {
public:
    int runs = 0;
    std::shared_ptr<Gate> gate;
    QCoro::Task<> seedKeyboardIfMissing() override
    {
        // Counted before the gate, so a run that is still waiting is included.
        ++runs;
        co_await passGate(gate);
    }
};

class CountingTts : public TtsService {
public:
    int warmUps = 0;
    QCoro::Task<> warmUp() override
    {
        ++warmUps;
        co_return;
    }
    QCoro::Task<> speak(QString) override { co_return; }
    QCoro::Task<> setSpeed(double) override { co_return; }
    QCoro::Task<> stop() override { co_return; }
    void dispose() override {}
};

class CountingSync : public BoardSyncService {
public:
    int runs = 0;
    QCoro::Task<SyncReport> syncAll() override
    {
        ++runs;
        co_return SyncReport{};
    }
    QCoro::Task<SyncReport> syncWorkspace(QString) override { co_return SyncReport{}; }
};

// The session service over a stored session, restored by bootstrap like the real one: an
// expired one is dropped and marks the session as expired.
class StoredSessionAuthService : public AuthService {
public:
    std::optional<AuthSession> stored;
    bool storedExpired = false;
    bool failBootstrap = false;
    std::shared_ptr<Gate> gate;

    // Drops only the restored session and keeps stored, so the next bootstrap finds it again, as
    // after a restart of the program.
    void forget() { m_session.reset(); }

    std::optional<AuthSession> session() const override { return m_session; }
    Stream<std::optional<AuthSession>> sessionStream() const override
    {
        // The stream carries just the session held at the time of the call; later changes do not
        // reach it.
        return Stream<std::optional<AuthSession>>::fromValues({m_session});
    }
    QCoro::Task<> bootstrap() override
    {
        // The fields below are read after the gate, so a test may still change them while the
        // restore is waiting.
        co_await passGate(gate);
        if (failBootstrap)
            throw std::runtime_error("the keychain is locked");
        // An expired session is removed from stored as well, so a later bootstrap finds nothing
        // unless the test sets it again. The mark stays until setSessionExpired(false).
        if (stored && storedExpired) {
            stored.reset();
            m_expired = true;
        }
        m_session = stored;
    }
    QCoro::Task<AuthSession> login(QString, QString) override { throw OfflineException(QStringLiteral("offline")); }
    QCoro::Task<> logout() override
    {
        m_session.reset();
        co_return;
    }
    QCoro::Task<Registration> registerAccount(QString, QString) override { co_return Registration::verificationSent; }
    bool sessionExpired() const override { return m_expired; }
    void setSessionExpired(bool expired) override { m_expired = expired; }

private:
    std::optional<AuthSession> m_session;
    bool m_expired = false;
};

// A backend whose version and broadcast answers the test sets; none means unreachable.
class ScriptedApiClient : public UnreachableApiClient {
public:
    // An empty JSON object counts as an answer; only an absent value makes the call throw.
    std::optional<Json> versionAnswer;
    std::optional<Json> broadcastAnswer;
    // The version answer waits for it.
    std::shared_ptr<Gate> versionGate;
    std::vector<std::pair<QString, QString>> versionChecks;

    QCoro::Task<std::vector<std::optional<QString>>> translate(std::vector<QString>, QString, QString) override
    {
        throw OfflineException(QStringLiteral("offline"));
    }
    QCoro::Task<Json> checkAppVersion(QString platform, QString version) override
    {
        // Recorded before the gate and the failure, so a test can see which version was sent even
        // when no answer comes.
        versionChecks.emplace_back(platform, version);
        co_await passGate(versionGate);
        if (!versionAnswer)
            throw OfflineException(QStringLiteral("Connection refused"));
        Json answer = *versionAnswer;
        co_return answer;
    }
    QCoro::Task<Json> getBroadcast() override
    {
        if (!broadcastAnswer)
            throw OfflineException(QStringLiteral("Connection refused"));
        Json answer = *broadcastAnswer;
        co_return answer;
    }
};

// Stores the given configuration text, as the real service stores the backend's.
class ScriptedAppConfigService : public AppConfigService {
public:
    // Must be set before a sync that has a configuration, because the pointer is used without a
    // check.
    std::shared_ptr<Preferences> preferences;
    std::optional<QString> configuration; // none: the fetch fails
    QCoro::Task<bool> sync() override
    {
        // Returns before touching the preferences, so a configuration stored earlier stays in
        // force.
        if (!configuration)
            co_return false;
        preferences->setString(QStringLiteral("kivoru_app_config"), *configuration);
        co_return true;
    }
};

class FixedPackageInfo : public PackageInfo {
public:
    PackageVersion version{QStringLiteral("2.3.1"), QStringLiteral("45")};
    bool fail = false;
    QCoro::Task<PackageVersion> read() override
    {
        if (fail)
            throw std::runtime_error("the package cannot be read");
        PackageVersion copy = version;
        co_return copy;
    }
};

} // namespace kivoru::test
