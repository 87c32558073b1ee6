// A search field keeps its icon where the interface puts it while the typed words start at
// their own reading side.

#include "presentation/widgets/line_edit_direction.h"
#include "support/application_state_guard.h"
#include "support/event_loop.h"

#include <QAction>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace kivoru {
namespace {

enum class Side { left, right };

// One row of the table. Only the side of the text is listed, since the expected side of the icon
// follows from the interface direction.
struct DirectionCase {
    const char *name;
    Qt::LayoutDirection interface;
    const char *text;
    Side textSide;
};

class LineEditDirection : public testing::TestWithParam<DirectionCase> {};

// Where the text sits: the side of the field its span is nearer to.
Side textSideOf(QLineEdit &field)
{
    // The cursor rectangles before the first and after the last character mark both ends of the
    // text. In right-to-left text the first lies to the right of the second, so the middle of the
    // two decides. This moves the field's cursor.
    field.setCursorPosition(0);
    const int start = field.inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
    field.setCursorPosition(int(field.text().size()));
    const int end = field.inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
    const int middle = (std::min(start, end) + std::max(start, end)) / 2;
    return middle < field.width() / 2 ? Side::left : Side::right;
}

// Where the field's drawing (its hint, for an empty field) has its ink.
Side inkSideOf(QLineEdit &field)
{
    // An empty field has no text span to ask for, so the position of the hint is taken from the
    // average x of its dark pixels. Four columns are left out at each side to keep the frame's
    // vertical lines from counting.
    const QImage shot = field.grab().toImage();
    long sum = 0;
    long count = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 4; x < shot.width() - 4; ++x)
            if (QColor(shot.pixel(x, y)).lightness() < 200) {
                sum += x;
                ++count;
            }
    // Testing count first avoids dividing by zero; a field without any ink is reported as right.
    return count > 0 && sum / count < shot.width() / 2 ? Side::left : Side::right;
}

TEST_P(LineEditDirection, WordsStartAtTheirSideAndTheIconStays)
{
    const DirectionCase &given = GetParam();
    // The layout direction set below belongs to the whole application and would otherwise carry
    // over into later tests.
    test::ApplicationStateGuard restore;
    QGuiApplication::setLayoutDirection(given.interface);
    QLineEdit field;
    // The leading position is the left side in a left-to-right field and the right side in a
    // right-to-left one. The empty icon is enough, because only the place of its button matters.
    QAction *icon = field.addAction(QIcon(), QLineEdit::LeadingPosition);
    field.resize(400, 48);
    field.show();
    const QString text = QString::fromUtf8(given.text);
    field.setText(text);
    alignTextToItsDirection(&field, text);
    test::processPendingEvents();

    EXPECT_EQ(textSideOf(field), given.textSide);
    // Only the alignment of the text may change. Turning the field's direction round would move
    // the words too, but would take the icon along with them.
    EXPECT_EQ(field.layoutDirection(), given.interface);
    QToolButton *iconButton = nullptr;
    // QLineEdit does not hand out the button it makes for an action, so it is found by its default
    // action.
    for (QToolButton *button : field.findChildren<QToolButton *>())
        if (button->defaultAction() == icon)
            iconButton = button;
    ASSERT_NE(iconButton, nullptr);
    const bool iconAtRight = iconButton->geometry().center().x() > field.width() / 2;
    EXPECT_EQ(iconAtRight, given.interface == Qt::RightToLeft);
}

// Digits have no strong direction of their own, so in a right-to-left interface 123 stays on the
// right where cat goes left.
INSTANTIATE_TEST_SUITE_P(Cases, LineEditDirection,
                         testing::Values(DirectionCase{"LatinInHebrewInterface", Qt::RightToLeft, "cat", Side::left},
                                         DirectionCase{"HebrewInHebrewInterface", Qt::RightToLeft, "כלב", Side::right},
                                         DirectionCase{"HebrewInEnglishInterface", Qt::LeftToRight, "כלב", Side::right},
                                         DirectionCase{"DigitsFollowTheInterface", Qt::RightToLeft, "123", Side::right},
                                         DirectionCase{"LatinInEnglishInterface", Qt::LeftToRight, "cat", Side::left}),
                         [](const testing::TestParamInfo<DirectionCase> &info) {
                             // The name becomes part of the test's name, so it has to be unique
                             // and made of letters, digits or underscores.
                             return std::string(info.param.name);
                         });

TEST(LineEditDirectionChange, AKeptFieldFollowsItsTextAndItsOwnDirection)
{
    test::ApplicationStateGuard restore;
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    QLineEdit field;
    field.resize(400, 48);
    field.show();
    // Called once, before there is any text; every later change of text or direction has to be
    // followed without another call.
    keepTextAlignedToItsDirection(&field);
    field.setText(QStringLiteral("cat"));
    test::processPendingEvents();
    EXPECT_EQ(textSideOf(field), Side::left);
    // Emptied, the hint sits at the interface's side, and moves when the field's own
    // direction changes (another interface language).
    field.clear();
    // The hint is Latin but is not the field's text, so it is expected on the interface's side and
    // not on the left.
    field.setPlaceholderText(QStringLiteral("abc"));
    test::processPendingEvents();
    EXPECT_EQ(inkSideOf(field), Side::right);
    field.setLayoutDirection(Qt::LeftToRight);
    test::processPendingEvents();
    EXPECT_EQ(inkSideOf(field), Side::left);
}

} // namespace
} // namespace kivoru
