// The clip choice as it is drawn, at the width of a tile editor column, in the three interface
// languages: the shipped clips with one selected and its settings, and a filter that leaves
// none. Writes pictures to <build>/tests/animation_panel/.

#include "presentation/tile_edit/animation_panel_fixture.h"

#include "core/theme/app_palette.h"
#include "presentation/theme/app_style.h"
#include "presentation/widgets/segmented_choice.h"
#include "support/bounded_task.h"
#include "support/color_near.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>

namespace kivoru {
namespace {

using test::colorNear;
using test::processPendingEvents;
using test::waitUntil;

void saveClipPicture(const QImage &image, const QString &name)
{
    const QString directory = QCoreApplication::applicationDirPath() + QStringLiteral("/animation_panel");
    QDir().mkpath(directory);
    const QString path = QStringLiteral("%1/%2.png").arg(directory, name);
    EXPECT_TRUE(image.save(path)) << path.toStdString();
    std::printf("animation panel: %s\n", qPrintable(path));
}

class AnimationPanelRender : public test::AnimationPanelFixture, public testing::WithParamInterface<const char *> {
protected:
    void SetUp() override
    {
        language = QString::fromLatin1(GetParam());
        // The shipped list and its Hebrew words.
        AnimatedPictogramSet shipped;
        clips = test::valueWithin(shipped.load());
        AppStyle::applyTheme(&window, AppTheme::light());
        setLocalizationScope(&window, QLocale(language));
        window.setAutoFillBackground(true);
        window.resize(400, 460);
    }
    QImage picture()
    {
        processPendingEvents();
        return window.grab().toImage();
    }
    QString name(const char *what) const { return QStringLiteral("%1_%2").arg(QLatin1String(what), language); }

    QString language;
};

TEST_P(AnimationPanelRender, SelectedClipWithItsSettings)
{
    ASSERT_GE(clips->size(), 5u);
    const int selected = clips->at(1).id;
    open(selected, QStringLiteral("loop"));
    for (const ClipCell *cell : panel->clipCells())
        ASSERT_TRUE(waitUntil([&] { return cell->posterStatus() != PictureStatus::loading; }, 20000));
    const QImage shown = picture();
    saveClipPicture(shown, name("selected"));

    // The selected cell's border is primary, another's is not.
    const ClipCell *marked = panel->clipCells().at(1);
    const ClipCell *other = panel->clipCells().at(0);
    const QColor primary = toQColor(colors(panel).primary);
    const auto borderAt = [&](const ClipCell *cell) {
        return shown.pixelColor(cell->mapTo(&window, QPoint(cell->width() / 2, 0)));
    };
    EXPECT_TRUE(colorNear(borderAt(marked), primary, 40));
    EXPECT_FALSE(colorNear(borderAt(other), primary, 40));
    // The first clip stands at the start side.
    const bool rightToLeft = language != u"en";
    EXPECT_EQ(other->mapTo(&window, QPoint()).x() > marked->mapTo(&window, QPoint()).x(), rightToLeft);

    QTest::keyClicks(panel->filterField(), QStringLiteral("zz"));
    const QImage none = picture();
    saveClipPicture(none, name("no_clips"));
    EXPECT_TRUE(panel->emptyLabel()->isVisible());
    EXPECT_TRUE(panel->settings()->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Languages, AnimationPanelRender, testing::Values("en", "he", "ar"),
                         [](const auto &info) { return std::string(info.param); });

} // namespace
} // namespace kivoru
