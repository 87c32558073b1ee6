/*
 * Turns letter counts per script into a language or a text direction. Whole-board answers all go
 * through boardLanguageOf, while sentenceDirectionOf stops at the first word with letters.
 */
#include "domain/board_language.h"

#include "domain/script_detector.h"

namespace kivoru {

AppLanguage boardLanguageOf(const QStringList &words)
{
    const ScriptTally t = scriptTallyOf(words);
    if (t.hasLetters()) {
        // A script must win outright: 3 Arabic, 3 Latin and 0 Hebrew letters pass neither test and
        // give he.
        if (t.arabic > t.hebrew && t.arabic > t.latin)
            return AppLanguage::ar;
        if (t.latin > t.hebrew && t.latin > t.arabic)
            return AppLanguage::en;
        return AppLanguage::he;
    }
    switch (neutralScript()) {
    case TextScript::latinOrOther:
        return AppLanguage::en;
    case TextScript::arabic:
        return AppLanguage::ar;
    case TextScript::hebrew:
        break;
    }
    return AppLanguage::he;
}

AppLanguage boardLanguageOr(const QStringList &words, AppLanguage fallback)
{
    // One non-blank word is enough, even one without letters; the neutral script then decides
    // instead of the fallback.
    for (const QString &word : words) {
        if (!word.trimmed().isEmpty())
            return boardLanguageOf(words);
    }
    return fallback;
}

Qt::LayoutDirection boardDirectionOf(const QStringList &words)
{
    return boardLanguageOf(words) == AppLanguage::en ? Qt::LeftToRight : Qt::RightToLeft;
}

Qt::LayoutDirection sentenceDirectionOf(const QStringList &words)
{
    for (const QString &word : words) {
        const ScriptTally t = scriptTallyOf(word);
        if (!t.hasLetters())
            continue;
        return t.latin > t.hebrew && t.latin > t.arabic ? Qt::LeftToRight : Qt::RightToLeft;
    }
    return neutralScript() == TextScript::latinOrOther ? Qt::LeftToRight : Qt::RightToLeft;
}

} // namespace kivoru
