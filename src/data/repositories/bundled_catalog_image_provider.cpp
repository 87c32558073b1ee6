/*
 * Answers word searches and picture lookups from JSON word lists in the asset bundle. A list is
 * parsed into entries that carry a normalised word, two lookup tables are filled alongside, and
 * the result is kept in the provider for later calls. The Hebrew list is also merged with the
 * user-independent replacement words and is rebuilt when their generation number changes. A search
 * picks the list by the script of the query, collects hits with a tier, sorts them and drops
 * repeats. A lookup of one word instead tries exact matches first and falls back to looser ones
 * until some path is found. Queries and entries must go through the same normaliser, since
 * matching compares the normalised texts.
 */
#include "data/repositories/bundled_catalog_image_provider.h"

#include "core/json.h"
#include "data/repositories/hebrew_word_forms.h"
#include "data/repositories/text_normalizers.h"
#include "domain/script_detector.h"

#include <algorithm>

namespace kivoru {

namespace {

// A language other than Arabic or English falls back to the Hebrew list, the same split that
// catalogFor makes.
QString listFileFor(const QString &language)
{
    if (language == QLatin1String("ar") || language == QLatin1String("en"))
        return QStringLiteral("assets/data/words.%1.json").arg(language);
    return QStringLiteral("assets/data/words.json");
}

// The index is the zero-based position in the array, so the message for the fourth entry says
// "entry 3". The exception ends the parsing, so one bad entry rejects the whole list.
[[noreturn]] void badEntry(const QString &file, std::size_t index, const char *what)
{
    throw CatalogFormatError(
        QStringLiteral("%1: entry %2: %3").arg(file).arg(index).arg(QLatin1String(what)).toStdString());
}

// A missing key and a JSON null both give no value, while a value of another type throws. An empty
// text still counts as present, which matters where a fallback depends on the key being absent.
std::optional<QString> optionalText(const Json &entry, const char *key, const QString &file, std::size_t index,
                                    const char *what)
{
    const auto it = entry.find(key);
    if (it == entry.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        badEntry(file, index, what);
    return QString::fromStdString(it->get<std::string>());
}

std::optional<int> optionalIntField(const Json &entry, const char *key, const QString &file, std::size_t index,
                                    const char *what)
{
    const auto it = entry.find(key);
    if (it == entry.end() || it->is_null())
        return std::nullopt;
    // A number written with a fraction, such as 5.0, is refused too, because the JSON library
    // stores it as floating point.
    if (!it->is_number_integer())
        badEntry(file, index, what);
    return it->get<int>();
}

// An absent or null field gives an empty list, but a single item that is not text rejects the
// catalogue.
QStringList textListField(const Json &entry, const char *key, const QString &file, std::size_t index, const char *what)
{
    QStringList out;
    const auto it = entry.find(key);
    if (it == entry.end() || it->is_null())
        return out;
    if (!it->is_array())
        badEntry(file, index, what);
    for (const Json &item : *it) {
        if (!item.is_string())
            badEntry(file, index, what);
        out.append(QString::fromStdString(item.get<std::string>()));
    }
    return out;
}

// Call this after the entry has been appended, since it reads the entry back by position. The
// tables store positions, so entries must not be reordered or removed afterwards.
void indexEntry(CatalogList &list, int at)
{
    const CatalogEntry &entry = list.entries[at];
    if (entry.kivoruId)
        list.byKivoruId[*entry.kivoruId].push_back(at);
    // The first entry with a given Hebrew word wins. The key is the word as written, not its
    // normalised form, so lookups in this table need the exact spelling.
    if (!entry.wordHebrew.isEmpty() && !list.firstByWordHebrew.contains(entry.wordHebrew))
        list.firstByWordHebrew.insert(entry.wordHebrew, at);
}

// Must run again whenever the entry's word changes, or searches would go on matching the old word.
void setWord(CatalogEntry &entry, TextNormalizer norm)
{
    entry.norm = norm(entry.word);
}

bool isFunctionCategory(const std::optional<QString> &category)
{
    return category && (*category == QLatin1String("functionWord") || *category == QLatin1String("social") ||
                        *category == QLatin1String("question"));
}

struct Hit {
    // From 0, the closest match, to 6, the loosest, as tierOf assigns them.
    int tier;
    // A list entry whose own normalised word is the query (not a redirect, a verb form or a
    // word a replacement added).
    bool ownWord;
    // The query language's normaliser applied to the suggestion's word.
    QString norm;
    // Whether the suggestion's id is among the ids reported by the shippedKivoruIds callback.
    bool shipped;
    ImageSuggestion suggestion;
};

// The first tier of the table that fits, or -1.
int tierOf(const CatalogEntry &entry, const QString &q, bool tagTiersOnly)
{
    // For the interface language's list the word tiers are skipped: its words are in another
    // language than the query and were normalised by other rules.
    if (!tagTiersOnly) {
        const QString &nw = entry.norm;
        if (nw == q)
            return 0;
        // The query must not be empty here, because every text starts with an empty one. The
        // search returns before this point in that case.
        if (nw.startsWith(q))
            return 1;
        // The query continues the entry's word after a blank: the entry "dog" fits "dog house" but
        // not "dogs". The size check also keeps the access to the next character in range.
        if (!nw.isEmpty() && q.size() > nw.size() && q.startsWith(nw) && q.at(nw.size()) == QLatin1Char(' '))
            return 2;
        if (nw.contains(q))
            return 3;
    }
    // Exact tags get a pass of their own, so an exact tag late in the list still beats a partial
    // one before it.
    for (const QString &tag : entry.tags) {
        if (tag == q)
            return 4;
    }
    for (const QString &tag : entry.tags) {
        // An empty tag would be contained in every query.
        if (!tag.isEmpty() && (tag.contains(q) || q.contains(tag)))
            return 5;
    }
    // One direction only: the query may be part of a category name, but a category inside a longer
    // query does not count.
    for (const QString &category : entry.categories) {
        if (category.contains(q))
            return 6;
    }
    return -1;
}

// Rank of a partial match for the lookup of one word, or -1.
int partialRank(const QString &nw, const QString &q)
{
    // For the query "cat", the entry "cat" ranks 0, "black cat" 1, "catalogue" 2 and "educate" 4.
    // Rank 3 is the reverse case, the entry "cat" for the query "cat food".
    if (nw == q)
        return 0;
    const QString spaced = QLatin1Char(' ') + q;
    if (nw.startsWith(q + QLatin1Char(' ')) || nw.endsWith(spaced) || nw.contains(spaced + QLatin1Char(' ')))
        return 1;
    if (nw.startsWith(q))
        return 2;
    if (q.startsWith(nw + QLatin1Char(' ')))
        return 3;
    if (nw.contains(q))
        return 4;
    return -1;
}

// The last resort of the one-word lookups. The lowest rank wins, then the shorter normalised word,
// then the earlier entry. Queries under three characters find nothing, as they would be contained
// in too many words.
QString substringBest(const CatalogList &list, const QString &q)
{
    if (q.size() < 3)
        return {};
    const CatalogEntry *best = nullptr;
    int bestRank = 0;
    for (const CatalogEntry &entry : list.entries) {
        // Without this a one-letter entry such as "a" could answer the query "a big dog" at rank
        // 3.
        if (entry.norm.size() < 2)
            continue;
        const int rank = partialRank(entry.norm, q);
        if (rank < 0)
            continue;
        if (!best || rank < bestRank || (rank == bestRank && entry.norm.size() < best->norm.size())) {
            best = &entry;
            bestRank = rank;
        }
    }
    return best ? best->imagePath : QString();
}

// Returns the first match whose category is the wanted one, else the first match of any category,
// else null. The plural flag selects which normalised form is compared. The pointer refers into
// the list and lives only as long as it does.
const CatalogEntry *exactForeign(const CatalogList &list, const QString &q, const QString &category, bool plural)
{
    const CatalogEntry *first = nullptr;
    for (const CatalogEntry &entry : list.entries) {
        if (plural ? (!entry.plural || entry.plural->isEmpty() || entry.pluralNorm != q) : entry.norm != q)
            continue;
        // An entry without a category never equals the wanted one, so it can only be chosen as the
        // first match.
        if (!category.isEmpty() && entry.category == category)
            return &entry;
        if (!first)
            first = &entry;
    }
    return first;
}

bool isShippedSuggestion(const ImageSuggestion &suggestion, const QSet<int> &shipped)
{
    return suggestion.kivoruId && shipped.contains(*suggestion.kivoruId);
}

// The entry a typed Hebrew form stands for: its redirect target, else its first verb form in
// the list.
const CatalogEntry *typedWordEntry(const CatalogList &list, const QString &q)
{
    // A redirect whose target is not in the list does not end the search; the verb forms are tried
    // next. Both go through the table of words as written, unlike wordFormMatch, which normalises
    // them first.
    if (const std::optional<QString> target = hebrewRedirectTarget(q)) {
        const auto at = list.firstByWordHebrew.constFind(*target);
        if (at != list.firstByWordHebrew.constEnd())
            return &list.entries[*at];
    }
    for (const QString &candidate : resolveHebrewVerbCandidates(q)) {
        const auto at = list.firstByWordHebrew.constFind(candidate);
        if (at != list.firstByWordHebrew.constEnd())
            return &list.entries[*at];
    }
    return nullptr;
}

// The entries of the query language's list that match the query, in list order.
void addListHits(std::vector<Hit> &hits, const CatalogList &list, const QString &q, const QSet<int> &shipped)
{
    for (const CatalogEntry &entry : list.entries) {
        const int tier = tierOf(entry, q, false);
        if (tier < 0)
            continue;
        ImageSuggestion s = entry.suggestion();
        const bool shippedHit = isShippedSuggestion(s, shipped);
        // A replacement word can reach tier 0 as well, but it must not pass for the typed word's
        // own entry.
        const bool ownWord = tier == 0 && !entry.replacedWord;
        hits.push_back(Hit{tier, ownWord, entry.norm, shippedHit, std::move(s)});
    }
}

// The entries of the interface language's list whose tags or categories match the query, but
// not those of an id already found.
void addInterfaceListHits(std::vector<Hit> &hits, const CatalogList &list, const QString &q, TextNormalizer norm,
                          const QSet<int> &shipped)
{
    // Collected before the loop adds its own hits, so two entries of the interface list that share
    // an id do not shut each other out here.
    QSet<int> ownIds;
    for (const Hit &hit : hits) {
        if (hit.suggestion.kivoruId)
            ownIds.insert(*hit.suggestion.kivoruId);
    }
    for (const CatalogEntry &entry : list.entries) {
        const int tier = tierOf(entry, q, true);
        if (tier < 0 || (entry.kivoruId && ownIds.contains(*entry.kivoruId)))
            continue;
        ImageSuggestion s = entry.suggestion();
        const bool shippedHit = isShippedSuggestion(s, shipped);
        // Normalised again with the query language's rules, because the entry's stored form comes
        // from its own list's normaliser and could not be compared with the other hits.
        QString hitNorm = norm(s.word);
        hits.push_back(Hit{tier, false, std::move(hitNorm), shippedHit, std::move(s)});
    }
}

// The order of the search's results. The typed word's own entries lead: a redirect, a verb
// form or a replacement word that reads the same ranks after them, so it neither comes first
// nor pushes one of them out as a repeat.
bool rankedBefore(const Hit &a, const Hit &b)
{
    if (a.ownWord != b.ownWord)
        return a.ownWord;
    if (a.tier != b.tier)
        return a.tier < b.tier;
    if (a.shipped != b.shipped && a.norm == b.norm)
        return a.shipped;
    const bool aFunction = isFunctionCategory(a.suggestion.wordCategory);
    const bool bFunction = isFunctionCategory(b.suggestion.wordCategory);
    if (aFunction != bFunction)
        return aFunction;
    return a.suggestion.word.size() < b.suggestion.word.size();
}

// The suggestions of the hits in order, each word and category once.
std::vector<ImageSuggestion> distinctSuggestions(std::vector<Hit> hits)
{
    // The hits must already be sorted, since the first one with a given key is the one kept.
    std::vector<ImageSuggestion> out;
    QSet<QString> kept;
    out.reserve(hits.size());
    for (Hit &hit : hits) {
        // The same word in two categories gives two keys and stays twice, for example "run|noun"
        // and "run|verb". A missing category and an empty one give the same key.
        const QString key = hit.suggestion.word + QLatin1Char('|') + hit.suggestion.wordCategory.value_or(QString());
        if (kept.contains(key))
            continue;
        kept.insert(key);
        out.push_back(std::move(hit.suggestion));
    }
    return out;
}

// The lookup of one word in the Arabic or English list: the word, its plural, an English
// singular, then the best partial match.
QString foreignImagePath(const CatalogList &list, const QString &language, const QString &word, const QString &category)
{
    // The query goes through the normaliser that parseCatalogList used for this list, otherwise
    // the exact comparisons below would miss.
    const QString q = normalizerFor(language)(word);
    if (q.isEmpty())
        return {};
    if (const CatalogEntry *entry = exactForeign(list, q, category, false))
        return entry->imagePath;
    if (const CatalogEntry *entry = exactForeign(list, q, category, true))
        return entry->imagePath;
    if (language == QLatin1String("en")) {
        // The candidates are compared with singular words only, in the order given, and the first
        // one that has an entry decides.
        for (const QString &candidate : englishSingularCandidates(q)) {
            if (const CatalogEntry *entry = exactForeign(list, candidate, category, false))
                return entry->imagePath;
        }
    }
    return substringBest(list, q);
}

} // namespace

// The flag affects the word alone. The listing for an empty query passes false and hands the words
// over exactly as the list has them.
ImageSuggestion CatalogEntry::suggestion(bool trimWord) const
{
    return ImageSuggestion{trimWord ? word.trimmed() : word, imagePath, kivoruId, arasaacId, category};
}

std::shared_ptr<CatalogList> parseCatalogList(const QByteArray &bytes, const QString &fileName, const QString &language)
{
    // With exceptions turned off, broken JSON yields a discarded value. That is not an array
    // either, so the check below reports both faults in the same way.
    const Json root = Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    if (!root.is_array())
        throw CatalogFormatError(QStringLiteral("%1: not a JSON array of entries").arg(fileName).toStdString());
    const TextNormalizer norm = normalizerFor(language);
    auto list = std::make_shared<CatalogList>();
    list->entries.reserve(root.size());
    for (std::size_t i = 0; i < root.size(); ++i) {
        const Json &item = root[i];
        if (!item.is_object())
            badEntry(fileName, i, "not an object");
        CatalogEntry entry;
        const std::optional<QString> word = optionalText(item, "word", fileName, i, "\"word\" is not text");
        const std::optional<QString> hebrew =
            optionalText(item, "word_hebrew", fileName, i, "\"word_hebrew\" is not text");
        // Remembers whether the shown word came from "word" or was borrowed from "word_hebrew".
        // The merge in hebrewList needs this to know if a replacement may change the shown word.
        entry.hasWordKey = word.has_value();
        entry.wordHebrew = hebrew.value_or(QString());
        entry.word = word ? *word : entry.wordHebrew;
        entry.category = optionalText(item, "word_category", fileName, i, "\"word_category\" is not text");
        entry.kivoruId = optionalIntField(item, "kivoru_id", fileName, i, "\"kivoru_id\" is not an integer");
        entry.arasaacId = optionalIntField(item, "arasaac_id", fileName, i, "\"arasaac_id\" is not an integer");
        const std::optional<QString> path = optionalText(item, "image_path", fileName, i, "\"image_path\" is not text");
        // A given path wins even when it is empty. Without one, an arasaac_id of 123 gives
        // "assets/images/arasaac/123.png"; with neither, the path stays empty.
        if (path)
            entry.imagePath = *path;
        else if (entry.arasaacId)
            entry.imagePath = QStringLiteral("assets/images/arasaac/%1.png").arg(*entry.arasaacId);
        entry.tags = textListField(item, "tags", fileName, i, "\"tags\" is not a list of texts");
        entry.categories = textListField(item, "categories", fileName, i, "\"categories\" is not a list of texts");
        entry.plural = optionalText(item, "plural", fileName, i, "\"plural\" is not text");
        setWord(entry, norm);
        if (entry.plural)
            entry.pluralNorm = norm(*entry.plural);
        // Appended first and indexed second, because indexEntry looks the entry up by its
        // position.
        list->entries.push_back(std::move(entry));
        indexEntry(*list, static_cast<int>(list->entries.size()) - 1);
    }
    return list;
}

// The endings overlap, so one word can give several guesses, the most specific first: "berries"
// gives "berry", "berri" and "berrie". The size limits keep short words from shrinking to almost
// nothing: "ties" gives "ti" and "tie" but not "ty". The endings are matched in lower case.
QStringList englishSingularCandidates(const QString &word)
{
    QStringList out;
    if (word.endsWith(QLatin1String("ies")) && word.size() >= 5)
        out.append(word.chopped(3) + QLatin1Char('y'));
    if (word.endsWith(QLatin1String("es")) && word.size() >= 4)
        out.append(word.chopped(2));
    if (word.endsWith(QLatin1Char('s')) && word.size() >= 3)
        out.append(word.chopped(1));
    return out;
}

// The bundle is settled first because the default overrides and replacements are built on it. The
// two callbacks may stay unset; languageCode and shippedIds handle that when they are called.
BundledCatalogImageProvider::BundledCatalogImageProvider(Options options) : m_options(std::move(options))
{
    if (!m_options.bundle)
        m_options.bundle = AssetBundle::instance();
    if (!m_options.overrides)
        m_options.overrides = std::make_shared<WordOverrides>(nullptr, m_options.bundle);
    if (!m_options.replacements)
        m_options.replacements = std::make_shared<WordReplacements>(nullptr, m_options.bundle);
}

// Asked afresh on each call, so a changed interface language applies to the next search. Hebrew is
// the default without a callback.
QString BundledCatalogImageProvider::languageCode() const
{
    return m_options.languageCode ? m_options.languageCode() : QStringLiteral("he");
}

// Without a callback the set is empty, so no entry is preferred for being shipped.
QCoro::Task<QSet<int>> BundledCatalogImageProvider::shippedIds() const
{
    if (!m_options.shippedKivoruIds)
        co_return QSet<int>();
    QCoro::Task<QSet<int>> loading = m_options.shippedKivoruIds();
    QSet<int> ids = co_await std::move(loading);
    co_return ids;
}

// Hebrew and Arabic letters decide the language themselves. Anything else is read in the interface
// language, so "dog" typed under a Hebrew interface searches the Hebrew list.
QString BundledCatalogImageProvider::queryLanguage(const QString &query) const
{
    switch (detectScript(query)) {
    case TextScript::hebrew:
        return QStringLiteral("he");
    case TextScript::arabic:
        return QStringLiteral("ar");
    case TextScript::latinOrOther:
        break;
    }
    return languageCode();
}

// Each list is parsed on first use and then kept. A parse that throws stores nothing, so the next
// call tries again.
std::shared_ptr<const CatalogList> BundledCatalogImageProvider::foreignList(const QString &language)
{
    const auto kept = m_foreign.find(language);
    if (kept != m_foreign.end())
        return kept->second;
    const QString file = listFileFor(language);
    std::shared_ptr<const CatalogList> list = parseCatalogList(m_options.bundle->load(file), file, language);
    m_foreign[language] = list;
    return list;
}

QCoro::Task<std::shared_ptr<const CatalogList>> BundledCatalogImageProvider::hebrewList()
{
    // Read before the suspension below and stored with the merged list. If the replacements change
    // while they are being read, the stored number is already out of date and the next call merges
    // again.
    const int generation = m_options.replacements->generation();
    if (m_merged && m_mergedGeneration == generation) {
        std::shared_ptr<const CatalogList> kept = m_merged;
        co_return kept;
    }
    // The parsed file is kept apart from the merged list, so a new generation repeats the merge
    // but not the parsing.
    if (!m_hebrewFile) {
        const QString file = listFileFor(QStringLiteral("he"));
        m_hebrewFile = parseCatalogList(m_options.bundle->load(file), file, QStringLiteral("he"));
    }
    // The local pointer keeps the parsed list alive across the suspension.
    const std::shared_ptr<const CatalogList> fileList = m_hebrewFile;
    QCoro::Task<QHash<int, WordReplacementEntry>> reading = m_options.replacements->byKivoruId();
    const QHash<int, WordReplacementEntry> replacements = co_await std::move(reading);
    std::shared_ptr<const CatalogList> merged;
    // With nothing to replace, the parsed list is shared as it is instead of being copied.
    if (replacements.isEmpty()) {
        merged = fileList;
    } else {
        auto built = std::make_shared<CatalogList>();
        built->entries.reserve(fileList->entries.size());
        // The tables are built anew, since a replaced entry may become several and shift the
        // positions of those after it.
        const auto add = [&built](CatalogEntry entry) {
            built->entries.push_back(std::move(entry));
            indexEntry(*built, static_cast<int>(built->entries.size()) - 1);
        };
        for (const CatalogEntry &entry : fileList->entries) {
            const auto replacement = entry.kivoruId ? replacements.constFind(*entry.kivoruId) : replacements.constEnd();
            if (replacement == replacements.constEnd()) {
                add(entry);
                continue;
            }
            // The entry gives way to one copy for each word, in the same place and with the same
            // picture, id and tags. A display word with two aliases makes three copies. The file's
            // own word survives only if it is among them.
            QStringList words{replacement->displayWord};
            words += replacement->aliases;
            for (const QString &word : words) {
                CatalogEntry copy = entry;
                copy.wordHebrew = word;
                // An entry with its own "word" keeps showing it, and only its Hebrew word changes.
                if (!copy.hasWordKey)
                    copy.word = word;
                setWord(copy, &normalizeHebrew);
                // Compared after normalising, so a replacement that merely spells the word
                // differently still counts as the entry's own word.
                copy.replacedWord = copy.norm != entry.norm;
                add(std::move(copy));
            }
        }
        merged = built;
    }
    m_merged = merged;
    m_mergedGeneration = generation;
    co_return merged;
}

QCoro::Task<std::shared_ptr<const CatalogList>> BundledCatalogImageProvider::catalogFor(QString language)
{
    if (language == QLatin1String("ar") || language == QLatin1String("en")) {
        std::shared_ptr<const CatalogList> list = foreignList(language);
        co_return list;
    }
    QCoro::Task<std::shared_ptr<const CatalogList>> loading = hebrewList();
    std::shared_ptr<const CatalogList> list = co_await std::move(loading);
    co_return list;
}

// Hits come from up to three sources: the entry a typed Hebrew form stands for, the query
// language's list, and the tags and categories of the interface language's list. They are then
// ranked together.
QCoro::Task<std::vector<ImageSuggestion>> BundledCatalogImageProvider::searchImages(QString query)
{
    const QString ui = languageCode();
    const QString language = queryLanguage(query);
    QCoro::Task<std::shared_ptr<const CatalogList>> loading = catalogFor(language);
    const std::shared_ptr<const CatalogList> list = co_await std::move(loading);
    QCoro::Task<QSet<int>> shippedLoading = shippedIds();
    const QSet<int> shipped = co_await std::move(shippedLoading);
    const TextNormalizer norm = normalizerFor(language);
    const QString q = norm(query);

    std::vector<ImageSuggestion> out;
    // A query with nothing left after normalising lists the whole catalogue in list order, with no
    // ranking and no removal of repeats.
    if (q.isEmpty()) {
        out.reserve(list->entries.size());
        for (const CatalogEntry &entry : list->entries)
            out.push_back(entry.suggestion(false));
        co_return out;
    }

    std::vector<Hit> hits;
    if (language != QLatin1String("ar") && language != QLatin1String("en")) {
        if (const CatalogEntry *entry = typedWordEntry(*list, q)) {
            ImageSuggestion s = entry->suggestion();
            // The suggestion shows the form the user typed, with the picture and id of the entry
            // behind it. The hit is marked as not an own word, so a real entry for that form still
            // comes first.
            s.word = q;
            const bool shippedHit = isShippedSuggestion(s, shipped);
            hits.push_back(Hit{0, false, q, shippedHit, std::move(s)});
        }
    }
    addListHits(hits, *list, q, shipped);
    // This happens only when Hebrew or Arabic letters chose a language other than the interface's,
    // because other queries already use the interface language.
    if (ui != language) {
        QCoro::Task<std::shared_ptr<const CatalogList>> uiLoading = catalogFor(ui);
        const std::shared_ptr<const CatalogList> uiList = co_await std::move(uiLoading);
        addInterfaceListHits(hits, *uiList, q, norm, shipped);
    }
    // Stable, so hits equal under every rule keep the order in which they were found.
    std::stable_sort(hits.begin(), hits.end(), rankedBefore);
    out = distinctSuggestions(std::move(hits));
    co_return out;
}

// Puts the entries that match the typed word exactly ahead of the ranked search results. The id
// filter applies to the exact entries and the limit to the others, so three exact entries and a
// limit of 10 give at most 13. An empty query returns the search's full listing, without filter or
// limit.
QCoro::Task<std::vector<ImageSuggestion>>
BundledCatalogImageProvider::searchImageChoices(QString query, std::optional<QSet<int>> onlyKivoruIds, int limit)
{
    QCoro::Task<std::vector<ImageSuggestion>> searching = searchImages(query);
    std::vector<ImageSuggestion> results = co_await std::move(searching);
    const QString language = queryLanguage(query);
    const QString q = normalizerFor(language)(query);
    if (q.isEmpty())
        co_return results;
    QCoro::Task<std::shared_ptr<const CatalogList>> loading = catalogFor(language);
    const std::shared_ptr<const CatalogList> list = co_await std::move(loading);
    // The entries of the typed word in list order, its own before those a replacement lists
    // under it, so that a repeated key keeps the own entry.
    std::vector<const CatalogEntry *> exact;
    for (const CatalogEntry &entry : list->entries) {
        if (entry.norm == q)
            exact.push_back(&entry);
    }
    std::stable_partition(exact.begin(), exact.end(), [](const CatalogEntry *entry) { return !entry->replacedWord; });
    std::vector<ImageSuggestion> out;
    QSet<QString> seenAll;
    QSet<QString> seenExact;
    for (const CatalogEntry *entry : exact) {
        ImageSuggestion s = entry->suggestion();
        const QString key = s.key();
        // Recorded before the filter, so an exact entry that the filter rejects cannot come back
        // through the search results below.
        seenAll.insert(key);
        if (onlyKivoruIds && (!s.kivoruId || !onlyKivoruIds->contains(*s.kivoruId)))
            continue;
        if (seenExact.contains(key))
            continue;
        seenExact.insert(key);
        out.push_back(std::move(s));
    }
    int added = 0;
    for (ImageSuggestion &s : results) {
        if (added >= limit)
            break;
        if (seenAll.contains(s.key()))
            continue;
        out.push_back(std::move(s));
        ++added;
    }
    co_return out;
}

// Among the entries with this normalised word, the preference is: shipped and of the wanted
// category, shipped, of the wanted category, then the first. The callers take an empty result as
// not found, whether no entry matched or the chosen one has no picture.
QString BundledCatalogImageProvider::exactMatch(const CatalogList &list, const QString &key, const QString &category,
                                                const QSet<int> &shipped) const
{
    std::optional<QString> firstCategory;
    std::optional<QString> firstShipped;
    std::optional<QString> first;
    for (const CatalogEntry &entry : list.entries) {
        if (entry.norm != key)
            continue;
        const bool isShipped = entry.kivoruId && shipped.contains(*entry.kivoruId);
        if (!category.isEmpty() && entry.category == category) {
            // Nothing can rank higher, so the loop may stop here; the weaker choices have to wait
            // for the end of the list.
            if (isShipped)
                return entry.imagePath;
            if (!firstCategory)
                firstCategory = entry.imagePath;
        }
        if (isShipped && !firstShipped)
            firstShipped = entry.imagePath;
        if (!first)
            first = entry.imagePath;
    }
    if (firstShipped)
        return *firstShipped;
    if (firstCategory)
        return *firstCategory;
    return first.value_or(QString());
}

QString BundledCatalogImageProvider::wordFormMatch(const CatalogList &list, const QString &key, const QString &category,
                                                   const QSet<int> &shipped) const
{
    // The typed form is compared normalised, as in the search: vowel points or blanks around
    // a present-tense form still find its infinitive.
    if (const std::optional<QString> target = hebrewRedirectTarget(key)) {
        // The target is normalised because exactMatch compares it with the entries' normalised
        // words. If it yields no path, the verb candidates still get their turn.
        QString path = exactMatch(list, normalizeHebrew(*target), category, shipped);
        if (!path.isEmpty())
            return path;
    }
    for (const QString &candidate : resolveHebrewVerbCandidates(key)) {
        QString path = exactMatch(list, normalizeHebrew(candidate), category, shipped);
        if (!path.isEmpty())
            return path;
    }
    return {};
}

// Arabic and English go straight to their list, without overrides or shipped ids. Otherwise the
// order is override, exact word, redirect or verb form, then best partial match, each tried only
// if the one before gave nothing.
QCoro::Task<QString> BundledCatalogImageProvider::getImagePath(QString word, QString category, QString language)
{
    if (language == QLatin1String("ar") || language == QLatin1String("en")) {
        const std::shared_ptr<const CatalogList> list = foreignList(language);
        co_return foreignImagePath(*list, language, word, category);
    }

    QCoro::Task<std::shared_ptr<const CatalogList>> loading = hebrewList();
    const std::shared_ptr<const CatalogList> list = co_await std::move(loading);
    QCoro::Task<QSet<int>> shippedLoading = shippedIds();
    const QSet<int> shipped = co_await std::move(shippedLoading);
    const QString key = normalizeHebrew(word);
    // A blank word ends here, before the overrides are asked.
    if (key.isEmpty())
        co_return QString();
    QCoro::Task<std::optional<QString>> overriding = m_options.overrides->imagePathFor(word, category);
    const std::optional<QString> overridden = co_await std::move(overriding);
    // An override is final: its path is returned without looking at the list.
    if (overridden)
        co_return *overridden;
    QString path = exactMatch(*list, key, category, shipped);
    if (path.isEmpty())
        path = wordFormMatch(*list, key, category, shipped);
    if (path.isEmpty())
        path = substringBest(*list, key);
    co_return path;
}

// Gives the words in list order and an empty result for an unknown id. One id can have several
// entries, among them the copies that hebrewList makes for a replacement's aliases.
QCoro::Task<std::vector<ImageSuggestion>> BundledCatalogImageProvider::wordsForKivoruId(int kivoruId, QString language)
{
    QCoro::Task<std::shared_ptr<const CatalogList>> loading = catalogFor(language);
    const std::shared_ptr<const CatalogList> list = co_await std::move(loading);
    std::vector<ImageSuggestion> out;
    const auto at = list->byKivoruId.constFind(kivoruId);
    if (at != list->byKivoruId.constEnd()) {
        for (const int index : *at)
            out.push_back(list->entries[index].suggestion());
    }
    co_return out;
}

} // namespace kivoru
