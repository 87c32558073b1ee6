/*
 * Keeps preferences in an INI file through QSettings and saves each change at once. The setters
 * and remove change the settings in memory and then call commit, which writes the file, limits its
 * permissions again and throws PreferencesError if QSettings reports an error. Reads go straight
 * to the settings.
 */
#include "desktop/ini_file_preferences.h"

#include "platform/app_directories.h"

namespace kivoru {

IniFilePreferences::IniFilePreferences(const QString &path) : m_settings(path, QSettings::IniFormat)
{
    keepOwnerOnly(path); // a file from an earlier version may be open to others
}

std::optional<QString> IniFilePreferences::getString(const QString &key) const
{
    const QVariant value = m_settings.value(key);
    if (!value.isValid())
        return std::nullopt;
    return value.toString();
}

std::optional<bool> IniFilePreferences::getBool(const QString &key) const
{
    // The INI file holds flags as the words true and false.
    const std::optional<QString> text = getString(key);
    if (text == u"true")
        return true;
    if (text == u"false")
        return false;
    // Anything else, such as 1 or True, counts as not set.
    return std::nullopt;
}

bool IniFilePreferences::containsKey(const QString &key) const
{
    return m_settings.contains(key);
}

QStringList IniFilePreferences::keys() const
{
    return m_settings.allKeys();
}

void IniFilePreferences::setString(const QString &key, const QString &value)
{
    m_settings.setValue(key, value);
    commit(key);
}

void IniFilePreferences::setBool(const QString &key, bool value)
{
    // Stored as a bool variant, whose text form is the word true or false that getBool looks for,
    // before and after a reload.
    m_settings.setValue(key, value);
    commit(key);
}

void IniFilePreferences::remove(const QString &key)
{
    m_settings.remove(key);
    commit(key);
}

void IniFilePreferences::commit(const QString &key)
{
    // Writes now rather than at some later time, so the status below takes in this change.
    m_settings.sync();
    // Rewritten files take the default permissions again.
    keepOwnerOnly(m_settings.fileName());
    if (m_settings.status() != QSettings::NoError)
        throw PreferencesError("the preference \"" + key.toStdString() + "\" could not be saved to " +
                               m_settings.fileName().toStdString());
}

} // namespace kivoru
