#include "desktop/speech/espeak_text.h"

#include "core/utils/spoken_text.h"

namespace kivoru {

namespace {

constexpr char16_t kSegol = 0x05B6;
constexpr char16_t kDagesh = 0x05BC;
constexpr char16_t kMaqaf = 0x05BE;
constexpr char16_t kShinDot = 0x05C1;
constexpr char16_t kSinDot = 0x05C2;
constexpr char16_t kShin = 0x05E9;

bool isHebrewLetter(char16_t unit)
{
    return unit >= 0x05D0 && unit <= 0x05EA;
}

// Bet, kaf and pe sound different with dagesh (b, k, p against v, kh, f); other letters' dagesh
// changes nothing in speech, and espeak-ng reads some of them (gimel) by name.
bool dageshChangesSound(char16_t letter)
{
    return letter == 0x05D1 || letter == 0x05DB || letter == 0x05E4;
}

// The syllable of a lone letter with segol, or an empty text when `text` is not one.
QString syllableOf(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.size() < 2 || !isHebrewLetter(trimmed.at(0).unicode()))
        return {};
    const char16_t letter = trimmed.at(0).unicode();
    bool segol = false;
    bool dagesh = false;
    char16_t dot = 0;
    for (qsizetype i = 1; i < trimmed.size(); ++i) {
        const char16_t mark = trimmed.at(i).unicode();
        if (mark == kSegol)
            segol = true;
        else if (mark == kDagesh)
            dagesh = true;
        else if ((mark == kShinDot || mark == kSinDot) && letter == kShin)
            dot = mark;
        else
            return {};
    }
    if (!segol)
        return {};
    QString syllable{QChar(letter)};
    if (dagesh && dageshChangesSound(letter))
        syllable.append(QChar(kDagesh));
    if (dot != 0)
        syllable.append(QChar(dot));
    syllable.append(QChar(kSegol));
    return syllable;
}

} // namespace

QString espeakTextOf(const QString &text)
{
    if (QString syllable = syllableOf(text); !syllable.isEmpty())
        return syllable;
    QString result;
    result.reserve(text.size());
    // Every mark lies in the Basic Multilingual Plane, so UTF-16 units can be tested one by one.
    for (const QChar unit : text) {
        if (unit.unicode() == kMaqaf)
            result.append(QLatin1Char(' '));
        else if (!isNikudMark(unit.unicode()))
            result.append(unit);
    }
    return result;
}

} // namespace kivoru
