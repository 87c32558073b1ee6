#pragma once

// The word catalogue as the rest of the program sees it: words with pictures in Hebrew, Arabic
// and English, searched and looked up by word or by own pictogram.

#include <QCoro/QCoroTask>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace kivoru {

// One catalogue entry as a result.
struct ImageSuggestion {
    // The entry's word, trimmed.
    QString word;
    QString imagePath;
    std::optional<int> kivoruId;
    std::optional<int> arasaacId;
    std::optional<QString> wordCategory;

    // Tells suggestions apart: "id:" and the own identifier, else "path:" and the picture path.
    QString key() const
    {
        return kivoruId ? QStringLiteral("id:") + QString::number(*kivoruId) : QStringLiteral("path:") + imagePath;
    }

    friend bool operator==(const ImageSuggestion &, const ImageSuggestion &) = default;
};

class AacImageProvider {
public:
    virtual ~AacImageProvider() = default;

    // The entries that fit a typed word, best first.
    virtual QCoro::Task<std::vector<ImageSuggestion>> searchImages(QString query) = 0;
    // The entries whose word is the query (limited to onlyKivoruIds when given), then at most
    // `limit` further search hits.
    virtual QCoro::Task<std::vector<ImageSuggestion>>
    searchImageChoices(QString query, std::optional<QSet<int>> onlyKivoruIds, int limit = 30) = 0;
    // The picture path of a word of a category ("he", "ar" or "en"); empty text when it has
    // none.
    virtual QCoro::Task<QString> getImagePath(QString word, QString category,
                                              QString language = QStringLiteral("he")) = 0;
    // The entries of an own pictogram in a language ("ar", "en"; any other code is Hebrew), in
    // list order. Fails when the word list cannot be read.
    virtual QCoro::Task<std::vector<ImageSuggestion>> wordsForKivoruId(int kivoruId, QString language) = 0;
};

} // namespace kivoru
