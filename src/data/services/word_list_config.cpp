/*
 * Reads JSON from the stored configuration or the assets and reports a failed read as an empty
 * optional. Callers can therefore chain the stored list, the shipped one and a default of their
 * own without handling exceptions.
 */
#include "data/services/word_list_config.h"

#include <QByteArray>

#include <exception>

namespace kivoru {

std::optional<Json> storedConfigList(const std::shared_ptr<Preferences> &preferences, const char *listKey)
{
    if (!preferences)
        return std::nullopt;
    try {
        const std::optional<QString> text = preferences->getString(QStringLiteral("kivoru_app_config"));
        if (!text)
            return std::nullopt;
        // With exceptions turned off, text that is not JSON gives a discarded value, which fails
        // the object check below.
        const Json config = Json::parse(text->toStdString(), nullptr, false);
        if (!config.is_object())
            return std::nullopt;
        const auto list = config.find(listKey);
        if (list == config.end() || !list->is_array())
            return std::nullopt;
        return *list;
    } catch (const std::exception &) {
        // An unreadable store falls back to the shipped list.
        return std::nullopt;
    }
}

std::optional<Json> shippedJson(const AssetBundle &bundle, const QString &key)
{
    try {
        const QByteArray bytes = bundle.load(key);
        Json value = Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
        if (!value.is_discarded())
            return value;
    } catch (const std::exception &) {
        // A missing file counts as none.
    }
    return std::nullopt;
}

// The result points into `entry`, so it must not outlive it. A first key that is present but null
// still counts as present, and the alternative is not tried.
const Json *fieldOrAlternative(const Json &entry, const char *key, const char *alternative)
{
    auto it = entry.find(key);
    if (it != entry.end())
        return &*it;
    if (alternative) {
        it = entry.find(alternative);
        if (it != entry.end())
            return &*it;
    }
    return nullptr;
}

} // namespace kivoru
