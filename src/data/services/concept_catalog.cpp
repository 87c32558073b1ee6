/*
 * Loads the table of artworks grouped by concept and ranks one concept's artworks for a user's
 * preferences. A loader starts a single read on a pool thread and shares its future; the strict
 * JSON reader builds two indexes, identifier to concept and concept to artworks, and an error
 * there ends in the empty catalogue. A query goes from identifier to concept through the first
 * index, fetches the artworks through the second, and sorts them with a comparison made for that
 * query. The catalogue is handed out as a pointer to const, so queries share it without changing
 * it.
 */
#include "data/services/concept_catalog.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <limits>

namespace kivoru {

namespace {

// An absent value is a type error and one beyond int a format error. Without the range check the
// cast would turn 3000000000 into some other identifier instead of rejecting it.
int requireIntInRange(std::string_view key, std::optional<std::int64_t> value)
{
    if (!value)
        throw JsonTypeError("\"" + std::string(key) + "\" must be an integer");
    if (*value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max())
        throw JsonFormatError("\"" + std::string(key) + "\" is out of range");
    return static_cast<int>(*value);
}

const Json &requireArray(const Json &object, std::string_view key)
{
    const Json *value = json::member(object, key);
    if (!value || !value->is_array())
        throw JsonTypeError("\"" + std::string(key) + "\" must be a list");
    return *value;
}

bool isClassified(const QString &style)
{
    return style == QLatin1String("realistic") || style == QLatin1String("stick") || style == QLatin1String("adult");
}

// The preference order of one query's artworks.
class ArtworkOrder {
public:
    // Keeps a reference to args, so the order must not outlive them. Each gender setting other
    // than female, doNotMention included, ranks as male.
    explicit ArtworkOrder(const ConceptCatalog::CandidatesArgs &args)
        : m_args(args), m_gender(args.gender == UserGender::female ? QStringLiteral("female") : QStringLiteral("male")),
          m_otherGender(args.gender == UserGender::female ? QStringLiteral("male") : QStringLiteral("female"))
    {
    }

    // Negative when a comes first, positive when b does, 0 when they tie.
    int compare(const ConceptArtwork &a, const ConceptArtwork &b) const
    {
        // The rules below run from strongest to weakest and the first difference decides. The last
        // one compares identifiers, so only equal identifiers tie.
        if (a.kivoruId == b.kivoruId)
            return 0;
        if (const int d = accessibleRank(a) - accessibleRank(b))
            return d;
        if (const int d = styleRank(a) - styleRank(b))
            return d;
        // For a male setting, two realistic artworks marked "male" and "unknown" give 0 - 2 = -2,
        // so the first goes ahead.
        if (a.style == b.style && (a.style == QLatin1String("realistic") || a.style == QLatin1String("adult"))) {
            if (const int d = depictionRank(a.depiction) - depictionRank(b.depiction))
                return d;
        }
        // Also reached with accessibleFirst off, where the plain version goes ahead of the
        // accessible one.
        if (a.accessible != b.accessible)
            return a.accessible == m_args.accessibleFirst ? -1 : 1;
        if (a.priority != b.priority)
            return a.priority > b.priority ? -1 : 1;
        // With both styles unclassified, the queried identifier beats a smaller one, so the tile
        // keeps its own picture when nothing above decides.
        if (!isClassified(a.style) && !isClassified(b.style)) {
            if (a.kivoruId == m_args.kivoruId)
                return -1;
            if (b.kivoruId == m_args.kivoruId)
                return 1;
        }
        return a.kivoruId < b.kivoruId ? -1 : 1;
    }

private:
    int depictionRank(const QString &depiction) const
    {
        if (depiction == m_gender)
            return 0;
        if (depiction == QLatin1String("ungendered") || depiction == QLatin1String("not_applicable") ||
            depiction == QLatin1String("mixed"))
            return 1;
        if (depiction == m_otherGender)
            return 3;
        return 2; // "unknown" and anything else
    }

    // Lower is better, and 3 means no advantage: with accessibleFirst off every artwork gets 3 and
    // the rule drops out. With it on, and realistic and female preferred, accessible artworks rank
    // realistic female 0, realistic ungendered or unknown 1, unclassified 2, realistic male or
    // stick 3.
    int accessibleRank(const ConceptArtwork &x) const
    {
        if (!m_args.accessibleFirst || !x.accessible)
            return 3;
        if (x.style == m_args.preferredStyle) {
            if (x.style != QLatin1String("realistic") && x.style != QLatin1String("adult"))
                return 0;
            if (x.depiction == m_gender)
                return 0;
            return depictionRank(x.depiction) <= 2 ? 1 : 3;
        }
        return isClassified(x.style) ? 3 : 2;
    }

    // Lower is better. Preferring realistic gives realistic 0, stick 1, unclassified 2, adult 3;
    // preferring adult gives adult 0, realistic 1, stick 2, unclassified 3.
    int styleRank(const ConceptArtwork &x) const
    {
        if (x.style == m_args.preferredStyle)
            return 0;
        if (m_args.preferredStyle == QLatin1String("adult")) {
            if (x.style == QLatin1String("realistic"))
                return 1;
            if (x.style == QLatin1String("stick"))
                return 2;
            return 3;
        }
        if (x.style == QLatin1String("realistic") || x.style == QLatin1String("stick"))
            return 1;
        if (x.style == QLatin1String("adult"))
            return 3;
        return 2;
    }

