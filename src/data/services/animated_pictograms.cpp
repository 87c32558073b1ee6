/*
 * Reads the list of animated pictograms from the asset bundle and decides which clip, if any, a
 * tile shows. load() parses the asset on a pool thread and keeps the result; the matcher indexes a
 * list of clips by id, concept and word, and clipFor tries these in that order. animatedWordsFor
 * goes the other way and lists the words that have a clip in a given language. A list that cannot
 * be read leaves the program without clips but raises no error to the caller of load().
 */
#include "data/services/animated_pictograms.h"

#include "data/services/debug_log_service.h"
#include "data/services/kivoru_id_map.h"

#include <QCoro/QCoroFuture>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>
#include <exception>
#include <limits>
#include <set>

namespace kivoru {

namespace {

// Drops the fraction, so 1250.9 becomes 1250. The range is tested before the cast because
// converting a double that does not fit an int is undefined; isfinite is needed as well, since NaN
// passes both comparisons.
int wholeNumber(double value, const char *what)
{
    const double truncated = std::trunc(value);
    if (!std::isfinite(truncated) || truncated < std::numeric_limits<int>::min() ||
        truncated > std::numeric_limits<int>::max())
        throw JsonFormatError(std::string(what) + " out of range");
    return static_cast<int>(truncated);
}

// Accepts exactly six hex digits after the #: "#1A2B3C" gives 0xFF1A2B3C, with full alpha on top.
// A short form such as "#FFF", or a missing text, yields no colour instead of an error.
std::optional<Argb> opaqueColour(const std::optional<QString> &text)
{
    static const QRegularExpression hexColour(QStringLiteral("\\A#[0-9A-Fa-f]{6}\\z"));
    if (!text || !hexColour.match(*text).hasMatch())
        return std::nullopt;
    return Argb(0xFF000000u | text->mid(1).toUInt(nullptr, 16));
}

// The clips, or the failure of reading them (kept on the pool thread's side as a value).
struct ClipRead {
    std::optional<std::vector<AnimatedPictogram>> clips;
    std::exception_ptr failure;
};

// Bundle, parse and format errors all become a value here. One faulty clip costs the whole list,
// as fromJson throws at the first.
ClipRead readClips(const AssetBundle &bundle)
{
    try {
        const QByteArray bytes = bundle.load(QString::fromLatin1(AnimatedPictogramSet::assetKey));
        const Json json = Json::parse(bytes.constData(), bytes.constData() + bytes.size());
        return {AnimatedPictogramSet::fromJson(json), nullptr};
    } catch (...) {
        return {std::nullopt, std::current_exception()};
    }
}

} // namespace

QString animationAssetPath(int id)
{
    return QStringLiteral("assets/animations/%1.webp").arg(id);
}

QString animationPosterPath(int id)
{
    return QStringLiteral("assets/animations/posters/%1.png").arg(id);
}

AnimatedPictogramSet::AnimatedPictogramSet(std::shared_ptr<const AssetBundle> bundle) : m_bundle(std::move(bundle)) {}

std::vector<AnimatedPictogram> AnimatedPictogramSet::fromJson(const Json &json)
{
    if (!json.is_array())
        throw JsonTypeError("the clip list is not an array");
    std::vector<AnimatedPictogram> clips;
    clips.reserve(json.size());
    for (const Json &item : json) {
        json::requireObject(item, "clip");
        const Json *id = json::member(item, "id");
        if (!id || !id->is_number())
            throw JsonTypeError("a clip without a number \"id\"");
        AnimatedPictogram clip;
        clip.id = wholeNumber(id->get<double>(), "clip id");
        clip.word = json::requireString(item, "word");
        clip.hasAlpha = json::optBool(item, "hasAlpha");
        clip.bgColor = opaqueColour(json::optString(item, "bgColor"));
        if (const std::optional<double> duration = json::optDouble(item, "durationMs"))
            clip.durationMs = wholeNumber(*duration, "clip duration");
        clips.push_back(std::move(clip));
    }
    return clips;
}

QCoro::Task<std::vector<AnimatedPictogram>> AnimatedPictogramSet::load()
{
    // Copies: co_return of a member would move it out (QCoro's return_value).
    if (m_clips)
        co_return std::vector<AnimatedPictogram>(*m_clips);
    const std::shared_ptr<const AssetBundle> bundle = m_bundle ? m_bundle : AssetBundle::instance();
    // The lambda holds its own shared pointer, so the bundle outlives the read on the pool thread.
    QFuture<ClipRead> reading = QtConcurrent::run([bundle] { return readClips(*bundle); });
    const ClipRead read = co_await reading;
    // The failure is not stored in m_clips, so the next load() tries the asset again.
    if (!read.clips) {
        DebugLogService::shared().log(QStringLiteral("Animated pictograms could not be read; no tile gets a clip"),
                                      read.failure, QStringLiteral("warn"));
        co_return std::vector<AnimatedPictogram>();
    }
    // Another load() may have finished during the wait; the list stored first stays.
    if (!m_clips)
        m_clips = *read.clips;
    co_return std::vector<AnimatedPictogram>(*m_clips);
}

AnimatedTileMatcher::AnimatedTileMatcher(const std::vector<AnimatedPictogram> &clips,
                                         std::shared_ptr<const ConceptCatalog> concepts, const KivoruIdMap *idMap)
    : m_idMap(idMap ? *idMap : KivoruIdMap::instance()),
      m_concepts(concepts ? std::move(concepts) : ConceptCatalog::empty())
{
    // In each index the first clip in list order wins. If clips 5 and 9 share a concept, both are
    // found by id, but the concept leads to 5 alone.
    for (const AnimatedPictogram &clip : clips) {
        if (!m_byId.contains(clip.id))
            m_byId.insert(clip.id, clip);
        // A clip without a word is matched by its pictogram only.
        const QString word = normalizeWord(clip.word);
        if (!word.isEmpty() && !m_byWord.contains(word))
            m_byWord.insert(word, clip);
        if (const std::optional<QString> conceptId = m_concepts->conceptFor(clip.id);
            conceptId && !m_byConcept.contains(*conceptId))
            m_byConcept.insert(*conceptId, clip);
    }
}

// The exact pictogram comes first, then a clip of the same concept, then the word. An id that has
// no clip does not end the search, so a tile with an unmatched picture can still be animated by
// its word.
std::optional<AnimatedPictogram> AnimatedTileMatcher::clipFor(const QString &imagePath, const QString &word) const
{
    EffectiveKivoruIdArgs args;
    args.imagePath = imagePath;
    std::optional<int> id = effectiveKivoruId(m_idMap, args);
    if (!id) {
        // The catalogue's own pictogram paths stand for their id as much as legacy paths do;
        // the canonical rule still decides whether the map knows it.
        if (const std::optional<int> own = kivoruIdFromOwnAssetPath(imagePath))
            id = canonicalKivoruId(m_idMap, std::nullopt, own, imagePath);
    }
    if (id) {
        if (const auto it = m_byId.constFind(*id); it != m_byId.constEnd())
            return *it;
        if (const std::optional<QString> conceptId = m_concepts->conceptFor(*id)) {
            if (const auto it = m_byConcept.constFind(*conceptId); it != m_byConcept.constEnd())
                return *it;
        }
    }
    const QString normalized = normalizeWord(word);
    if (normalized.isEmpty())
        return std::nullopt;
    if (const auto it = m_byWord.constFind(normalized); it != m_byWord.constEnd())
        return *it;
    return std::nullopt;
}

// Applied to the clips' words and to the tile's word alike, which the lookup depends on. Hebrew
// points and accents go, and runs of white space shrink to one space; letter case stays.
QString AnimatedTileMatcher::normalizeWord(const QString &word)
{
    static const QRegularExpression marks(QStringLiteral("[\\x{0591}-\\x{05C7}]"));
    QString plain = word;
    plain.remove(marks);
    return plain.simplified();
}

QCoro::Task<std::vector<QString>> animatedWordsFor(std::vector<AnimatedPictogram> clips,
                                                   std::shared_ptr<AacImageProvider> catalogue, QString language)
{
    std::vector<QString> words;
    std::set<QString> seen;
    // Words are compared exactly after trimming, without normalizeWord, so a pointed and an
    // unpointed spelling are both listed. The order of first appearance is kept.
    const auto add = [&words, &seen](const QString &word) {
        const QString trimmed = word.trimmed();
        if (!trimmed.isEmpty() && seen.insert(trimmed).second)
            words.push_back(trimmed);
    };
    for (const AnimatedPictogram &clip : clips) {
        // A clip's own word counts only for Hebrew; without a catalogue any other language
        // therefore gets an empty list.
        if (language == QLatin1String("he"))
            add(clip.word);
        if (!catalogue)
            continue;
        std::vector<ImageSuggestion> entries;
        try {
            QCoro::Task<std::vector<ImageSuggestion>> lookup = catalogue->wordsForKivoruId(clip.id, language);
            entries = co_await std::move(lookup);
        } catch (const std::exception &error) {
            // A failing read of the catalogue: only this clip's words are lost.
            DebugLogService::shared().log(
                QStringLiteral("[AnimatedPictograms] catalogue words of clip %1 lost").arg(clip.id), error,
                QStringLiteral("warn"));
            continue;
        }
        for (const ImageSuggestion &entry : entries)
            add(entry.word);
    }
    co_return words;
}

} // namespace kivoru
