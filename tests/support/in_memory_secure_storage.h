#pragma once

#include "platform/secure_storage.h"

#include <QCoro/QCoroTimer>

#include <chrono>
#include <map>

namespace kivoru::test {

// Secure storage in a map, with switches that make each kind of operation fail and an
// optional delay before each answer.
class InMemorySecureStorage : public SecureStorage {
public:
    std::map<QString, QString> entries;
    bool failReads = false;
    bool failWrites = false;
    bool failDeletes = false;
    std::chrono::milliseconds delay{0};
    int reads = 0;
    int writes = 0;
    int deletes = 0;

    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        ++reads;
        co_await pause();
        if (failReads)
            throw SecureStorageError("keychain locked");
        const auto it = entries.find(key);
        co_return it == entries.end() ? std::nullopt : std::optional<QString>(it->second);
    }
    QCoro::Task<> write(QString key, QString value) override
    {
        ++writes;
        co_await pause();
        if (failWrites)
            throw SecureStorageError("keychain refused the write");
        entries[key] = value;
    }
    QCoro::Task<> remove(QString key) override
    {
        ++deletes;
        co_await pause();
        if (failDeletes)
            throw SecureStorageError("keychain refused the deletion");
        entries.erase(key);
    }

private:
    QCoro::Task<> pause()
    {
        if (delay.count() > 0)
            co_await QCoro::sleepFor(delay);
    }
};

// Registers a store for the life of the object, and none again afterwards.
class ScopedSecureStorage {
public:
    explicit ScopedSecureStorage(std::shared_ptr<SecureStorage> storage)
    {
        SecureStorage::setInstance(std::move(storage));
    }
    ~ScopedSecureStorage() { SecureStorage::setInstance(nullptr); }
    ScopedSecureStorage(const ScopedSecureStorage &) = delete;
    ScopedSecureStorage &operator=(const ScopedSecureStorage &) = delete;
};

} // namespace kivoru::test