    const ConceptCatalog::CandidatesArgs &m_args;
    QString m_gender;
    QString m_otherGender;
};

std::shared_ptr<const ConceptCatalog> readCatalog(const AssetBundle &bundle)
{
    try {
        const Json json = Json::parse(bundle.load(QString::fromLatin1(ConceptCatalog::assetKey)).toStdString());
        json::requireObject(json, "concept catalogue");
        return std::make_shared<const ConceptCatalog>(ConceptCatalog::fromJson(json));
    } catch (const std::exception &) {
        // Pictures then fall back to the tile's own identifier.
        return ConceptCatalog::empty();
    }
}

} // namespace

std::shared_ptr<const ConceptCatalog> ConceptCatalog::empty()
{
    static const auto catalog = std::make_shared<const ConceptCatalog>();
    return catalog;
}

ConceptCatalog ConceptCatalog::fromJson(const Json &json)
{
    const Json *version = json::member(json, "schema_version");
    if (!version || !version->is_number_integer() || version->get<std::int64_t>() != 1)
        throw JsonFormatError("Concept schema");

    // Filled as a local, so a throw further down discards it whole and no caller sees a half-built
    // catalogue.
    ConceptCatalog catalog;
    for (const Json &conceptJson : requireArray(json, "concepts")) {
        json::requireObject(conceptJson, "concept");
        const QString conceptId = json::requireString(conceptJson, "id");
        if (catalog._artworksByConcept.contains(conceptId))
            throw JsonFormatError("Duplicate concept");
        std::vector<ConceptArtwork> artworks;
        for (const Json &artworkJson : requireArray(conceptJson, "images")) {
            json::requireObject(artworkJson, "artwork");
            ConceptArtwork artwork;
            artwork.kivoruId = requireIntInRange("kivoru_id", json::optInt(artworkJson, "kivoru_id"));
            artwork.style = json::requireString(artworkJson, "style");
            artwork.depiction = json::requireString(artworkJson, "depiction");
            // An absent priority stays 0, which ranks below any positive one.
            if (const auto priority = json::optInt(artworkJson, "priority"))
                artwork.priority = requireIntInRange("priority", priority);
            artwork.accessible = json::optBool(artworkJson, "accessible").value_or(false);
            // Checked across all concepts, not just this one, since conceptFor() can name only one
            // concept for an identifier.
            if (catalog._conceptByKivoruId.contains(artwork.kivoruId))
                throw JsonFormatError("Duplicate artwork");
            catalog._conceptByKivoruId.insert(artwork.kivoruId, conceptId);
            artworks.push_back(std::move(artwork));
        }
        catalog._artworksByConcept.emplace(conceptId, std::move(artworks));
    }
    return catalog;
}

QCoro::Task<std::shared_ptr<const ConceptCatalog>> ConceptCatalog::load()
{
    static ConceptCatalogLoader loader;
    QFuture<std::shared_ptr<const ConceptCatalog>> loading = loader.load();
    co_return co_await loading;
}

std::optional<QString> ConceptCatalog::conceptFor(std::optional<int> kivoruId) const
{
    if (!kivoruId)
        return std::nullopt;
    const auto it = _conceptByKivoruId.constFind(*kivoruId);
    return it == _conceptByKivoruId.constEnd() ? std::nullopt : std::optional<QString>(*it);
}

std::vector<ConceptArtwork> ConceptCatalog::artworksOf(const QString &conceptId) const
{
    return _artworksByConcept.value(conceptId);
}

std::vector<int> ConceptCatalog::candidates(const CandidatesArgs &args) const
{
    const std::optional<QString> ownConcept = conceptFor(args.kivoruId);
    const std::optional<QString> &conceptId = ownConcept ? ownConcept : args.conceptId;
    std::vector<ConceptArtwork> artworks = conceptId ? artworksOf(*conceptId) : std::vector<ConceptArtwork>();

    // Insertion sort: the comparison is not a strict weak ordering for every mix of styles
    // (its depiction rule only applies to some pairs), which std::sort does not tolerate.
    // Concepts hold a handful of artworks.
    const ArtworkOrder order(args);
    // With realistic preferred, female set and accessibleFirst off, take 10 stick, 11 realistic
    // male, 12 realistic female. Item 11 passes 10 on style (1 against 0); item 12 passes 10 on
    // style, then 11 on depiction (3 against 0), giving 12, 11, 10.
    for (std::size_t i = 1; i < artworks.size(); ++i) {
        // Moved out first, so that slot i is free for the shift.
        ConceptArtwork item = std::move(artworks[i]);
        std::size_t j = i;
        while (j > 0 && order.compare(artworks[j - 1], item) > 0) {
            artworks[j] = std::move(artworks[j - 1]);
            --j;
        }
        artworks[j] = std::move(item);
    }

    std::vector<int> result;
    result.reserve(artworks.size() + 1);
    for (const auto &artwork : artworks)
        if (std::find(result.begin(), result.end(), artwork.kivoruId) == result.end())
            result.push_back(artwork.kivoruId);
    // Guarantees at least one entry: an unknown concept or the empty catalogue yields just the
    // queried identifier, so callers need no special case.
    if (std::find(result.begin(), result.end(), args.kivoruId) == result.end())
        result.push_back(args.kivoruId);
    return result;
}

ConceptCatalogLoader::ConceptCatalogLoader(std::shared_ptr<const AssetBundle> bundle) : m_bundle(std::move(bundle)) {}

QFuture<std::shared_ptr<const ConceptCatalog>> ConceptCatalogLoader::load()
{
    // The lock covers starting the read, not waiting for it; without it two simultaneous first
    // calls could both start one.
    std::lock_guard lock(m_mutex);
    if (!m_future) {
        auto bundle = m_bundle ? m_bundle : AssetBundle::instance();
        // Captures the bundle and not `this`, so a running read does not depend on the loader
        // staying alive.
        m_future = QtConcurrent::run([bundle] { return readCatalog(*bundle); });
    }
    return *m_future;
}

} // namespace kivoru
