#include "data/services/word_overrides.h"

#include "platform/asset_bundle.h"

namespace kivoru {

namespace {

const QString configKey = QStringLiteral("kivoru_app_config");
const QString shippedList = QStringLiteral("assets/data/word_overrides.json");

std::optional<Json> storedList(const std::shared_ptr<Preferences> &preferences)
{
    if (!preferences)
        return std::nullopt;
    const std::optional<QString> text = preferences->getString(configKey);
    if (!text)
        return std::nullopt;
    const Json config = Json::parse(text->toStdString(), nullptr, false);
    if (!config.is_object())
        return std::nullopt;
    const auto list = config.find("word_overrides");
    if (list == config.end() || !list->is_array())
        return std::nullopt;
    return *list;
}

std::optional<Json> shipped()
{
    try {
        const QByteArray bytes = AssetBundle::instance()->load(shippedList);
        Json list = Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
        if (list.is_array())
            return list;
    } catch (const std::exception &) {
        // A missing list leaves no overrides.
    }
    return std::nullopt;
}

} // namespace

WordOverrides::WordOverrides(std::shared_ptr<Preferences> preferences) : m_preferences(std::move(preferences)) {}

std::shared_ptr<Preferences> WordOverrides::preferences()
{
    if (!m_preferences)
        m_preferences = Preferences::instance();
    return m_preferences;
}

Json WordOverrides::overrideList()
{
    if (!m_overrides) {
        std::optional<Json> list = storedList(preferences());
        if (!list)
            list = shipped();
        m_overrides = list ? std::move(*list) : Json::array();
    }
    return *m_overrides;
}

void WordOverrides::invalidate()
{
    m_overrides.reset();
}

} // namespace kivoru
