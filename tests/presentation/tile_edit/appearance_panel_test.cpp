/*
 * Checks what the appearance panel shows for given inputs and what it reports when its options are
 * clicked. Most tests run a table of cases, build a new panel for each through the fixture's
 * show(), and read marks, texts and enabled states from the panel's accessors. Clicks are checked
 * through the fixture's report list, which must hold exactly one entry after each enabled button.
 * The panel never changes its own value on a click, so several buttons can be pressed in turn and
 * each still starts from the same inputs. Options are often reached by index, with "Default" at 0
 * in the colour sections, so the order of the palettes matters here.
 */
#include "presentation/tile_edit/appearance_panel.h"

#include "appearance_panel_fixture.h"
#include "core/l10n/app_localizations.h"
#include "presentation/tile_edit/appearance_controls.h"
#include "presentation/tile_edit/tile_edit_section.h"
#include "presentation/widgets/tile_palettes.h"

#include <QLabel>
#include <QToolButton>

#include <gtest/gtest.h>

namespace kivoru {
namespace {

using test::AppearancePanelFixture;

class AppearancePanelTest : public AppearancePanelFixture {
protected:
    // Clicks a stepper button; a disabled one must report nothing.
    std::optional<test::PanelReport> press(QToolButton *button)
    {
        // Qt ignores click() on a disabled button, so the call can be made in both states and the
        // list shows whether anything was sent.
        button->click();
        if (!button->isEnabled()) {
            EXPECT_TRUE(reports.empty());
            // A report that should not be there has already failed the test; clearing it keeps it
            // from being counted with the next press.
            reports.clear();
            return std::nullopt;
        }
        return takeOnlyReport();
    }
};

// What a stepper shows and reports for one value. An absent report means the button is
// disabled; `resets` tells whether reset is enabled (it then reports nothing).
struct StepperCase {
    const char *name;
    std::optional<double> value;
    // Only the scale test passes this on to the panel. The border width test does not read it, so
    // changing it there has no effect.
    double boardDefault;
    QString text;
    std::optional<double> minus;
    std::optional<double> plus;
    bool resets;
};

TEST_F(AppearancePanelTest, ScaleRowsShowTheValueAndStepByTenthsWithinRange)
{
    // The range is 0.3 to 5.0 and steps land on whole tenths: 1.25 gives 1.2 and 1.4, not 1.15 and
    // 1.35. The ends differ: at 0.3 minus is disabled, while at 5.0 plus stays enabled and reports
    // 5.0 again. A value of 7.0 is shown as it is, and both buttons bring it to 5.0.
    const StepperCase cases[] = {
        {"absent", std::nullopt, 1.0, QStringLiteral("Default (1.0×)"), 0.9, 1.1, false},
        {"absent, board default with a half", std::nullopt, 1.25, QStringLiteral("Default (1.3×)"), 1.2, 1.4, false},
        {"half rounds away from zero", 1.25, 1.0, QStringLiteral("1.3×"), 1.2, 1.4, true},
        {"smallest", 0.3, 1.0, QStringLiteral("0.3×"), std::nullopt, 0.4, true},
        {"largest", 5.0, 1.0, QStringLiteral("5.0×"), 4.9, 5.0, true},
        {"past the largest", 7.0, 1.0, QStringLiteral("7.0×"), 5.0, 5.0, true},
    };
    // Both rows must follow the same rules, so the whole table runs once for each of them.
    for (const bool text : {true, false}) {
        for (const StepperCase &c : cases) {
            SCOPED_TRACE(std::string(text ? "text: " : "image: ") + c.name);
            // Each conditional below picks the field itself, not a copy, so one assignment can
            // fill the inputs of either row.
            AppearancePanelInputs inputs;
            (text ? inputs.textScale : inputs.imageScale) = c.value;
            (text ? inputs.defaultTextScale : inputs.defaultImageScale) = c.boardDefault;
            // The other row's values must not leak into this one.
            (text ? inputs.imageScale : inputs.textScale) = 2.0;
            AppearancePanel &panel = show(inputs);
            AppearanceStepper *row = text ? panel.textScaleRow() : panel.imageScaleRow();
            const QString signal = QLatin1String(text ? "textScale" : "imageScale");
            EXPECT_EQ(row->valueLabel()->text(), c.text);
            EXPECT_EQ(row->minusButton()->isEnabled(), c.minus.has_value());
            // Plus is enabled in every case of this table, even at the top of the range, so each
            // case needs a plus value; it is read without a check below.
            EXPECT_TRUE(row->plusButton()->isEnabled());
            EXPECT_EQ(row->resetButton()->isEnabled(), c.resets);
            // A disabled button gives no report and skips the block, which is why the enabled
            // states are checked separately above.
            if (const auto report = press(row->minusButton())) {
                EXPECT_EQ(report->signal, signal);
                EXPECT_DOUBLE_EQ(report->value.toDouble(), *c.minus);
            }
            // This press starts again from the given value and not from the result of minus: for
            // 1.25 the reports are 1.2 and then 1.4, not 1.2 and then 1.3.
            if (const auto report = press(row->plusButton())) {
                EXPECT_EQ(report->signal, signal);
                EXPECT_DOUBLE_EQ(report->value.toDouble(), *c.plus);
            }
            if (const auto report = press(row->resetButton())) {
                EXPECT_EQ(report->signal, signal);
                // Validity is checked and not the number, because an invalid QVariant would also
                // read as 0.0.
                EXPECT_FALSE(report->value.isValid());
            }
        }
    }
}

TEST_F(AppearancePanelTest, BorderWidthStepsByWholePixelsFromZeroToSix)
{
    // Unlike the scale rows, this one disables plus at its upper end. A width of 0 is a value of
    // its own, so reset is enabled there. For 2.5 only the shown text drops the fraction: the
    // steps count from the full value and give 1.5 and 3.5.
    const StepperCase cases[] = {
        {"absent", std::nullopt, 2, QStringLiteral("Default (2px)"), 1.0, 3.0, false},
        {"none", 0.0, 2, QStringLiteral("0px"), std::nullopt, 1.0, true},
        {"widest", 6.0, 2, QStringLiteral("6px"), 5.0, std::nullopt, true},
        {"fraction is dropped", 2.5, 2, QStringLiteral("2px"), 1.5, 3.5, true},
    };
    for (const StepperCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The width is the only input given; the "2px" of the absent case is the panel's own
        // default.
        AppearancePanel &panel = show({.borderWidth = c.value});
        AppearanceStepper *row = panel.borderWidthRow();
        EXPECT_EQ(row->valueLabel()->text(), c.text);
        EXPECT_EQ(row->minusButton()->isEnabled(), c.minus.has_value());
        EXPECT_EQ(row->plusButton()->isEnabled(), c.plus.has_value());
        EXPECT_EQ(row->resetButton()->isEnabled(), c.resets);
        if (const auto report = press(row->minusButton())) {
            EXPECT_EQ(report->signal, u"borderWidth");
            EXPECT_DOUBLE_EQ(report->value.toDouble(), *c.minus);
        }
        if (const auto report = press(row->plusButton())) {
            EXPECT_EQ(report->signal, u"borderWidth");
            EXPECT_DOUBLE_EQ(report->value.toDouble(), *c.plus);
        }
        if (const auto report = press(row->resetButton())) {
            EXPECT_EQ(report->signal, u"borderWidth");
            EXPECT_FALSE(report->value.isValid());
        }
    }
}

// The marked options of a colour section: "Default", a swatch's hex text or a gradient's key.
QStringList markedOptions(const std::vector<AppearanceSwatch *> &options)
{
    QStringList marked;
    // Every marked option is collected in panel order, so comparing the list also catches a second
    // mark or a missing one.
    for (const AppearanceSwatch *swatch : options) {
        if (!swatch->isMarked())
            continue;
        // "Default" is a fixed word here, but a gradient is named by its tooltip, which follows
        // the language. Expected names such as "Rainbow" therefore rely on the fixture's English
        // scope.
        if (swatch->kind() == AppearanceSwatch::Kind::defaultOption)
            marked << QStringLiteral("Default");
        else if (swatch->kind() == AppearanceSwatch::Kind::gradient)
            marked << swatch->toolTip();
        else
            marked << swatch->hex();
    }
    return marked;
}

TEST_F(AppearancePanelTest, BackgroundMarksFollowColourAndGradientCategory)
{
    struct Case {
        std::optional<QString> background;
        WordCategory category;
        QStringList marked;
    };
    // A colour wins over the category: white with rainbow marks only white. Without a colour,
    // rainbow and candy mark their gradient, while noun and folder fall back to "Default". Hex
    // texts are compared exactly, so "#e0e0e0" does not mark the "#E0E0E0" swatch, and a colour
    // outside the palette marks nothing.
    const Case cases[] = {
        {std::nullopt, WordCategory::noun, {QStringLiteral("Default")}},
        {std::nullopt, WordCategory::folder, {QStringLiteral("Default")}},
        {std::nullopt, WordCategory::rainbow, {QStringLiteral("Rainbow")}},
        {std::nullopt, WordCategory::candy, {QStringLiteral("Candy")}},
        {QStringLiteral("#FFFFFF"), WordCategory::rainbow, {QStringLiteral("#FFFFFF")}},
        // An empty text is no colour for "Default" but still a colour for the gradient.
        {QString(), WordCategory::rainbow, {}},
        {QString(), WordCategory::noun, {QStringLiteral("Default")}},
        {QStringLiteral("#E0E0E0"), WordCategory::noun, {QStringLiteral("#E0E0E0")}},
        {QStringLiteral("#e0e0e0"), WordCategory::noun, {}},
        {QStringLiteral("#123456"), WordCategory::verb, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.background.value_or(QStringLiteral("(absent)")).toStdString() + " " +
                     std::to_string(int(c.category)));
        AppearancePanel &panel = show({.backgroundColor = c.background, .category = c.category});
        EXPECT_EQ(markedOptions(panel.backgroundOptions()), c.marked);
    }
}

TEST_F(AppearancePanelTest, TextAndBorderColoursMarkOnlyAnExactMatchAndDefaultOnlyWhenAbsent)
{
    struct Case {
        std::optional<QString> color;
        QStringList marked;
    };
    // An empty text counts as present and matches no swatch, so nothing is marked. The background
    // section differs: there an empty text can still mark "Default".
    const Case textCases[] = {
        {std::nullopt, {QStringLiteral("Default")}},
        {QStringLiteral("#B71C1C"), {QStringLiteral("#B71C1C")}},
        {QStringLiteral("#b71c1c"), {}},
        {QString(), {}},
    };
    const Case borderCases[] = {
        {std::nullopt, {QStringLiteral("Default")}},
        {QStringLiteral("#616161"), {QStringLiteral("#616161")}},
        {QStringLiteral("#fbc02d"), {}},
        {QString(), {}},
    };
    for (const Case &c : textCases) {
        SCOPED_TRACE(c.color.value_or(QStringLiteral("(absent)")).toStdString());
        // The border gets a fixed colour of its own, so a mix-up of the two inputs would show as a
        // wrong mark. The loop below does the same the other way round.
        AppearancePanel &panel = show({.textColor = c.color, .borderColor = QStringLiteral("#000000")});
        EXPECT_EQ(markedOptions(panel.textColorOptions()), c.marked);
    }
    for (const Case &c : borderCases) {
        SCOPED_TRACE(c.color.value_or(QStringLiteral("(absent)")).toStdString());
        AppearancePanel &panel = show({.textColor = QStringLiteral("#000000"), .borderColor = c.color});
        EXPECT_EQ(markedOptions(panel.borderColorOptions()), c.marked);
    }
}

TEST_F(AppearancePanelTest, SwatchSymbolsContrastWithTheirColour)
{
    struct Case {
        const char *name;
        std::optional<QString> textColor;
        std::optional<QString> borderColor;
        // An index into the section's options, where 0 is "Default" and the palette begins at 1.
        int textOption;
        SwatchSymbol textSymbol;
        int borderOption;
        SwatchSymbol borderSymbol;
        // One ink is expected for both swatches of a case, so a case must pair a text and a border
        // colour that need the same one.
        Argb ink;
    };
    // Text option 2 is white, option 1 "#2D3436"; border option 2 is white, 1 black.
    const Case cases[] = {
        {"white, unmarked", std::nullopt, std::nullopt, 2, SwatchSymbol::letter, 2, SwatchSymbol::none, 0xFF000000},
        {"white, marked", QStringLiteral("#FFFFFF"), QStringLiteral("#FFFFFF"), 2, SwatchSymbol::check, 2,
         SwatchSymbol::check, 0xFF000000},
        {"dark, unmarked", std::nullopt, std::nullopt, 1, SwatchSymbol::letter, 1, SwatchSymbol::none, 0xFFFFFFFF},
        {"dark, marked", QStringLiteral("#2D3436"), QStringLiteral("#000000"), 1, SwatchSymbol::check, 1,
         SwatchSymbol::check, 0xFFFFFFFF},
        // Near the middle: dark orange (luminance about 0.23) and mustard (0.48) take white,
        // gold (0.58) black.
        {"dark orange, mustard", std::nullopt, std::nullopt, 9, SwatchSymbol::letter, 18, SwatchSymbol::none,
         0xFFFFFFFF},
        {"gold, marked", QStringLiteral("#FFFFFF"), QStringLiteral("#FBC02D"), 2, SwatchSymbol::check, 17,
         SwatchSymbol::check, 0xFF000000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AppearancePanel &panel = show({.textColor = c.textColor, .borderColor = c.borderColor});
        const AppearanceSwatch *text = panel.textColorOptions().at(std::size_t(c.textOption));
        const AppearanceSwatch *border = panel.borderColorOptions().at(std::size_t(c.borderOption));
        // An unmarked text swatch shows a letter and an unmarked border swatch nothing; marking
        // either turns its symbol into a check. The ink depends on the swatch's colour and is the
        // same in both states.
        EXPECT_EQ(text->symbol(), c.textSymbol);
        EXPECT_EQ(text->ink(), c.ink);
        EXPECT_EQ(border->symbol(), c.borderSymbol);
        EXPECT_EQ(border->ink(), c.ink);
    }
    // The marked plain background takes the dark check, a marked gradient the white one.
    AppearancePanel &white = show({.backgroundColor = QStringLiteral("#FFFFFF")});
    // Index 1 is the first plain colour after "Default".
    EXPECT_EQ(white.backgroundOptions().at(1)->symbol(), SwatchSymbol::check);
    EXPECT_EQ(white.backgroundOptions().at(1)->ink(), Argb(0xFF2D3436));
    // This call deletes the panel that `white` refers to, so its checks have to come before.
    AppearancePanel &rainbow = show({.category = WordCategory::rainbow});
    // Skips "Default" and all plain colours to reach the first gradient. Taking the size from the
    // palette keeps the index right when colours are added.
    const AppearanceSwatch *gradient = rainbow.backgroundOptions().at(1 + tileBackgroundColors.size());
    EXPECT_EQ(gradient->symbol(), SwatchSymbol::check);
    EXPECT_EQ(gradient->ink(), Argb(0xFFFFFFFF));
}

TEST_F(AppearancePanelTest, ShapeAndDisplayChipsMarkTheGivenValue)
{
    AppearancePanel &panel = show({.tileShape = TileShape::ellipse});
    // These stop the test on a wrong count, since the loops below index the chips without a bounds
    // check.
    ASSERT_EQ(panel.shapeChips().size(), 5U);
    ASSERT_EQ(panel.displayChips().size(), 4U);
    const TileShape order[] = {TileShape::rounded, TileShape::square, TileShape::circle, TileShape::ellipse,
                               TileShape::folder};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(panel.shapeChips()[i]->shape(), order[i]);
        EXPECT_EQ(panel.shapeChips()[i]->isMarked(), order[i] == TileShape::ellipse) << i;
    }
    // Absent display mode marks "Default" alone.
    EXPECT_TRUE(panel.displayChips()[0]->isMarked());
    for (std::size_t i = 1; i < 4; ++i)
        EXPECT_FALSE(panel.displayChips()[i]->isMarked()) << i;

    // setInputs() replaces the inputs as a whole on the same panel. Fields not named return to
    // their defaults, so the next call with only a shape also drops the display mode set here.
    panel.setInputs({.tileShape = TileShape::folder, .displayMode = TileDisplayMode::wordOnly});
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(panel.shapeChips()[i]->isMarked(), i == 4) << i;
    // The folder sample keeps its folder icon instead of the check.
    EXPECT_FALSE(panel.shapeChips()[4]->showsCheck());
    panel.setInputs({.tileShape = TileShape::circle});
    EXPECT_TRUE(panel.shapeChips()[2]->showsCheck());
    // Index 2 is the word-only chip, after "Default" and picture with word.
    panel.setInputs({.displayMode = TileDisplayMode::wordOnly});
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(panel.displayChips()[i]->isMarked(), i == 2) << i;
}

TEST_F(AppearancePanelTest, EveryOptionReportsItsOwnValueOnceAndLeavesTheMarksToTheHost)
{
    // The rounded shape and the white background start out marked, so the clicks below also cover
    // options that are already chosen: these must report too.
    AppearancePanel &panel = show({.tileShape = TileShape::rounded,
                                   .backgroundColor = QStringLiteral("#FFFFFF"),
                                   .category = WordCategory::verb});
    struct Expected {
        AppearanceOption *option;
        const char *signal;
        QVariant value;
    };
    // The colour entries are built from the palette tables themselves, so a colour or gradient
    // added there is tested without a change here.
    std::vector<Expected> expected;
    const TileShape shapes[] = {TileShape::rounded, TileShape::square, TileShape::circle, TileShape::ellipse,
                                TileShape::folder};
    for (std::size_t i = 0; i < 5; ++i)
        expected.push_back({panel.shapeChips()[i], "shape", int(shapes[i])});
    expected.push_back({panel.displayChips()[0], "displayMode", QVariant()});
    expected.push_back({panel.displayChips()[1], "displayMode", int(TileDisplayMode::pictureAndWord)});
    expected.push_back({panel.displayChips()[2], "displayMode", int(TileDisplayMode::wordOnly)});
    expected.push_back({panel.displayChips()[3], "displayMode", int(TileDisplayMode::pictureOnly)});
    const auto &backgrounds = panel.backgroundOptions();
    // Fixes the layout that the index sums below depend on: "Default", then the plain colours,
    // then the gradients.
    ASSERT_EQ(backgrounds.size(), 1 + tileBackgroundColors.size() + tileGradients.size());
    // The background's "Default" has a signal of its own without a value, while the text and
    // border sections send their usual signal with an absent colour.
    expected.push_back({backgrounds[0], "backgroundDefault", QVariant()});
    for (std::size_t i = 0; i < tileBackgroundColors.size(); ++i)
        expected.push_back({backgrounds[1 + i], "background", QString::fromLatin1(tileBackgroundColors[i].hex)});
    for (std::size_t i = 0; i < tileGradients.size(); ++i)
        expected.push_back(
            {backgrounds[1 + tileBackgroundColors.size() + i], "gradient", int(tileGradients[i].category)});
    ASSERT_EQ(panel.textColorOptions().size(), 1 + tileTextColors.size());
    expected.push_back({panel.textColorOptions()[0], "textColor", QVariant()});
    for (std::size_t i = 0; i < tileTextColors.size(); ++i)
        expected.push_back({panel.textColorOptions()[1 + i], "textColor", QString::fromLatin1(tileTextColors[i].hex)});
    ASSERT_EQ(panel.borderColorOptions().size(), 1 + tileBorderColors.size());
    expected.push_back({panel.borderColorOptions()[0], "borderColor", QVariant()});
    for (std::size_t i = 0; i < tileBorderColors.size(); ++i)
        expected.push_back(
            {panel.borderColorOptions()[1 + i], "borderColor", QString::fromLatin1(tileBorderColors[i].hex)});

    for (const Expected &e : expected) {
        // Names the option in a failure message: by its tooltip if it has one, otherwise by its
        // text.
        SCOPED_TRACE(e.option->toolTip().isEmpty() ? e.option->text().toStdString()
                                                   : e.option->toolTip().toStdString());
        const bool wasMarked = e.option->isMarked();
        e.option->click();
        const auto report = takeOnlyReport();
        // Has to stop the test here, because the report is read through the optional on the next
        // lines.
        ASSERT_TRUE(report);
        EXPECT_EQ(report->signal, QLatin1String(e.signal));
        EXPECT_EQ(report->value, e.value);
        // The panel keeps no value: the mark waits for the host.
        EXPECT_EQ(e.option->isMarked(), wasMarked);
    }
    // After a click on every option the marks are still those of the inputs given at the start.
    EXPECT_TRUE(backgrounds[1]->isMarked());
    EXPECT_TRUE(panel.shapeChips()[0]->isMarked());
}

TEST_F(AppearancePanelTest, SectionsAndTooltipsNameEveryOption)
{
    AppearancePanel &panel = show({});
    // Listed in the order in which the sections stand in the panel, since the loop compares them
    // by index.
    const QString titles[] = {
        QStringLiteral("Shape"),        QStringLiteral("Text size"),        QStringLiteral("Image size"),
        QStringLiteral("Display"),      QStringLiteral("Background color"), QStringLiteral("Text color"),
        QStringLiteral("Border color"), QStringLiteral("Border width")};
    ASSERT_EQ(panel.sections().size(), 8U);
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(panel.sections()[i]->titleLabel()->text(), titles[i]);
        // Only the first section stands without a divider above it.
        EXPECT_EQ(panel.sections()[i]->hasDivider(), i > 0) << i;
    }
    struct Case {
        const std::vector<AppearanceSwatch *> *options;
        std::size_t index;
        QString tooltip;
    };
    // Samples from the palettes, by index with "Default" at 0. The first gradient, rainbow, stands
    // at 26 because 25 plain colours come before it, and candy at 30 is the fifth gradient.
    const Case cases[] = {
        {&panel.backgroundOptions(), 0, QStringLiteral("Default")},
        {&panel.backgroundOptions(), 16, QStringLiteral("Gray")},
        {&panel.backgroundOptions(), 26, QStringLiteral("Rainbow")},
        {&panel.backgroundOptions(), 30, QStringLiteral("Candy")},
        {&panel.textColorOptions(), 0, QStringLiteral("Default")},
        {&panel.textColorOptions(), 1, QStringLiteral("Dark")},
        {&panel.textColorOptions(), 11, QStringLiteral("Charcoal")},
        {&panel.borderColorOptions(), 3, QStringLiteral("Gray")},
        {&panel.borderColorOptions(), 5, QStringLiteral("Red")},
        {&panel.borderColorOptions(), 18, QStringLiteral("Mustard")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.options->at(c.index)->toolTip(), c.tooltip) << c.index;
    EXPECT_EQ(panel.textScaleRow()->resetButton()->toolTip(), u"Reset to default");
    EXPECT_EQ(panel.borderWidthRow()->resetButton()->toolTip(), u"Reset to default");
    const QString shapeNames[] = {QStringLiteral("Rounded"), QStringLiteral("Square"), QStringLiteral("Circle"),
                                  QStringLiteral("Ellipse"), QStringLiteral("Folder")};
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(panel.shapeChips()[i]->text(), shapeNames[i]);
    EXPECT_EQ(panel.displayChips()[1]->text(), u"Picture + word");

    // A change of language renames everything in place and keeps the values shown.
    panel.setInputs({.textScale = 1.25});
    // The scope is changed on the window while the panel exists, so its widgets have to take up
    // the new texts without being rebuilt.
    setLocalizationScope(&window, QLocale(QStringLiteral("he")));
    // Expected texts come from the Hebrew localization object and are not spelled out, so a
    // reworded translation does not break this test.
    const AppLocalizations &he = l10nFor(AppLanguage::he);
    EXPECT_EQ(panel.sections()[0]->titleLabel()->text(), he.appearanceShape());
    EXPECT_EQ(panel.backgroundOptions()[26]->toolTip(), he.tileColorRainbow());
    EXPECT_EQ(panel.shapeChips()[4]->text(), he.appearanceShapeFolder());
    // The own value 1.25 still reads 1.3 after the change, and the image row, which was given no
    // value, still shows its default of 1.0.
    EXPECT_EQ(panel.textScaleRow()->valueLabel()->text(), he.appearanceScaleValue(QStringLiteral("1.3")));
    EXPECT_EQ(panel.imageScaleRow()->valueLabel()->text(), he.appearanceDefaultScale(QStringLiteral("1.0")));
}

} // namespace
} // namespace kivoru
