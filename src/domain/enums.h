#pragma once

#include "core/json.h"

#include <QString>
#include <QStringView>

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kivoru {

// Every enumeration that is stored or exchanged travels by its value's name, never by its
// position; the position is the declaration order and is used only inside the program.

enum class WordCategory {
    noun,
    verb,
    adjective,
    person,
    emotion,
    functionWord,
    folder,
    red,
    orange,
    teal,
    brown,
    gray,
    white,
    rainbow,
    sunset,
    ocean,
    forest,
    candy,
};

enum class TileShape { square, rounded, circle, ellipse, folder };

enum class TileAction {
    addWord,
    addLetter,
    backspace,
    navigate,
    navigateAndReturn,
    playReadingLine,
    clearReadingLine,
    deleteLastWord,
    goHome,
    goBack,
    openKeyboard,
    loadDynamicRow,
    confetti,
    diceRoll,
    coinToss,
    spinAndShake,
    fireworks,
    bubblePop,
    emojiRain,
    drumroll,
    scratchCard,
    revealTimer,
    openCamera,
    openApp,
    openUrl,
    goToHomeScreen,
};

enum class SoundSource { tts, recorded, custom };

enum class ImageSource { arasaac, custom, aiGenerated, pixabay, animation };

enum class ReadingLinePosition { top, bottom };

enum class ReadingLineDisplayMode { pictureAndWord, wordOnly, pictureOnly };

enum class TileDisplayMode { pictureAndWord, wordOnly, pictureOnly };

enum class UserGender { male, female, doNotMention };

// Derived from the active picture pack; never stored.
enum class PictogramSet { arasaac, kivoru };

enum class AppLanguage { he, ar, en };

enum class BoardSyncMode { synced, localOnly };

enum class TileStyle { kivoru, simple };

// The dominant script of a text; latinOrOther is the only left-to-right one. Never stored.
enum class TextScript { hebrew, arabic, latinOrOther };

// Per enumeration: its name, the names of its values in declaration order, and the value
// that any unrecognised name reads as.
template <typename E> struct EnumTraits;

#define KIVORU_ENUM_TRAITS(Type, Fallback, ...)                                                                        \
    template <> struct EnumTraits<Type> {                                                                              \
        static constexpr std::string_view typeName = #Type;                                                            \
        static constexpr auto names = std::to_array<std::string_view>({__VA_ARGS__});                                  \
        static constexpr Type fallback = Type::Fallback;                                                               \
    };

KIVORU_ENUM_TRAITS(WordCategory, functionWord, "noun", "verb", "adjective", "person", "emotion", "functionWord",
                   "folder", "red", "orange", "teal", "brown", "gray", "white", "rainbow", "sunset", "ocean", "forest",
                   "candy")
KIVORU_ENUM_TRAITS(TileShape, rounded, "square", "rounded", "circle", "ellipse", "folder")
KIVORU_ENUM_TRAITS(TileAction, addWord, "addWord", "addLetter", "backspace", "navigate", "navigateAndReturn",
                   "playReadingLine", "clearReadingLine", "deleteLastWord", "goHome", "goBack", "openKeyboard",
                   "loadDynamicRow", "confetti", "diceRoll", "coinToss", "spinAndShake", "fireworks", "bubblePop",
                   "emojiRain", "drumroll", "scratchCard", "revealTimer", "openCamera", "openApp", "openUrl",
                   "goToHomeScreen")
KIVORU_ENUM_TRAITS(SoundSource, tts, "tts", "recorded", "custom")
KIVORU_ENUM_TRAITS(ImageSource, arasaac, "arasaac", "custom", "aiGenerated", "pixabay", "animation")
KIVORU_ENUM_TRAITS(ReadingLinePosition, top, "top", "bottom")
KIVORU_ENUM_TRAITS(ReadingLineDisplayMode, pictureAndWord, "pictureAndWord", "wordOnly", "pictureOnly")
KIVORU_ENUM_TRAITS(TileDisplayMode, pictureAndWord, "pictureAndWord", "wordOnly", "pictureOnly")
KIVORU_ENUM_TRAITS(UserGender, doNotMention, "male", "female", "doNotMention")
KIVORU_ENUM_TRAITS(PictogramSet, kivoru, "arasaac", "kivoru")
KIVORU_ENUM_TRAITS(AppLanguage, he, "he", "ar", "en")
KIVORU_ENUM_TRAITS(BoardSyncMode, synced, "synced", "localOnly")
KIVORU_ENUM_TRAITS(TileStyle, kivoru, "kivoru", "simple")
KIVORU_ENUM_TRAITS(TextScript, hebrew, "hebrew", "arabic", "latinOrOther")

#undef KIVORU_ENUM_TRAITS

template <typename E> constexpr std::size_t enumCount()
{
    return EnumTraits<E>::names.size();
}

// The value at a position; the caller keeps the position below enumCount<E>().
template <typename E> constexpr E enumAt(std::size_t position)
{
    return static_cast<E>(position);
}

template <typename E> constexpr int enumPosition(E value)
{
    return static_cast<int>(value);
}

// The stored form: the value's name.
template <typename E> constexpr std::string_view enumNameView(E value)
{
    return EnumTraits<E>::names[static_cast<std::size_t>(value)];
}

template <typename E> QString enumName(E value)
{
    const std::string_view n = enumNameView(value);
    return QString::fromLatin1(n.data(), static_cast<qsizetype>(n.size()));
}

// The form for log lines and messages: "TileAction.navigate".
template <typename E> QString enumText(E value)
{
    const std::string_view t = EnumTraits<E>::typeName;
    return QString::fromLatin1(t.data(), static_cast<qsizetype>(t.size())) + QLatin1Char('.') + enumName(value);
}

// The value whose name equals the text exactly (case-sensitive), or none.
template <typename E> std::optional<E> enumFromExactName(QStringView name)
{
    const auto &names = EnumTraits<E>::names;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (name == QLatin1String(names[i].data(), static_cast<qsizetype>(names[i].size())))
            return enumAt<E>(i);
    }
    return std::nullopt;
}

