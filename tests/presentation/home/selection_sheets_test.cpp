/*
 * These tests drive the board and patient choosers through their shared SelectionSheet interface,
 * then the dialog that shows the progress of sending. For the choosers, a SheetSource says what to
 * list, overridesFor() turns it into provider overrides, and open() builds the matching sheet and
 * waits until its list has arrived. Tests then press rows and buttons and compare the selection,
 * the texts and the ids handed out. Two tests step outside that path: one reads boards from a real
 * store, the other opens the chooser over a window through its coroutine. The dialog tests share
 * one progress state with the dialog and move time by a manual clock, so the ten seconds pass
 * without waiting.
 */
#include "presentation/home/board_multi_select_sheet.h"
#include "presentation/home/board_propagation.h"
#include "presentation/home/patient_multi_select_sheet.h"

#include "data/providers/repository_providers.h"
#include "data/providers/session_providers.h"
#include "domain/repositories/board_repository.h"
#include "presentation/home/home_providers.h"
#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/widgets/dialog_barrier.h"
#include "support/boards.h"
#include "support/bounded_task.h"
#include "support/event_loop.h"
#include "support/manual_ui_clock.h"
#include "support/scoped_data_directory.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>

namespace kivoru {
namespace {

using namespace std::chrono_literals;
using test::processPendingEvents;
using test::runWithin;
using test::waitUntil;

enum class SheetKind { boards, patients };

// What a chooser is given to list: items by id, or a list that cannot be loaded.
struct SheetSource {
    // The kind alone decides which sheet open() builds. Both lists are turned into overrides
    // whatever the kind, so the one that isn't needed may be filled or left empty.
    SheetKind kind;
    bool failing = false;
    std::vector<BoardEntity> boards;
    std::vector<Patient> patients;
};

Patient sheetsPatient(const QString &id, bool builtin = false)
{
    return Patient{.recipientId = id,
                   .recipientEmail = builtin ? QString() : id + QStringLiteral("@example.org"),
                   .isBuiltin = builtin};
}

// Fills both lists with the ids i1, i2 and i3, so that one test body can run over either chooser
// and expect the same counts.
SheetSource threeOf(SheetKind kind)
{
    SheetSource source{.kind = kind};
    for (const char *id : {"i1", "i2", "i3"}) {
        source.boards.push_back(test::boardValue(QString::fromLatin1(id)));
        source.patients.push_back(sheetsPatient(QString::fromLatin1(id)));
    }
    return source;
}

// A chooser over a list that the test gives, in an English window.
class SelectionSheetsTest : public testing::Test {
protected:
    void SetUp() override
    {
        setLocalizationScope(&window, QLocale(QStringLiteral("en")));
        window.resize(800, 600);
        window.show();
    }

    // Everything is copied out of `source`, because the provider coroutine may run after the call
    // that passed a temporary source has ended.
    std::vector<Override> overridesFor(const SheetSource &source)
    {
        BoardList boards;
        for (const BoardEntity &board : source.boards)
            boards.push_back(std::make_shared<const BoardEntity>(board));
        const std::vector<Patient> patients = source.patients;
        const bool failing = source.failing;
        // Boards are handed over as a finished value or error, while patients go through a
        // coroutine and may arrive later. That is why open() waits instead of reading the state at
        // once.
        return {
            userBoardsProvider.overrideWithValue(
                failing ? AsyncValue<BoardList>::error(std::make_exception_ptr(std::runtime_error("unreadable")))
                        : AsyncValue<BoardList>::data(boards)),
            patientsProvider.overrideWith([patients, failing](Ref &) -> QCoro::Task<std::vector<Patient>> {
                if (failing)
                    throw std::runtime_error("offline");
                co_return patients;
            }),
        };
    }

    // The chooser of `source`'s kind, placed in the window, once its list has arrived.
    SelectionSheet *open(const SheetSource &source)
    {
        // The old sheet goes first, since it listens to the container that the next line replaces.
        // On the first call the pointer is null and delete does nothing. A test that loops over
        // cases gets a new sheet each time and must not use the earlier pointer again.
        delete sheet;
        container = std::make_unique<ProviderContainer>(overridesFor(source));
        if (source.kind == SheetKind::boards)
            sheet = new BoardMultiSelectSheet(*container, std::nullopt, &window);
        else
            sheet = new PatientMultiSelectSheet(*container, &window);
        sheet->resize(600, 500);
        sheet->show();
        // EXPECT is used because ASSERT can't stand in a function that returns a value. After a
        // timeout the sheet is still returned, and the caller's own check of the state shows the
        // failure.
        EXPECT_TRUE(waitUntil([&] { return sheet->state() != SelectionSheet::State::loading; }));
        processPendingEvents();
        return sheet;
    }

