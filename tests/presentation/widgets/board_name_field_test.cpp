/*
 * Checks when a board name field reports a name and which way its text runs. Leaving the field or
 * pressing Return emits the trimmed text, unless it is empty or equals the last known name. The
 * layout direction follows the script of the text and falls back to the parent's when there is
 * none.
 */
#include "presentation/widgets/board_name_field.h"

#include <QApplication>
#include <QFocusEvent>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <vector>

namespace kivoru {
namespace {

enum class Leave { focus, returnKey };

void leave(BoardNameField &field, Leave how)
{
    if (how == Leave::returnKey) {
        QTest::keyClick(&field, Qt::Key_Return);
        return;
    }
    // The field is not shown and cannot hold real keyboard focus, so the loss of focus is sent as
    // an event.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(&field, &out);
}

TEST(BoardNameField, SavesTheTrimmedNameWhenItIsNewAndNotEmpty)
{
    struct Step {
        QString typed;
        Leave how;
        // None: nothing is reported.
        std::optional<QString> saved;
    };
    struct Case {
        const char *name;
        std::vector<Step> steps;
    };
    // The comparison is with the name last reported, or at first with "Home" from the constructor.
    // After "Zoo" is saved, "Zoo " trims to the same name and is not reported, while "Home" counts
    // as new again. An empty text does not replace the remembered name, so typing "Home" after it
    // reports nothing.
    const Case cases[] = {
        {"spaces around are trimmed", {{QStringLiteral("  Zoo  "), Leave::focus, QStringLiteral("Zoo")}}},
        {"Return saves too", {{QStringLiteral("Zoo"), Leave::returnKey, QStringLiteral("Zoo")}}},
        {"the stored name again", {{QStringLiteral(" Home "), Leave::focus, std::nullopt}}},
        {"empty", {{QString(), Leave::focus, std::nullopt}}},
        {"only spaces", {{QStringLiteral("   "), Leave::returnKey, std::nullopt}}},
        {"left twice with the same text",
         {{QStringLiteral("Zoo"), Leave::focus, QStringLiteral("Zoo")},
          {QStringLiteral("Zoo "), Leave::focus, std::nullopt}}},
        {"back to the first name after another",
         {{QStringLiteral("Zoo"), Leave::focus, QStringLiteral("Zoo")},
          {QStringLiteral("Home"), Leave::returnKey, QStringLiteral("Home")}}},
        {"emptied, then the stored name typed back",
         {{QString(), Leave::focus, std::nullopt}, {QStringLiteral("Home"), Leave::focus, std::nullopt}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BoardNameField field(QStringLiteral("Home"));
        QSignalSpy saved(&field, &BoardNameField::saved);
        for (const Step &step : c.steps) {
            // Makes the count below that of this step alone.
            saved.clear();
            field.setText(step.typed);
            leave(field, step.how);
            if (step.saved) {
                ASSERT_EQ(saved.count(), 1);
                EXPECT_EQ(saved[0][0].toString(), *step.saved);
            } else {
                EXPECT_EQ(saved.count(), 0);
            }
            // Trimming affects the reported name and not the display: "  Zoo  " keeps its spaces
            // while "Zoo" is saved.
            EXPECT_EQ(field.text(), step.typed) << "the field keeps what was typed";
        }
    }
}

TEST(BoardNameField, RunsInTheDirectionOfItsTextsScript)
{
    struct Case {
        Qt::LayoutDirection surroundings;
        QString text;
        Qt::LayoutDirection expected;
    };
    const Case cases[] = {
        {Qt::LeftToRight, QStringLiteral("לוח הבית"), Qt::RightToLeft},
        {Qt::LeftToRight, QStringLiteral("لوحة البيت"), Qt::RightToLeft},
        {Qt::RightToLeft, QStringLiteral("Home board"), Qt::LeftToRight},
        {Qt::LeftToRight, QString(), Qt::LeftToRight},
        {Qt::RightToLeft, QString(), Qt::RightToLeft},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        QWidget surroundings;
        surroundings.setLayoutDirection(c.surroundings);
        // Each field starts with a text of the other direction, so that the case has to turn it.
        auto *field = new BoardNameField(c.surroundings == Qt::LeftToRight ? QStringLiteral("x") : QStringLiteral("א"),
                                         &surroundings);
        field->setText(QStringLiteral("Zoo"));
        field->setText(QStringLiteral("בית"));
        // The text just before is Hebrew, so the field runs right to left at this point. An empty
        // text in left-to-right surroundings therefore has to turn it back, not leave the last
        // direction standing.
        field->setText(c.text);
        EXPECT_EQ(field->layoutDirection(), c.expected);
    }
}

} // namespace
} // namespace kivoru
