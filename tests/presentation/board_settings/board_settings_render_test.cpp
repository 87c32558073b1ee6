// The board settings as they are drawn: the editor's drawer with the full form, the home's
// drawer with the opening-board section alone, and the full page, in the three languages;
// writes pictures to <build>/tests/board_settings/.
#include "presentation/board_settings/board_settings_panel.h"
#include "presentation/board_settings/board_settings_screen.h"
#include "presentation/board_settings/translate_board_section.h"

#include "board_settings_fixture.h"
#include "core/theme/app_palette.h"
#include "presentation/theme/app_style.h"
#include "presentation/widgets/end_side_panel.h"
#include "presentation/widgets/settings_heading.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <cstdio>

namespace kivoru {
namespace {

using test::waitUntil;
using State = BoardSettingsPages::State;

void saveSettingsPicture(const QImage &image, const QString &name)
{
    const QString directory = QCoreApplication::applicationDirPath() + QStringLiteral("/board_settings");
    QDir().mkpath(directory);
    const QString path = QStringLiteral("%1/%2.png").arg(directory, name);
    EXPECT_TRUE(image.save(path)) << path.toStdString();
    std::printf("board settings: %s\n", qPrintable(path));
}

// How many pixels of the primary colour one column of the picture holds.
int primaryPixelsInColumn(const QImage &image, int x)
{
    const QColor primary = toQColor(kLightPalette.primary);
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        const QColor pixel = image.pixelColor(x, y);
        count += std::abs(pixel.red() - primary.red()) < 8 && std::abs(pixel.green() - primary.green()) < 8 &&
                         std::abs(pixel.blue() - primary.blue()) < 8
                     ? 1
                     : 0;
    }
    return count;
}

class BoardSettingsRender : public test::BoardSettingsFixture, public testing::WithParamInterface<const char *> {
protected:
    BoardSettingsRender()
    {
        const QString language = QString::fromLatin1(GetParam());
        setLocalizationScope(&window, QLocale(language));
        add(test::namedBoard(QStringLiteral("b1"),
                             language == u"en" ? QStringLiteral("Breakfast") : QStringLiteral("b1"),
                             {.gridColumns = 8,
                              .gridRows = 5,
                              .backgroundColor = QStringLiteral("#FFF8E1"),
                              .readingLinePosition = ReadingLinePosition::bottom,
                              .defaultTextScale = 1.4,
                              .visibleColumns = 6}));
        window.resize(1000, 760);
        window.setAutoFillBackground(true);
        window.show();
    }

    // The drawer over the window, drawn once the form is shown, with the scroll bar checked to
    // stand on the end side.
    void renderDrawer(bool openingBoardOnly, const QString &name)
    {
        auto *panel = new BoardSettingsPanel(container, QStringLiteral("b1"), openingBoardOnly, &window);
        QPointer<EndSidePanel> drawer = new EndSidePanel(&window, panel);
        ASSERT_TRUE(waitUntil([&] { return panel->pages()->state() == State::ready; }));
        QScrollBar *bar = panel->pages()->scrollArea()->verticalScrollBar();
        ASSERT_TRUE(waitUntil([&] { return bar->isVisible(); }));
        test::processPendingEvents();
        const QImage picture = window.grab().toImage();
        saveSettingsPicture(picture, name);
        const QRect surface = drawer->surfaceRect();
        const bool rightToLeft = window.layoutDirection() == Qt::RightToLeft;
        // Under the bar's track the thumb shows in the primary colour at the drawer's end edge.
        const int endColumn = rightToLeft ? surface.left() + 6 : surface.right() - 6;
        const int startColumn = rightToLeft ? surface.right() - 6 : surface.left() + 6;
        if (!openingBoardOnly) {
            EXPECT_GT(primaryPixelsInColumn(picture, endColumn), 30) << name.toStdString();
            EXPECT_EQ(primaryPixelsInColumn(picture, startColumn), 0) << name.toStdString();
        }
        drawer->dismiss();
        ASSERT_TRUE(waitUntil([&] { return drawer.isNull(); }));
    }
};

TEST_P(BoardSettingsRender, DrawersAndPage)
{
    const QString language = QString::fromLatin1(GetParam());
    renderDrawer(false, QStringLiteral("drawer_") + language);
    renderDrawer(true, QStringLiteral("drawer_opening_") + language);

    BoardSettingsScreenHooks hooks;
    hooks.go = [](QWidget *, const QString &) {};
    auto *screen = new BoardSettingsScreen(container, {.boardId = QStringLiteral("b1")}, hooks, &window);
    // Tall enough to show every row at once.
    screen->resize(900, 1900);
    screen->show();
    ASSERT_TRUE(waitUntil([&] { return screen->pages()->state() == State::ready; }));
    test::processPendingEvents();
    // An editable board's page ends with the translation section.
    EXPECT_TRUE(screen->pages()->form()->translationSlot()->isVisible());
    TranslateBoardSection *translation = screen->pages()->form()->translationSection();
    EXPECT_TRUE(waitUntil([&] { return translation->heading() && translation->heading()->isVisible(); }));
    saveSettingsPicture(screen->grab().toImage(), QStringLiteral("page_") + language);
    delete screen;
}

INSTANTIATE_TEST_SUITE_P(Languages, BoardSettingsRender, testing::Values("en", "he", "ar"),
                         [](const auto &info) { return std::string(info.param); });

} // namespace
} // namespace kivoru
