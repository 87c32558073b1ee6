/*
 * Supplies the messages shown when a tile's action cannot run, in English, Hebrew and Arabic. A
 * message is looked up by its enum value as a set of three, and the requested language is then
 * picked from that set.
 */
#include "presentation/board/tile_action_texts.h"

#include "presentation/theme/language_texts.h"

namespace kivoru {

namespace {

using Texts = LanguageTexts;

// The strings are given by position, so each set must keep the order English, Hebrew, Arabic.
Texts tileActionTexts(TileActionText text)
{
    switch (text) {
    case TileActionText::actionUnavailable:
        return {"This action isn't available on this device", "הפעולה הזו לא זמינה במכשיר הזה",
                "هذا الإجراء غير متاح على هذا الجهاز"};
    case TileActionText::couldNotOpen:
        return {"Couldn't open it. The app may not be installed on this device.",
                "לא הצלחנו לפתוח. ייתכן שהאפליקציה לא מותקנת במכשיר הזה.",
                "تعذّر الفتح. قد لا يكون التطبيق مثبتًا على هذا الجهاز."};
    case TileActionText::guidedModeTitle:
        return {"Guided mode is on", "מצב הדרכה פעיל", "الوضع الموجَّه مفعّل"};
    case TileActionText::guidedModeText:
        // Neighbouring literals are joined as they stand, so the blank at the end of a piece is
        // needed to keep two words apart.
        return {"This tile opens something outside Kivoru, and guided mode keeps the device inside "
                "the app. To use it, turn off guided mode first.",
                "האריח הזה פותח משהו מחוץ ל-Kivoru, ובמצב הדרכה המכשיר נשאר בתוך האפליקציה. כדי "
                "להשתמש בו, יש לכבות קודם את מצב ההדרכה.",
                "هذه البطاقة تفتح شيئًا خارج Kivoru، والوضع الموجَّه يُبقي الجهاز داخل التطبيق. "
                "لاستخدامها، أوقفوا الوضع الموجَّه أولًا."};
    case TileActionText::guidedModeOk:
        return {"OK", "אישור", "موافق"};
    }
    // Reached for a value that matches no case; the caller then gets an empty text.
    return {"", "", ""};
}

} // namespace

QString tileActionText(TileActionText text, AppLanguage language)
{
    const Texts texts = tileActionTexts(text);
    return texts.in(language);
}

} // namespace kivoru
