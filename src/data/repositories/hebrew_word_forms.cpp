#include "data/repositories/hebrew_word_forms.h"

#include <array>

namespace kivoru {

namespace {

struct Redirect {
    const char *typed;
    const char *target;
};

// Grouped by the catalogue word.
constexpr std::array<Redirect, 88> redirectTable{{
    {"שומע", "לשמוע"},
    {"שומעת", "לשמוע"},
    {"רואה", "לראות"},
    {"מסתכל", "לראות"},
    {"מסתכלת", "לראות"},
    {"הולך", "ללכת"},
    {"הולכת", "ללכת"},
    {"אוהב", "לאהוב"},
    {"אוהבת", "לאהוב"},
    {"אוכל", "לאכול"},
    {"אוכלת", "לאכול"},
    {"שותה", "לשתות"},
    {"ישן", "לישון"},
    {"ישנה", "לישון"},
    {"בוכה", "לבכות"},
    {"צוחק", "צחוק"},
    {"צוחקת", "צחוק"},
    {"רוקד", "לרקוד"},
    {"רוקדת", "לרקוד"},
    {"קורא", "לקרוא"},
    {"קוראת", "לקרוא"},
    {"כותב", "לכתוב"},
    {"כותבת", "לכתוב"},
    {"מצייר", "לצייר"},
    {"מציירת", "לצייר"},
    {"רוחץ", "לרחוץ"},
    {"רוחצת", "לרחוץ"},
    {"מתלבש", "להתלבש"},
    {"מתלבשת", "להתלבש"},
    {"עומד", "לעמוד"},
    {"עומדת", "לעמוד"},
    {"יושב", "לשבת"},
    {"יושבת", "לשבת"},
    {"שוכב", "לשכב"},
    {"שוכבת", "לשכב"},
    {"מדבר", "לדבר"},
    {"מדברת", "לדבר"},
    {"אומר", "לדבר"},
    {"אומרת", "לדבר"},
    {"חושב", "לחשוב"},
    {"חושבת", "לחשוב"},
    {"זוכר", "לזכור"},
    {"זוכרת", "לזכור"},
    {"יודע", "לדעת"},
    {"יודעת", "לדעת"},
    {"מבין", "להבין"},
    {"מבינה", "להבין"},
    {"רץ", "לרוץ"},
    {"רצה", "לרוץ"},
    {"שוחה", "לשחות"},
    {"טס", "לטוס"},
    {"טסה", "לטוס"},
    {"נוסע", "לנסוע"},
    {"נוסעת", "לנסוע"},
    {"פותח", "לפתוח"},
    {"פותחת", "לפתוח"},
    {"סוגר", "לסגור"},
    {"סוגרת", "לסגור"},
    {"נותן", "לתת"},
    {"נותנת", "לתת"},
    {"לוקח", "לקחת"},
    {"לוקחת", "לקחת"},
    {"עוזר", "לעזור"},
    {"עוזרת", "לעזור"},
    {"עושה", "לעשות"},
    {"נוגע", "לגעת"},
    {"נוגעת", "לגעת"},
    {"מרגיש", "להרגיש"},
    {"מרגישה", "להרגיש"},
    {"מחפש", "לחפש"},
    {"מחפשת", "לחפש"},
    {"מחכה", "לחכות"},
    {"משחקת", "לשחק"},
    {"שר", "לשיר"},
    {"שרה", "לשיר"},
    {"ילד", "ילד קטן"},
    {"אתה", "את"},
    {"להפסיק", "לעצור"},
    {"מפסיק", "לעצור"},
    {"מפסיקה", "לעצור"},
    {"מלוכלך", "לכלוך"},
    {"מלוכלכת", "לכלוך"},
    {"צעצוע", "חנות צעצועים"},
    {"מצלם", "לצלם"},
    {"מצלמת", "לצלם"},
    {"בסדר", "טוב"},
    {"נכנס", "להיכנס"},
    {"נכנסת", "להיכנס"},
}};

void appendUnique(QStringList &list, const QString &text)
{
    if (!list.contains(text))
        list.append(text);
}

} // namespace

const QHash<QString, QString> &hebrewRedirects()
{
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> map;
        map.reserve(int(redirectTable.size()));
        for (const Redirect &r : redirectTable)
            map.insert(QString::fromUtf8(r.typed), QString::fromUtf8(r.target));
        return map;
    }();
    return table;
}

std::optional<QString> hebrewRedirectTarget(const QString &typed)
{
    const auto &table = hebrewRedirects();
    const auto it = table.constFind(typed);
    if (it == table.constEnd())
        return std::nullopt;
    return *it;
}

QStringList resolveHebrewVerbCandidates(const QString &word)
{
    static const QString mem = QStringLiteral("מ");
    static const QString memTav = QStringLiteral("מת");
    static const QString nun = QStringLiteral("נ");
    static const QString finalTav = QStringLiteral("ת");
    static const QChar vav = QChar(0x05D5);
    static const QString lamed = QStringLiteral("ל");
    static const QString lamedHe = QStringLiteral("לה");
    static const QString lamedHeYod = QStringLiteral("להי");
    static const QString lamedHeTav = QStringLiteral("להת");
    static const QString vavResh = QStringLiteral("ור");

    QStringList forms{word};
    // A feminine present form without its ending reads as the masculine one.
    if (word.endsWith(finalTav) && word.size() >= 4)
        forms.append(word.left(word.size() - 1));

    QStringList candidates;
    for (const QString &f : forms) {
        if (f.startsWith(mem) && f.size() >= 4) {
            if (f.startsWith(memTav) && f.size() >= 5) {
                appendUnique(candidates, lamedHeTav + f.mid(2));
                appendUnique(candidates, lamedHe + f.mid(1));
            }
            appendUnique(candidates, lamedHe + f.mid(1));
            appendUnique(candidates, lamed + f.mid(1));
        }
        if (f.startsWith(nun) && f.size() >= 4) {
            appendUnique(candidates, lamedHe + f.mid(1));
            appendUnique(candidates, lamedHeYod + f.mid(1));
            appendUnique(candidates, lamed + f.mid(1));
        }
        if (f.size() >= 3 && f.at(0).unicode() >= 0x0590 && f.indexOf(vav) == 1) {
            const QString t = f.left(1) + f.mid(2);
            if (t.size() >= 3)
                appendUnique(candidates, lamed + t.left(2) + vav + t.mid(2));
            appendUnique(candidates, lamed + t);
            if (t.size() == 2) {
                appendUnique(candidates, lamed + t + vavResh);
                appendUnique(candidates, lamed + t + vav + t.at(1));
            }
        }
        appendUnique(candidates, lamed + f);
    }
    return candidates;
}

} // namespace kivoru
