/*
 * Finds the override entry for a word and takes a vowel-marked spelling or a picture from it. Both
 * lookups go through match(), which compares normalised spellings over the list kept in
 * m_overrides. The spelling lookup can then fall back to the dictionary, while the picture lookup
 * completes the pair of identifiers through the map. A marked form is returned only after a check
 * against the word asked for.
 */
#include "data/services/word_overrides.h"

#include "core/utils/spoken_text.h"
#include "data/repositories/text_normalizers.h"
#include "data/services/kivoru_id_map.h"
#include "data/services/word_list_config.h"

#include <stdexcept>

namespace kivoru {

namespace {

const QString shippedOverrides = QStringLiteral("assets/data/word_overrides.json");
const QString dictionaryKey = QStringLiteral("assets/data/nikud_dictionary.json");

// Unlike textField(), a value of the wrong kind counts as absent here and does not throw. Since
// the first key is then present, the alternative key is not consulted either.
std::optional<int> intField(const Json &entry, const char *key, const char *alternative)
{
    const Json *value = fieldOrAlternative(entry, key, alternative);
    if (!value || !value->is_number_integer())
        return std::nullopt;
    return value->get<int>();
}

// A text field; absent or null is empty; any other kind is a malformed entry.
QString textField(const Json &entry, const char *key, const char *alternative, int index)
{
    const Json *value = fieldOrAlternative(entry, key, alternative);
    if (!value || value->is_null())
        return {};
    if (!value->is_string())
        throw std::runtime_error("word override " + std::to_string(index) + ": \"" + key + "\" is not text");
    return QString::fromStdString(value->get<std::string>());
}

// U+0591 to U+05C7 is the part of the Hebrew block that holds accents and vowel points. The
// letters begin at U+05D0, so a bare word gives false.
bool hasNikudMark(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x0591 && c.unicode() <= 0x05C7)
            return true;
    }
    return false;
}

// Both tests are needed: the first turns away a spelling without marks, the second a marked form
// of some other word.
bool validNikud(const std::optional<QString> &nikud, const QString &bare)
{
    return nikud && hasNikudMark(*nikud) && nikudBelongsTo(nikud, bare);
}

} // namespace

WordOverrides::WordOverrides(std::shared_ptr<Preferences> preferences, std::shared_ptr<const AssetBundle> bundle,
                             KivoruIdMap *idMap)
    : m_preferences(std::move(preferences)), m_bundle(std::move(bundle)), m_idMap(idMap)
{
}

std::shared_ptr<Preferences> WordOverrides::preferences()
{
    if (!m_preferences)
        m_preferences = Preferences::instance();
    return m_preferences;
}

std::shared_ptr<const AssetBundle> WordOverrides::bundle() const
{
    return m_bundle ? m_bundle : AssetBundle::instance();
}

// Returns a copy, so a caller's list survives invalidate(). A stored empty array is still a list
// and wins over the shipped one. The final empty array is kept as well, so failed reads are not
// repeated until invalidate().
Json WordOverrides::overrideList()
{
    if (!m_overrides) {
        if (std::optional<Json> stored = storedConfigList(preferences(), "word_overrides"))
            m_overrides = std::move(*stored);
        else if (std::optional<Json> shipped = shippedJson(*bundle(), shippedOverrides); shipped && shipped->is_array())
            m_overrides = std::move(*shipped);
        else
            m_overrides = Json::array();
    }
    return *m_overrides;
}

void WordOverrides::invalidate()
{
    m_overrides.reset();
}

// Take an entry without a category followed by one for "food". Asked for "food", the loop
// remembers the first and returns the second; asked for "home", it skips the second and returns
// the first at the end. Among equals the earlier entry wins.
std::optional<Json> WordOverrides::match(const QString &word, const QString &category)
{
    const Json list = overrideList();
    const QString key = normalizeHebrew(word);
    if (key.isEmpty())
        return std::nullopt;
    std::optional<Json> anyCategory;
    int index = 0;
    for (const Json &entry : list) {
        // This check and the reading of the word come before the comparison, so a malformed entry
        // for another word also fails the lookup. Entries behind an exact category match are not
        // reached.
        if (!entry.is_object())
            throw std::runtime_error("word override " + std::to_string(index) + " is not an object");
        const int at = index++;
        if (normalizeHebrew(textField(entry, "word_hebrew", "word", at)) != key)
            continue;
        const QString entryCategory = textField(entry, "word_category", "category", at);
        if (!entryCategory.isEmpty()) {
            if (entryCategory == category)
                return entry;
            continue;
        }
        if (!anyCategory)
            anyCategory = entry;
    }
    return anyCategory;
}

