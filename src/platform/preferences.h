#pragma once

#include "platform/registered_service.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <stdexcept>

namespace kivoru {

// The preference file could not be written.
class PreferencesError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The program's small key-value settings that outlive a run (flags of one-time work, cached
// configuration). Values are texts or flags; a key holds one of them. The host registers a
// file-backed store; tests register an in-memory one.
class Preferences : public RegisteredService<Preferences> {
public:
    virtual ~Preferences() = default;

    // The text under the key, or none when the key is absent.
    virtual std::optional<QString> getString(const QString &key) const = 0;
    // The flag under the key, or none when the key is absent or holds no flag.
    virtual std::optional<bool> getBool(const QString &key) const = 0;
    virtual bool containsKey(const QString &key) const = 0;
    // Every stored key, in no particular order.
    virtual QStringList keys() const = 0;
    // Writes are on disk when they return; they fail with PreferencesError.
    virtual void setString(const QString &key, const QString &value) = 0;
    virtual void setBool(const QString &key, bool value) = 0;
    // Removing an absent key succeeds.
    virtual void remove(const QString &key) = 0;
};

extern template class RegisteredService<Preferences>;

} // namespace kivoru