// Lookup by name for every reader of a stored or received value: an absent, empty or
// unrecognised name gives the enumeration's fallback; it never fails.
template <typename E> E enumFromName(const std::optional<QString> &name)
{
    if (!name)
        return EnumTraits<E>::fallback;
    return enumFromExactName<E>(*name).value_or(EnumTraits<E>::fallback);
}

// The same lookup over a JSON value that may be missing or of any type: only a string can
// name a value, anything else gives the fallback.
template <typename E> E enumFromJson(const Json *value)
{
    if (!value || !value->is_string())
        return EnumTraits<E>::fallback;
    return enumFromExactName<E>(QString::fromStdString(value->get_ref<const std::string &>()))
        .value_or(EnumTraits<E>::fallback);
}

template <typename E> Json enumToJson(E value)
{
    return Json(std::string(enumNameView(value)));
}

// Word categories are matched without regard to letter case and accept the legacy names
// "descriptor" (adjective) and "social", "question", "misc" (functionWord, whatever the
// fallback). The whole text must match: no trimming, no prefixes.
WordCategory parseWordCategory(const std::optional<QString> &raw, WordCategory fallback = WordCategory::functionWord);

BoardSyncMode boardSyncModeFromName(const std::optional<QString> &name);
TileStyle tileStyleFromName(const std::optional<QString> &name);

// "he", "ar", "en"; any other stored code, an absent one included, reads as Hebrew.
AppLanguage appLanguageFromCode(const std::optional<QString> &code);
QString appLanguageCode(AppLanguage language);

// A recorded or custom sound needs its sound path; without one the tile is spoken.
SoundSource effectiveSoundSource(SoundSource source, const std::optional<QString> &soundPath);

} // namespace kivoru
