// Interface texts live in the text files of src/core/l10n (app_he.json, app_en.json,
// app_ar.json), where a translator edits them and the generator checks that every language
// has every text. A screen or the entry point that holds Hebrew or Arabic wording in a string
// literal keeps it out of those files: this test reads the sources and fails on each such
// literal, escaped forms included. Comments may quote any language.

#include <QDirIterator>
#include <QFile>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kivoru {
namespace {

// One string or character literal: its text with the escapes resolved, and its line.
struct SourceLiteral {
    QString text;
    int line = 0;
};

void appendUtf8(std::string &out, char32_t codePoint)
{
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

unsigned hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return static_cast<unsigned>(c - '0');
    return static_cast<unsigned>((c | 0x20) - 'a' + 10);
}

bool isWordChar(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// The identifier or number that ends just before `i`.
std::string wordBefore(const std::string &source, std::size_t i)
{
    std::size_t start = i;
    while (start > 0 && isWordChar(source[start - 1]))
        --start;
    return source.substr(start, i - start);
}

// The body of a quoted literal from `i` (just after the opening quote) to its closing quote,
// with \u, \U, \x and octal escapes turned into the characters (or bytes) they stand for.
// Leaves `i` after the closing quote.
std::string readQuoted(const std::string &source, std::size_t &i, char quote, int &line)
{
    std::string out;
    while (i < source.size() && source[i] != quote) {
        const char c = source[i];
        if (c == '\n') {
            ++line; // an unterminated literal: stop at the line's end
            ++i;
            break;
        }
        if (c != '\\' || i + 1 >= source.size()) {
            out += c;
            ++i;
            continue;
        }
        const char kind = source[i + 1];
        if (kind == 'u' || kind == 'U') {
            const std::size_t digits = kind == 'u' ? 4 : 8;
            char32_t value = 0;
            std::size_t j = i + 2;
            for (; j < i + 2 + digits && j < source.size() && isHexDigit(source[j]); ++j)
                value = value * 16 + hexValue(source[j]);
            appendUtf8(out, value);
            i = j;
        } else if (kind == 'x') {
            unsigned value = 0;
            std::size_t j = i + 2;
            for (; j < source.size() && isHexDigit(source[j]); ++j)
                value = value * 16 + hexValue(source[j]);
            // A byte of a narrow literal's UTF-8, or a code unit of a wide one.
            if (value <= 0xFF)
                out += static_cast<char>(value);
            else
                appendUtf8(out, value);
            i = j;
        } else if (kind >= '0' && kind <= '7') {
            unsigned value = 0;
            std::size_t j = i + 1;
            for (; j < i + 4 && j < source.size() && source[j] >= '0' && source[j] <= '7'; ++j)
                value = value * 8 + static_cast<unsigned>(source[j] - '0');
            out += static_cast<char>(value & 0xFF);
            i = j;
        } else {
            out += kind == '\n' ? ' ' : kind;
            if (kind == '\n')
                ++line;
            i += 2;
        }
    }
    if (i < source.size() && source[i] == quote)
        ++i;
    return out;
}

bool isRawPrefix(const std::string &word)
{
    return word == "R" || word == "uR" || word == "UR" || word == "LR" || word == "u8R";
}

// The string and character literals of a C++ source, comments skipped.
std::vector<SourceLiteral> literalsOf(const std::string &source)
{
    std::vector<SourceLiteral> literals;
    int line = 1;
    std::size_t i = 0;
    while (i < source.size()) {
        const char c = source[i];
        if (c == '\n') {
            ++line;
            ++i;
        } else if (source.compare(i, 2, "//") == 0) {
            while (i < source.size() && source[i] != '\n')
                ++i;
        } else if (source.compare(i, 2, "/*") == 0) {
            const std::size_t end = source.find("*/", i + 2);
            const std::size_t stop = end == std::string::npos ? source.size() : end + 2;
            for (; i < stop; ++i)
                line += source[i] == '\n' ? 1 : 0;
        } else if (c == '"' && isRawPrefix(wordBefore(source, i))) {
            // A raw string: R"delimiter( ... )delimiter".
            const std::size_t open = source.find('(', i + 1);
            if (open == std::string::npos)
                break;
            const std::string close = ")" + source.substr(i + 1, open - i - 1) + "\"";
            const std::size_t end = source.find(close, open + 1);
            const std::size_t stop = end == std::string::npos ? source.size() : end;
            const int startLine = line;
            const std::string body = source.substr(open + 1, stop - open - 1);
            for (char b : body)
                line += b == '\n' ? 1 : 0;
            literals.push_back({QString::fromUtf8(body), startLine});
            i = end == std::string::npos ? source.size() : end + close.size();
        } else if (c == '"') {
            const int startLine = line;
            ++i;
            literals.push_back({QString::fromUtf8(readQuoted(source, i, '"', line)), startLine});
        } else if (c == '\'') {
            // A digit separator (1'000) sits inside a number; a character literal does not.
            std::size_t start = i;
            while (start > 0 &&
                   (isWordChar(source[start - 1]) || source[start - 1] == '\'' || source[start - 1] == '.'))
                --start;
            if (start < i && source[start] >= '0' && source[start] <= '9') {
                ++i;
                continue;
            }
            const int startLine = line;
            ++i;
            literals.push_back({QString::fromUtf8(readQuoted(source, i, '\'', line)), startLine});
        } else {
            ++i;
        }
    }
    return literals;
}

bool isHebrewOrArabic(char32_t c)
{
    return (c >= 0x0590 && c <= 0x05FF)     // Hebrew
           || (c >= 0xFB1D && c <= 0xFB4F)  // Hebrew presentation forms
           || (c >= 0x0600 && c <= 0x06FF)  // Arabic
           || (c >= 0x0750 && c <= 0x077F)  // Arabic supplement
           || (c >= 0x08A0 && c <= 0x08FF)  // Arabic extended-A
           || (c >= 0xFB50 && c <= 0xFDFF)  // Arabic presentation forms A
           || (c >= 0xFE70 && c <= 0xFEFF); // Arabic presentation forms B
}

bool holdsHebrewOrArabic(const QString &text)
{
    for (const char32_t c : text.toUcs4())
        if (isHebrewOrArabic(c))
            return true;
    return false;
}

// Hebrew literals that are no interface text, each with the reason; the path is relative to
// src/. Anything else in Hebrew or Arabic belongs in the text files.
struct AllowedLiteral {
    const char *path;
    const char16_t *text;
    const char *reason;
};

const AllowedLiteral kAllowed[] = {
    // The home sections' ids: the keys of their open state in the preferences, as earlier
    // versions stored them, and of their folders. Never shown; the titles are texts.
    {"presentation/home/section_expand_notifier.cpp", u"הלוחות שלי", "stored section key"},
    {"presentation/home/section_expand_notifier.cpp", u"לוחות קיבו-רו", "stored section key"},
    {"presentation/home/section_expand_notifier.cpp", u"לוחות תבנית", "stored section key"},
    {"presentation/home/section_expand_notifier.cpp", u"לוחות מיוחדים", "stored section key"},
    // The names of template boards made by earlier versions, which the start-up removes by
    // name: data on the device, not wording.
    {"presentation/splash/startup_sequence.cpp", u"יומיומי בסיסי", "name of an old template board"},
    {"presentation/splash/startup_sequence.cpp", u"בית ספר", "name of an old template board"},
    {"presentation/splash/startup_sequence.cpp", u"ארוחות", "name of an old template board"},
    {"presentation/splash/startup_sequence.cpp", u"רגשות", "name of an old template board"},
    // Hebrew grammar: the two-letter prefix that the reading line joins to the next word.
    {"presentation/board/reading_line_notifier.cpp", u"כש", "Hebrew prefix of the reading line"},
};

struct Finding {
    QString path;
    int line;
    QString text;
};

// Every Hebrew or Arabic literal of the sources under `folders` of src/, by path.
std::vector<Finding> hebrewAndArabicLiterals(const QString &sourceRoot, const QStringList &folders, int &filesRead)
{
    std::vector<Finding> found;
    filesRead = 0;
    for (const QString &folder : folders) {
        QDirIterator files(sourceRoot + u'/' + folder, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) {
                ADD_FAILURE() << "cannot read " << path.toStdString();
                continue;
            }
            ++filesRead;
            const QByteArray bytes = file.readAll();
            const QString relative = path.mid(sourceRoot.size() + 1);
            for (const SourceLiteral &literal : literalsOf(bytes.toStdString())) {
                if (holdsHebrewOrArabic(literal.text))
                    found.push_back({relative, literal.line, literal.text});
            }
        }
    }
    return found;
}

bool isAllowed(const Finding &finding)
{
    for (const AllowedLiteral &allowed : kAllowed) {
        if (finding.path == QLatin1String(allowed.path) && finding.text == QString::fromUtf16(allowed.text))
            return true;
    }
    return false;
}

TEST(LiteralScan, FindsLiteralsAndTheirEscapesButNotComments)
{
    struct Case {
        const char *name;
        const char *source;
        std::vector<const char *> literals;
    };
    const std::vector<Case> cases{
        {"plain and prefixed strings", "f(\"a\", u\"b\", u8\"c\", QStringLiteral(\"d\"));", {"a", "b", "c", "d"}},
        {"comments are skipped", "// \"x\"\n/* \"y\" */ g(\"z\");", {"z"}},
        {"an escaped quote stays inside", R"(h("say \"hi\"");)", {"say \"hi\""}},
        {"a raw string", "k(R\"x(a \"quoted\" )\" word)x\");", {"a \"quoted\" )\" word"}},
        {"a digit separator is no character literal", "int n = 1'000'000; char c = 'q';", {"q"}},
        {"a \\u escape", R"(m(u"\u05D0\u05D1");)", {"\xD7\x90\xD7\x91"}},
        {"UTF-8 bytes written as \\x", R"(m("\xD7\x90");)", {"\xD7\x90"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<SourceLiteral> literals = literalsOf(c.source);
        ASSERT_EQ(literals.size(), c.literals.size());
        for (std::size_t i = 0; i < literals.size(); ++i)
            EXPECT_EQ(literals[i].text, QString::fromUtf8(c.literals[i]));
    }
    // The line of each literal, for the failure message.
    const std::vector<SourceLiteral> lines = literalsOf("a\n/* b\n */ \"c\"\n\"d\\\ne\" \"f\"");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].line, 3);
    EXPECT_EQ(lines[1].line, 4);
    EXPECT_EQ(lines[2].line, 5);
}

