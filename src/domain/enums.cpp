/*
 * Turns stored names into enumeration values and back. Most readers here are thin wrappers over
 * the exact-name lookup, while word categories get their own lenient search.
 */
#include "domain/enums.h"

namespace kivoru {

WordCategory parseWordCategory(const std::optional<QString> &raw, WordCategory fallback)
{
    if (!raw)
        return fallback;
    const QString lowered = raw->toLower();
    if (lowered == QLatin1String("descriptor"))
        return WordCategory::adjective;
    if (lowered == QLatin1String("social") || lowered == QLatin1String("question") || lowered == QLatin1String("misc"))
        return WordCategory::functionWord;
    const auto &names = EnumTraits<WordCategory>::names;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const QString name = QString::fromLatin1(names[i].data(), static_cast<qsizetype>(names[i].size()));
        // Both sides are lowered because names such as "functionWord" contain capitals;
        // "FUNCTIONWORD" matches at position 5.
        if (name.toLower() == lowered)
            return enumAt<WordCategory>(i);
    }
    return fallback;
}

BoardSyncMode boardSyncModeFromName(const std::optional<QString> &name)
{
    return enumFromName<BoardSyncMode>(name);
}

TileStyle tileStyleFromName(const std::optional<QString> &name)
{
    return enumFromName<TileStyle>(name);
}

AppLanguage appLanguageFromCode(const std::optional<QString> &code)
{
    // The value names double as the language codes, and the match is case-sensitive: "EN" reads as
    // the fallback he.
    return enumFromName<AppLanguage>(code);
}

QString appLanguageCode(AppLanguage language)
{
    return enumName(language);
}

SoundSource effectiveSoundSource(SoundSource source, const std::optional<QString> &soundPath)
{
    // An empty path counts as no path, so custom with "" becomes tts; a tts source never looks at
    // the path.
    if (source != SoundSource::tts && (!soundPath || soundPath->isEmpty()))
        return SoundSource::tts;
    return source;
}

} // namespace kivoru
