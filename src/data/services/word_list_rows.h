#pragma once

#include "core/json.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace kivoru {

// One element of the built-in Hebrew word list as the word table stores it.
struct WordListRow {
    QString wordHebrew;
    QString category;
    std::optional<int> kivoruId;
    std::optional<int> arasaacId;
    QString imagePath; // empty when the list gives none
    QString tags;      // tags, categories, plural and meaning joined with ","
};

// Reads "assets/data/words.json". The whole list is read before anything is returned, so a
// malformed element (no text "word_hebrew" or "word_category", an identifier that is not a
// whole number, a tag that is not text) throws JsonReadError naming the element, and no
// row of the list is used.
std::vector<WordListRow> readWordListRows(const QByteArray &bytes);

// The tags, then the categories, then a non-empty plural, then a non-empty meaning, joined with
// "," and nothing else.
QString buildWordTags(const Json &element);

} // namespace kivoru