// Nothing resets m_dictionary once it is filled, so the returned reference stays valid as long as
// this object. An unreadable dictionary is kept as an empty object and not read again.
const Json &WordOverrides::dictionary()
{
    if (!m_dictionary) {
        std::optional<Json> read = shippedJson(*bundle(), dictionaryKey);
        m_dictionary = read && read->is_object() ? std::move(*read) : Json::object();
    }
    return *m_dictionary;
}

QCoro::Task<std::optional<QString>> WordOverrides::nikudFor(QString word, QString category)
{
    const QString key = normalizeHebrew(word);
    if (key.isEmpty())
        co_return std::nullopt;
    // The normalised key only finds entries; a marked form is checked against this text, the word
    // as asked for without its marks and outer blanks.
    const QString bare = stripNikud(word).trimmed();
    const std::optional<Json> entry = match(word, category);
    if (entry) {
        const auto nikud = entry->find("nikud");
        if (nikud != entry->end() && nikud->is_string()) {
            const std::optional<QString> marked = QString::fromStdString(nikud->get<std::string>());
            // An override whose marks do not fit the word does not end the search; the dictionary
            // is still asked.
            if (validNikud(marked, bare))
                co_return marked;
        }
    }
    const Json &words = dictionary();
    const auto forWord = words.find(key.toStdString());
    if (forWord == words.end() || !forWord->is_object())
        co_return std::nullopt;
    // The category must match exactly here; the dictionary has no counterpart to an override
    // without a category.
    const auto forCategory = forWord->find(category.toStdString());
    if (forCategory == forWord->end() || !forCategory->is_string())
        co_return std::nullopt;
    const std::optional<QString> marked = QString::fromStdString(forCategory->get<std::string>());
    if (validNikud(marked, bare))
        co_return marked;
    co_return std::nullopt;
}

QCoro::Task<std::optional<OverrideImage>> WordOverrides::imageFor(QString word, QString category)
{
    const std::optional<Json> entry = match(word, category);
    if (!entry)
        co_return std::nullopt;
    KivoruIdMap &idMap = m_idMap ? *m_idMap : KivoruIdMap::instance();
    // The map has to be loaded before the identifier lookups below. Words without an override have
    // already returned and do not wait for it.
    QCoro::Task<> loading = idMap.ensureLoaded();
    co_await std::move(loading);
    std::optional<int> kivoruId = intField(*entry, "kivoru_id", "kivoruId");
    std::optional<int> arasaacId = intField(*entry, "arasaac_id", "arasaacId");
    // Only a missing identifier is derived. When the entry gives both, they are taken as they are
    // and not compared with each other.
    if (!kivoruId && arasaacId)
        kivoruId = idMap.kivoruForArasaac(*arasaacId);
    else if (!arasaacId && kivoruId)
        arasaacId = idMap.arasaacForKivoru(*kivoruId);
    // A path of its own makes the picture usable even if neither identifier is known.
    const auto path = entry->find("imagePath");
    if (path != entry->end() && path->is_string() && !path->get<std::string>().empty()) {
        OverrideImage image{arasaacId, kivoruId, QString::fromStdString(path->get<std::string>())};
        co_return image;
    }
    if (!arasaacId)
        co_return std::nullopt;
    // Identifier 2462 gives "assets/images/arasaac/2462.png". An entry with only an own identifier
    // gets here only if the map knew its ARASAAC counterpart.
    OverrideImage image{arasaacId, kivoruId, QStringLiteral("assets/images/arasaac/%1.png").arg(*arasaacId)};
    co_return image;
}

QCoro::Task<std::optional<QString>> WordOverrides::imagePathFor(QString word, QString category)
{
    QCoro::Task<std::optional<OverrideImage>> lookup = imageFor(std::move(word), std::move(category));
    const std::optional<OverrideImage> image = co_await std::move(lookup);
    if (!image)
        co_return std::nullopt;
    const QString path = image->path;
    co_return path;
}

} // namespace kivoru
