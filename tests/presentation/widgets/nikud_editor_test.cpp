/*
 * Drives the real editor widget with mouse clicks and checks what it shows and what it tells its
 * owner. A helper window holds the editor, records its reports and play requests, and finds cells
 * and palette buttons by index or mark. Changes made by tapping are reported at once, while
 * corrections after loading a word arrive only when pending events have been processed. That is
 * why many tests look at the reports both before and after that step.
 */
#include "core/utils/spoken_text.h"
#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/widgets/nikud_editor.h"
#include "support/event_loop.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLocale>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace kivoru {
namespace {

using test::processPendingEvents;

// An editor shown in a window of the interface language, with every report written down.
struct EditorWindow {
    // The signals are connected before the window is shown or events are processed, so a report
    // delayed until after the first frame is recorded too. The layout gives the editor to the
    // window, which deletes it. The connections hold the address of this object, so it must not be
    // copied or moved.
    explicit EditorWindow(const QString &word, const std::optional<QString> &nikud = std::nullopt,
                          bool playable = false, const char *locale = "en")
    {
        AppStyle::applyTheme(&window, AppTheme::light());
        setLocalizationScope(&window, QLocale(QString::fromLatin1(locale)));
        auto *layout = new QVBoxLayout(&window);
        editor = new NikudEditor(word, nikud, playable);
        layout->addWidget(editor);
        QObject::connect(editor, &NikudEditor::changed, editor,
                         [this](const std::optional<QString> &text) { reports.push_back(text); });
        QObject::connect(editor, &NikudEditor::playRequested, editor, [this] { ++plays; });
        window.resize(420, 480);
        window.show();
    }

    // A failed ASSERT leaves this helper, not the test that called it, so the test goes on with
    // its own checks.
    void tapCell(int index)
    {
        QAbstractButton *cell = editor->letterCell(index);
        ASSERT_NE(cell, nullptr) << index;
        QTest::mouseClick(cell, Qt::LeftButton);
    }

    // Searches the buttons shown at the moment, so null means that the mark is not offered for the
    // selected letter.
    QAbstractButton *markButton(char16_t mark) const
    {
        for (QAbstractButton *button : editor->shownMarkButtons()) {
            if (editor->markOf(button) == mark)
                return button;
        }
        return nullptr;
    }

    // Looks the button up again at each tap, since the palette changes with the selection.
    void tapMark(char16_t mark)
    {
        QAbstractButton *button = markButton(mark);
        ASSERT_NE(button, nullptr) << std::hex << int(mark);
        QTest::mouseClick(button, Qt::LeftButton);
    }

