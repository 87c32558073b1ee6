/*
 * Looks up the dice and coin texts in constant tables by result and language, with Hebrew as the
 * fallback.
 */
#include "presentation/board/game_effects/effect_texts.h"

namespace kivoru {

namespace {

struct Words {
    const char *en;
    const char *he;
    const char *ar;
};

// Hebrew leaves the switch through its break, so it shares the last return with a value that
// matches no case. The tables hold UTF-8, hence fromUtf8.
QString pickWord(const Words &words, AppLanguage language) {
    switch (language) {
    case AppLanguage::en:
        return QString::fromUtf8(words.en);
    case AppLanguage::ar:
        return QString::fromUtf8(words.ar);
    case AppLanguage::he:
        break;
    }
    return QString::fromUtf8(words.he);
}

// Entries must stay in face order, because the lookup uses value - 1: a 4 reads kDice[3], "Four!".
constexpr Words kDice[] = {
    {"One!", "אחת!", "واحد!"},    {"Two!", "שתיים!", "اثنان!"}, {"Three!", "שלוש!", "ثلاثة!"},
    {"Four!", "ארבע!", "أربعة!"}, {"Five!", "חמש!", "خمسة!"},   {"Six!", "שש!", "ستة!"},
};
constexpr Words kHeadsResult{"Heads!", "עץ!", "صورة!"};
constexpr Words kTailsResult{"Tails!", "פלי!", "كتابة!"};
constexpr Words kHeadsWord{"Heads", "עץ", "صورة"};
constexpr Words kTailsWord{"Tails", "פלי", "كتابة"};

} // namespace

QString diceResultText(int value, AppLanguage language) {
    // Checked before indexing, since 0 or 7 would read outside the table.
    if (value < 1 || value > 6) {
        return {};
    }
    return pickWord(kDice[value - 1], language);
}

QString coinResultText(bool isHeads, AppLanguage language) {
    return pickWord(isHeads ? kHeadsResult : kTailsResult, language);
}

QString coinFaceWord(bool isHeads, AppLanguage language) {
    return pickWord(isHeads ? kHeadsWord : kTailsWord, language);
}

} // namespace kivoru
