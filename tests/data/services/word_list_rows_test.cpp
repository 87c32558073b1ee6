/*
 * Checks how the JSON word list becomes rows: optional fields turn into empty values, the tag-like
 * fields are joined into one text, and a single bad element rejects the whole list with
 * JsonReadError.
 */
#include "data/services/word_list_rows.h"

#include <gtest/gtest.h>

namespace kivoru {
namespace {

QByteArray utf8(const char *text)
{
    return QByteArray(text);
}

TEST(WordListRows, ReadEveryElementWithItsTagsText)
{
    const auto rows = readWordListRows(utf8(R"([
        {"word_hebrew": "תפוח", "word_category": "noun", "kivoru_id": 100004, "arasaac_id": null,
         "image_path": "assets/images/kivoru/100004.png", "tags": ["x", "y"], "categories": ["z"],
         "plural": "", "meaning": "m"},
        {"word_hebrew": " ילד קטן ", "word_category": "noun", "image_path": null},
        {"word_hebrew": "ללכת", "word_category": "verb", "arasaac_id": 2432, "plural": "p"}
    ])"));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].wordHebrew, QStringLiteral("תפוח"));
    EXPECT_EQ(rows[0].kivoruId, 100004);
    // An explicit null and a key that is not there at all both end up as an absent value.
    EXPECT_EQ(rows[0].arasaacId, std::nullopt);
    EXPECT_EQ(rows[0].imagePath, QStringLiteral("assets/images/kivoru/100004.png"));
    EXPECT_EQ(rows[0].tags, QStringLiteral("x,y,z,m"));
    // The word is stored as written; a missing picture path is empty text.
    EXPECT_EQ(rows[1].wordHebrew, QStringLiteral(" ילד קטן "));
    EXPECT_EQ(rows[1].imagePath, QString());
    EXPECT_EQ(rows[1].tags, QString());
    EXPECT_EQ(rows[2].arasaacId, 2432);
    // With plural as the only part, no separator is added.
    EXPECT_EQ(rows[2].tags, QStringLiteral("p"));
}

TEST(WordListRows, OneMalformedElementRejectsTheWholeList)
{
    // In the first list a valid element precedes the bad one and still yields no rows. The others
    // cover wrong types, a fraction, 99999999999, which exceeds the 32-bit maximum of 2147483647,
    // an element that is no object, a top level that is no array, and text that breaks off.
    const char *lists[] = {
        R"([{"word_hebrew": "א", "word_category": "noun"}, {"word_category": "noun"}])",
        R"([{"word_hebrew": "א", "word_category": 3}])",
        R"([{"word_hebrew": "א", "word_category": "noun", "kivoru_id": 4.5}])",
        R"([{"word_hebrew": "א", "word_category": "noun", "arasaac_id": "7"}])",
        R"([{"word_hebrew": "א", "word_category": "noun", "tags": ["a", 1]}])",
        R"([{"word_hebrew": "א", "word_category": "noun", "kivoru_id": 99999999999}])",
        R"([7])",
        R"({"word_hebrew": "א"})",
        R"([{"word_hebrew": "א")",
    };
    for (const char *list : lists)
        EXPECT_THROW(readWordListRows(utf8(list)), JsonReadError) << list;
}

} // namespace
} // namespace kivoru
