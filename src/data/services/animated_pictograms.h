#pragma once

// Own pictograms that also exist as short animations: the clip list, the clip and poster
// paths, and which tile words get a clip.

#include "core/json.h"
#include "core/theme/argb.h"
#include "data/services/concept_catalog.h"
#include "domain/repositories/aac_image_provider.h"
#include "platform/asset_bundle.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace kivoru {

class KivoruIdMap;

struct AnimatedPictogram {
    // The own pictogram id of the clip; also names its files.
    int id = 0;
    // The clip's (Hebrew) word.
    QString word;
    // Whether the clip has a transparent background.
    std::optional<bool> hasAlpha;
    // The opaque colour to show behind the clip.
    std::optional<Argb> bgColor;
    // One run of the clip.
    std::optional<int> durationMs;

    friend bool operator==(const AnimatedPictogram &, const AnimatedPictogram &) = default;
};

// "assets/animations/<id>.webp", the animated WebP clip.
QString animationAssetPath(int id);
// "assets/animations/posters/<id>.png", its still picture.
QString animationPosterPath(int id);

// The clip list "assets/data/animated_pictograms.json": an array of objects with a number
// "id" (cut to a whole number) and a text "word", and optionally a boolean "hasAlpha", a
// "bgColor" ("#" and six hexadecimal digits give the colour, any other text none) and a number
// "durationMs" (cut to a whole number); null counts as absent.
class AnimatedPictogramSet {
public:
    static constexpr const char *assetKey = "assets/data/animated_pictograms.json";

    // Without a bundle, AssetBundle::instance() at each load.
    explicit AnimatedPictogramSet(std::shared_ptr<const AssetBundle> bundle = nullptr);

    // The clips in the file's order; once loaded, the same list on every call. A file that
    // cannot be read gives the empty list and a warning in the diagnostic log, and is read
    // again by the next call.
    QCoro::Task<std::vector<AnimatedPictogram>> load();

    // Throws JsonTypeError for a value of the wrong type (also an element without a number "id"
    // or a text "word") and JsonFormatError for an id beyond the integers.
    static std::vector<AnimatedPictogram> fromJson(const Json &json);

private:
    std::shared_ptr<const AssetBundle> m_bundle;
    std::optional<std::vector<AnimatedPictogram>> m_clips;
};

// Decides which clip a tile gets. Its look-ups are made once from the clip list; for an id,
// a word or a concept shared by several clips, the first clip wins.
class AnimatedTileMatcher {
public:
    // Without an identifier map, KivoruIdMap::instance() (read in its current state, never
    // loaded here).
    AnimatedTileMatcher(const std::vector<AnimatedPictogram> &clips, std::shared_ptr<const ConceptCatalog> concepts,
                        const KivoruIdMap *idMap = nullptr);

    // The own pictogram of the picture path (a legacy ARASAAC path through the identifier map,
    // or an own pictogram asset "assets/images/kivoru/<id>.png") by its own clip, else by a clip
    // of its concept; else the clip of the normalised word; else none.
    std::optional<AnimatedPictogram> clipFor(const QString &imagePath, const QString &word) const;

    // The word without Hebrew marks (U+0591 to U+05C7), trimmed, inner white space as one blank.
    static QString normalizeWord(const QString &word);

private:
    const KivoruIdMap &m_idMap;
    std::shared_ptr<const ConceptCatalog> m_concepts;
    QHash<int, AnimatedPictogram> m_byId;
    QHash<QString, AnimatedPictogram> m_byWord;
    QHash<QString, AnimatedPictogram> m_byConcept;
};

// The words in the language ("he", "ar" or "en") that have a clip, in the order first met,
// without repeats or empty words: for each clip, its own word in Hebrew, then the catalogue's
// words of its id in the language. A failing catalogue look-up only drops that clip's words.
QCoro::Task<std::vector<QString>> animatedWordsFor(std::vector<AnimatedPictogram> clips,
                                                   std::shared_ptr<AacImageProvider> catalogue, QString language);

} // namespace kivoru
