// A wide button keeps its icon beside its words, the icon leading in the reading direction.

#include "presentation/widgets/centred_icon_button.h"
#include "support/application_state_guard.h"
#include "support/event_loop.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kivoru {
namespace {

struct Span {
    int first = -1;
    int last = -1;
    void add(int x)
    {
        if (first < 0 || x < first)
            first = x;
        last = std::max(last, x);
    }
};

struct CentredCase {
    const char *name;
    Qt::LayoutDirection direction;
    const char *text;
};

class CentredIconButtonTest : public testing::TestWithParam<CentredCase> {};

TEST_P(CentredIconButtonTest, IconLeadsBesideTheWordsInTheMiddle)
{
    const CentredCase &given = GetParam();
    test::ApplicationStateGuard restore;
    QGuiApplication::setLayoutDirection(given.direction);
    CentredIconButton button;
    button.setStyleSheet(QStringLiteral("QPushButton { color: black; background: white; border: none; }"));
    QPixmap red(20, 20);
    red.fill(Qt::red);
    button.setIcon(QIcon(red));
    button.setIconSize(QSize(20, 20));
    button.setText(QString::fromUtf8(given.text));
    button.resize(500, 48);
    button.show();
    test::processPendingEvents();
    const QImage shot = button.grab().toImage();

    Span icon;
    Span words;
    for (int x = 0; x < shot.width(); ++x)
        for (int y = 0; y < shot.height(); ++y) {
            const QColor pixel(shot.pixel(x, y));
            if (pixel.red() > 200 && pixel.green() < 60 && pixel.blue() < 60)
                icon.add(x);
            else if (pixel.lightness() < 100)
                words.add(x);
        }
    ASSERT_GE(icon.first, 0);
    ASSERT_GE(words.first, 0);
    const bool iconAtRight = icon.first > words.last;
    EXPECT_EQ(iconAtRight, given.direction == Qt::RightToLeft);
    const int gap = iconAtRight ? icon.first - words.last : words.first - icon.last;
    EXPECT_GT(gap, 2);
    EXPECT_LT(gap, 16) << "the words stay beside the icon";
    // Together in the middle of the button.
    const int middle = (std::min(icon.first, words.first) + std::max(icon.last, words.last)) / 2;
    EXPECT_NEAR(middle, shot.width() / 2, 12);
}

INSTANTIATE_TEST_SUITE_P(Directions, CentredIconButtonTest,
                         testing::Values(CentredCase{"LeftToRight", Qt::LeftToRight, "Gallery"},
                                         CentredCase{"RightToLeft", Qt::RightToLeft, "גלריה"}),
                         [](const testing::TestParamInfo<CentredCase> &info) { return std::string(info.param.name); });

} // namespace
} // namespace kivoru
