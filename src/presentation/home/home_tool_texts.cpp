/*
 * Supplies the wording for the home screen's board actions, multi-select, developer tools and
 * error log. homeToolTexts returns one row with all three languages, and homeToolText takes the
 * requested one from it. The texts with a number or a board name have functions of their own,
 * which fill a placeholder in a sentence chosen by language. All of them depend on their arguments
 * alone and keep no state between calls.
 */
#include "presentation/home/home_tool_texts.h"

namespace kivoru {

namespace {

// Holds pointers to string literals, which last for the whole run, so copying the struct is cheap
// and nobody has to free anything.
struct ToolTexts {
    const char16_t *he;
    const char16_t *en;
    const char16_t *ar;
};

// The rows are filled by position: Hebrew, English, Arabic. All three are char16_t literals, so a
// swapped pair would still compile and show the wrong language.
ToolTexts homeToolTexts(HomeToolText text)
{
    // Leaving out a default label lets the compiler warn about a HomeToolText value that has no
    // row.
    switch (text) {
    case HomeToolText::openBoard: return {u"כניסה ללוח", u"Open board", u"فتح اللوحة"};
    case HomeToolText::rename: return {u"שינוי שם", u"Rename", u"تغيير الاسم"};
    case HomeToolText::setOpeningBoard: return {u"קביעה כלוח פתיחה", u"Set as opening board", u"تعيين كلوحة بدء"};
    case HomeToolText::removeOpeningBoard: return {u"ביטול לוח פתיחה", u"Remove opening board", u"إلغاء لوحة البدء"};
    // This is the message that confirms the choice; the menu wording for the action itself is
    // setOpeningBoard. The removal has the same pair.
    case HomeToolText::openingBoardSet:
        return {u"הלוח ייפתח עם הפעלת האפליקציה", u"This board will open when the app starts",
                u"ستُفتح اللوحة عند تشغيل التطبيق"};
    case HomeToolText::openingBoardRemoved: return {u"לוח הפתיחה בוטל", u"Opening board removed", u"تم إلغاء لوحة البدء"};
    case HomeToolText::duplicate: return {u"שכפול", u"Duplicate", u"إنشاء نسخة"};
    // HomeText::sendToPatients has the same wording in its own table. The two are not linked, so a
    // change to one has to be made in the other to keep them alike.
    case HomeToolText::sendToPatients: return {u"שליחה למטופלים", u"Send to patients", u"إرسال إلى المتعالجين"};
    case HomeToolText::exportJson: return {u"ייצוא JSON", u"Export JSON", u"تصدير JSON"};
    // The enumerator can't be called just "delete", because that is a keyword in C++.
    case HomeToolText::deleteAction: return {u"מחיקה", u"Delete", u"حذف"};
    case HomeToolText::duplicateToMyBoards: return {u"שכפול ללוחות שלי", u"Duplicate to my boards", u"نسخ إلى لوحاتي"};
    case HomeToolText::duplicatedToYourBoards:
        return {u"הלוח שוכפל ללוחות שלכם", u"The board was duplicated to your boards", u"تم نسخ اللوحة إلى لوحاتكم"};
    case HomeToolText::boardSettings: return {u"הגדרות לוח", u"Board settings", u"إعدادات اللوحة"};
    case HomeToolText::deleteBoardTitle: return {u"מחיקת לוח", u"Delete board", u"حذف لوحة"};
    case HomeToolText::cancel: return {u"ביטול", u"Cancel", u"إلغاء"};
    case HomeToolText::boardName: return {u"שם הלוח", u"Board name", u"اسم اللوحة"};
    case HomeToolText::save: return {u"שמירה", u"Save", u"حفظ"};
    // Begins with a space so that it can be joined directly to a name: "Food" becomes "Food
    // (copy)".
    case HomeToolText::copySuffix: return {u" (עותק)", u" (copy)", u" (نسخة)"};
    case HomeToolText::selectBoards: return {u"בחרו לוחות", u"Select boards", u"اختاروا لوحات"};
    case HomeToolText::selectAll: return {u"בחירת הכל", u"Select all", u"تحديد الكل"};
    case HomeToolText::clearSelection: return {u"ניקוי בחירה", u"Clear selection", u"مسح التحديد"};
    // The plural counterpart of deleteBoardTitle, for deleting several boards at once.
    case HomeToolText::deleteBoardsTitle: return {u"מחיקת לוחות", u"Delete boards", u"حذف لوحات"};
    case HomeToolText::developerMode: return {u"מצב מפתח", u"Developer mode", u"وضع المطوّر"};
    case HomeToolText::password: return {u"סיסמה", u"Password", u"كلمة المرور"};
    case HomeToolText::ok: return {u"אישור", u"OK", u"موافق"};
    case HomeToolText::wrongPassword: return {u"סיסמה שגויה", u"Wrong password", u"كلمة مرور خاطئة"};
    case HomeToolText::developerModeOn: return {u"מצב מפתח הופעל", u"Developer mode enabled", u"تم تفعيل وضع المطوّر"};
    case HomeToolText::developerModeOff: return {u"מצב מפתח כובה", u"Developer mode turned off", u"تم إيقاف وضع المطوّر"};
    case HomeToolText::exportAll: return {u"ייצוא הכל", u"Export all", u"تصدير الكل"};
    case HomeToolText::builtinBoards: return {u"לוחות", u"Boards", u"لوحات"};
    case HomeToolText::log: return {u"יומן", u"Log", u"سجلّ"};
    case HomeToolText::resetDatabase: return {u"איפוס DB", u"Reset DB", u"إعادة تعيين DB"};
    case HomeToolText::builtinBoardsUpdated:
        return {u"לוחות מובנים עודכנו", u"Built-in boards updated", u"تم تحديث اللوحات المدمجة"};
    case HomeToolText::fullReset: return {u"איפוס מוחלט", u"Full reset", u"إعادة تعيين كاملة"};
    case HomeToolText::resetWarning:
        return {u"זה הולך למחוק את כל המידע שעל המכשיר!", u"This will delete all the data on this device!",
                u"سيؤدي هذا إلى حذف جميع البيانات على الجهاز!"};
    case HomeToolText::resetDetails:
        // The line break belongs to the text and stands between the same two sentences in each
        // language, so what shows it needs room for two lines.
        return {u"כל הלוחות, המשבצות, ההקלטות וההגדרות יימחקו.\nלא ניתן להחזיר אחורה.",
                u"All boards, tiles, recordings and settings will be deleted.\nThis cannot be undone.",
                u"ستُحذف جميع اللوحات والمربعات والتسجيلات والإعدادات.\nلا يمكن التراجع عن ذلك."};
    case HomeToolText::resetConfirm:
        return {u"מחיקת הכל ואיפוס", u"Delete everything and reset", u"حذف الكل وإعادة التعيين"};
    // The program starts again on a new store by itself, so no restart is asked for.
    case HomeToolText::resetDone:
        return {u"מסד הנתונים אופס.", u"The database was reset.", u"تمت إعادة تعيين قاعدة البيانات."};
    case HomeToolText::resetFailed:
        return {u"שגיאה: לא ניתן היה למחוק את קובצי מסד הנתונים.", u"Error: the database files could not be deleted.",
                u"خطأ: تعذّر حذف ملفات قاعدة البيانات."};
    // Tells the user that the export file could not be produced at all, so the advice is to try
    // again. saveFailed is about the chosen place and advises another one.
    case HomeToolText::exportFailed:
        return {u"לא ניתן היה ליצור את קובץ הייצוא. נסו שוב.", u"The export file could not be made. Please try again.",
                u"تعذّر إنشاء ملف التصدير. حاولوا مرة أخرى."};
    case HomeToolText::saveFailed:
        return {u"לא ניתן היה לשמור את הקובץ שם. בחרו מקום אחר.",
                u"The file could not be saved there. Please choose another place.",
                u"تعذّر حفظ الملف هناك. اختاروا مكانًا آخر."};
    case HomeToolText::boardGone:
        return {u"הלוח הזה כבר לא קיים.", u"This board no longer exists.", u"هذه اللوحة لم تعد موجودة."};
    // Names no cause, so it fits a failure for which no closer text exists.
    case HomeToolText::actionFailed:
        return {u"אירעה שגיאה. נסו שוב.", u"An error occurred. Please try again.", u"حدث خطأ. حاولوا مرة أخرى."};
    case HomeToolText::saveExportTitle:
        return {u"שמירת קובץ הייצוא", u"Save the export file", u"حفظ ملف التصدير"};
    // logTitleText adds the number of entries to this title, so the wording must read well with a
    // number in parentheses after it.
    case HomeToolText::logTitle: return {u"יומן שגיאות", u"Error log", u"سجل الأخطاء"};
    case HomeToolText::copyAll: return {u"העתקת הכל", u"Copy all", u"نسخ الكل"};
    case HomeToolText::clearLog: return {u"ניקוי", u"Clear", u"مسح"};
    case HomeToolText::noEntries: return {u"אין רשומות", u"No entries", u"لا توجد إدخالات"};
    case HomeToolText::copied: return {u"הועתק", u"Copied", u"تم النسخ"};
    case HomeToolText::close: return {u"סגירה", u"Close", u"إغلاق"};
    case HomeToolText::multiSelect: return {u"בחירה מרובה", u"Multi-select", u"تحديد متعدد"};
    case HomeToolText::multiSelectTooltip:
        return {u"בחירת כמה לוחות יחד — למחיקה או לשליחה למטופלים",
                u"Select several boards together — to delete or send to patients",
                u"تحديد عدة لوحات معًا — للحذف أو للإرسال إلى المتعالجين"};
    }
    // Only a value outside the cases gets here; homeToolText then returns an empty string.
    return {u"", u"", u""};
}

} // namespace

// Fetches the whole row first and converts only the requested language to a QString.
QString homeToolText(HomeToolText text, AppLanguage language)
{
    const ToolTexts texts = homeToolTexts(text);
    switch (language) {
    case AppLanguage::he: return QString::fromUtf16(texts.he);
    case AppLanguage::ar: return QString::fromUtf16(texts.ar);
    case AppLanguage::en: return QString::fromUtf16(texts.en);
    }
    // Each known language has returned by now. This line gives a value outside the enumeration the
    // English text, and gives the function a result on every path.
    return QString::fromUtf16(texts.en);
}

// The placeholder lets each language put the number where its grammar wants it: 3 gives "3
// selected" in English, while Hebrew and Arabic put it last. The wording is the same for 0, 1 and
// more, so no plural forms are needed.
QString selectedCountText(int count, AppLanguage language)
{
    switch (language) {
    case AppLanguage::he: return QStringLiteral("נבחרו %1").arg(count);
    case AppLanguage::ar: return QStringLiteral("تم تحديد %1").arg(count);
    case AppLanguage::en: break;
    }
    return QStringLiteral("%1 selected").arg(count);
}

// The name goes in as it is, between quotation marks, and is neither trimmed nor shortened; an
// empty name gives a question with an empty pair of quotes. Since arg is called once, a percent
// sign followed by a digit inside the name is left alone.
QString deleteBoardQuestion(const QString &name, AppLanguage language)
{
    switch (language) {
    case AppLanguage::he: return QStringLiteral("למחוק את \"%1\"?").arg(name);
    case AppLanguage::ar: return QStringLiteral("حذف \"%1\"؟").arg(name);
    case AppLanguage::en: break;
    }
    return QStringLiteral("Delete \"%1\"?").arg(name);
}

QString logTitleText(int count, AppLanguage language)
{
    // arg applies to the suffix only, before the two parts are joined, so the translated title is
    // not searched for placeholders. A count of 4 gives "Error log (4)", and 0 is shown as well.
    return homeToolText(HomeToolText::logTitle, language) + QStringLiteral(" (%1)").arg(count);
}

} // namespace kivoru