TEST(LiteralScan, TellsHebrewAndArabicFromOtherScripts)
{
    EXPECT_TRUE(holdsHebrewOrArabic(QStringLiteral("Back \u05D7")));
    EXPECT_TRUE(holdsHebrewOrArabic(QStringLiteral("\u0631\u062C\u0648\u0639")));
    EXPECT_TRUE(holdsHebrewOrArabic(QStringLiteral("\uFEFB")));
    EXPECT_FALSE(holdsHebrewOrArabic(QStringLiteral("Back \u200F \u2014 \u00E9")));
}

TEST(InterfaceTexts, ScreensAndTheEntryPointHoldNoHebrewOrArabicWording)
{
    const QString root = QStringLiteral(KIVORU_SOURCE_DIR);
    int filesRead = 0;
    const std::vector<Finding> found =
        hebrewAndArabicLiterals(root, {QStringLiteral("presentation"), QStringLiteral("app")}, filesRead);
    // A wrong folder would find nothing and pass.
    ASSERT_GT(filesRead, 100);
    for (const Finding &finding : found) {
        if (!isAllowed(finding))
            ADD_FAILURE() << finding.path.toStdString() << ":" << finding.line << " holds \""
                          << finding.text.toStdString() << "\": interface texts go in src/core/l10n/app_*.json";
    }
    // An entry for a literal that is gone would let a new one of the same words in unseen.
    for (const AllowedLiteral &allowed : kAllowed) {
        const bool present = std::any_of(found.begin(), found.end(), [&](const Finding &finding) {
            return finding.path == QLatin1String(allowed.path) && finding.text == QString::fromUtf16(allowed.text);
        });
        EXPECT_TRUE(present) << "allowed literal no longer in " << allowed.path << ": " << allowed.reason;
    }
}

} // namespace
} // namespace kivoru
