// Renders the tile action dialogs and the editor's action box and saves the pictures in
// "tile_action" beside the test program, for a person to look at: the action picker of a
// navigation tile, the board picker with controllers' sections and then a search, and the action
// box for a board, a website and the camera, in Hebrew, Arabic and English. The checks are those
// the pictures show at a glance: the board rows' swatch stands at the reading start.

#include "presentation/home/home_providers.h"
#include "presentation/home/remote_controller_label_notifier.h"
#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/tile_edit/action_picker_dialog.h"
#include "presentation/tile_edit/board_picker_dialog.h"
#include "presentation/tile_edit/tile_action_section.h"
#include "presentation/widgets/dialog_barrier.h"
#include "support/application_state_guard.h"
#include "support/boards.h"
#include "support/event_loop.h"
#include "support/in_memory_preferences.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cstdio>

namespace kivoru {
namespace {

using test::processPendingEvents;

// Boards differ here only in id, name, colour and template flag; the rest comes from sharedBoard.
// An empty colour is allowed, as the pack board below has one.
BoardEntityPtr renderBoard(const QString &id, const QString &name, const QString &color, bool isTemplate = false)
{
    return test::sharedBoard(id, {.name = name, .backgroundColor = color, .isTemplate = isTemplate});
}

class TileActionRender : public testing::TestWithParam<const char *> {
protected:
    // The layout direction belongs to the whole application, so it is set before any dialog is
    // built. The locale and theme are set on the window, which is the parent of the dialogs opened
    // later.
    TileActionRender()
    {
        const bool rightToLeft = language() != QStringLiteral("en");
        QGuiApplication::setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        AppStyle::applyTheme(&window, AppTheme::light());
        setLocalizationScope(&window, QLocale(language()));
        window.setAutoFillBackground(true);
        window.resize(720, 760);
    }
    ~TileActionRender() override
    {
        // The barriers are deleted while the window is still whole, and the events this leaves
        // behind are then handled before the window member itself is destroyed.
        for (QWidget *child : window.findChildren<DialogBarrier *>(Qt::FindDirectChildrenOnly))
            delete child;
        processPendingEvents();
    }

    QString language() const { return QString::fromLatin1(GetParam()); }
    QImage save(const QString &name)
    {
        // Work handled in one pass can queue more for the next, so several passes run before the
        // window is drawn.
        for (int turn = 0; turn < 3; ++turn)
            processPendingEvents();
        const QImage image = window.grab().toImage();
        const QString directory = QCoreApplication::applicationDirPath() + QStringLiteral("/tile_action");
        QDir().mkpath(directory);
        // For the name "action_picker" and the language "he" the file is action_picker_he.png, so
        // the three languages do not overwrite each other.
        const QString path = QStringLiteral("%1/%2_%3.png").arg(directory, name, language());
        EXPECT_TRUE(image.save(path)) << path.toStdString();
        std::printf("tile action: %s\n", qPrintable(path));
        return image;
    }

