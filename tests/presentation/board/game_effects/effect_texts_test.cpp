/*
 * Pins the exact words for a dice value and for a coin side in English, Hebrew and Arabic. Dice
 * values run through a table, while the coin texts are compared one by one. The coin's result
 * texts carry an exclamation mark and its face words do not, so mixing up the two functions would
 * show.
 */
#include "presentation/board/game_effects/effect_texts.h"

#include <gtest/gtest.h>

namespace kivoru {
namespace {

struct DiceCase {
    int value;
    const char *en;
    const char *he;
    const char *ar;
};

TEST(EffectTextsTest, DiceTextsInEveryLanguage) {
    // Values 0 and 7 lie just outside the die's faces and must give an empty text in each
    // language.
    const DiceCase cases[] = {
        {1, "One!", "אחת!", "واحد!"},    {2, "Two!", "שתיים!", "اثنان!"},
        {3, "Three!", "שלוש!", "ثلاثة!"}, {4, "Four!", "ארבע!", "أربعة!"},
        {5, "Five!", "חמש!", "خمسة!"},   {6, "Six!", "שש!", "ستة!"},
        {0, "", "", ""},                  {7, "", "", ""},
    };
    for (const DiceCase &c : cases) {
        // The three checks share one loop, so the value is streamed to tell which face failed.
        EXPECT_EQ(diceResultText(c.value, AppLanguage::en), QString::fromUtf8(c.en)) << c.value;
        EXPECT_EQ(diceResultText(c.value, AppLanguage::he), QString::fromUtf8(c.he)) << c.value;
        EXPECT_EQ(diceResultText(c.value, AppLanguage::ar), QString::fromUtf8(c.ar)) << c.value;
    }
}

TEST(EffectTextsTest, CoinTextsAndWords) {
    EXPECT_EQ(coinResultText(true, AppLanguage::en), QStringLiteral("Heads!"));
    EXPECT_EQ(coinResultText(false, AppLanguage::en), QStringLiteral("Tails!"));
    EXPECT_EQ(coinResultText(true, AppLanguage::he), QString::fromUtf8("עץ!"));
    EXPECT_EQ(coinResultText(false, AppLanguage::he), QString::fromUtf8("פלי!"));
    EXPECT_EQ(coinResultText(true, AppLanguage::ar), QString::fromUtf8("صورة!"));
    EXPECT_EQ(coinResultText(false, AppLanguage::ar), QString::fromUtf8("كتابة!"));
    EXPECT_EQ(coinFaceWord(true, AppLanguage::en), QStringLiteral("Heads"));
    EXPECT_EQ(coinFaceWord(false, AppLanguage::en), QStringLiteral("Tails"));
    EXPECT_EQ(coinFaceWord(true, AppLanguage::he), QString::fromUtf8("עץ"));
    EXPECT_EQ(coinFaceWord(false, AppLanguage::he), QString::fromUtf8("פלי"));
    EXPECT_EQ(coinFaceWord(true, AppLanguage::ar), QString::fromUtf8("صورة"));
    EXPECT_EQ(coinFaceWord(false, AppLanguage::ar), QString::fromUtf8("كتابة"));
}

} // namespace
} // namespace kivoru
