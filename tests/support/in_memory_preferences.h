#pragma once

#include "platform/preferences.h"

#include <map>
#include <variant>

namespace kivoru::test {

// Preferences in a map; writes and removals fail while failWrites is set.
class InMemoryPreferences : public Preferences {
public:
    std::map<QString, std::variant<QString, bool>> values;
    bool failWrites = false;

    std::optional<QString> getString(const QString &key) const override
    {
        const auto it = values.find(key);
        if (it == values.end() || !std::holds_alternative<QString>(it->second))
            return std::nullopt;
        return std::get<QString>(it->second);
    }
    std::optional<bool> getBool(const QString &key) const override
    {
        const auto it = values.find(key);
        if (it == values.end() || !std::holds_alternative<bool>(it->second))
            return std::nullopt;
        return std::get<bool>(it->second);
    }
    bool containsKey(const QString &key) const override { return values.count(key) > 0; }
    QStringList keys() const override
    {
        QStringList all;
        for (const auto &entry : values)
            all << entry.first;
        return all;
    }
    void setString(const QString &key, const QString &value) override
    {
        check();
        values[key] = value;
    }
    void setBool(const QString &key, bool value) override
    {
        check();
        values[key] = value;
    }
    void remove(const QString &key) override
    {
        check();
        values.erase(key);
    }

private:
    void check() const
    {
        if (failWrites)
            throw PreferencesError("the preference file is read-only");
    }
};

// Registers a store for the life of the object, and none again afterwards.
class ScopedPreferences {
public:
    explicit ScopedPreferences(std::shared_ptr<Preferences> preferences)
    {
        Preferences::setInstance(std::move(preferences));
    }
    ~ScopedPreferences() { Preferences::setInstance(nullptr); }
    ScopedPreferences(const ScopedPreferences &) = delete;
    ScopedPreferences &operator=(const ScopedPreferences &) = delete;
};

} // namespace kivoru::test
