// The word search over the shipped word lists: what a person types finds its own entry first,
// even where a redirect or a verb form leads from that word to another entry's picture.

#include "core/json.h"
#include "data/repositories/bundled_catalog_image_provider.h"
#include "data/repositories/hebrew_word_forms.h"
#include "data/repositories/text_normalizers.h"
#include "data/services/kivoru_id_map.h"
#include "data/services/kivoru_pictogram_set.h"
#include "data/services/task_result.h"
#include "platform/app_directories.h"
#include "platform/asset_bundle.h"
#include "support/in_memory_preferences.h"

#include <QFile>
#include <QHash>
#include <QSet>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace kivoru {
namespace {

using test::resultOf;

Json shippedWordList(const char *file)
{
    QFile in(assetsDirectory() + QStringLiteral("/data/") + QLatin1String(file));
    if (!in.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << file;
        return Json::array();
    }
    return Json::parse(in.readAll().toStdString(), nullptr, false);
}

// The word of a list entry: "word", else "word_hebrew".
QString shippedEntryWord(const Json &entry)
{
    const std::optional<QString> word = json::optString(entry, "word");
    return word ? *word : json::optString(entry, "word_hebrew").value_or(QString());
}

// The picture of a list entry: "image_path", else the ARASAAC asset of "arasaac_id".
QString shippedEntryPicture(const Json &entry)
{
    if (const std::optional<QString> path = json::optString(entry, "image_path"))
        return *path;
    if (const std::optional<std::int64_t> id = json::optInt(entry, "arasaac_id"))
        return QStringLiteral("assets/images/arasaac/%1.png").arg(*id);
    return {};
}

// The pictures of a list's entries by their normalised word.
QHash<QString, QSet<QString>> picturesByWord(const Json &list, TextNormalizer norm)
{
    QHash<QString, QSet<QString>> pictures;
    for (const Json &entry : list)
        pictures[norm(shippedEntryWord(entry))].insert(shippedEntryPicture(entry));
    return pictures;
}

// The catalogue the program builds over the shipped assets, with the shipped pictogram set and
// no stored configuration (overrides and replacements from their asset files).
class ShippedCatalogue {
public:
    explicit ShippedCatalogue(const char *interfaceLanguage)
    {
        BundledCatalogImageProvider::Options options;
        options.bundle = m_bundle;
        options.overrides = std::make_shared<WordOverrides>(m_preferences, m_bundle, &m_idMap);
        options.replacements = std::make_shared<WordReplacements>(m_preferences, m_bundle, &m_idMap);
        options.languageCode = [language = QString::fromLatin1(interfaceLanguage)] { return language; };
        options.shippedKivoruIds = [this] { return m_pictograms.load(); };
        m_catalogue = std::make_unique<BundledCatalogImageProvider>(std::move(options));
    }

    std::vector<ImageSuggestion> search(const QString &typed) { return resultOf(m_catalogue->searchImages(typed)); }

private:
    std::shared_ptr<const AssetBundle> m_bundle = std::make_shared<FileSystemAssetBundle>(assetsDirectory());
    std::shared_ptr<test::InMemoryPreferences> m_preferences = std::make_shared<test::InMemoryPreferences>();
    KivoruIdMap m_idMap{m_bundle};
    KivoruPictogramSet m_pictograms{m_bundle, m_idMap};
    std::unique_ptr<BundledCatalogImageProvider> m_catalogue;
};

// Typed Hebrew words that have their own entry and that a redirect or the verb rules also lead
// to another entry, whose picture the search offers under the typed word.
TEST(ShippedCatalogueSearch, ATypedWordShowsItsOwnPictureBeforeTheOneItLeadsTo)
{
    struct Case {
        const char *typed;
        // The word of the entry the typed word is led to.
        const char *ledTo;
    };
    const Case cases[] = {
        {"מה", "למה"},             // verb rule: lamed + the word
        {"צעצוע", "חנות צעצועים"}, // redirect
        {"להפסיק", "לעצור"},       // redirect
        {"חום", "לחם"},            // verb rule: the vav dropped; two entries of its own
    };
    const QHash<QString, QSet<QString>> hebrew = picturesByWord(shippedWordList("words.json"), &normalizeHebrew);
    ShippedCatalogue catalogue("he");
    for (const Case &c : cases) {
        const QString typed = QString::fromUtf8(c.typed);
        const QString ledTo = QString::fromUtf8(c.ledTo);
        SCOPED_TRACE(c.typed);
        ASSERT_TRUE(hebrewRedirectTarget(typed) == ledTo || resolveHebrewVerbCandidates(typed).contains(ledTo))
            << "the word forms no longer lead from the typed word to " << c.ledTo;
        const QSet<QString> own = hebrew.value(typed);
        const QSet<QString> other = hebrew.value(ledTo);
        ASSERT_FALSE(own.isEmpty()) << "the list has no entry of the typed word";
        ASSERT_FALSE(other.isEmpty()) << "the list has no entry of " << c.ledTo;
        ASSERT_FALSE(own.intersects(other));

        const std::vector<ImageSuggestion> hits = catalogue.search(typed);
        ASSERT_FALSE(hits.empty());
        EXPECT_EQ(hits.front().word.toStdString(), c.typed);
        EXPECT_TRUE(own.contains(hits.front().imagePath)) << "first: " << hits.front().imagePath.toStdString();
        // Every own entry is offered, and all of them come before the picture of the word led
        // to under the typed word (which may also be left out as a repeat of the same word and
        // category).
        QSet<QString> ownSeen;
        for (const ImageSuggestion &hit : hits) {
            if (hit.word != typed)
                continue;
            if (own.contains(hit.imagePath))
                ownSeen.insert(hit.imagePath);
            else
                EXPECT_EQ(ownSeen.size(), own.size())
                    << hit.imagePath.toStdString() << " comes before an entry of the typed word";
        }
        EXPECT_EQ(ownSeen.size(), own.size()) << "an entry of the typed word is missing";
    }
}

// Each list's every word, typed as it stands in the list: the first suggestion is an entry of
// that word with its own picture.
TEST(ShippedCatalogueSearch, EveryListedWordFindsItsOwnEntryFirst)
{
    struct Case {
        const char *language;
        const char *file;
    };
    const Case cases[] = {{"he", "words.json"}, {"ar", "words.ar.json"}, {"en", "words.en.json"}};
    for (const Case &c : cases) {
        const Json list = shippedWordList(c.file);
        const QString language = QString::fromLatin1(c.language);
        const TextNormalizer norm = normalizerFor(language);
        const QHash<QString, QSet<QString>> pictures = picturesByWord(list, norm);
        ShippedCatalogue catalogue(c.language);
        QStringList hidden;
        int searched = 0;
        for (const Json &entry : list) {
            const QString word = shippedEntryWord(entry);
            const QString key = norm(word);
            if (key.isEmpty())
                continue;
            ++searched;
            const std::vector<ImageSuggestion> hits = catalogue.search(word);
            if (hits.empty() || norm(hits.front().word) != key || !pictures.value(key).contains(hits.front().imagePath))
                hidden.append(word + QStringLiteral(" -> ") +
                              (hits.empty() ? QStringLiteral("nothing") : hits.front().imagePath));
        }
        EXPECT_GT(searched, 100) << c.file;
        EXPECT_TRUE(hidden.isEmpty()) << c.file << ": " << hidden.size() << " words show another picture first: "
                                      << hidden.mid(0, 20).join(QStringLiteral("; ")).toStdString();
    }
}

} // namespace
} // namespace kivoru
