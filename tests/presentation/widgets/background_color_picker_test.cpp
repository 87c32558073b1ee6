/*
 * Checks the row of background swatches: which one is selected for a stored colour text, which
 * mark it carries, what a click reports and how the swatches are named. The picker does not change
 * its own selection on a click; it emits the colour text and waits for setCurrentColor. Names
 * follow the localization scope of the surrounding widget.
 */
#include "presentation/widgets/background_color_picker.h"

#include "presentation/theme/localization_scope.h"

#include <QLocale>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace kivoru {
namespace {

// The index of the selected swatch, or -1.
int selectedIndex(const BackgroundColorPicker &picker)
{
    int found = -1;
    for (const BackgroundSwatchButton *swatch : picker.swatches())
        if (swatch->isSelected()) {
            // The scan goes on after a match, so that a second selected swatch is noticed; the
            // last one found is returned.
            EXPECT_EQ(found, -1) << "two swatches selected";
            found = swatch->index();
        }
    return found;
}

TEST(BackgroundColorPicker, SelectsTheSwatchOfTheCurrentColourIgnoringCase)
{
    struct Case {
        QString current;
        int selected;
    };
    const Case cases[] = {
        {QStringLiteral("#FAF8F5"), 0},
        {QStringLiteral("#e8f5e9"), 8},
        {QStringLiteral("#E8f5E9"), 8},
        {QStringLiteral("#000000"), 14},
        {QStringLiteral("#123456"), -1},
        {QString(), -1},
        // The stored text is compared as it stands, not as a colour.
        {QStringLiteral("#FFF"), -1},
    };
    BackgroundColorPicker picker(QStringLiteral("#FAF8F5"));
    ASSERT_EQ(picker.swatches().size(), 15U);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.current.toStdString());
        // The same picker serves all the cases, so they also check that an old selection is
        // cleared: after "#000000" selects swatch 14, "#123456" has to leave none selected.
        picker.setCurrentColor(c.current);
        EXPECT_EQ(selectedIndex(picker), c.selected);
    }
}

TEST(BackgroundColorPicker, MarksFollowSelectionAndLuminance)
{
    // Unselected: only the first swatch shows a mark, the colour reset.
    BackgroundColorPicker none(QStringLiteral("#123456"));
    for (const BackgroundSwatchButton *swatch : none.swatches())
        EXPECT_EQ(swatch->mark(), swatch->index() == 0 ? SwatchMark::colorReset : SwatchMark::none) << swatch->index();

    // Selected: a dark check on the light colours (swatches 1 to 11), a white one on the dark.
    BackgroundColorPicker picker(QStringLiteral("#FAF8F5"));
    for (const BackgroundSwatchButton *swatch : picker.swatches()) {
        // Selects the swatch under test by its own text, in lower case. Swatch 0 then has to swap
        // its reset mark for a check.
        picker.setCurrentColor(swatch->colorText().toLower());
        EXPECT_EQ(swatch->mark(), swatch->index() <= 10 ? SwatchMark::checkDark : SwatchMark::checkLight)
            << swatch->index();
    }
    // The threshold lies between #A9A9A9 (luminance 0.397) and #AAAAAA (0.402).
    EXPECT_EQ(swatchMarkFor(3, 0xFFAAAAAA, true), SwatchMark::checkDark);
    // A grey has three equal channels, so its luminance is that of one channel made linear: 169 /
    // 255 = 0.663, and ((0.663 + 0.055) / 1.055) to the power 2.4 gives 0.397.
    EXPECT_EQ(swatchMarkFor(3, 0xFFA9A9A9, true), SwatchMark::checkLight);
}

TEST(BackgroundColorPicker, AClickReportsTheSwatchsColourTextAlsoWhenAlreadySelected)
{
    BackgroundColorPicker picker(QStringLiteral("#fff8e1"));
    picker.resize(picker.sizeHint());
    QSignalSpy selected(&picker, &BackgroundColorPicker::selected);
    // Swatch 2 is already the current one, and its click is reported all the same, with the
    // swatch's upper-case text and not the lower-case text given to the picker.
    QTest::mouseClick(picker.swatches()[2], Qt::LeftButton);
    QTest::mouseClick(picker.swatches()[0], Qt::LeftButton);
    QTest::mouseClick(picker.swatches()[14], Qt::LeftButton);
    ASSERT_EQ(selected.count(), 3);
    EXPECT_EQ(selected[0][0].toString(), QStringLiteral("#FFF8E1"));
    EXPECT_EQ(selected[1][0].toString(), QStringLiteral("#FAF8F5"));
    EXPECT_EQ(selected[2][0].toString(), QStringLiteral("#000000"));
    EXPECT_EQ(picker.currentColor(), QStringLiteral("#fff8e1")) << "the owner decides what is current";
}

TEST(BackgroundColorPicker, NamesAndTooltipsComeInTheInterfaceLanguage)
{
    struct Case {
        const char *locale;
        const char *key;
        QString name;
    };
    // A key without a translation, such as "magenta", comes back unchanged, and an empty key gives
    // an empty name.
    const Case cases[] = {
        {"en", "lightGreen", QStringLiteral("Light green")},  {"he", "darkBlueGray", QStringLiteral("כחול-אפור כהה")},
        {"ar", "almostBlack", QStringLiteral("أسود تقريبًا")}, {"en", "cream", QStringLiteral("Cream")},
        {"en", "magenta", QStringLiteral("magenta")},         {"he", "", QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.locale);
        QWidget scope;
        setLocalizationScope(&scope, QLocale(QString::fromLatin1(c.locale)));
        EXPECT_EQ(bgColorName(&scope, QString::fromLatin1(c.key)), c.name) << c.key;
    }
    QWidget scope;
    setLocalizationScope(&scope, QLocale(QStringLiteral("en")));
    auto *picker = new BackgroundColorPicker(QStringLiteral("#FAF8F5"), &scope);
    EXPECT_EQ(picker->swatches()[0]->toolTip(), QStringLiteral("Cream (default)"));
    EXPECT_EQ(picker->swatches()[12]->toolTip(), QStringLiteral("Dark blue-gray"));
    // The picker already exists and no events are run before the checks, so its tooltips have to
    // change during this call.
    setLocalizationScope(&scope, QLocale(QStringLiteral("ar")));
    EXPECT_EQ(picker->swatches()[0]->toolTip(), QStringLiteral("كريمي (افتراضي)"));
    EXPECT_EQ(picker->swatches()[1]->toolTip(), QStringLiteral("أبيض"));
}

} // namespace
} // namespace kivoru