    // Declared first and so destroyed last, after the container and the window that may still use
    // the store inside it.
    test::ScopedDataDirectory dataDirectory;
    // The container outlives the window, whose choosers listen to it.
    std::unique_ptr<ProviderContainer> container;
    QWidget window;
    // Owned by the window as its Qt child. open() deletes it early when it puts another in its
    // place.
    SelectionSheet *sheet = nullptr;
};

// The header button and the confirm button follow the selection the same way in both choosers.
TEST_F(SelectionSheetsTest, SelectAllAndTheConfirmCountFollowTheSelection)
{
    struct Case {
        SheetKind kind;
        const char *title;
        const char *confirmWord;
    };
    const Case cases[] = {{SheetKind::boards, "Select boards", "Add"},
                          {SheetKind::patients, "Send to patients", "Send"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        SelectionSheet *chooser = open(threeOf(c.kind));
        ASSERT_EQ(chooser->state(), SelectionSheet::State::choosing);
        ASSERT_EQ(chooser->rows().size(), 3u);
        // Both buttons are fetched once and used through all the clicks below, so the sheet has to
        // update them in place and not build new ones when the selection changes.
        QPushButton *all = chooser->selectAllButton();
        QPushButton *confirm = chooser->confirmButton();
        const auto confirmText = [&](int count) {
            return QString::fromLatin1(c.confirmWord) + QStringLiteral(" (%1)").arg(count);
        };
        EXPECT_EQ(chooser->titleLabel()->text(), QString::fromLatin1(c.title));
        EXPECT_EQ(all->text(), QStringLiteral("Select all"));
        EXPECT_EQ(confirm->text(), confirmText(0));
        EXPECT_FALSE(confirm->isEnabled());

        QTest::mouseClick(all, Qt::LeftButton);
        // The lists are compared with their order: selecting all from nothing ticks the ids as
        // they are listed, i1, i2, i3.
        EXPECT_EQ(chooser->selectedIds(), chooser->listedIds());
        EXPECT_EQ(all->text(), QStringLiteral("Deselect all"));
        EXPECT_EQ(confirm->text(), confirmText(3));
        EXPECT_TRUE(confirm->isEnabled());

        // One unticked: the header offers all again, and ticks them all.
        QTest::mouseClick(chooser->rows()[1]->checkBox(), Qt::LeftButton);
        // With i2 out, two of three are ticked. A partial selection counts as "not all", so the
        // header goes back to "Select all" and the next press completes the selection instead of
        // clearing it.
        EXPECT_FALSE(chooser->rows()[1]->checkBox()->isChecked());
        EXPECT_EQ(all->text(), QStringLiteral("Select all"));
        EXPECT_EQ(confirm->text(), confirmText(2));
        QTest::mouseClick(all, Qt::LeftButton);
        // Only the number is compared, so the check holds wherever i2 stands in the selection
        // after being ticked again.
        EXPECT_EQ(chooser->selectedIds().size(), 3);
        EXPECT_TRUE(chooser->rows()[1]->checkBox()->isChecked());

        QTest::mouseClick(all, Qt::LeftButton);
        EXPECT_TRUE(chooser->selectedIds().isEmpty());
        EXPECT_EQ(all->text(), QStringLiteral("Select all"));
        EXPECT_FALSE(confirm->isEnabled());
        // A disabled confirm hands out nothing.
        QSignalSpy confirmed(chooser, &SelectionSheet::confirmed);
        QTest::mouseClick(confirm, Qt::LeftButton);
        EXPECT_EQ(confirmed.count(), 0);
    }
}

// A list that cannot be loaded, or that offers nothing once folders and built-in patients are
// left out, shows its message under a large icon, and nothing to press.
TEST_F(SelectionSheetsTest, EachChooserSaysWhyItOffersNothing)
{
    // A source with one item that is left out must end as empty, just like a source with no items.
    // The state follows what is offered, not what was loaded.
    SheetSource onlyFolders{.kind = SheetKind::boards};
    onlyFolders.boards = {test::boardValue(QStringLiteral("f1"))};
    onlyFolders.boards[0].isFolder = true;
    SheetSource onlyBuiltIn{.kind = SheetKind::patients};
    onlyBuiltIn.patients = {sheetsPatient(QStringLiteral("builtin-he"), true)};
    struct Case {
        const char *name;
        SheetSource source;
        SelectionSheet::State state;
        const char *message;
    };
    // The failed and empty states each have their own message, and the wording differs between
    // boards and patients. A folder-only list reads the same as no boards at all.
    const Case cases[] = {
        {"boards failing", SheetSource{.kind = SheetKind::boards, .failing = true}, SelectionSheet::State::failed,
         "The boards can't be loaded right now"},
        {"no boards", SheetSource{.kind = SheetKind::boards}, SelectionSheet::State::empty, "No boards to choose from"},
        {"only folders", onlyFolders, SelectionSheet::State::empty, "No boards to choose from"},
        {"patients failing", SheetSource{.kind = SheetKind::patients, .failing = true}, SelectionSheet::State::failed,
         "The patient list can't be loaded right now"},
        {"only built-in patients", onlyBuiltIn, SelectionSheet::State::empty,
         "No patients have granted you permission"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SelectionSheet *chooser = open(c.source);
        EXPECT_EQ(chooser->state(), c.state);
        ASSERT_TRUE(chooser->messageLabel());
        EXPECT_EQ(chooser->messageLabel()->text(), QString::fromLatin1(c.message));
        auto *icon = chooser->findChild<QLabel *>(QStringLiteral("selection-sheet-message-icon"));
        ASSERT_TRUE(icon);
        EXPECT_FALSE(icon->pixmap().isNull());
        // Outside the choosing state the buttons don't exist, rather than being hidden or
        // disabled, so callers must check these pointers for null.
        EXPECT_EQ(chooser->confirmButton(), nullptr);
        EXPECT_EQ(chooser->selectAllButton(), nullptr);
        EXPECT_TRUE(chooser->rows().empty());
    }
}

TEST_F(SelectionSheetsTest, BoardIdsComeOutInTheOrderOfTicking)
{
    SheetSource source{.kind = SheetKind::boards};
    source.boards = {test::namedBoard(QStringLiteral("a"), QStringLiteral("Animals")),
                     test::namedBoard(QStringLiteral("b"), QStringLiteral("Breakfast")),
                     test::namedBoard(QStringLiteral("f"), QStringLiteral("Folder")),
                     test::namedBoard(QStringLiteral("c"), QStringLiteral("Clothes"))};
    source.boards[2].isFolder = true;
    // The cast is valid because open() builds a BoardMultiSelectSheet for this kind. It is needed
    // for boardsChosen, which the shared interface doesn't offer here.
    auto *chooser = static_cast<BoardMultiSelectSheet *>(open(source));
    // Four boards give three rows. The folder stood third, so row 2 is Clothes and row numbers no
    // longer match positions in the source.
    ASSERT_EQ(chooser->rows().size(), 3u);
    QStringList titles;
    for (const SelectionSheetRow *row : chooser->rows())
        titles << row->title();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Animals"), QStringLiteral("Breakfast"), QStringLiteral("Clothes")}));
    EXPECT_TRUE(chooser->rows()[0]->findChild<QWidget *>(QStringLiteral("board-row-preview")));

    QStringList handedOut;
    QObject::connect(chooser, &BoardMultiSelectSheet::boardsChosen,
                     [&handedOut](const QStringList &ids) { handedOut = ids; });
    // A press on the row and one on its box do the same; ticking again takes an id out.
    QTest::mouseClick(chooser->rows()[2], Qt::LeftButton);
    QTest::mouseClick(chooser->rows()[1]->checkBox(), Qt::LeftButton);
    QTest::mouseClick(chooser->rows()[0], Qt::LeftButton);
    QTest::mouseClick(chooser->rows()[2]->checkBox(), Qt::LeftButton);
    EXPECT_FALSE(chooser->rows()[2]->checkBox()->isChecked());
    QTest::mouseClick(chooser->rows()[2], Qt::LeftButton);
    EXPECT_TRUE(chooser->rows()[2]->checkBox()->isChecked());
    QTest::mouseClick(chooser->confirmButton(), Qt::LeftButton);
    // The presses run c, b, a, then c out and c in again, so the selection goes from c, b, a to b,
    // a and ends as b, a, c. An id that is ticked again joins at the end and doesn't get its old
    // place back.
    EXPECT_EQ(handedOut, (QStringList{QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("c")}));
}

// A name stops after two lines with an ellipsis; a short one stands whole on one line.
TEST_F(SelectionSheetsTest, ABoardNameTakesAtMostTwoLines)
{
    // Four repeats make the name too long for two lines in the 600 pixel wide sheet that open()
    // sets up.
    const QString longName =
        QStringLiteral("Things we say at the park when the weather is fine and the friends are there ").repeated(4);
    SheetSource source{.kind = SheetKind::boards};
    source.boards = {test::namedBoard(QStringLiteral("short"), QStringLiteral("Food")),
                     test::namedBoard(QStringLiteral("long"), longName)};
    SelectionSheet *chooser = open(source);
    ASSERT_EQ(chooser->rows().size(), 2u);
    EXPECT_EQ(chooser->rows()[0]->shownTitleLines(), QStringList{QStringLiteral("Food")});
    const QStringList lines = chooser->rows()[1]->shownTitleLines();
    ASSERT_EQ(lines.size(), 2);
    // The font's ellipsis, or three dots in a font without one.
    EXPECT_TRUE(lines[1].endsWith(QChar(0x2026)) || lines[1].endsWith(QStringLiteral("..."))) << lines[1].toStdString();
    // Only the drawn lines are shortened. title() still gives the whole name.
    EXPECT_EQ(chooser->rows()[1]->title(), longName);
}

// On the store: the signed-in account's own boards, without folders, the pack's boards,
// templates or another account's boards.
TEST_F(SelectionSheetsTest, OnlyTheAccountsOwnPlainBoardsAreOffered)
{
    // Only the account is overridden, so userBoardsProvider does its real work over the repository
    // and its own filtering is under test.
    container = std::make_unique<ProviderContainer>(std::vector<Override>{
        activeAccountIdProvider.overrideWith([](Ref &) { return std::optional<QString>(QStringLiteral("u1")); }),
    });
    // The id also picks the one property that should keep a board out: "folder", "pack" and
    // "template" each differ from a plain board in a single way, and "theirs" only in its account.
    // If one of them appears in the list, its id names the rule that failed.
    const auto add = [&](const QString &id, int sortOrder, const char *account = "u1") {
        BoardEntity board = test::boardValue(id, {.sortOrder = sortOrder});
        board.accountUserId = QString::fromLatin1(account);
        if (id == u"folder")
            board.isFolder = true;
        if (id == u"pack")
            board.description = QStringLiteral("kivoru_pack");
        if (id == u"template")
            board.isTemplate = true;
        runWithin(container->read(boardRepositoryProvider)->createBoard(board));
    };
    add(QStringLiteral("mine"), 5);
    add(QStringLiteral("also-mine"), 3);
    add(QStringLiteral("theirs"), 4, "u2");
    add(QStringLiteral("folder"), 6);
    add(QStringLiteral("pack"), 7);
    add(QStringLiteral("template"), 8);

    // Built here and not by open(), which would replace the container and with it the stored
    // boards. Setting `sheet` keeps the fixture's pointer in step.
    auto *chooser = new BoardMultiSelectSheet(*container, std::nullopt, &window);
    sheet = chooser;
    ASSERT_TRUE(waitUntil([&] { return chooser->state() == SelectionSheet::State::choosing; }));
    // "mine" has sort order 5 and stands before "also-mine" with 3, so the list doesn't run in
    // rising sort order.
    EXPECT_EQ(chooser->listedIds(), (QStringList{QStringLiteral("mine"), QStringLiteral("also-mine")}));
}

// Opened over a window: a sheet on its bottom edge, at most 0.8 of its height with the rows
// scrolling, the caller's confirm word, the ticked ids on confirm and nothing when dismissed.
TEST_F(SelectionSheetsTest, TheOpenedBoardChooserGivesTheTickedIdsOrNothing)
{
    SheetSource source{.kind = SheetKind::boards};
    for (int i = 0; i < 30; ++i)
        source.boards.push_back(test::boardValue(QStringLiteral("b%1").arg(i)));
    container = std::make_unique<ProviderContainer>(overridesFor(source));
    // The boards are ready before the sheet opens, so that its rows can be there when the height
    // and the scroll bar are measured below.
    ASSERT_TRUE(waitUntil([&] { return container->read(userBoardsProvider).hasValue(); }));

    // The outer optional tells whether the chooser has answered yet, the inner one whether it gave
    // ids. Dismissal is an answer without ids, which a single optional couldn't tell apart from
    // still waiting.
    std::optional<std::optional<QStringList>> answer;
    const auto choose = [&] {
        answer.reset();
        // The coroutine takes what it needs as parameters because captures live in the lambda
        // object, which is gone after this statement while the coroutine is still suspended.
        // Parameters are kept in the coroutine's own frame. The references stay valid because the
        // window, the container and `answer` outlive the wait.
        [](QWidget *context, ProviderContainer &c, std::optional<std::optional<QStringList>> &out) -> QCoro::Task<> {
            out = co_await showBoardMultiSelectSheet(context, c, QStringLiteral("Copy"));
        }(&window, *container, answer);
        processPendingEvents();
    };
    // A finished barrier can still be among the widgets until it is deleted, so the search skips
    // it. Otherwise the second round could pick up the barrier of the first.
    const auto openBarrier = [] {
        for (QWidget *widget : QApplication::allWidgets())
            if (auto *barrier = qobject_cast<DialogBarrier *>(widget); barrier && !barrier->isFinished())
                return barrier;
        return static_cast<DialogBarrier *>(nullptr);
    };

    choose();
    DialogBarrier *barrier = openBarrier();
    ASSERT_TRUE(barrier);
    auto *chooser = barrier->findChild<BoardMultiSelectSheet *>();
    ASSERT_TRUE(chooser);
    // The window is 600 high, so the limit is 480.
    EXPECT_LE(barrier->panel()->height(), int(window.height() * 0.8));
    EXPECT_EQ(barrier->panel()->geometry().bottom(), window.rect().bottom()) << "a sheet on the bottom edge";
    auto *scroll = chooser->findChild<QScrollArea *>();
    ASSERT_TRUE(scroll);
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0) << "thirty rows do not fit";
    EXPECT_EQ(chooser->confirmButton()->text(), QStringLiteral("Copy (0)"));
    // Ticked as b7 then b2, against their order in the list, so that the answer shows that the
    // order of ticking survives the way through the coroutine.
    chooser->toggle(QStringLiteral("b7"));
    chooser->toggle(QStringLiteral("b2"));
    EXPECT_EQ(chooser->confirmButton()->text(), QStringLiteral("Copy (2)"));
    QTest::mouseClick(chooser->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    ASSERT_TRUE(answer->has_value());
    EXPECT_EQ(**answer, (QStringList{QStringLiteral("b7"), QStringLiteral("b2")}));

    choose();
    barrier = openBarrier();
    ASSERT_TRUE(barrier);
    // One board is ticked before the dismissal, to show that a selection without a confirm is
    // dropped and not handed out.
    barrier->findChild<BoardMultiSelectSheet *>()->toggle(QStringLiteral("b1"));
    barrier->finish();
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    EXPECT_FALSE(answer->has_value());
}

// Both choosers as pictures in "selection_sheets" beside the test program, for a person to
// look at.
TEST_F(SelectionSheetsTest, BothChoosersRenderToPictures)
{
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/selection_sheets");
    ASSERT_TRUE(QDir().mkpath(dir));
    SheetSource boards{.kind = SheetKind::boards};
    // The names cover a short one, one that needs wrapping and one in Hebrew, so a picture shows
    // each kind of row together.
    boards.boards = {test::namedBoard(QStringLiteral("a"), QStringLiteral("Animals")),
                     test::namedBoard(QStringLiteral("b"), QStringLiteral("Breakfast and lunch at school on a "
                                                                          "rainy day with the whole class")),
                     test::namedBoard(QStringLiteral("c"), QStringLiteral("Clothes")),
                     test::namedBoard(QStringLiteral("d"), QStringLiteral("ארוחת בוקר"))};
    SheetSource patients{.kind = SheetKind::patients};
    // The patient without an email shows how a row looks when there is no address to use as its
    // title.
    patients.patients = {sheetsPatient(QStringLiteral("noa")), Patient{.recipientId = QStringLiteral("anon")},
                         sheetsPatient(QStringLiteral("dana"))};
    struct Shot {
        SheetSource source;
        const char *language;
        const char *file;
    };
    // Hebrew and Arabic are written from right to left, so these two pictures show the mirrored
    // layout of each chooser.
    const Shot shots[] = {{boards, "en", "boards.png"},
                          {patients, "en", "patients.png"},
                          {boards, "he", "boards_he.png"},
                          {patients, "ar", "patients_ar.png"}};
    AppStyle::applyTheme(&window, AppTheme::light());
    for (const Shot &shot : shots) {
        SCOPED_TRACE(shot.file);
        // The language is set before open(), so that the new sheet is built under it.
        setLocalizationScope(&window, QLocale(QString::fromLatin1(shot.language)));
        SelectionSheet *chooser = open(shot.source);
        // One ticked row puts both looks of a row, and a count of one, into the picture. first()
        // needs a list that isn't empty, which both sources give.
        chooser->toggle(chooser->listedIds().first());
        // 420 wide and as high as the sheet asks for, in place of the 600 by 500 from open().
        chooser->resize(420, chooser->sizeHint().height());
        processPendingEvents();
        const QImage picture = chooser->grab().toImage();
        ASSERT_FALSE(picture.isNull());
        EXPECT_TRUE(picture.save(dir + QLatin1Char('/') + QString::fromLatin1(shot.file)));
    }
}

// The progress dialog over a window whose time the test moves on.
class ProgressDialogTest : public testing::Test {
protected:
    void SetUp() override
    {
        setLocalizationScope(&window, QLocale(QStringLiteral("en")));
        window.resize(600, 400);
        window.show();
    }
    // Not dismissible, so the dialog goes away through its state finishing or through its own
    // Close button. The dialog gets a pointer to the fixture's state, and that is how the tests
    // reach it once it is open.
    DialogBarrier *open()
    {
        DialogBarrier::Options options;
        options.dismissible = false;
        dialog = new PropagationProgressDialog(&state, AppLanguage::en);
        barrier = DialogBarrier::open(&window, dialog, options);
        return barrier;
    }

    // Declared first, so that the manual clock is in place before the window and the dialog exist
    // and is destroyed after them.
    test::ManualUiClock clock;
    QWidget window;
    PropagationProgressState state{3};
    PropagationProgressDialog *dialog = nullptr;
    // A finished barrier may be deleted once events run. The QPointer then turns null, and tests
    // that process events after the end accept either null or finished.
    QPointer<DialogBarrier> barrier;
};

TEST_F(ProgressDialogTest, SendingThatEndedBeforeTheFirstFrameClosesItAtOnce)
{
    // The state has already ended when the dialog is built, so no later change will tell it to
    // close. It has to look at the state by itself.
    state.setDone(3);
    state.finish();
    open();
    ASSERT_TRUE(barrier);
    EXPECT_FALSE(barrier->isFinished()) << "it closes after its first frame, not inside opening";
    processPendingEvents();
    EXPECT_TRUE(!barrier || barrier->isFinished());
}

TEST_F(ProgressDialogTest, ItCountsAndClosesWhenTheSendingEnds)
{
    open();
    processPendingEvents();
    EXPECT_EQ(dialog->progressText(), QStringLiteral("Sending… (0/3)"));
    state.setDone(2);
    // No events are processed after setDone(), so the text has to change within the call.
    EXPECT_EQ(dialog->progressText(), QStringLiteral("Sending… (2/3)"));
    EXPECT_FALSE(barrier->isFinished());
    state.finish();
    processPendingEvents();
    EXPECT_TRUE(!barrier || barrier->isFinished());
}

// "Close" comes after 10 s, not before; it closes the dialog only, and the sending goes on.
TEST_F(ProgressDialogTest, CloseComesAfterTenSecondsAndLeavesTheSendingGoing)
{
    open();
    processPendingEvents();
    // 9999 ms and then 1 ms make exactly 10000, which pins the limit from both sides: hidden one
    // millisecond before, shown at the moment itself.
    clock.advance(9999ms);
    EXPECT_FALSE(dialog->isCloseShown());
    EXPECT_FALSE(dialog->closeButton()->isVisible());
    clock.advance(1ms);
    ASSERT_TRUE(dialog->isCloseShown());
    EXPECT_TRUE(dialog->closeButton()->isVisible());
    EXPECT_EQ(dialog->closeButton()->text(), QStringLiteral("Close"));
    QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
    // Finishing happens within the click but deletion doesn't, so the barrier can still be asked
    // here, before events are processed.
    ASSERT_TRUE(barrier);
    EXPECT_TRUE(barrier->isFinished());
    EXPECT_FALSE(state.finished());
    // Lets the closed barrier be cleaned up before the state reports again, so the calls below run
    // with the dialog gone.
    processPendingEvents();
    // The sending reports on after the dialog went.
    state.setDone(3);
    state.finish();
    processPendingEvents();
}

} // namespace
} // namespace kivoru
