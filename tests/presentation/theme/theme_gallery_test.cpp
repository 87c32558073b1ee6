// Renders a sample of the shared controls in Hebrew, Arabic and English in both looks to PNG
// files beside the test program, for a person to look at, and checks the text machinery
// that the pictures rely on: the shipped fonts, Arabic shaping and right-to-left layout.
#include "core/theme/app_palette.h"
#include "presentation/theme/app_fonts.h"
#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/widgets/legal_links.h"
#include "presentation/widgets/section_action_pill.h"
#include "presentation/widgets/snack_bar.h"
#include "presentation/widgets/wrap_layout.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGlyphRun>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRawFont>
#include <QSet>
#include <QTextLayout>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace kivoru {
namespace {

// The lines run from 6 to 30 and the round 6-pixel pen adds 3 at either end, so the plus covers 3
// to 33 of the 36 pixels and its ends are not cut off.
QIcon plusIcon()
{
    QPixmap pixmap(36, 36);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(QPen(Qt::black, 6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(18, 6, 18, 30);
    p.drawLine(6, 18, 30, 18);
    return QIcon(pixmap);
}

// Word wrap lets long help texts grow downwards inside the fixed column width that renderGallery
// sets.
QLabel *styledLabel(const QString &text, const TextStyleSpec &style, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    AppStyle::setTextStyle(label, style);
    return label;
}

// Builds one column of sample controls whose texts come from the given locale. The scope is set on
// the column before the texts are looked up through it and before the first child is made; looked
// up earlier, they would not be in this column's language.
QWidget *languageColumn(const char *locale, const AppTheme &theme, QWidget *parent)
{
    auto *column = new QWidget(parent);
    setLocalizationScope(column, QLocale(QString::fromLatin1(locale)));
    const AppLocalizations &t = l10n(column);
    const AppPalette &p = theme.palette();
    auto *layout = new QVBoxLayout(column);
    layout->setSpacing(10);

    layout->addWidget(styledLabel(t.brandName(), theme.text.displayLarge.withColor(p.primary), column));
    layout->addWidget(styledLabel(t.pinLockSectionTitle(), theme.text.headlineMedium, column));
    layout->addWidget(styledLabel(t.pinLockSectionHelp(), theme.text.bodyLarge, column));
    // In Arabic the counts 3, 11 and 2 belong to different plural classes (few, many and two),
    // while in English all three are plain plurals, so one line shows several number forms side by
    // side.
    layout->addWidget(styledLabel(t.sharingBoardCount(3) + QStringLiteral(" · ") + t.sharingPatientCount(11) +
                                      QStringLiteral(" · ") + t.homeBoardsDeleted(2),
                                  theme.text.bodySmall.withColor(p.textSecondary), column));

    auto *filled = new QPushButton(t.pinLockSetCode(), column);
    AppStyle::setButtonVariant(filled, ButtonVariant::filled);
    auto *outlined = new QPushButton(t.pinLockChangeCode(), column);
    AppStyle::setButtonVariant(outlined, ButtonVariant::outlined);
    auto *text = new QPushButton(t.pinUnlockForgot(), column);
    AppStyle::setButtonVariant(text, ButtonVariant::text);
    auto *buttonRow = new QWidget(column);
    auto *buttons = new WrapLayout(buttonRow, 8, 8);
    for (QPushButton *button : {filled, outlined, text}) {
        // The buttons were created under the column, so they move to the row widget whose wrapping
        // layout places them.
        button->setParent(buttonRow);
        buttons->addWidget(button);
    }
    layout->addWidget(buttonRow);

    // One field stays empty to show its placeholder and the next holds text, so both states can be
    // compared in the picture.
    auto *field = new QLineEdit(column);
    field->setPlaceholderText(t.pinRecoveryEmailLabel());
    layout->addWidget(field);
    auto *filledField = new QLineEdit(t.commonPasswordLabel(), column);
    layout->addWidget(filledField);

    auto *card = new QWidget(column);
    AppStyle::markCard(card);
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(16, 16, 16, 16);
    cardLayout->addWidget(styledLabel(t.pinLockRemoveConfirmTitle(), theme.text.titleLarge, card));
    cardLayout->addWidget(styledLabel(t.pinLockRemoveConfirmText(), theme.text.bodyMedium, card));
    layout->addWidget(card);

    // The row is a bare layout, so the pills get the column as their parent, the widget this
    // layout ends up in. They show the plain, the active and the icon-only form.
    auto *pills = new QHBoxLayout;
    pills->addWidget(new SectionActionPill({.icon = plusIcon(), .label = t.pinLockSetCode()}, column));
    pills->addWidget(new SectionActionPill({.icon = plusIcon(), .label = t.pinLockShowCode(), .active = true}, column));
    pills->addWidget(
        new SectionActionPill({.icon = plusIcon(), .label = t.pinLockHideCode(), .iconOnly = true}, column));
    pills->addStretch();
    layout->addLayout(pills);

    layout->addWidget(new PrivacyPolicyLink(t.authNoAccount(), column));
    // Takes up the spare height, so a language with shorter texts keeps its controls at the top
    // instead of spreading them out.
    layout->addStretch();
    return column;
}

// Draws one flat sample per palette colour. RendersBothLooksInThreeLanguages looks for these exact
// pixel colours, so a swatch needs an area of plain background. Sixteen swatches of 40 pixels with
// 15 gaps of 4 take 700 pixels, well inside the window's 1440.
QWidget *swatches(const AppPalette &p, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setSpacing(4);
    for (Argb c :
         {p.primary, p.onPrimary, p.primaryDark, p.textPrimary, p.textSecondary, p.textMuted, p.surface,
          p.surfaceRaised, p.background, p.border, p.divider, p.error, p.success, p.warning, p.info, p.accent}) {
        auto *swatch = new QLabel(row);
        swatch->setFixedSize(40, 24);
        // The border outlines a swatch whose colour equals the background behind it. name() gives
        // the colour as #rrggbb without its alpha, so the swatch is painted opaque.
        swatch->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid %2;")
                                  .arg(toQColor(c).name(), toQColor(p.border).name()));
        layout->addWidget(swatch);
    }
    layout->addStretch();
    return row;
}

// Saves the picture for a person to look at, and gives it to the test as drawn (another run of
// the suite may be writing the same file).
QImage renderGallery(const AppTheme &theme, const QString &name)
{
    QWidget window;
    AppStyle::applyTheme(&window, theme);
    auto *grid = new QGridLayout(&window);
    // The swatches span the three grid columns in the top row, where the pixel search of the test
    // expects them; the language columns stand side by side in the row below.
    grid->addWidget(swatches(theme.palette(), &window), 0, 0, 1, 3);
    int column = 0;
    for (const char *locale : {"he", "ar", "en"}) {
        QWidget *c = languageColumn(locale, theme, &window);
        // Three columns of 460 make 1380, which leaves 60 of the window's 1440 pixels for margins
        // and spacing.
        c->setFixedWidth(460);
        grid->addWidget(c, 1, column++);
    }
    window.resize(1440, 980);
    window.show();
    // An hour is far longer than the test runs, so the message cannot time out before the picture
    // is taken.
    SnackBar::show(&window, lookupAppLocalizations(QStringLiteral("ar"))->errorTryAgain(), std::chrono::hours(1));
    // Handles the events that showing the window has queued, so that the picture is taken after
    // them.
    QCoreApplication::processEvents();

    const QString path =
        QCoreApplication::applicationDirPath() + QStringLiteral("/theme_gallery_") + name + QStringLiteral(".png");
    const QImage image = window.grab().toImage();
    image.save(path);
    std::printf("theme gallery: %s\n", qPrintable(path));
    return image;
}

// Draws the gallery once per look and checks the returned image rather than the saved file. Only
// colours are compared; how the controls look is left to the person who opens the pictures.
TEST(ThemeGallery, RendersBothLooksInThreeLanguages)
{
    for (const auto &[theme, name] : {std::pair{AppTheme::light(), QStringLiteral("light")},
                                      std::pair{AppTheme::darkHighContrast(), QStringLiteral("high_contrast")}}) {
        const QImage image = renderGallery(theme, name);
        ASSERT_FALSE(image.isNull()) << name.toStdString();
        // The corner shows the screen background of the look.
        EXPECT_EQ(image.pixelColor(2, image.height() - 2), toQColor(theme.scaffoldBackground));
        // The swatch row at the top shows every colour of the look's palette.
        const AppPalette &p = theme.palette();
        // Collects the distinct colours of the top 80 pixel rows, enough for the 24-pixel swatches
        // and the margin above them. A set makes the lookups below independent of where a swatch
        // stands.
        QSet<QRgb> shown;
        for (int y = 0; y < std::min(image.height(), 80); ++y)
            for (int x = 0; x < image.width(); ++x)
                shown.insert(image.pixel(x, y));
        for (Argb c : {p.primary, p.onPrimary, p.primaryDark, p.textPrimary, p.textSecondary, p.textMuted, p.surface,
                       p.surfaceRaised, p.background, p.error, p.success, p.warning, p.info, p.accent})
            EXPECT_TRUE(shown.contains(toQColor(c).rgb())) << name.toStdString() << " lacks " << std::hex << c;
    }
}

// The first checks name the families outright; the loop then takes each family the application
// asks for and expects it among the loaded ones. A family that was not loaded would not fail at
// run time: Qt would quietly use another font.
TEST(AppFonts, TheShippedFamiliesAreRegistered)
{
    const QStringList families = loadAppFonts();
    EXPECT_TRUE(families.contains(QStringLiteral("Heebo"))) << families.join(u',').toStdString();
    EXPECT_TRUE(families.contains(QStringLiteral("Noto Sans Arabic")));
    EXPECT_TRUE(families.contains(QStringLiteral("Noto Sans Hebrew")));
    for (const QString &family : appFontFamilies())
        EXPECT_TRUE(families.contains(family)) << family.toStdString();
}

// Shapes the text as a single line and returns its glyph runs. A run has one font, so text that
// needs a fallback font comes back as several runs, which is how the tests see which font drew
// what. The fonts are loaded first, because a family that is not yet registered cannot be matched.
QList<QGlyphRun> layOut(const QString &text, Qt::LayoutDirection direction)
{
    loadAppFonts();
    QTextLayout layout(text, appFont(AppTextScale{}.bodyLarge));
    QTextOption option;
    option.setTextDirection(direction);
    layout.setTextOption(option);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    return layout.glyphRuns();
}

// Passes when at least one run uses the Arabic family and at least one of its glyphs is a joined
// form. Requiring this of all glyphs would be wrong: the alef that opens the second word keeps its
// isolated form even in shaped text.
TEST(TextShaping, ArabicFallsBackToNotoAndIsJoined)
{
    const QString word = QStringLiteral("سياسة الخصوصية");
    const QList<QGlyphRun> runs = layOut(word, Qt::RightToLeft);
    ASSERT_FALSE(runs.isEmpty());
    bool sawArabicFont = false;
    bool shaped = false;
    for (const QGlyphRun &run : runs) {
        // Runs in another font are passed over, since the space between the words may be drawn
        // from a different family.
        const QRawFont font = run.rawFont();
        if (font.familyName() != u"Noto Sans Arabic")
            continue;
        sawArabicFont = true;
        // Unshaped text would use each letter's isolated glyph from the character map;
        // joined text uses initial, medial and final forms instead.
        const QList<quint32> isolated = font.glyphIndexesForString(word);
        for (quint32 glyph : run.glyphIndexes()) {
            if (!isolated.contains(glyph))
                shaped = true;
        }
    }
    EXPECT_TRUE(sawArabicFont);
    EXPECT_TRUE(shaped);
}

// The text carries vowel marks, which may need another font than the letters. Either Hebrew family
// is therefore accepted for a run, but a third one means that a font from outside the shipped pair
// was picked.
TEST(TextShaping, HebrewUsesHeeboAndVowelMarksHaveAFont)
{
    const QList<QGlyphRun> runs = layOut(QStringLiteral("קִיבוֹרוּ"), Qt::RightToLeft);
    ASSERT_FALSE(runs.isEmpty());
    for (const QGlyphRun &run : runs) {
        EXPECT_TRUE(run.rawFont().familyName() == u"Heebo" || run.rawFont().familyName() == u"Noto Sans Hebrew")
            << run.rawFont().familyName().toStdString();
        // Glyph 0 is the missing-glyph box.
        EXPECT_FALSE(run.glyphIndexes().contains(0u));
    }
}

// A label's text starts at the right edge in a Hebrew or Arabic scope, at the left in an
// English one.
TEST(TextDirection, LabelsFollowTheScope)
{
    loadAppFonts();
    for (const auto &[locale, text, inkOnRight] :
         {std::tuple{"he", QStringLiteral("קוד נעילה"), true}, std::tuple{"ar", QStringLiteral("رمز القفل"), true},
          std::tuple{"en", QStringLiteral("Lock code"), false}}) {
        SCOPED_TRACE(locale);
        QWidget window;
        AppStyle::applyTheme(&window, AppTheme::light());
        setLocalizationScope(&window, QLocale(QString::fromLatin1(locale)));
        // No alignment is set: a label's default alignment is mirrored with the layout direction,
        // and that is what puts the text at the right edge.
        auto *label = new QLabel(text, &window);
        // The label fills the whole 600-pixel window, so 300 is the middle for the checks below.
        label->setGeometry(0, 0, 600, 40);
        window.resize(600, 40);
        const QImage image = window.grab().toImage();
        const QColor background = toQColor(AppTheme::light().scaffoldBackground);
        // Both limits start beyond the opposite edge, so the first pixel that differs from the
        // background sets them both. If right is still -1 afterwards, nothing was drawn.
        int left = image.width();
        int right = -1;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixelColor(x, y) != background) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        }
        ASSERT_GE(right, 0) << "nothing drawn";
        // The far end of the ink must also stay within its half: text at the right has its
        // leftmost pixel beyond 300. The samples therefore have to be shorter than half the
        // window.
        if (inkOnRight)
            EXPECT_GT(left, 300);
        else
            EXPECT_LT(right, 300);
    }
}

} // namespace
} // namespace kivoru
