// The appearance panel as it is drawn, at the width of a tile editor column, in the three
// languages: once with every value left to the defaults and once with a value of its own in
// every section; writes pictures to <build>/tests/appearance_panel/.
#include "presentation/tile_edit/appearance_panel.h"

#include "core/theme/app_palette.h"
#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/tile_edit/tile_edit_section.h"

#include <QCoreApplication>
#include <QDir>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <cstdio>

namespace kivoru {
namespace {

void saveAppearancePicture(const QImage &image, const QString &name)
{
    const QString directory = QCoreApplication::applicationDirPath() + QStringLiteral("/appearance_panel");
    QDir().mkpath(directory);
    const QString path = QStringLiteral("%1/%2.png").arg(directory, name);
    EXPECT_TRUE(image.save(path)) << path.toStdString();
    std::printf("appearance panel: %s\n", qPrintable(path));
}

class AppearancePanelRender : public testing::TestWithParam<const char *> {};

TEST_P(AppearancePanelRender, DefaultsAndOwnValues)
{
    const QString language = QString::fromLatin1(GetParam());
    struct Look {
        const char *name;
        AppearancePanelInputs inputs;
    };
    const Look looks[] = {
        {"defaults", {.defaultTextScale = 1.0, .defaultImageScale = 1.25}},
        {"own",
         {.tileShape = TileShape::circle,
          .textColor = QStringLiteral("#FFFFFF"),
          .borderColor = QStringLiteral("#D32F2F"),
          .borderWidth = 4,
          .category = WordCategory::rainbow,
          .displayMode = TileDisplayMode::pictureOnly,
          .textScale = 1.25,
          .imageScale = 0.3}},
        {"folder", {.tileShape = TileShape::folder, .backgroundColor = QStringLiteral("#90CAF9"), .borderWidth = 6}},
    };
    for (const Look &look : looks) {
        QWidget window;
        setLocalizationScope(&window, QLocale(language));
        window.setAutoFillBackground(true);
        // A tile editor column on a desktop window; tall enough to show every section but the
        // last few, so that the scroll bar has a thumb.
        window.resize(400, 1200);
        auto *panel = new AppearancePanel(look.inputs, &window);
        panel->setGeometry(window.rect());
        window.show();
        QCoreApplication::processEvents();
        saveAppearancePicture(window.grab().toImage(), QStringLiteral("%1_%2").arg(QLatin1String(look.name), language));
        // And the whole scrolled content, the last sections included.
        saveAppearancePicture(panel->widget()->grab().toImage(),
                              QStringLiteral("%1_%2_content").arg(QLatin1String(look.name), language));

        // The bar always shows, at the end side of the reading direction.
        const QScrollBar *bar = panel->verticalScrollBar();
        ASSERT_TRUE(bar->isVisible());
        const QRect barBox(bar->mapTo(panel, QPoint(0, 0)), bar->size());
        if (language == u"en")
            EXPECT_GT(barBox.left(), panel->width() / 2);
        else
            EXPECT_LT(barBox.right(), panel->width() / 2);
        // The sections stand one under the other in their order.
        for (std::size_t i = 1; i < panel->sections().size(); ++i)
            EXPECT_GT(panel->sections()[i]->y(), panel->sections()[i - 1]->y()) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, AppearancePanelRender, testing::Values("en", "he", "ar"),
                         [](const auto &info) { return std::string(info.param); });

TEST(TileEditSection, FillIsTheBorderColourOrTheHighContrastDivider)
{
    QWidget plain;
    EXPECT_EQ(TileEditSection::fill(&plain), kLightPalette.border);
    QWidget themed;
    AppStyle::applyTheme(&themed, AppTheme::darkHighContrast());
    QWidget inside(&themed);
    EXPECT_EQ(TileEditSection::fill(&inside), withAlpha(kHighContrastPalette.divider, 90));
}

TEST(AppearancePanelRenderHighContrast, OwnValuesOnTheDarkLook)
{
    QWidget window;
    setLocalizationScope(&window, QLocale(QStringLiteral("en")));
    AppStyle::applyTheme(&window, AppTheme::darkHighContrast());
    window.setAutoFillBackground(true);
    window.resize(400, 1200);
    auto *panel = new AppearancePanel({.tileShape = TileShape::square,
                                       .backgroundColor = QStringLiteral("#FFE082"),
                                       .textColor = QStringLiteral("#2D3436"),
                                       .borderColor = QStringLiteral("#000000"),
                                       .displayMode = TileDisplayMode::wordOnly,
                                       .textScale = 5.0},
                                      &window);
    panel->setGeometry(window.rect());
    window.show();
    QCoreApplication::processEvents();
    const QImage picture = window.grab().toImage();
    saveAppearancePicture(picture, QStringLiteral("own_high_contrast_en"));
    // The dark look reaches the panel: its corner is painted in the look's background.
    const QColor corner = picture.pixelColor(2, 2);
    EXPECT_LT(corner.lightness(), 60);
}

} // namespace
} // namespace kivoru
