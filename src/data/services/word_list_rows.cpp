/*
 * Turns the bytes of the word list into table rows, gathering them in memory and handing them over
 * only once the last element has passed. The field readers throw type errors that name just the
 * field; the loop catches them per element and throws them again with the element's index.
 */
#include "data/services/word_list_rows.h"

#include <limits>

namespace kivoru {

namespace {

void appendTexts(QStringList &out, const Json &element, std::string_view key)
{
    const Json *list = json::member(element, key);
    if (!list)
        return;
    if (!list->is_array())
        throw JsonTypeError("\"" + std::string(key) + "\" must be a list of texts");
    // Items ahead of a bad one are already appended when it throws; the exception discards the
    // whole list with them.
    for (const Json &item : *list) {
        if (!item.is_string())
            throw JsonTypeError("\"" + std::string(key) + "\" must be a list of texts");
        out.append(QString::fromStdString(item.get_ref<const std::string &>()));
    }
}

std::optional<int> optWholeNumber(const Json &element, std::string_view key)
{
    const auto value = json::optInt(element, key);
    if (!value)
        return std::nullopt;
    // The range is checked before the narrowing cast, so 2147483648 is refused instead of becoming
    // another number.
    if (*value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max())
        throw JsonTypeError("\"" + std::string(key) + "\" must be an integer in range");
    return int(*value);
}

} // namespace

// Tags ["a","b"], categories ["c"], an empty plural and the meaning "d" give "a,b,c,d". Only
// plural and meaning are tested for emptiness; duplicates stay.
QString buildWordTags(const Json &element)
{
    QStringList parts;
    appendTexts(parts, element, "tags");
    appendTexts(parts, element, "categories");
    for (const char *key : {"plural", "meaning"}) {
        const auto text = json::optString(element, key);
        if (text && !text->isEmpty())
            parts.append(*text);
    }
    return parts.join(QLatin1Char(','));
}

std::vector<WordListRow> readWordListRows(const QByteArray &bytes)
{
    const Json list = Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    if (list.is_discarded())
        throw JsonFormatError("The word list is not valid JSON");
    if (!list.is_array())
        throw JsonTypeError("The word list must be a JSON array");
    std::vector<WordListRow> rows;
    rows.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Json &element = list[i];
        try {
            json::requireObject(element, "a word");
            WordListRow row;
            row.wordHebrew = json::requireString(element, "word_hebrew");
            row.category = json::requireString(element, "word_category");
            row.kivoruId = optWholeNumber(element, "kivoru_id");
            row.arasaacId = optWholeNumber(element, "arasaac_id");
            row.imagePath = json::optString(element, "image_path").value_or(QString());
            row.tags = buildWordTags(element);
            rows.push_back(std::move(row));
        } catch (const JsonTypeError &error) {
            // The index counts from zero, so a fault in the third element reads "Word 2: ...".
            throw JsonTypeError("Word " + std::to_string(i) + ": " + error.what());
        }
    }
    return rows;
}

} // namespace kivoru
