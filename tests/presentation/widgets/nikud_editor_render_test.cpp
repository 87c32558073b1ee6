// Renders the vowel-mark editor with a vocalised text on two lines and a letter selected (the
// palette open), in the three interface languages, and saves the pictures in "nikud_editor"
// beside the test program for a person to look at. The checks are those the pictures show at
// a glance: the selection tint, the marks placed on their letter, the rows right to left.

#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/widgets/nikud_editor.h"
#include "support/color_near.h"
#include "support/event_loop.h"
#include "support/manual_ui_clock.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLocale>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cstdio>
#include <map>

namespace kivoru {
namespace {

using test::colorNear;
using test::processPendingEvents;

void saveNikudPicture(const QImage &image, const QString &name)
{
    const QString directory = QCoreApplication::applicationDirPath() + QStringLiteral("/nikud_editor");
    QDir().mkpath(directory);
    const QString path = QStringLiteral("%1/%2.png").arg(directory, name);
    EXPECT_TRUE(image.save(path)) << path.toStdString();
    std::printf("nikud editor: %s\n", qPrintable(path));
}

// The rows and columns of `area` that hold dark ink (the letters and marks, not the frame),
// counted from the area's top left corner.
struct Ink {
    int top = -1;
    int bottom = -1;
    int left = -1;
    int right = -1;
    bool any() const { return top >= 0; }
    double middle() const { return (left + right) / 2.0; }
};

Ink inkIn(const QImage &image, const QRect &area)
{
    Ink ink;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (qGray(image.pixel(x, y)) > 110)
                continue;
            const int row = y - area.top();
            const int column = x - area.left();
            ink.top = ink.top < 0 ? row : ink.top;
            ink.bottom = row;
            ink.left = ink.left < 0 ? column : std::min(ink.left, column);
            ink.right = std::max(ink.right, column);
        }
    }
    return ink;
}

QRect boxIn(const QWidget *page, const QWidget *widget)
{
    return QRect(widget->mapTo(page, QPoint(0, 0)), widget->size());
}

QColor over(const QColor &top, int alpha, const QColor &bottom)
{
    const auto mix = [&](int a, int b) { return (a * alpha + b * (255 - alpha) + 127) / 255; };
    return QColor(mix(top.red(), bottom.red()), mix(top.green(), bottom.green()), mix(top.blue(), bottom.blue()));
}

TEST(NikudEditorRender, VocalisedWordsOnTwoLinesWithThePaletteOpen)
{
    for (const char *locale : {"he", "en", "ar"}) {
        SCOPED_TRACE(locale);
        test::ManualUiClock clock;
        QWidget page;
        AppStyle::applyTheme(&page, AppTheme::light());
        setLocalizationScope(&page, QLocale(QString::fromLatin1(locale)));
        page.setAutoFillBackground(true);
        auto *layout = new QVBoxLayout(&page);
        layout->setContentsMargins(16, 16, 16, 16);
        // "Shalom" and "lekhulam" (to everyone), four letters each: one line per word.
        auto *editor = new NikudEditor(QStringLiteral(u"שָׁלוֹם לְכֻלָּם"), std::nullopt, true);
        ASSERT_EQ(editor->state().letters.size(), 9U);
        layout->addWidget(editor);
        layout->addStretch();
        page.resize(440, 460);
        page.show();
        processPendingEvents();
        QTest::mouseClick(editor->letterCell(0), Qt::LeftButton);
        clock.advance(std::chrono::milliseconds(200));
        processPendingEvents();
        const QImage image = page.grab().toImage();
        saveNikudPicture(image, QStringLiteral("editor_%1").arg(QString::fromLatin1(locale)));

        // Two lines, the first word on the first, read from the right.
        const QRect shin = boxIn(&page, editor->letterCell(0));
        const QRect lamed = boxIn(&page, editor->letterCell(1));
        const QRect secondLine = boxIn(&page, editor->letterCell(5));
        EXPECT_GT(shin.left(), lamed.left());
        EXPECT_GT(secondLine.top(), shin.bottom());

        // The selected cell is tinted, the others are not (sampled inside the frame, off the ink).
        const QColor surface = toQColor(colors(editor).surface);
        const QPoint inside(6, 8);
        EXPECT_TRUE(colorNear(image.pixelColor(shin.topLeft() + inside),
                              over(toQColor(colors(editor).primary), 30, surface), 3))
            << image.pixelColor(shin.topLeft() + inside).name().toStdString();
        EXPECT_TRUE(colorNear(image.pixelColor(lamed.topLeft() + inside), surface, 3));

        // Every letter is drawn inside its cell.
        for (int index : {0, 1, 2, 3, 5, 6, 7, 8}) {
            const QRect cell = boxIn(&page, editor->letterCell(index));
            EXPECT_TRUE(inkIn(image, cell.adjusted(3, 3, -3, -3)).any()) << index;
        }

        // The palette, 12 below the lines, with the dots of shin: marks sit on the letter. A dot
        // under it (hiriq) reaches lower than one inside it (dagesh), a mark under it (qamats)
        // spreads no wider than the letter.
        const QRect palette = boxIn(&page, editor->markPalette());
        ASSERT_FALSE(editor->shownMarkButtons().empty());
        EXPECT_EQ(boxIn(&page, editor->shownMarkButtons().front()).top(), secondLine.bottom() + 1 + 12);
        std::map<char16_t, QRect> buttonOf;
        for (QAbstractButton *button : editor->shownMarkButtons())
            buttonOf[*editor->markOf(button)] = boxIn(&page, button).adjusted(3, 3, -3, -3);
        ASSERT_EQ(buttonOf.size(), 11U);
        const Ink hiriq = inkIn(image, buttonOf[nikud::kHiriq]);
        const Ink dagesh = inkIn(image, buttonOf[nikud::kDagesh]);
        const Ink qamats = inkIn(image, buttonOf[nikud::kQamats]);
        ASSERT_TRUE(hiriq.any() && dagesh.any() && qamats.any());
        EXPECT_GT(hiriq.bottom, dagesh.bottom + 3);
        EXPECT_GT(qamats.bottom, dagesh.bottom + 3);
        EXPECT_LE(qamats.right - qamats.left, dagesh.right - dagesh.left + 2);
        // Above the letter: the shin dot over its right arm, the sin dot over its left one.
        const auto above = [&](char16_t mark) {
            const QRect area = buttonOf[mark];
            return inkIn(image, QRect(area.left(), area.top(), area.width(), dagesh.top));
        };
        const Ink shinDot = above(nikud::kShinDot);
        const Ink sinDot = above(nikud::kSinDot);
        ASSERT_TRUE(shinDot.any() && sinDot.any());
        EXPECT_GT(shinDot.middle(), dagesh.middle() + 4);
        EXPECT_LT(sinDot.middle(), dagesh.middle() - 4);

        // The last row: "Clear all" at the right, "Play" at the left, in every language.
        const QRect clearAll = boxIn(&page, editor->clearAllButton());
        const QRect play = boxIn(&page, editor->playButton());
        EXPECT_GT(clearAll.left(), play.right());
        EXPECT_EQ(clearAll.top(), play.top());
        EXPECT_GE(clearAll.top(), palette.bottom() + 1 + 8);
    }
}

} // namespace
} // namespace kivoru
