#include "domain/services/image_pack_availability.h"

#include "core/links/legal_urls.h"

namespace kivoru {

namespace {

const QString &builtInPackId()
{
    static const QString id = QString::fromLatin1(ImagePackRegistry::builtInId);
    return id;
}

} // namespace

const std::vector<ImagePack> &ImagePackRegistry::all()
{
    static const std::vector<ImagePack> packs{
        // The maker's own pictures; their page is the maker's web site (empty unless the build
        // names it).
        {builtInPackId(), ImagePackTier::official, LinkSettings::fromBuild().webDashboardUrl},
        // CC BY-NC-SA 4.0
        {QStringLiteral("arasaac"), ImagePackTier::communityFree,
         QStringLiteral("https://creativecommons.org/licenses/by-nc-sa/4.0/")},
        // CC BY-SA 2.0 UK (England and Wales)
        {QStringLiteral("mulberry"), ImagePackTier::communityFree,
         QStringLiteral("https://creativecommons.org/licenses/by-sa/2.0/uk/")},
    };
    return packs;
}

const ImagePack &ImagePackRegistry::byId(const QString &id)
{
    for (const ImagePack &pack : all())
        if (pack.id == id)
            return pack;
    return all().front();
}

bool ImagePackAvailability::isEnabled(const ImagePack &pack) const
{
    if (pack.tier == ImagePackTier::official)
        return true;
    const auto it = enabled.find(pack.id);
    return it != enabled.end() && it->second;
}

ImagePackAvailability ImagePackAvailability::fromServer(const Json &json)
{
    json::requireObject(json, "packs answer");
    ImagePackAvailability availability;
    availability.enabled.clear();
    const auto packs = json.find("packs");
    if (packs != json.end() && packs->is_array()) {
        for (const Json &item : *packs) {
            if (!item.is_object())
                continue;
            const auto id = item.find("id");
            const auto on = item.find("enabled");
            if (id == item.end() || !id->is_string() || on == item.end() || !on->is_boolean())
                continue;
            availability.enabled[QString::fromStdString(id->get<std::string>())] = on->get<bool>();
        }
    }
    availability.enabled[builtInPackId()] = true;
    return availability;
}

std::optional<ImagePackAvailability> ImagePackAvailability::tryFromCache(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QByteArray bytes = text->toUtf8();
    const Json json = Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    if (json.is_discarded() || !json.is_object())
        return std::nullopt;
    const auto stored = json.find("enabled");
    if (stored == json.end() || !stored->is_object())
        return std::nullopt;
    ImagePackAvailability availability;
    availability.enabled.clear();
    for (const auto &[key, value] : stored->items())
        availability.enabled[QString::fromStdString(key)] = value.is_boolean() && value.get<bool>();
    availability.enabled[builtInPackId()] = true;
    return availability;
}

ImagePackAvailability ImagePackAvailability::fromCache(const std::optional<QString> &text)
{
    return tryFromCache(text).value_or(ImagePackAvailability{});
}

Json ImagePackAvailability::toJson() const
{
    Json map = Json::object();
    for (const auto &[id, on] : enabled)
        map[id.toStdString()] = on;
    Json result = Json::object();
    result["enabled"] = std::move(map);
    return result;
}

} // namespace kivoru
