/*
 * Checks how text is sorted into Hebrew, Arabic or Latin script and how that choice becomes a
 * layout direction, a speech locale, a board language or a list of prompt languages. The neutral
 * script set through setNeutralScript is shared state that decides letterless text, so the fixture
 * resets it around each test. Tie rules differ by function: equal leading counts give Latin for a
 * single text but Hebrew for a board.
 */
#include "domain/board_language.h"
#include "domain/prompt_languages.h"
#include "domain/script_detector.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>
#include <vector>

namespace kivoru {

// GoogleTest finds this overload by argument-dependent lookup and uses it to show the three counts
// when a comparison fails. That lookup does not enter unnamed namespaces, so the function stands
// directly in kivoru.
void PrintTo(const ScriptTally &t, std::ostream *os)
{
    *os << "{arabic " << t.arabic << ", hebrew " << t.hebrew << ", latin " << t.latin << "}";
}

namespace {

// A text built unit by unit, so that lone surrogates can be written.
QString units(std::initializer_list<char16_t> codeUnits)
{
    QString s;
    // Each value becomes one UTF-16 code unit as it stands, with no check for pairing, so a row
    // can hold 0xD83D without its second half.
    for (char16_t u : codeUnits)
        s.append(QChar(u));
    return s;
}

// Every test starts from the start-up neutral script and leaves it so.
class ScriptFunctionsTest : public ::testing::Test {
protected:
    // The neutral script outlives a single test, so a value left by an earlier test would change
    // what letterless text gives here.
    void SetUp() override { setNeutralScript(TextScript::hebrew); }
    void TearDown() override { setNeutralScript(TextScript::hebrew); }
};

struct TallyCase {
    const char *name;
    QString text;
    ScriptTally tally;
};

TEST_F(ScriptFunctionsTest, TalliesLettersByClass)
{
    // Some rows sit on both sides of a range limit: U+077F counts as Arabic and U+0780 does not.
    // The pointed Hebrew word gives 6 because its three points count beside its three letters,
    // while Hebrew presentation forms count for nothing. A lone high surrogate must not swallow
    // the unit after it, so 0xD83D followed by U+05D0 still gives one Hebrew letter.
    const TallyCase cases[] = {
        {"empty", QString(), {0, 0, 0}},
        {"digits and punctuation", QStringLiteral("123 ,.!? -"), {0, 0, 0}},
        {"hebrew with vowel points", QString::fromUtf16(u"שָׁלֹם"), {0, 6, 0}},
        {"maqaf and gershayim", QString::fromUtf16(u"\u05BE\u05F4"), {0, 2, 0}},
        {"hebrew presentation forms", QString::fromUtf16(u"\uFB1D\uFB2A\uFB4F"), {0, 0, 0}},
        {"arabic blocks", QString::fromUtf16(u"\u0627\u0750\u077F\uFB50\uFDFF\uFE70"), {6, 0, 0}},
        {"byte-order mark", units({0xFEFF}), {1, 0, 0}},
        {"block edges outside", QString::fromUtf16(u"\u058F\u0700\u074F\u0780\uFB4F\uFE00\uFF00"), {0, 0, 0}},
        {"times and divide", QString::fromUtf16(u"\u00D7\u00F7"), {0, 0, 0}},
        {"latin extended", QString::fromUtf16(u"éßłÀɏ"), {0, 0, 5}},
        {"latin edges outside", QString::fromUtf16(u"@[`{\u00BF\u0250"), {0, 0, 0}},
        {"emoji pair", QString::fromUtf16(u"😀"), {0, 0, 0}},
        {"emoji then letter", QString::fromUtf16(u"😀a😀"), {0, 0, 1}},
        {"pair beyond the basic plane", QString::fromUtf16(u"𝐀"), {0, 0, 0}},
        {"lone high surrogate then hebrew", units({0xD83D, 0x05D0}), {0, 1, 0}},
        {"lone high surrogate then latin", units({0xD83D, u'a', u'b'}), {0, 0, 2}},
        {"lone low surrogate", units({0xDE00, u'a'}), {0, 0, 1}},
        {"high surrogate at the end", units({u'a', 0xD83D}), {0, 0, 1}},
        {"mixed", QString::fromUtf16(u"abc שלום سلام"), {4, 4, 3}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(scriptTallyOf(c.text), c.tally);
    }
}

TEST_F(ScriptFunctionsTest, TallyOfManyTextsSums)
{
    const QStringList texts{QStringLiteral("ab"), QString::fromUtf16(u"שלום"), QString(), QString::fromUtf16(u"سل")};
    // The parentheses keep the macro from splitting the braces at their commas.
    EXPECT_EQ(scriptTallyOf(texts), (ScriptTally{2, 4, 2}));
    EXPECT_EQ(scriptTallyOf(QStringList{}), (ScriptTally{0, 0, 0}));
}

struct DetectionCase {
    const char *name;
    QString text;
    TextScript script;
    Qt::LayoutDirection direction;
    const char *locale;
};

TEST_F(ScriptFunctionsTest, DetectsMajorityScriptWithTiesGoingLatin)
{
    const auto rtl = Qt::RightToLeft;
    const auto ltr = Qt::LeftToRight;
    // A script wins with more letters than each other script, not more than their sum: 3 Hebrew
    // letters beat 2 Latin and 2 Arabic. A tie for the lead gives latinOrOther, even for 2 Hebrew
    // against 2 Arabic with no Latin letter present.
    const DetectionCase cases[] = {
        {"hebrew 4 latin 3", QString::fromUtf16(u"abc שלום"), TextScript::hebrew, rtl, "he-IL"},
        {"hebrew 2 latin 2", QString::fromUtf16(u"ab של"), TextScript::latinOrOther, ltr, "en-US"},
        {"hebrew 2 arabic 2", QString::fromUtf16(u"של سل"), TextScript::latinOrOther, ltr, "en-US"},
        {"arabic 2 latin 2", QString::fromUtf16(u"ab سل"), TextScript::latinOrOther, ltr, "en-US"},
        {"all three tie", QString::fromUtf16(u"a ש س"), TextScript::latinOrOther, ltr, "en-US"},
        {"arabic majority", QString::fromUtf16(u"ab سلام"), TextScript::arabic, rtl, "ar-SA"},
        {"latin majority", QString::fromUtf16(u"hello של"), TextScript::latinOrOther, ltr, "en-US"},
        {"hebrew beats split rest", QString::fromUtf16(u"שלו ab سل"), TextScript::hebrew, rtl, "he-IL"},
        {"byte-order mark only", units({0xFEFF}), TextScript::arabic, rtl, "ar-SA"},
    };
    // Texts with letters do not depend on the neutral script.
    for (TextScript neutral : {TextScript::hebrew, TextScript::latinOrOther, TextScript::arabic}) {
        setNeutralScript(neutral);
        for (const auto &c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(detectScript(c.text), c.script);
            EXPECT_EQ(_displayScriptOf(c.text), c.script);
            EXPECT_EQ(scriptDirectionOf(c.text), c.direction);
            EXPECT_EQ(ttsLocaleFor(c.text), QLatin1String(c.locale));
        }
    }
}

struct NeutralCase {
    TextScript neutral;
    Qt::LayoutDirection direction;
    const char *locale;
    AppLanguage language;
};

TEST_F(ScriptFunctionsTest, LetterlessTextFollowsNeutralScript)
{
    const NeutralCase cases[] = {
        {TextScript::hebrew, Qt::RightToLeft, "he-IL", AppLanguage::he},
        {TextScript::latinOrOther, Qt::LeftToRight, "en-US", AppLanguage::en},
        {TextScript::arabic, Qt::RightToLeft, "ar-SA", AppLanguage::ar},
    };
    // None of these texts adds to a tally, including U+FB2A, a Hebrew presentation form that lies
    // outside the counted ranges.
    const QString letterless[] = {QString(), QStringLiteral("12:30!"), QString::fromUtf16(u"😀 👍"),
                                  QString::fromUtf16(u"\uFB2A")};
    for (const auto &c : cases) {
        setNeutralScript(c.neutral);
        EXPECT_EQ(neutralScript(), c.neutral);
        for (const QString &text : letterless) {
            SCOPED_TRACE(text.toStdString());
            // detectScript ignores the neutral script and reports latinOrOther here; the calls
            // below give the neutral choice instead.
            EXPECT_EQ(detectScript(text), TextScript::latinOrOther);
            EXPECT_EQ(_displayScriptOf(text), c.neutral);
            EXPECT_EQ(scriptDirectionOf(text), c.direction);
            EXPECT_EQ(ttsLocaleFor(text), QLatin1String(c.locale));
        }
        EXPECT_EQ(boardLanguageOf({}), c.language);
        EXPECT_EQ(boardLanguageOf({QStringLiteral("1"), QStringLiteral("2")}), c.language);
        EXPECT_EQ(sentenceDirectionOf({}), c.direction);
        EXPECT_EQ(sentenceDirectionOf({QStringLiteral("3"), QStringLiteral("?")}), c.direction);
    }
}

TEST_F(ScriptFunctionsTest, InputDirectionIsNoneOnlyForBlankText)
{
    EXPECT_EQ(inputDirectionOf(QString()), std::nullopt);
    // White space alone counts as blank and gets no direction, while a letterless text such as "
    // 42 " does get one.
    EXPECT_EQ(inputDirectionOf(QStringLiteral("   \t\n")), std::nullopt);
    EXPECT_EQ(inputDirectionOf(QStringLiteral(" abc")), Qt::LeftToRight);
    EXPECT_EQ(inputDirectionOf(QString::fromUtf16(u" שלום ")), Qt::RightToLeft);
    // Not blank, letterless: the neutral script decides.
    EXPECT_EQ(inputDirectionOf(QStringLiteral(" 42 ")), Qt::RightToLeft);
    setNeutralScript(TextScript::latinOrOther);
    EXPECT_EQ(inputDirectionOf(QStringLiteral(" 42 ")), Qt::LeftToRight);
}

TEST_F(ScriptFunctionsTest, BoardLanguageTiesGoHebrew)
{
    struct Case {
        const char *name;
        QStringList words;
        AppLanguage language;
        Qt::LayoutDirection direction;
    };
    // Letters are summed over the whole board: dog and cat give 6 Latin letters against 4 Hebrew
    // ones. A tie for the lead gives Hebrew, even for 2 Latin against 2 Arabic with no Hebrew
    // letter on the board.
    const Case cases[] = {
        {"hebrew ties arabic",
         {QString::fromUtf16(u"של"), QString::fromUtf16(u"سل")},
         AppLanguage::he,
         Qt::RightToLeft},
        {"latin ties arabic", {QStringLiteral("ab"), QString::fromUtf16(u"سل")}, AppLanguage::he, Qt::RightToLeft},
        {"latin summed over words",
         {QStringLiteral("dog"), QString::fromUtf16(u"שלום"), QStringLiteral("cat")},
         AppLanguage::en,
         Qt::LeftToRight},
        {"arabic majority", {QString::fromUtf16(u"سلام"), QStringLiteral("ok")}, AppLanguage::ar, Qt::RightToLeft},
        {"hebrew majority", {QString::fromUtf16(u"כלב"), QStringLiteral("a")}, AppLanguage::he, Qt::RightToLeft},
    };
    // With a Latin neutral script, the Hebrew answers for ties cannot come from the neutral
    // fallback.
    setNeutralScript(TextScript::latinOrOther);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(boardLanguageOf(c.words), c.language);
        EXPECT_EQ(boardDirectionOf(c.words), c.direction);
    }
}

TEST_F(ScriptFunctionsTest, SentenceDirectionTakesFirstWordWithLetters)
{
    struct Case {
        const char *name;
        QStringList words;
        Qt::LayoutDirection direction;
    };
    // The first word that has letters decides alone. In the first row "3" is skipped and "apples"
    // wins, though the Hebrew words hold 10 letters against its 6. A tie inside that word goes
    // right-to-left, unlike scriptDirectionOf, where 2 Latin against 2 Hebrew gives left-to-right.
    const Case cases[] = {
        {"number, english, hebrew",
         {QStringLiteral("3"), QStringLiteral("apples"), QString::fromUtf16(u"תפוחים"), QString::fromUtf16(u"ועוד")},
         Qt::LeftToRight},
        {"hebrew then english",
         {QString::fromUtf16(u"אני"), QStringLiteral("want"), QStringLiteral("more")},
         Qt::RightToLeft},
        {"first word ties latin and hebrew", {QString::fromUtf16(u"abשל"), QStringLiteral("dog")}, Qt::RightToLeft},
        {"arabic first", {QStringLiteral("!"), QString::fromUtf16(u"سلام"), QStringLiteral("hello")}, Qt::RightToLeft},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sentenceDirectionOf(c.words), c.direction);
    }
}

QString repeated(const QString &word, int count)
{
    QStringList words;
    for (int i = 0; i < count; ++i)
        words << word;
    return words.join(QLatin1Char(' '));
}

TEST_F(ScriptFunctionsTest, PromptLanguagesFollowVoteThresholds)
{
    const QString he = QString::fromUtf16(u"שלום");
    const QString en = QStringLiteral("hello");
    const QString ar = QString::fromUtf16(u"مرحبا");
    using L = AppLanguage;
    struct Case {
        const char *name;
        QString prompt;
        std::vector<AppLanguage> languages;
    };
    // Each word with letters casts one vote, and the languages with the most votes are in. Another
    // language joins with three votes, or with two that make up at least a fifth: 2 of 10 joins, 2
    // of 12 does not, and 3 of 33 does. One vote of four stays out although it is a quarter. Equal
    // counts are listed in order of first vote. A word split evenly votes for Hebrew before Arabic
    // and Arabic before Latin.
    const Case cases[] = {
        {"one each, both top", he + u' ' + en, {L::he, L::en}},
        {"first vote orders", en + u' ' + he, {L::en, L::he}},
        {"ten to one", repeated(he, 10) + u' ' + en, {L::he}},
        {"two of twelve is below a fifth", repeated(he, 10) + u' ' + repeated(en, 2), {L::he}},
        {"two of ten is a fifth", repeated(he, 8) + u' ' + repeated(en, 2), {L::he, L::en}},
        {"three always join", repeated(he, 30) + u' ' + repeated(en, 3), {L::he, L::en}},
        {"one of four is not enough", repeated(he, 3) + u' ' + ar, {L::he}},
        {"three languages", en + u' ' + ar + u' ' + he, {L::en, L::ar, L::he}},
        {"letterless", QStringLiteral("123 !! -- 4.5"), {}},
        {"empty", QString(), {}},
        {"runs of white space",
         QStringLiteral("  \t") + he + QStringLiteral("\n\n ") + en + QStringLiteral("  "),
         {L::he, L::en}},
        {"arabic ties latin in one word", QString::fromUtf16(u"abسل"), {L::ar}},
        {"hebrew ties arabic in one word", QString::fromUtf16(u"שלسل"), {L::he}},
        {"hebrew ties latin in one word", QString::fromUtf16(u"abשל"), {L::he}},
        {"digits do not vote", QStringLiteral("7 8 9 ") + en, {L::en}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(promptLanguagesOf(c.prompt), c.languages);
    }
}

TEST_F(ScriptFunctionsTest, WordLanguageOfLetterlessWordIsNone)
{
    // A word without letters gives no language at all here, not the neutral one, in line with the
    // prompt rows where digits cast no vote.
    EXPECT_EQ(_wordLanguage(QStringLiteral("2024")), std::nullopt);
    EXPECT_EQ(_wordLanguage(QString::fromUtf16(u"😀")), std::nullopt);
    EXPECT_EQ(_wordLanguage(QStringLiteral("x")), AppLanguage::en);
}

} // namespace
} // namespace kivoru
