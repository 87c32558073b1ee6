/*
 * Builds the table from own identifier to display word and aliases at first use and keeps it until
 * invalidate(). byKivoruId() waits for the identifier map first, because parse() may need it to
 * translate an ARASAAC identifier, then takes the stored list or else the shipped one. Items that
 * parse() turns down are skipped, so one bad item does not cost the others.
 */
#include "data/services/word_replacements.h"

#include "data/services/kivoru_id_map.h"
#include "data/services/word_list_config.h"

namespace kivoru {

namespace {

const QString shippedReplacements = QStringLiteral("assets/data/word_replacements.json");

} // namespace

WordReplacements::WordReplacements(std::shared_ptr<Preferences> preferences, std::shared_ptr<const AssetBundle> bundle,
                                   KivoruIdMap *idMap)
    : m_preferences(std::move(preferences)), m_bundle(std::move(bundle)), m_idMap(idMap)
{
}

std::optional<WordReplacementEntry> WordReplacements::parse(const Json &item, const KivoruIdMap &idMap)
{
    if (!item.is_object())
        return std::nullopt;
    std::optional<int> id;
    // An own identifier of the wrong kind is treated like an absent one, and the ARASAAC
    // identifier gets its turn.
    if (const Json *own = fieldOrAlternative(item, "kivoru_id", "kivoruId"); own && own->is_number_integer()) {
        id = own->get<int>();
    } else if (const Json *arasaac = fieldOrAlternative(item, "arasaac_id", "arasaacId");
               arasaac && arasaac->is_number_integer()) {
        id = idMap.kivoruForArasaac(arasaac->get<int>());
    }
    const Json *display = fieldOrAlternative(item, "display_word", "displayWord");
    if (!id || !display || !display->is_string())
        return std::nullopt;
    WordReplacementEntry entry;
    entry.kivoruId = *id;
    entry.displayWord = QString::fromStdString(display->get<std::string>()).trimmed();
    // Tested after trimming, so a display word of blanks drops the whole item, whereas a blank
    // alias further down drops only itself.
    if (entry.displayWord.isEmpty())
        return std::nullopt;
    const auto aliases = item.find("aliases");
    if (aliases != item.end() && aliases->is_array()) {
        for (const Json &alias : *aliases) {
            if (!alias.is_string())
                continue;
            const QString text = QString::fromStdString(alias.get<std::string>()).trimmed();
            if (!text.isEmpty())
                entry.aliases.append(text);
        }
    }
    return entry;
}

QCoro::Task<QHash<int, WordReplacementEntry>> WordReplacements::byKivoruId()
{
    if (m_byKivoruId) {
        QHash<int, WordReplacementEntry> kept = *m_byKivoruId;
        co_return kept;
    }
    KivoruIdMap &idMap = m_idMap ? *m_idMap : KivoruIdMap::instance();
    QCoro::Task<> loading = idMap.ensureLoaded();
    co_await std::move(loading);
    if (!m_preferences)
        m_preferences = Preferences::instance();
    // The list is read after the wait for the map, with no further wait before the table is kept.
    // An invalidate() during the wait therefore cannot leave a table built from the older
    // configuration.
    Json list = Json::array();
    if (std::optional<Json> stored = storedConfigList(m_preferences, "word_replacements"))
        list = std::move(*stored);
    else if (std::optional<Json> shipped =
                 shippedJson(m_bundle ? *m_bundle : *AssetBundle::instance(), shippedReplacements);
             shipped && shipped->is_array())
        list = std::move(*shipped);
    QHash<int, WordReplacementEntry> built;
    for (const Json &item : list) {
        if (std::optional<WordReplacementEntry> entry = parse(item, idMap))
            built.insert(entry->kivoruId, *entry);
    }
    m_byKivoruId = built;
    co_return built;
}

} // namespace kivoru
