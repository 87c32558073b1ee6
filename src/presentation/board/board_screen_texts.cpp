#include "presentation/board/board_screen_texts.h"

#include "presentation/theme/language_texts.h"

#include "presentation/theme/localization_scope.h"

namespace kivoru {

namespace {

using Texts = LanguageTexts;

Texts boardScreenTexts(BoardScreenText text)
{
    switch (text) {
    case BoardScreenText::boardDeleted:
        return {"Board deleted", "הלוח נמחק", "تم حذف اللوحة"};
    case BoardScreenText::considerUpdatingNavigation:
        return {"Consider updating the tile's navigation", "מומלץ לשנות את ניווט האריח",
                "يُستحسن تغيير تنقّل المربع"};
    case BoardScreenText::back:
        return {"Back", "חזרה", "رجوع"};
    case BoardScreenText::boardLoadFailed:
        return {"Something went wrong loading the board. Please try again.",
                "אירעה תקלה בטעינת הלוח. כדאי לנסות שוב.",
                "حدث خطأ أثناء تحميل اللوحة. يُستحسن المحاولة مرة أخرى."};
    case BoardScreenText::tilesLoadFailed:
        return {"Something went wrong loading the tiles. Please try again.",
                "אירעה תקלה בטעינת האריחים. כדאי לנסות שוב.",
                "حدث خطأ أثناء تحميل المربعات. يُستحسن المحاولة مرة أخرى."};
    case BoardScreenText::viewOnly:
        return {"View only", "לצפייה בלבד", "للعرض فقط"};
    case BoardScreenText::copyToMyBoards:
        return {"Copy to my boards", "העתקה ללוחות שלי", "نسخ إلى لوحاتي"};
    case BoardScreenText::copyFailed:
        return {"The copy failed", "ההעתקה נכשלה", "فشل النسخ"};
    case BoardScreenText::noBoardsCopied:
        return {"No boards were copied", "לא הועתקו לוחות", "لم تُنسخ أي لوحات"};
    case BoardScreenText::editLockedHelp:
        return {"The edit button is locked to prevent accidental taps.\nTo unlock, press and hold the button.\n"
                "To lock again, press and hold once more or leave the board.",
                "כפתור העריכה נעול כדי למנוע לחיצה בטעות.\nכדי לפתוח, לחצו לחיצה ארוכה על הכפתור.\n"
                "כדי לנעול שוב, לחצו לחיצה ארוכה שוב או צאו מהלוח.",
                "زر التحرير مقفل لمنع الضغط عليه بالخطأ.\nللفتح، اضغطوا على الزر ضغطة مطوّلة.\n"
                "للقفل مرة أخرى، اضغطوا ضغطة مطوّلة مجددًا أو اخرجوا من اللوحة."};
    case BoardScreenText::copyBoardTitle:
        return {"Copy board", "העתקת לוח", "نسخ اللوحة"};
    case BoardScreenText::cancel:
        return {"Cancel", "ביטול", "إلغاء"};
    case BoardScreenText::copy:
        return {"Copy", "העתקה", "نسخ"};
    }
    return {"", "", ""};
}

QString pickText(const Texts &texts, AppLanguage language)
{
    return texts.in(language);
}

} // namespace

QString boardScreenText(BoardScreenText text, AppLanguage language)
{
    return pickText(boardScreenTexts(text), language);
}

QString boardsCopiedText(int count, AppLanguage language)
{
    if (count == 1)
        return pickText({"Board copied to your boards", "הלוח הועתק ללוחות שלכם", "تم نسخ اللوحة إلى لوحاتكم"}, language);
    const QString n = QString::number(count);
    switch (language) {
    case AppLanguage::en:
        return n + QStringLiteral(" boards copied to your boards");
    case AppLanguage::ar:
        return QStringLiteral("تم نسخ ") + n + QStringLiteral(" لوحات إلى لوحاتكم");
    case AppLanguage::he:
        break;
    }
    return n + QStringLiteral(" לוחות הועתקו ללוחות שלכם");
}

QString copyBoardQuestion(const QString &boardName, AppLanguage language)
{
    switch (language) {
    case AppLanguage::en:
        return QStringLiteral("Copy the board “") + boardName + QStringLiteral("” to your boards?");
    case AppLanguage::ar:
        return QStringLiteral("نسخ اللوحة ”") + boardName + QStringLiteral("“ إلى لوحاتكم؟");
    case AppLanguage::he:
        break;
    }
    return QStringLiteral("האם להעתיק את הלוח ״") + boardName + QStringLiteral("״ ללוחות שלכם?");
}

AppLanguage boardScreenLanguageOf(const QWidget *context)
{
    const QString code = scopeLanguageOf(context).value_or(QStringLiteral("he"));
    if (code == u"en")
        return AppLanguage::en;
    if (code == u"ar")
        return AppLanguage::ar;
    return AppLanguage::he;
}

} // namespace kivoru
