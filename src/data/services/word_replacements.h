#pragma once

#include "core/json.h"
#include "platform/asset_bundle.h"
#include "platform/preferences.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace kivoru {

class KivoruIdMap;

// The word under which the catalogue lists an own pictogram, and further words for it.
struct WordReplacementEntry {
    int kivoruId = 0;
    QString displayWord;
    QStringList aliases;

    friend bool operator==(const WordReplacementEntry &, const WordReplacementEntry &) = default;
};

// The display words under which the picture catalogue lists pictograms: "word_replacements"
// of the stored configuration ("kivoru_app_config"), else "assets/data/word_replacements.json".
// The catalogue rebuilds what it made from them when the generation changes.
class WordReplacements {
public:
    explicit WordReplacements(std::shared_ptr<Preferences> preferences = nullptr,
                              std::shared_ptr<const AssetBundle> bundle = nullptr, KivoruIdMap *idMap = nullptr);

    // Starts at 0 and grows by one at every invalidate().
    int generation() const { return m_generation; }
    // Makes the next use read the stored configuration again.
    void invalidate()
    {
        m_byKivoruId.reset();
        ++m_generation;
    }

    // Own identifier -> entry; a later entry for the same identifier wins. Never fails.
    QCoro::Task<QHash<int, WordReplacementEntry>> byKivoruId();

    // An entry from one item: "kivoru_id" (else "kivoruId"), or "arasaac_id" (else "arasaacId")
    // through the identifier map; a non-blank "display_word" (else "displayWord"); text
    // "aliases". None for anything else.
    static std::optional<WordReplacementEntry> parse(const Json &item, const KivoruIdMap &idMap);

private:
    std::shared_ptr<Preferences> m_preferences;
    std::shared_ptr<const AssetBundle> m_bundle;
    KivoruIdMap *m_idMap;
    std::optional<QHash<int, WordReplacementEntry>> m_byKivoruId;
    int m_generation = 0;
};

} // namespace kivoru