    // Declared before the window, so it is built before the constructor body changes the
    // application and destroyed after the window has gone.
    test::ApplicationStateGuard restore;
    QWidget window;
};

TEST_P(TileActionRender, ActionPicker)
{
    window.show();
    auto *dialog = new ActionPickerDialog(TileAction::navigate, QString::fromUtf8("גן החיות"), &window);
    DialogBarrier::open(&window, dialog, {.maxWidth = ActionPickerDialog::kMaxWidth, .inset = 20});
    save(QStringLiteral("action_picker"));
    // The panel may be narrower than the limit it was opened with, but not wider.
    EXPECT_LE(DialogBarrier::of(dialog)->panel()->width(), ActionPickerDialog::kMaxWidth);
}

TEST_P(TileActionRender, BoardPicker)
{
    using Boards = AsyncValue<BoardList>;
    // The overrides hand the dialog ready values. Boards are given in five groups: the user's, the
    // pack's, the templates and one for each of the two controllers. The special boards are empty.
    ProviderContainer container{{
        userBoardsProvider.overrideWithValue(
            Boards::data({renderBoard("b1", QString::fromUtf8("ארוחת בוקר"), "#FFE0B2"),
                          renderBoard("b2", QStringLiteral("Zoo animals and their long names"), "#C8E6C9")})),
        kivoruPackBoardsProvider.overrideWithValue(Boards::data({renderBoard("p1", QString::fromUtf8("رياضة"), "")})),
        specialBoardsProvider.overrideWithValue(Boards::data({})),
        templateBoardsProvider.overrideWithValue(
            Boards::data({renderBoard("t1", QStringLiteral("Template"), "#BBDEFB", true)})),
        receivedBoardsByControllerProvider.overrideWithValue(AsyncValue<ReceivedBoardsByController>::data({
            {QStringLiteral("c-2"), {renderBoard("r1", QStringLiteral("Fruit"), "#F8BBD0")}},
            {QStringLiteral("c-1"), {renderBoard("r2", QString::fromUtf8("משפחה"), "#D1C4E9")}},
        })),
        receivedControllerEmailsProvider.overrideWithValue({{QStringLiteral("c-2"), QStringLiteral("zoe@x.org")},
                                                            {QStringLiteral("c-1"), QStringLiteral("adam@y.org")}}),
        remoteControllerLabelProvider.overrideWith([](Ref &) {
            return std::make_shared<RemoteControllerLabelNotifier>(std::make_shared<test::InMemoryPreferences>());
        }),
        boardSearchResultsByQueryProvider.overrideWith(
            [](Ref &, const QString &) { return detail::readyTask<BoardList>({}); }),
    }};
    window.show();
    auto *dialog = new BoardPickerDialog(container,
                                         {.boardId = QStringLiteral("edited"),
                                          .selectedBoardId = QStringLiteral("b1"),
                                          .returnAfterTap = true,
                                          .showNavigationOptions = true},
                                         &window);
    DialogBarrier::open(&window, dialog, {.maxWidth = BoardPickerDialog::kMaxWidth, .inset = 20});
    // The picture is kept because the pixel read below must come from the same layout as the row
    // rectangles.
    const QImage sections = save(QStringLiteral("board_picker"));
    EXPECT_EQ(dialog->list()->sectionTitles().size(), 5);
    // The first board's swatch stands at the reading start of its row.
    BoardPickerList *list = dialog->list();
    // Row 1 has to be board b1, since the colour looked for below is its #FFE0B2.
    const QRect row = list->itemRect(1);
    // The point lies 32 pixels in from the reading start: from the left edge in English, from the
    // right edge in Hebrew and Arabic. Window coordinates match the picture's pixels at a device
    // pixel ratio of 1.
    const QPoint start = list->mapTo(
        &window, QPoint(language() == QStringLiteral("en") ? row.left() + 32 : row.right() - 32, row.center().y()));
    const QColor swatch(sections.pixel(start));
    // Both channels are needed. Plain white would pass for red, but its green of 255 is 31 away
    // from 224, over the tolerance of 24. Board b2's #C8E6C9 fails on red, 200 against 255.
    EXPECT_NEAR(swatch.red(), 0xFF, 24);
    EXPECT_NEAR(swatch.green(), 0xE0, 24);

    dialog->searchField()->setText(QStringLiteral("zo"));
    save(QStringLiteral("board_picker_search"));
    EXPECT_EQ(list->boardNames(), QStringList{QStringLiteral("Zoo animals and their long names")});
    // The container is local to this test and goes before the fixture's window does, so the dialog
    // that uses it is finished first.
    DialogBarrier::of(dialog)->finish();
}

TEST_P(TileActionRender, ActionBox)
{
    auto *column = new QVBoxLayout(&window);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(24);
    std::vector<std::shared_ptr<TileEditState>> states;
    const auto add = [&](TileEditState state) {
        // Both closures of a host share this one state, so what setState writes is what the next
        // call of state returns.
        auto held = std::make_shared<TileEditState>(std::move(state));
        states.push_back(held);
        TileActionHost host{.state = [held] { return *held; },
                            .setState = [held](TileEditState next) { *held = std::move(next); },
                            .isOpen = [] { return true; }};
        // No dialogs are scripted, because the test only draws the sections and clicks nothing.
        auto *section = new TileActionSection(std::move(host), {}, QStringLiteral("board"), std::nullopt);
        section->setFixedWidth(237);
        column->addWidget(section, 0, Qt::AlignHCenter);
    };
    TileEditState board;
    board.tileAction = TileAction::navigate;
    board.navigationBoardName = QString::fromUtf8("ארוחת בוקר עם כל המשפחה");
    add(board);
    TileEditState website;
    website.tileAction = TileAction::openUrl;
    website.websiteText = QStringLiteral("kivoru.org");
    add(website);
    TileEditState camera;
    camera.tileAction = TileAction::openCamera;
    add(camera);
    TileEditState app;
    app.tileAction = TileAction::openApp;
    add(app);
    // The stretch takes the spare height, so the four sections stay together at the top.
    column->addStretch(1);
    window.show();
    save(QStringLiteral("action_box"));
    QList<QLineEdit *> shownFields;
    // Fields are told apart by visibility, which holds only once the window is shown. Of the four
    // sections, the website's alone may show a field.
    for (QLineEdit *field : window.findChildren<QLineEdit *>())
        if (field->isVisible())
            shownFields.append(field);
    ASSERT_EQ(shownFields.size(), 1);
    EXPECT_EQ(shownFields.front()->text(), QStringLiteral("kivoru.org"));
    // An address reads from left to right even in the Hebrew and Arabic runs, where the
    // application's direction is the opposite.
    EXPECT_EQ(shownFields.front()->layoutDirection(), Qt::LeftToRight);
}

// Each test runs once per language; the value reaches the fixture through language(), which picks
// the direction, the locale and the file name.
INSTANTIATE_TEST_SUITE_P(Languages, TileActionRender, testing::Values("he", "ar", "en"));

} // namespace
} // namespace kivoru
