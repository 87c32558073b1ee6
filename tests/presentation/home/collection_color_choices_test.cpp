/*
 * Builds the row of colour choices with different stored colours and languages and checks which
 * swatch is marked and what a tap answers. A colour selects a swatch only when its text is exactly
 * equal, and the optional "none" choice answers with an empty value.
 */
#include "presentation/home/collection_color_choices.h"

#include "presentation/home/collection_geometry.h"

#include <QAbstractButton>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace kivoru {
namespace {

// Gives one flag per swatch in display order, so that comparing with a vector of eight checks the
// number of swatches and catches a second mark.
std::vector<bool> marks(const CollectionColorChoices &choices)
{
    std::vector<bool> selected;
    for (const CollectionColorSwatch *swatch : choices.swatches())
        selected.push_back(swatch->isSelected());
    return selected;
}

TEST(CollectionColorChoicesTest, SelectionMatchesTheExactTextAndTapsAnswerTheColour)
{
    // Shared by two of the rows; std::nullopt stands for a tap on the "none" choice.
    std::vector<std::optional<QString>> answers;
    const auto record = [&answers](std::optional<QString> value) { answers.push_back(value); };

    CollectionColorChoices none(std::nullopt, true, AppLanguage::en);
    QObject::connect(&none, &CollectionColorChoices::colorChosen, record);
    ASSERT_TRUE(none.noneChoice());
    EXPECT_TRUE(none.noneChoice()->isChecked());
    EXPECT_EQ(marks(none), std::vector<bool>(8, false));
    EXPECT_EQ(none.swatches()[1]->toolTip(), QStringLiteral("Blue"));

    // A colour stored in lower case marks no swatch.
    CollectionColorChoices lower(QStringLiteral("#5a9a5a"), true, AppLanguage::he);
    EXPECT_EQ(marks(lower), std::vector<bool>(8, false));
    EXPECT_FALSE(lower.noneChoice()->isChecked());

    CollectionColorChoices exact(QStringLiteral("#E53935"), false, AppLanguage::ar);
    QObject::connect(&exact, &CollectionColorChoices::colorChosen, record);
    EXPECT_EQ(exact.noneChoice(), nullptr);
    std::vector<bool> expected(8, false);
    // "#E53935" belongs to the sixth swatch, index 5, and the tooltip below names the same one.
    expected[5] = true;
    EXPECT_EQ(marks(exact), expected);
    EXPECT_EQ(exact.swatches()[5]->toolTip(), QStringLiteral("أحمر"));

    // The clicks go to different rows but land in one list, so the expected order is the click
    // order.
    QTest::mouseClick(exact.swatches()[2], Qt::LeftButton);
    QTest::mouseClick(none.noneChoice(), Qt::LeftButton);
    EXPECT_EQ(answers, (std::vector<std::optional<QString>>{QStringLiteral("#00897B"), std::nullopt}));
}

} // namespace
} // namespace kivoru