    QWidget window;
    NikudEditor *editor = nullptr;
    // One entry per report, in order. An entry without a value says that the text has no marks.
    std::vector<std::optional<QString>> reports;
    int plays = 0;
};

bool shown(const QWidget *widget)
{
    // Asks whether the widget or a parent below the window is hidden, regardless of the window's
    // own state. A null widget counts as not shown.
    return widget && widget->isVisibleTo(widget->window());
}

TEST(NikudEditor, TapSelectsALetterAndTappingItAgainClears)
{
    EditorWindow w(QStringLiteral(u"שבת"));
    EXPECT_FALSE(shown(w.editor->markPalette()));

    w.tapCell(1);
    EXPECT_EQ(w.editor->state().selected, 1);
    EXPECT_TRUE(w.editor->letterCell(1)->isChecked());
    EXPECT_TRUE(shown(w.editor->markPalette()));

    // Moving to another letter takes one tap, and the earlier cell loses its check without being
    // tapped.
    w.tapCell(2);
    EXPECT_EQ(w.editor->state().selected, 2);
    EXPECT_FALSE(w.editor->letterCell(1)->isChecked());
    EXPECT_TRUE(w.editor->letterCell(2)->isChecked());

    w.tapCell(2);
    EXPECT_EQ(w.editor->state().selected, std::nullopt);
    EXPECT_FALSE(w.editor->letterCell(2)->isChecked());
    EXPECT_FALSE(shown(w.editor->markPalette()));
    EXPECT_TRUE(w.reports.empty()) << "selecting is no change of the text";
}

TEST(NikudEditor, ThePaletteOffersShinAndSinDotsOnlyForShin)
{
    struct Case {
        int letter;
        std::size_t buttons;
        bool dots;
    };
    // Indexes 0, 1 and 2 are shin, bet and tav. The loop taps a different one each time, so a tap
    // selects and does not clear.
    EditorWindow w(QStringLiteral(u"שבת"));
    for (const Case c : {Case{0, 11, true}, Case{1, 9, false}, Case{2, 9, false}}) {
        w.tapCell(c.letter);
        const std::vector<QAbstractButton *> buttons = w.editor->shownMarkButtons();
        EXPECT_EQ(buttons.size(), c.buttons) << c.letter;
        EXPECT_EQ(w.markButton(nikud::kShinDot) != nullptr, c.dots) << c.letter;
        EXPECT_EQ(w.markButton(nikud::kSinDot) != nullptr, c.dots) << c.letter;
        EXPECT_TRUE(shown(w.editor->clearButton()));
        // Each button shows the selected letter with its own mark, and names the mark.
        for (QAbstractButton *button : buttons) {
            const char16_t mark = *w.editor->markOf(button);
            EXPECT_EQ(button->text(), QString(w.editor->state().letters[std::size_t(c.letter)].letter) + QChar(mark));
            EXPECT_FALSE(button->toolTip().isEmpty());
        }
    }
    ASSERT_NE(w.markButton(nikud::kQamats), nullptr);
    // The mark is named in Hebrew even in this English window, while the Clear button uses the
    // interface language.
    EXPECT_EQ(w.markButton(nikud::kQamats)->toolTip(), QStringLiteral(u"קָמָץ"));
    EXPECT_EQ(w.editor->clearButton()->toolTip(), QStringLiteral("Clear"));
}

TEST(NikudEditor, MarksFollowThePaletteAndEachChangeIsReported)
{
    using namespace nikud;
    EditorWindow w(QStringLiteral(u"שבת"));
    w.tapCell(1);
    // Three taps leave two marks: qamats takes the place of patah, and dagesh joins it.
    w.tapMark(kPatah);
    w.tapMark(kQamats);
    w.tapMark(kDagesh);
    EXPECT_TRUE(w.markButton(kQamats)->isChecked());
    EXPECT_TRUE(w.markButton(kDagesh)->isChecked());
    EXPECT_FALSE(w.markButton(kPatah)->isChecked());
    EXPECT_EQ(w.editor->letterCell(1)->text(), QStringLiteral(u"ב\u05B8\u05BC"));
    w.tapCell(0);
    w.tapMark(kShinDot);
    w.tapMark(kSinDot);
    EXPECT_FALSE(w.markButton(kShinDot)->isChecked());
    EXPECT_TRUE(w.markButton(kSinDot)->isChecked());

    // Five mark taps give five reports, each with the text of the whole word. The taps on cells
    // add none.
    const std::vector<std::optional<QString>> expected = {
        QStringLiteral(u"שב\u05B7ת"),
        QStringLiteral(u"שב\u05B8ת"),
        QStringLiteral(u"שב\u05B8\u05BCת"),
        QStringLiteral(u"ש\u05C1ב\u05B8\u05BCת"),
        QStringLiteral(u"ש\u05C2ב\u05B8\u05BCת"),
    };
    EXPECT_EQ(w.reports, expected);

    // Clear empties the selected letter only and keeps it selected.
    w.reports.clear();
    QTest::mouseClick(w.editor->clearButton(), Qt::LeftButton);
    EXPECT_EQ(w.editor->state().selected, 0);
    EXPECT_TRUE(shown(w.editor->markPalette()));
    ASSERT_EQ(w.reports.size(), 1U);
    // The shin has lost its dot, while the marks on the bet stay.
    EXPECT_EQ(w.reports[0], QStringLiteral(u"שב\u05B8\u05BCת"));

    // Removing the last marks one by one ends in none.
    w.tapCell(1);
    w.tapMark(kDagesh);
    w.tapMark(kQamats);
    // One report from Clear and one for each of the two marks removed. The marks of the shin are
    // already gone, so the last removal leaves the word bare.
    ASSERT_EQ(w.reports.size(), 3U);
    EXPECT_EQ(w.reports[2], std::nullopt);
}

TEST(NikudEditor, ClearAllShowsWithMarksAndRemovesThemAll)
{
    EditorWindow w(QStringLiteral(u"שלום"), QStringLiteral(u"שָׁלוֹם"));
    EXPECT_TRUE(shown(w.editor->clearAllButton()));
    EXPECT_EQ(w.editor->clearAllButton()->text(), QStringLiteral("Clear all"));
    // A letter is selected first, to show that Clear all drops the selection and closes the
    // palette as well.
    w.tapCell(2);
    QTest::mouseClick(w.editor->clearAllButton(), Qt::LeftButton);
    // A single report for the whole word, not one per letter.
    EXPECT_EQ(w.reports, (std::vector<std::optional<QString>>{std::nullopt}));
    EXPECT_EQ(w.editor->state().selected, std::nullopt);
    EXPECT_FALSE(shown(w.editor->markPalette()));
    EXPECT_FALSE(shown(w.editor->clearAllButton()));
    EXPECT_EQ(w.editor->letterCell(0)->text(), QStringLiteral(u"ש"));
}

TEST(NikudEditor, TheSameWordKeepsEverythingAnotherWordReloadsAndReportsAfterTheFrame)
{
    EditorWindow w(QStringLiteral(u"שלום"), QStringLiteral(u"שָׁלוֹם"));
    // A delayed report would arrive here, so the empty list means more than it would right after
    // construction.
    processPendingEvents();
    EXPECT_TRUE(w.reports.empty()) << "marks that fit the word are not reported back";
    w.tapCell(0);

    // The owner passes its stored marks back (or others): nothing changes.
    w.editor->setInputs(QStringLiteral(u"שלום"), QStringLiteral(u"שְׁלוֹם"));
    w.editor->setInputs(QStringLiteral(u"שלום"), std::nullopt);
    processPendingEvents();
    EXPECT_TRUE(w.reports.empty());
    EXPECT_EQ(w.editor->state().selected, 0);
    EXPECT_EQ(buildNikudString(w.editor->state().letters), QStringLiteral(u"שָׁלוֹם"));

    struct Case {
        QString word;
        std::optional<QString> nikud;
        std::optional<QString> reported;
    };
    // The cases run in order on one editor, so each word must differ from the one before it to
    // cause a reload. Marks of another word are dropped in favour of the word as given: the bare
    // word reports no value, and the last case reports its own marks.
    const Case cases[] = {
        {QStringLiteral(u"בית"), QStringLiteral(u"בַּיִת"), QStringLiteral(u"בַּיִת")},
        {QStringLiteral(u"ילד"), std::nullopt, std::nullopt},
        {QStringLiteral(u"ילדה"), QStringLiteral(u"בַּיִת"), std::nullopt},
        {QStringLiteral(u"יַלְדָּה גדולה"), QStringLiteral(u"בַּיִת"), QStringLiteral(u"יַלְדָּה גדולה")},
    };
    for (const Case &c : cases) {
        w.reports.clear();
        w.editor->setInputs(c.word, c.nikud);
        // The report must wait, because setInputs may be called while the owner is updating
        // itself.
        EXPECT_TRUE(w.reports.empty()) << "not while the owner is still building";
        EXPECT_EQ(w.editor->state().selected, std::nullopt);
        processPendingEvents();
        // Every reload in the table reports exactly once, also when the given marks fit the word.
        EXPECT_EQ(w.reports, (std::vector<std::optional<QString>>{c.reported}));
        EXPECT_EQ(plainText(w.editor->state().letters), stripNikud(c.word));
    }
}

TEST(NikudEditor, MarksOfAnotherWordAreReplacedOnceAfterTheFirstFrame)
{
    struct Case {
        const char *name;
        QString word;
        std::optional<QString> nikud;
        std::vector<std::optional<QString>> reports;
    };
    // On first loading, unlike a later change of word, only rejected marks cause a report. It
    // carries what the editor holds instead: no value for a bare word, or the marks written in the
    // word itself.
    const Case cases[] = {
        {"no marks given", QStringLiteral(u"שלום"), std::nullopt, {}},
        {"the word's marks", QStringLiteral(u"שלום"), QStringLiteral(u"שָׁלוֹם"), {}},
        {"another word's marks", QStringLiteral(u"שלום"), QStringLiteral(u"בַּיִת"), {std::nullopt}},
        {"another word's marks on a vocalised word",
         QStringLiteral(u"שָׁלוֹם"),
         QStringLiteral(u"בַּיִת"),
         {QStringLiteral(u"שָׁלוֹם")}},
    };
    for (const Case &c : cases) {
        EditorWindow w(c.word, c.nikud);
        EXPECT_TRUE(w.reports.empty()) << c.name;
        processPendingEvents();
        EXPECT_EQ(w.reports, c.reports) << c.name;
        // Whatever the marks were, the letters come from the word.
        EXPECT_EQ(plainText(w.editor->state().letters), QStringLiteral(u"שלום")) << c.name;
    }
}

TEST(NikudEditor, PlayIsShownOnlyWhenAskedForAndAsksToPlay)
{
    EditorWindow playable(QStringLiteral(u"שלום"), std::nullopt, true);
    ASSERT_NE(playable.editor->playButton(), nullptr);
    EXPECT_TRUE(shown(playable.editor->playButton()));
    EXPECT_FALSE(shown(playable.editor->clearAllButton())) << "no marks yet";
    QTest::mouseClick(playable.editor->playButton(), Qt::LeftButton);
    EXPECT_EQ(playable.plays, 1);
    // A request to play leaves the text as it is, so nothing is reported.
    EXPECT_TRUE(playable.reports.empty());

    EditorWindow silent(QStringLiteral(u"שלום"), std::nullopt, false);
    // The button does not exist at all here, whereas Clear all exists and is hidden until there
    // are marks.
    EXPECT_EQ(silent.editor->playButton(), nullptr);
}

TEST(NikudEditor, AWordWithoutHebrewLettersShowsTheHintAndNoButtons)
{
    // The last text has a blank but no letter, and it must count as empty like the others. Play is
    // asked for, to show that it stays hidden as well.
    for (const QString &word : {QString(), QStringLiteral("hello"), QStringLiteral("123 !")}) {
        EditorWindow w(word, std::nullopt, true);
        EXPECT_TRUE(shown(w.editor->hintLabel())) << word.toStdString();
        EXPECT_EQ(w.editor->hintLabel()->text(), QStringLiteral("Type a word to add vowel marks (nikud)"));
        EXPECT_EQ(w.editor->letterCell(0), nullptr);
        // Buttons may exist inside the editor as long as none is shown, so the check goes through
        // its children at any depth.
        const QList<QAbstractButton *> buttons = w.editor->findChildren<QAbstractButton *>();
        EXPECT_TRUE(std::none_of(buttons.begin(), buttons.end(), shown)) << word.toStdString();
    }
    EditorWindow hebrew(QStringLiteral(u"אב"));
    EXPECT_FALSE(shown(hebrew.editor->hintLabel()));
}

// Lines top to bottom; in a line the letters run right to left (also in an English window),
// 4 apart, and the words of one line 20 apart.
TEST(NikudEditor, LettersStandInLinesRightToLeft)
{
    for (const char *locale : {"en", "he"}) {
        // The cells are 0 to 3 in the first word, 5 and 6 in the second, 8 and 9 in the third.
        // Indexes 4 and 7 are the blanks.
        EditorWindow w(QStringLiteral(u"אבגד הו זח"), std::nullopt, false, locale);
        processPendingEvents();
        // Positions are taken relative to the editor, so cells with different parents can be
        // compared.
        const auto box = [&](int index) {
            const QAbstractButton *cell = w.editor->letterCell(index);
            return QRect(cell->mapTo(w.editor, QPoint(0, 0)), cell->size());
        };
        EXPECT_EQ(box(0).size(), QSize(NikudEditor::kCellWidth, NikudEditor::kCellHeight));
        // First line: one word of four letters.
        for (int i = 1; i < 4; ++i) {
            EXPECT_EQ(box(i).top(), box(0).top()) << locale;
            // The earlier letter stands further right. QRect::right() is the last column inside
            // the box, so the gap between two boxes is the difference less one.
            EXPECT_EQ(box(i - 1).left() - box(i).right() - 1, 4) << locale << " " << i;
        }
        // Second line, 4 below: two words of two letters.
        EXPECT_EQ(box(5).top(), box(0).bottom() + 1 + 4) << locale;
        EXPECT_EQ(box(8).top(), box(5).top()) << locale;
        EXPECT_EQ(box(5).left() - box(6).right() - 1, 4) << locale;
        // From the last letter of one word to the first of the next, passing over the blank at 7.
        EXPECT_EQ(box(6).left() - box(8).right() - 1, 20) << locale;
        // Both lines stand in the middle.
        const int middle = w.editor->width() / 2;
        // Halfway between the right side of the first cell and the left side of the last. The 2
        // pixels allow for whole-number division and for right() lying one column inside.
        EXPECT_LE(std::abs((box(0).right() + box(3).left()) / 2 - middle), 2) << locale;
        EXPECT_LE(std::abs((box(5).right() + box(9).left()) / 2 - middle), 2) << locale;
    }
}

} // namespace
} // namespace kivoru
