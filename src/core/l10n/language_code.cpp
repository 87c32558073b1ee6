/*
 * Maps old language codes to their replacements, so that callers can compare with a single
 * spelling. normalizeLanguageCode looks a code up in a constant table, and languageCodeOf applies
 * it to the code Qt gives for a locale's language. The lookup is exact and case-sensitive and
 * expects a bare language code: "iw" becomes "he", while "IW" and "iw-IL" come back unchanged.
 */
#include "core/l10n/language_code.h"

#include <algorithm>
#include <array>
#include <utility>

namespace kivoru {

namespace {

// Deprecated language subtags with a preferred value, as registered by IANA (2019-02-27).
constexpr std::array<std::pair<std::u16string_view, std::u16string_view>, 78> kDeprecated{{
    {u"aam", u"aas"}, {u"adp", u"dz"},  {u"aue", u"ktz"}, {u"ayx", u"nun"}, {u"bgm", u"bcg"}, {u"bjd", u"drl"},
    {u"ccq", u"rki"}, {u"cjr", u"mom"}, {u"cka", u"cmr"}, {u"cmk", u"xch"}, {u"coy", u"pij"}, {u"cqu", u"quh"},
    {u"drh", u"khk"}, {u"drw", u"prs"}, {u"gav", u"dev"}, {u"gfx", u"vaj"}, {u"ggn", u"gvr"}, {u"gti", u"nyc"},
    {u"guv", u"duz"}, {u"hrr", u"jal"}, {u"ibi", u"opa"}, {u"ilw", u"gal"}, {u"in", u"id"},   {u"iw", u"he"},
    {u"jeg", u"oyb"}, {u"ji", u"yi"},   {u"jw", u"jv"},   {u"kgc", u"tdf"}, {u"kgh", u"kml"}, {u"koj", u"kwv"},
    {u"krm", u"bmf"}, {u"ktr", u"dtp"}, {u"kvs", u"gdj"}, {u"kwq", u"yam"}, {u"kxe", u"tvd"}, {u"kzj", u"dtp"},
    {u"kzt", u"dtp"}, {u"lii", u"raq"}, {u"lmm", u"rmx"}, {u"meg", u"cir"}, {u"mo", u"ro"},   {u"mst", u"mry"},
    {u"mwj", u"vaj"}, {u"myt", u"mry"}, {u"nad", u"xny"}, {u"ncp", u"kdz"}, {u"nnx", u"ngv"}, {u"nts", u"pij"},
    {u"oun", u"vaj"}, {u"pcr", u"adx"}, {u"pmc", u"huw"}, {u"pmu", u"phr"}, {u"ppa", u"bfy"}, {u"ppr", u"lcq"},
    {u"pry", u"prt"}, {u"puz", u"pub"}, {u"sca", u"hle"}, {u"skk", u"oyb"}, {u"tdu", u"dtp"}, {u"thc", u"tpo"},
    {u"thx", u"oyb"}, {u"tie", u"ras"}, {u"tkk", u"twm"}, {u"tlw", u"weo"}, {u"tmp", u"tyj"}, {u"tne", u"kak"},
    {u"tnf", u"prs"}, {u"tsf", u"taj"}, {u"uok", u"ema"}, {u"xba", u"cax"}, {u"xia", u"acn"}, {u"xkh", u"waw"},
    {u"xsj", u"suj"}, {u"ybd", u"rki"}, {u"yma", u"lrr"}, {u"ymt", u"mtm"}, {u"yos", u"zom"}, {u"yuu", u"yug"},
}};

} // namespace

QString normalizeLanguageCode(QStringView code)
{
    // The key borrows the characters without a copy. The length is passed along because a
    // QStringView need not be null-terminated.
    const std::u16string_view key(code.utf16(), static_cast<std::size_t>(code.size()));
    // Only the first code of each pair is compared, so a current code such as "he" is not found
    // and passes through. The replacement is not looked up again.
    const auto it =
        std::find_if(kDeprecated.begin(), kDeprecated.end(), [&](const auto &entry) { return entry.first == key; });
    if (it == kDeprecated.end())
        return code.toString();
    return QString::fromUtf16(it->second.data(), static_cast<qsizetype>(it->second.size()));
}

QString languageCodeOf(const QLocale &locale)
{
    // Normalising the result makes callers independent of whether Qt reports the old or the new
    // code for a language.
    return normalizeLanguageCode(QLocale::languageToCode(locale.language()));
}

} // namespace kivoru
