#pragma once

#include "platform/preferences.h"

#include <QSettings>

namespace kivoru {

// Preferences in an INI file (the host keeps it in the application data directory).
class IniFilePreferences : public Preferences {
public:
    explicit IniFilePreferences(const QString &path);

    std::optional<QString> getString(const QString &key) const override;
    std::optional<bool> getBool(const QString &key) const override;
    bool containsKey(const QString &key) const override;
    QStringList keys() const override;
    void setString(const QString &key, const QString &value) override;
    void setBool(const QString &key, bool value) override;
    void remove(const QString &key) override;

private:
    void commit(const QString &key);

    mutable QSettings m_settings;
};

} // namespace kivoru
