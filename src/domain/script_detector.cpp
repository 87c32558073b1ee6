#include "domain/script_detector.h"

#include <QChar>

namespace kivoru {
namespace {

TextScript g_neutralScript = TextScript::hebrew;

void countCodePoint(char32_t cp, ScriptTally &tally)
{
    if (cp >= 0x0590 && cp <= 0x05FF) {
        ++tally.hebrew;
    } else if ((cp >= 0x0600 && cp <= 0x06FF) || (cp >= 0x0750 && cp <= 0x077F) || (cp >= 0xFB50 && cp <= 0xFDFF) ||
               (cp >= 0xFE70 && cp <= 0xFEFF)) {
        ++tally.arabic;
    } else if ((cp >= 0x41 && cp <= 0x5A) || (cp >= 0x61 && cp <= 0x7A) ||
               (cp >= 0xC0 && cp <= 0x24F && cp != 0xD7 && cp != 0xF7)) {
        ++tally.latin;
    }
}

void addText(QStringView text, ScriptTally &tally)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t unit = text[i].unicode();
        if (QChar::isHighSurrogate(unit) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
            // Code points beyond U+FFFF belong to no class; the pair is consumed as one.
            ++i;
            continue;
        }
        countCodePoint(unit, tally);
    }
}

} // namespace

TextScript neutralScript()
{
    return g_neutralScript;
}
void setNeutralScript(TextScript script)
{
    g_neutralScript = script;
}

ScriptTally scriptTallyOf(QStringView text)
{
    ScriptTally tally;
    addText(text, tally);
    return tally;
}

ScriptTally scriptTallyOf(const QStringList &texts)
{
    ScriptTally tally;
    for (const QString &text : texts)
        addText(text, tally);
    return tally;
}

TextScript detectScript(QStringView text)
{
    const ScriptTally t = scriptTallyOf(text);
    if (t.hebrew > t.arabic && t.hebrew > t.latin)
        return TextScript::hebrew;
    if (t.arabic > t.hebrew && t.arabic > t.latin)
        return TextScript::arabic;
    return TextScript::latinOrOther;
}

TextScript _displayScriptOf(QStringView text)
{
    if (!scriptTallyOf(text).hasLetters())
        return g_neutralScript;
    return detectScript(text);
}

Qt::LayoutDirection scriptDirectionOf(QStringView text)
{
    return _displayScriptOf(text) == TextScript::latinOrOther ? Qt::LeftToRight : Qt::RightToLeft;
}

bool isScriptWhiteSpace(char16_t unit)
{
    return unit == 0xFEFF || QChar::isSpace(unit);
}

std::optional<Qt::LayoutDirection> inputDirectionOf(QStringView text)
{
    for (const QChar ch : text) {
        if (!isScriptWhiteSpace(ch.unicode()))
            return scriptDirectionOf(text);
    }
    return std::nullopt;
}

QString ttsLocaleFor(QStringView text)
{
    switch (_displayScriptOf(text)) {
    case TextScript::hebrew:
        return QStringLiteral("he-IL");
    case TextScript::arabic:
        return QStringLiteral("ar-SA");
    case TextScript::latinOrOther:
        break;
    }
    return QStringLiteral("en-US");
}

} // namespace kivoru
