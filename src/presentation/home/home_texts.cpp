/*
 * Turns text identifiers and counts into finished strings in Hebrew, Arabic or English. Fixed
 * texts go through one table: wordingOf picks the row, pickWording picks the language, and
 * homeText joins the two. The count texts choose singular and plural forms by language, and
 * propagationResultText builds its success message from them. homeLanguageOf finds the language
 * from a widget; the other public functions take it as an argument. Nothing here keeps state, so
 * the calls need no order.
 */
#include "presentation/home/home_texts.h"

#include "presentation/theme/localization_scope.h"

#include <QStringList>

namespace kivoru {

namespace {

// One text in the three languages. The pointers refer to string literals, which live as long as
// the program, so a Wording can be returned by value and nothing has to be freed.
struct Wording {
    const char16_t *he;
    const char16_t *en;
    const char16_t *ar;
};

// Copies the chosen literal into a new QString, reading up to its terminating zero.
QString pickWording(const Wording &w, AppLanguage language)
{
    switch (language) {
    case AppLanguage::he:
        return QString::fromUtf16(w.he);
    case AppLanguage::ar:
        return QString::fromUtf16(w.ar);
    // English leaves the switch so that the return below serves both English and a value that
    // matches no case.
    case AppLanguage::en:
        break;
    }
    return QString::fromUtf16(w.en);
}

// Each row is filled by position in the order he, en, ar. The compiler can't notice two swapped
// languages, so keep that order when adding a row.
Wording wordingOf(HomeText text)
{
    // There is no default label, which lets the compiler warn when a new HomeText value has no row
    // here.
    switch (text) {
    case HomeText::communicationBoards:
        return {u"לוחות תקשורת", u"Communication boards", u"لوحات التواصل"};
    case HomeText::patients:
        return {u"מטופלים", u"Patients", u"المتعالجون"};
    case HomeText::settings:
        return {u"הגדרות", u"Settings", u"الإعدادات"};
    case HomeText::editMode:
        return {u"מצב עריכה", u"Edit mode", u"وضع التحرير"};
    case HomeText::lockHelp:
        return {u"מסך הבית נעול כדי למנוע שינויים בטעות.\nכדי לפתוח, לחצו לחיצה ארוכה על הכפתור.",
                u"The home screen is locked to prevent accidental changes.\nTo unlock, press and hold the button.",
                u"الشاشة الرئيسية مقفلة لمنع التغييرات غير المقصودة.\nلفتحها، اضغطوا مطوّلًا على الزر."};
    case HomeText::message:
        return {u"הודעה", u"Message", u"رسالة"};
    case HomeText::close:
        return {u"סגירה", u"Close", u"إغلاق"};
    case HomeText::updateAvailable:
        return {u"גרסה חדשה זמינה", u"A new version is available", u"يتوفر إصدار جديد"};
    case HomeText::update:
        return {u"עדכון", u"Update", u"تحديث"};
    case HomeText::myBoards:
        return {u"הלוחות שלי", u"My boards", u"لوحاتي"};
    case HomeText::packBoards:
        return {u"לוחות קיבו-רו", u"Kivoru boards", u"لوحات كيفورو"};
    case HomeText::templateBoards:
        return {u"לוחות תבנית", u"Template boards", u"لوحات القوالب"};
    case HomeText::specialBoards:
        return {u"לוחות מיוחדים", u"Special boards", u"لوحات خاصة"};
    case HomeText::noBoards:
        return {u"אין עדיין לוחות", u"No boards yet", u"لا توجد لوحات بعد"};
    case HomeText::addBoards:
        return {u"הוספת לוחות", u"Add boards", u"إضافة لوحات"};
    case HomeText::collapseFolder:
        return {u"קיפול התיקייה", u"Collapse folder", u"طيّ المجلد"};
    case HomeText::expandFolder:
        return {u"פתיחת התיקייה", u"Expand folder", u"فتح المجلد"};
    // The parenthesis stays open on purpose: sendingProgressText appends the two numbers and the
    // closing one. Shown alone, this text would look cut off.
    case HomeText::sending:
        return {u"שולח… (", u"Sending… (", u"جارٍ الإرسال… ("};
    case HomeText::danglingTitle:
        return {u"שימו לב: ניווט שלא יעבוד", u"Heads up: navigation that won't work", u"انتبهوا: تنقّل لن يعمل"};
    case HomeText::danglingIntro:
        return {u"באריחים הבאים יש ניווט ללוח שלא הועתק, ולכן אצל המטופלים הוא לא יוביל לשום מקום:",
                u"The following tiles navigate to a board that wasn't copied, so for the patients they won't lead "
                u"anywhere:",
                u"المربعات التالية تنتقل إلى لوحة لم تُنسخ، لذلك لن تقود إلى أي مكان لدى المتعالجين:"};
    case HomeText::danglingFix:
        return {u"לתיקון, ערכו את הלוח ידנית.", u"To fix this, edit the board manually.",
                u"للإصلاح، حرّروا اللوحة يدويًا."};
    case HomeText::gotIt:
        return {u"הבנתי", u"Got it", u"فهمت"};
    case HomeText::unnamedTile:
        return {u"אריח ללא שם", u"Unnamed tile", u"مربع بلا اسم"};
    case HomeText::sendFailed:
        return {u"לא ניתן היה לשלוח את הלוחות. נסו שוב מאוחר יותר.",
                u"The boards could not be sent. Please try again later.",
                u"تعذّر إرسال اللوحات. حاولوا مرة أخرى لاحقًا."};
    case HomeText::sendToPatients:
        return {u"שליחה למטופלים", u"Send to patients", u"إرسال إلى المتعالجين"};
    }
    // Reached only by a value without a case. Empty literals make homeText return an empty string
    // then.
    return {u"", u"", u""};
}

// Arabic count words: 1 and 2 have their own forms, 3 to 10 take the plural, 11 and up the
// singular after the number.
QString arabicCount(int count, const QString &one, const QString &two, const QString &few, const QString &many)
{
    // The words for one and two already contain the number, so no digits are put before them.
    if (count == 1)
        return one;
    if (count == 2)
        return two;
    // The last two digits decide the form: 103 leaves 3 and takes the plural, while 111 leaves 11
    // and takes the singular. 0, 100 and 102 leave 0, 0 and 2, which also end in the singular
    // after the number.
    const int rest = count % 100;
    if (rest >= 3 && rest <= 10)
        return QString::number(count) + u' ' + few;
    return QString::number(count) + u' ' + many;
}

} // namespace

QString homeText(HomeText text, AppLanguage language)
{
    return pickWording(wordingOf(text), language);
}

AppLanguage homeLanguageOf(const QWidget *context)
{
    // A null context is not passed on; it counts as having no language code and so ends in Hebrew,
    // as does any code that matches neither prefix.
    const std::optional<QString> code = context ? scopeLanguageOf(context) : std::nullopt;
    // Only the start is compared, so a code with a region such as "en-US" is English too. The
    // comparison is case-sensitive.
    if (code && code->startsWith(QLatin1String("en")))
        return AppLanguage::en;
    if (code && code->startsWith(QLatin1String("ar")))
        return AppLanguage::ar;
    return AppLanguage::he;
}

QString productName(AppLanguage language)
{
    return pickWording({u"קִיבוֹרוּ", u"Kivoru", u"كيفورو"}, language);
}

QString sendingProgressText(int done, int total, AppLanguage language)
{
    return homeText(HomeText::sending, language) + QString::number(done) + u'/' + QString::number(total) + u')';
}

// Hebrew and English have a special form for 1 only; 0 reads "0 boards". Arabic leaves the choice
// to arabicCount.
QString sharingBoardCountText(int count, AppLanguage language)
{
    switch (language) {
    case AppLanguage::he:
        return count == 1 ? QStringLiteral("לוח אחד") : QString::number(count) + QStringLiteral(" לוחות");
    case AppLanguage::ar:
        // The forms go in as one, two, few, many: a count of 5 takes the third and 12 the fourth.
        return arabicCount(count, QStringLiteral("لوحة واحدة"), QStringLiteral("لوحتين"), QStringLiteral("لوحات"),
                           QStringLiteral("لوحة"));
    case AppLanguage::en:
        break;
    }
    return count == 1 ? QStringLiteral("one board") : QString::number(count) + QStringLiteral(" boards");
}

// Follows the same pattern as sharingBoardCountText, with the nouns for patients.
QString sharingPatientCountText(int count, AppLanguage language)
{
    switch (language) {
    case AppLanguage::he:
        return count == 1 ? QStringLiteral("מטופל אחד") : QString::number(count) + QStringLiteral(" מטופלים");
    case AppLanguage::ar:
        return arabicCount(count, QStringLiteral("متعالج واحد"), QStringLiteral("متعالجَين"),
                           QStringLiteral("متعالجين"), QStringLiteral("متعالجًا"));
    case AppLanguage::en:
        break;
    }
    return count == 1 ? QStringLiteral("one patient") : QString::number(count) + QStringLiteral(" patients");
}

// Chooses between three messages: nothing failed, nothing arrived, or a part arrived. boardCount
// is used only in the first; the other two speak of the boards without a number.
QString propagationResultText(int boardCount, int patientCount, const PropagationOutcome &outcome,
                              AppLanguage language)
{
    // Without failures the counts come from the arguments, and outcome.total is not read: 1 board
    // and 3 patients give "Sent one board to 3 patients".
    if (outcome.failed < 1) {
        const QString boards = sharingBoardCountText(boardCount, language);
        const QString patients = sharingPatientCountText(patientCount, language);
        switch (language) {
        case AppLanguage::he:
            return QStringLiteral("נשלחו ") + boards + QStringLiteral(" ל-") + patients;
        case AppLanguage::ar:
            return QStringLiteral("أُرسلت ") + boards + QStringLiteral(" إلى ") + patients;
        case AppLanguage::en:
            break;
        }
        return QStringLiteral("Sent ") + boards + QStringLiteral(" to ") + patients;
    }
    const int failed = outcome.failed;
    const QString n = QString::number(patientCount);
    const QString f = QString::number(failed);
    // The number sent comes from the outcome, while the number it is compared with is
    // patientCount. With a total of 5, 2 failed and 5 patients, the text reads "Boards were sent
    // to 3 of 5 patients. Sending failed for 2."
    const int sentCount = outcome.total - failed;
    // Also catches a total below the failed count, so a negative number never reaches the text.
    if (sentCount <= 0) {
        switch (language) {
        case AppLanguage::he:
            return QStringLiteral("השליחה נכשלה: הלוחות לא נשלחו לאף אחד מ-") + n + QStringLiteral(" המטופלים.");
        case AppLanguage::ar:
            return QStringLiteral("فشل الإرسال: لم تُرسَل اللوحات إلى أيٍّ من المتعالجين (") + n + QStringLiteral(").");
        case AppLanguage::en:
            break;
        }
        return QStringLiteral("Sending failed: the boards were not sent to any of the ") + n +
               QStringLiteral(" patients.");
    }
    const QString sent = QString::number(sentCount);
    switch (language) {
    case AppLanguage::he:
        return QStringLiteral("נשלחו לוחות ל-") + sent + QStringLiteral(" מתוך ") + n +
               QStringLiteral(" מטופלים. השליחה נכשלה עבור ") + f + QStringLiteral(".");
    case AppLanguage::ar:
        return QStringLiteral("أُرسلت لوحات إلى ") + sent + QStringLiteral(" من أصل ") + n +
               QStringLiteral(" متعالجين. فشل الإرسال إلى ") + f + QStringLiteral(".");
    case AppLanguage::en:
        break;
    }
    return QStringLiteral("Boards were sent to ") + sent + QStringLiteral(" of ") + n +
           QStringLiteral(" patients. Sending failed for ") + f + QStringLiteral(".");
}

QString danglingNavLine(const std::optional<QString> &boardName, const std::vector<QString> &labels,
                        AppLanguage language)
{
    QStringList words;
    for (const QString &label : labels) {
        // Trimming serves the test only; a label that isn't blank is shown with its own spaces.
        if (label.trimmed().isEmpty())
            words << homeText(HomeText::unnamedTile, language);
        else
            words << QChar(0x05F4) + label + QChar(0x05F4);
    }
    const QString joined = words.join(QStringLiteral(", "));
    // A missing name and an empty one are treated alike: the line is then just the labels, with no
    // leading colon. With a name but no labels, the line ends after ": ".
    if (boardName && !boardName->isEmpty())
        return *boardName + QStringLiteral(": ") + joined;
    return joined;
}

} // namespace kivoru
