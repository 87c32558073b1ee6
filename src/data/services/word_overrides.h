#pragma once

#include "core/json.h"
#include "platform/asset_bundle.h"
#include "platform/preferences.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace kivoru {

class KivoruIdMap;

// The picture an override names for a word.
struct OverrideImage {
    std::optional<int> arasaacId;
    std::optional<int> kivoruId;
    QString path;

    friend bool operator==(const OverrideImage &, const OverrideImage &) = default;
};

// The per-word overrides of vowel marks and pictures that the remote configuration carries.
// The list is read at first use and kept until invalidate(), so a new configuration takes
// effect at the next use after it. Entries: "word_hebrew" (else "word"), "word_category" (else
// "category"; empty means any), "nikud", "kivoru_id" (else "kivoruId"), "arasaac_id" (else
// "arasaacId"), "imagePath". Vowel marks are also looked up in the shipped dictionary
// "assets/data/nikud_dictionary.json" (normalised word -> category -> marked form), read once
// per instance and kept across invalidate().
class WordOverrides {
public:
    // Reads the registered preference store when none is given; either is fetched once. The
    // asset bundle and the identifier map default to the process-wide ones.
    explicit WordOverrides(std::shared_ptr<Preferences> preferences = nullptr,
                           std::shared_ptr<const AssetBundle> bundle = nullptr, KivoruIdMap *idMap = nullptr);

    // The JSON array "word_overrides" of the stored configuration ("kivoru_app_config"); else
    // the shipped list "assets/data/word_overrides.json"; else an empty array. Never fails.
    Json overrideList();
    // Forgets the kept list.
    void invalidate();

    // A vowel-marked form of the word for the category that really spells the word: the
    // override's, else the dictionary's; none otherwise. Fails (std::runtime_error) when an
    // override it reaches is malformed.
    QCoro::Task<std::optional<QString>> nikudFor(QString word, QString category);
    // The override's picture: its "imagePath" when set, else the ARASAAC asset path; the
    // missing identifier is filled in through the identifier map. None without a match or an
    // ARASAAC identifier.
    QCoro::Task<std::optional<OverrideImage>> imageFor(QString word, QString category);
    QCoro::Task<std::optional<QString>> imagePathFor(QString word, QString category);

    // The entry for the word: one of exactly the category first, else the first without a
    // category. Throws std::runtime_error on a malformed entry it reaches.
    std::optional<Json> match(const QString &word, const QString &category);

private:
    std::shared_ptr<Preferences> preferences();
    std::shared_ptr<const AssetBundle> bundle() const;
    const Json &dictionary();

    std::shared_ptr<Preferences> m_preferences;
    std::shared_ptr<const AssetBundle> m_bundle;
    KivoruIdMap *m_idMap;
    std::optional<Json> m_overrides;
    std::optional<Json> m_dictionary;
};

} // namespace kivoru
