#pragma once

// The word catalogue over the shipped lists: "assets/data/words.json" (Hebrew, the main list,
// merged with the word replacements), "assets/data/words.ar.json" and
// "assets/data/words.en.json". Each list is read at first use and kept with its normalised
// words and its by-identifier index, so a search after the first does no file work; the main
// list is merged again only when the replacements' generation changes.

#include "data/services/word_overrides.h"
#include "data/services/word_replacements.h"
#include "domain/repositories/aac_image_provider.h"
#include "platform/asset_bundle.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace kivoru {

// A word list file or one of its entries has the wrong shape.
class CatalogFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One entry of a word list, with what searches compare precomputed.
struct CatalogEntry {
    // "word", else "word_hebrew", else empty text.
    QString word;
    bool hasWordKey = false;
    // "word_hebrew" as it stands (empty when absent).
    QString wordHebrew;
    std::optional<QString> category;
    std::optional<int> kivoruId;
    std::optional<int> arasaacId;
    // "image_path", else the ARASAAC asset path of "arasaac_id", else empty.
    QString imagePath;
    QStringList tags;
    QStringList categories;
    std::optional<QString> plural;
    // The list language's normaliser applied to the word and to the plural.
    QString norm;
    QString pluralNorm;
    // A copy that a word replacement lists under another word than the file's (its display
    // word or an alias): a word the maker added, not the entry's own.
    bool replacedWord = false;

    ImageSuggestion suggestion(bool trimWord = true) const;
};

// One language's list with its indexes.
struct CatalogList {
    std::vector<CatalogEntry> entries;
    // Own identifier -> indexes of its entries, in list order.
    QHash<int, std::vector<int>> byKivoruId;
    // "word_hebrew" -> index of the first entry with it.
    QHash<QString, int> firstByWordHebrew;
};

// Parses a list file's bytes; throws CatalogFormatError naming the file and the entry.
std::shared_ptr<CatalogList> parseCatalogList(const QByteArray &bytes, const QString &fileName,
                                              const QString &language);

class BundledCatalogImageProvider : public AacImageProvider {
public:
    struct Options {
        // AssetBundle::instance() when null.
        std::shared_ptr<const AssetBundle> bundle;
        // New ones over the registered preferences when null.
        std::shared_ptr<WordOverrides> overrides;
        std::shared_ptr<WordReplacements> replacements;
        // The interface language: "he", "ar" or "en"; "he" when not given.
        std::function<QString()> languageCode;
        // The shipped own pictograms; none when not given.
        std::function<QCoro::Task<QSet<int>>()> shippedKivoruIds;
    };

    explicit BundledCatalogImageProvider(Options options = {});

    QCoro::Task<std::vector<ImageSuggestion>> searchImages(QString query) override;
    QCoro::Task<std::vector<ImageSuggestion>> searchImageChoices(QString query, std::optional<QSet<int>> onlyKivoruIds,
                                                                 int limit = 30) override;
    QCoro::Task<QString> getImagePath(QString word, QString category, QString language = QStringLiteral("he")) override;
    QCoro::Task<std::vector<ImageSuggestion>> wordsForKivoruId(int kivoruId, QString language) override;

    // The main list merged with the replacements of the current generation.
    QCoro::Task<std::shared_ptr<const CatalogList>> hebrewList();
    // The Arabic ("ar") or English ("en") list.
    std::shared_ptr<const CatalogList> foreignList(const QString &language);

private:
    QString languageCode() const;
    QCoro::Task<QSet<int>> shippedIds() const;
    QCoro::Task<std::shared_ptr<const CatalogList>> catalogFor(QString language);
    QString queryLanguage(const QString &query) const;
    QString exactMatch(const CatalogList &list, const QString &key, const QString &category,
                       const QSet<int> &shipped) const;
    // The match of the word a typed Hebrew form stands for: its redirect target, else its first
    // verb form that has one.
    QString wordFormMatch(const CatalogList &list, const QString &key, const QString &category,
                          const QSet<int> &shipped) const;

    Options m_options;
    std::shared_ptr<const CatalogList> m_hebrewFile;
    std::shared_ptr<const CatalogList> m_merged;
    int m_mergedGeneration = -1;
    std::map<QString, std::shared_ptr<const CatalogList>> m_foreign;
};

// English singular candidates of a normalised word: "-ies" -> "-y" (5+ characters), without
// "-es" (4+), without "-s" (3+), in this order.
QStringList englishSingularCandidates(const QString &word);

} // namespace kivoru
