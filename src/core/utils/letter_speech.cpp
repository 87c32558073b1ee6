#include "core/utils/letter_speech.h"

namespace kivoru {

namespace {

constexpr char16_t kSegol = 0x05B6;
constexpr char16_t kDagesh = 0x05BC;
constexpr char16_t kShinDot = 0x05C1;

QString withSegol(char16_t letter, char16_t after = 0)
{
    QString syllable{QChar(letter)};
    syllable.append(QChar(kSegol));
    if (after != 0)
        syllable.append(QChar(after));
    return syllable;
}

// The syllable of one letter, or an empty text for anything that is not a Hebrew letter.
QString syllableOf(char16_t letter)
{
    switch (letter) {
    case 0x05D1: // bet
    case 0x05D2: // gimel
    case 0x05D3: // dalet
    case 0x05DB: // kaf
    case 0x05E4: // pe
    case 0x05EA: // tav
        return withSegol(letter, kDagesh);
    case 0x05E9: // shin
        return withSegol(letter, kShinDot);
    case 0x05DA: // final kaf
        return withSegol(0x05DB);
    case 0x05DD: // final mem
        return withSegol(0x05DE);
    case 0x05DF: // final nun
        return withSegol(0x05E0);
    case 0x05E3: // final pe
        return withSegol(0x05E4);
    case 0x05E5: // final tsadi
        return withSegol(0x05E6);
    default:
        break;
    }
    if (letter >= 0x05D0 && letter <= 0x05EA)
        return withSegol(letter);
    return {};
}

} // namespace

QString speechFormOf(const QString &text)
{
    const QString trimmed = text.trimmed();
    // Every Hebrew letter is one UTF-16 unit, so one unit is one code point here.
    if (trimmed.size() == 1) {
        QString syllable = syllableOf(trimmed.at(0).unicode());
        if (!syllable.isEmpty())
            return syllable;
    }
    return text;
}

} // namespace kivoru
