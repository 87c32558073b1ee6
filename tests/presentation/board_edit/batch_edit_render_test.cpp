// The batch edit panel as it is drawn over a real store: beside the grid on a wide window and
// below it on a phone held upright, previewing a change on the selected tiles. Writes pictures
// to <build>/tests/batch_edit/.
#include "presentation/board_edit/batch_edit_panel.h"
#include "presentation/board_edit/board_edit_screen.h"

#include "data/providers/repository_providers.h"
#include "domain/repositories/tile_repository.h"
#include "presentation/board_edit/board_edit_grid_area.h"
#include "presentation/board_edit/edit_grid_selection_taps.h"
#include "presentation/board_settings/board_settings_fixture.h"
#include "presentation/theme/app_style.h"
#include "presentation/tile_edit/appearance_panel.h"

#include <QCoreApplication>
#include <QDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace kivoru {
namespace {

// Shared steps for the picture tests: open() stores a board with six tiles and shows the screen at
// a given size, previewing() selects three of them and draws unsaved changes, and save() writes
// the picture. open() has to come first, because previewing() works on the screen it creates.
class BatchEditRender : public test::BoardSettingsFixture {
protected:
    ~BatchEditRender() override
    {
        // The screen goes while the fixture's container still exists, and the event round lets
        // work it left queued run before the base class is torn down.
        screen.reset();
        test::processPendingEvents();
    }

    void open(const QSize &size)
    {
        add(test::namedBoard(QStringLiteral("b1"), QStringLiteral("Food"), {.gridColumns = 4, .gridRows = 3}));
        const QString words[] = {QStringLiteral("apple"), QStringLiteral("bread"), QStringLiteral("milk"),
                                 QStringLiteral("rice"),  QStringLiteral("soup"),  QStringLiteral("cheese")};
        // Fills the four columns row by row: t3 gets column 3, row 0, and t5 gets 5 % 4 = 1 and 5
        // / 4 = 1, so the last two tiles start the second row.
        for (int i = 0; i < 6; ++i)
            test::runWithin(container.read(tileRepositoryProvider)
                                ->createTile(TileEntity{.id = QStringLiteral("t%1").arg(i),
                                                        .boardId = QStringLiteral("b1"),
                                                        .wordHebrew = words[i],
                                                        .gridColumn = i % 4,
                                                        .gridRow = i / 4}));
        BoardEditScreenHooks hooks;
        hooks.go = [](QWidget *, const QString &) {};
        screen = std::make_unique<BoardEditScreen>(container, BoardEditScreenArguments{"b1", std::nullopt}, hooks);
        setLocalizationScope(screen.get(), QLocale(QStringLiteral("en")));
        AppStyle::applyTheme(screen.get(), AppTheme::light());
        screen->resize(size);
        screen->show();
        // The tiles reach the model asynchronously, so the screen is built only after all six have
        // arrived; selecting them by id needs them on the grid.
        ASSERT_TRUE(test::waitUntil([&] { return screen->model().tiles().size() == 6; }));
        screen->buildNow();
    }

    // Selects three tiles, opens the panel, previews a gradient and a larger text, and waits
    // for the slot to open fully.
    QImage previewing(double extent)
    {
        test::selectTilesByTaps(*screen->gridArea()->grid(),
                                {QStringLiteral("t0"), QStringLiteral("t2"), QStringLiteral("t5")});
        test::processPendingEvents();
        screen->model().openBatchEditPanel(screen->gridArea()->grid()->selection()->multiSelection());
        BatchEditPanel *panel = nullptr;
        // The extent must equal the expected value exactly, so a slot that is still growing does
        // not end the wait. The panel is looked up again on each poll.
        EXPECT_TRUE(test::waitUntil([&] {
            panel = screen->batchPanel();
            return panel && screen->gridArea()->slotExtent() == extent;
        }));
        // EXPECT_TRUE does not leave the function, so a missing panel returns a null image here
        // and the caller's isNull() check stops the test.
        if (!panel)
            return {};
        // The form's signals are emitted directly in place of picks on its controls. Nothing is
        // saved, so the picture shows previewed values.
        emit panel->form()->gradientSelected(WordCategory::verb);
        emit panel->form()->textScaleChanged(1.6);
        screen->buildNow();
        test::processPendingEvents();
        return screen->grab().toImage();
    }

    static void save(const QImage &image, const QString &name)
    {
        const QString directory = QCoreApplication::applicationDirPath() + QStringLiteral("/batch_edit");
        QDir().mkpath(directory);
        const QString path = QStringLiteral("%1/%2.png").arg(directory, name);
        EXPECT_TRUE(image.save(path)) << path.toStdString();
        std::printf("batch edit: %s\n", qPrintable(path));
    }

    std::unique_ptr<BoardEditScreen> screen;
};

TEST_F(BatchEditRender, BesideTheGridOnAWideWindow)
{
    open({1280, 800});
    const QImage image = previewing(320);
    ASSERT_FALSE(image.isNull());
    // geometry() is relative to the panel's parent, so it is shifted by the parent's origin before
    // it is compared with positions in the screen.
    const QRect panel = screen->batchPanel()->geometry().translated(
        screen->batchPanel()->parentWidget()->mapTo(screen.get(), QPoint(0, 0)));
    EXPECT_EQ(panel.left(), 0) << "the start edge of a left-to-right window";
    EXPECT_EQ(panel.width(), 320);
    const QRect grid =
        QRect(screen->gridArea()->grid()->mapTo(screen.get(), QPoint(0, 0)), screen->gridArea()->grid()->size());
    // QRect::right() is left + width - 1, here 319, so a grid that starts at 319 or later passes.
    EXPECT_GE(grid.left(), panel.right()) << "the grid gives the panel room";
    save(image, QStringLiteral("beside_grid"));
}

TEST_F(BatchEditRender, BelowTheGridOnAPhoneHeldUpright)
{
    open({390, 844});
    // Half the height is 422, which the cap cuts, so the slot is expected to open to 360.
    const QImage image = previewing(std::min(844 * 0.5, 360.0));
    ASSERT_FALSE(image.isNull());
    const QPoint panelTop = screen->batchPanel()->mapTo(screen.get(), QPoint(0, 0));
    const QRect grid =
        QRect(screen->gridArea()->grid()->mapTo(screen.get(), QPoint(0, 0)), screen->gridArea()->grid()->size());
    EXPECT_EQ(screen->batchPanel()->width(), screen->gridArea()->width()) << "as wide as the slot";
    EXPECT_GE(panelTop.y(), grid.bottom());
    save(image, QStringLiteral("below_grid_phone"));
}

} // namespace
} // namespace kivoru
