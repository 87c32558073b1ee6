#pragma once

#include "domain/enums.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>
#include <vector>

namespace kivoru {

// One tile as the translation sees it.
struct TileTranslationInput {
    QString tileId;
    QString word;
    // The name of the tile's word category ("noun", "verb", ...).
    QString categoryName;
    std::optional<int> kivoruId;
    std::optional<int> arasaacId;
    QString imagePath;

    friend bool operator==(const TileTranslationInput &, const TileTranslationInput &) = default;
};

// The new word of one tile and its vowel-marked form (none: the tile has none).
struct TileTranslationUpdate {
    QString tileId;
    QString newWord;
    std::optional<QString> nikudText;

    friend bool operator==(const TileTranslationUpdate &, const TileTranslationUpdate &) = default;
};

struct BoardTranslationResult {
    std::optional<QString> translatedBoardName;
    std::vector<TileTranslationUpdate> updates;
    // Words that got no translation; blank words and words already in the target language are
    // not among them.
    int untranslatedCount = 0;

    // Nothing to change: no translated name and no tile update.
    bool isEmpty() const { return !translatedBoardName && updates.empty(); }

    friend bool operator==(const BoardTranslationResult &, const BoardTranslationResult &) = default;
};

// Translates a board's words and name into one of the interface languages. Blank words and
// words already written in the target's script are left out (neither updated nor counted);
// a tile with its own pictogram takes the catalogue's word of that pictogram in the target
// language when one of the same category exists; the other words and the name go to the
// backend. Vowel marks come with Hebrew results only.
class BoardTranslationService {
public:
    virtual ~BoardTranslationService() = default;

    // `targetCode` is "he", "ar" or "en"; one input per tile, in tile order. Throws when the
    // translation cannot run at all (for example without a connection).
    virtual QCoro::Task<BoardTranslationResult> translateBoard(QString boardName, QString targetCode,
                                                               std::vector<TileTranslationInput> tiles) = 0;
};

} // namespace kivoru
