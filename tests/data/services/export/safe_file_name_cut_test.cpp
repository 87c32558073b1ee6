#include "data/services/board_export_service.h"

#include <QTextBoundaryFinder>

#include <gtest/gtest.h>

namespace kivoru {
namespace {

// Whether `text` ends on a character boundary of `whole` (nothing split at the end).
bool safeNameEndsOnCharacter(const QString &whole, const QString &text)
{
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, whole);
    graphemes.setPosition(text.size());
    return graphemes.isAtBoundary();
}

TEST(SafeFileNameCutTest, TheSixtyUnitCutFallsBetweenCharacters)
{
    const QString emoji = QString::fromUtf8("\xF0\x9F\x90\xB6");       // 🐶, a surrogate pair
    const QString shin = QString::fromUtf8("\xD7\xA9\xD6\xB8");        // שָ, a letter with a vowel mark
    const QString bet = QString::fromUtf8("\xD7\x91\xD6\xBC\xD6\xB7"); // בַּ, a letter with two marks
    struct Case {
        const char *name;
        QString boardName;
        QString expected;
    };
    const Case cases[] = {
        {"surrogate pair across the limit", QString(59, u'a') + emoji + QStringLiteral("b"), QString(59, u'a')},
        {"surrogate pair ending at the limit", QString(58, u'a') + emoji + QStringLiteral("b"),
         QString(58, u'a') + emoji},
        {"vowel mark after the limit", QString(59, u'a') + shin + QStringLiteral("x"), QString(59, u'a')},
        {"marks across the limit", QString(58, u'a') + bet + QStringLiteral("x"), QString(58, u'a')},
        {"marked letters repeated", shin.repeated(31), shin.repeated(30)},
        {"plain letters", QString(70, u'x'), QString(60, u'x')},
    };
    for (const Case &c : cases) {
        const QString safe = BoardExportService::safeFileName(c.boardName);
        EXPECT_EQ(safe, c.expected) << c.name;
        EXPECT_LE(safe.size(), 60) << c.name;
        EXPECT_TRUE(safeNameEndsOnCharacter(c.boardName, safe)) << c.name;
    }
}

} // namespace
} // namespace kivoru
