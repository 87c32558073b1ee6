/*
 * Checks what happens when the user tries to go back, by Escape or the mouse's back button. The
 * guard around a screen either passes the attempt on, swallows it while guided mode is known to be
 * active, or asks whether to exit. Choosing to exit queries guided mode once more before the
 * program closes. The fixture replaces closing by a counter and sends the events to the screen,
 * while a scripted channel supplies the guided-mode answers.
 */
#include "presentation/widgets/back_guard.h"

#include "data/services/guided_mode_service.h"
#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/widgets/dialog_barrier.h"
#include "support/bounded_task.h"
#include "support/event_loop.h"
#include "support/unhandled_errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>

namespace kivoru {
namespace {

using test::processPendingEvents;
using test::runWithin;

// A guided-mode channel whose answers the test sets.
class AnsweringChannel : public NativeMethodChannel {
public:
    AnsweringChannel() : NativeMethodChannel(QStringLiteral("test/guided_mode")) {}
    // Keyed by method name; a method without an entry yields nullopt, which is different from an
    // answer of false.
    std::map<QString, bool> answers;
    int isActiveCalls = 0;
    // Thrown by every call while set.
    std::exception_ptr failure;
    QCoro::Task<std::optional<bool>> invokeBool(QString method) override
    {
        // Counted before the failure check, so that a call that throws is included.
        if (method == u"isActive")
            ++isActiveCalls;
        // Takes precedence over the stored answers. Thrown inside the coroutine, the exception is
        // kept in the task and reaches whoever awaits it, not the code that merely makes the call.
        if (failure)
            std::rethrow_exception(failure);
        const auto it = answers.find(method);
        co_return it == answers.end() ? std::nullopt : std::optional<bool>(it->second);
    }
};

class BackGuardTest : public testing::Test {
protected:
    void SetUp() override
    {
        window.resize(900, 640);
        screen = new QLabel(QStringLiteral("screen"));
        guard = new BackIntercept(screen, &window);
        guard->resize(window.size());
        // Without this replacement a confirmed exit would try to close the test program itself.
        guard->setCloseApplication([this] { ++closes; });
        window.show();
        processPendingEvents();
    }

    void pressEscape()
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(screen, &press); // the screen ignores it; it reaches the guard
        processPendingEvents();
    }

    void pressMouseBack()
    {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), screen->mapToGlobal(QPointF(10, 10)),
                          Qt::BackButton, Qt::BackButton, Qt::NoModifier);
        QCoreApplication::sendEvent(screen, &press);
        processPendingEvents();
    }

    void answer(const char *button)
    {
        ASSERT_TRUE(guard->exitDialog());
        auto *target = guard->exitDialog()->findChild<QPushButton *>(QString::fromLatin1(button));
        ASSERT_TRUE(target) << button;
        target->click();
        // Several passes, because the click can set off a chain of steps, such as the guided-mode
        // check and then the closing, and one step may queue the next.
        for (int pass = 0; pass < 4; ++pass)
            processPendingEvents();
    }

    QWidget window;
    QLabel *screen = nullptr;
    BackIntercept *guard = nullptr;
    int closes = 0;
};

TEST_F(BackGuardTest, AScreenWithABackHandlerNeverAsks)
{
    int backs = 0;
    QObject::connect(guard, &BackIntercept::backRequested, guard, [&backs] { ++backs; });
    guard->setScreenHandlesBack(true);
    pressEscape();
    pressMouseBack();
    EXPECT_EQ(backs, 2);
    EXPECT_EQ(guard->exitDialog(), nullptr);
    EXPECT_TRUE(window.findChildren<DialogBarrier *>().isEmpty());
    EXPECT_EQ(closes, 0);
}

TEST_F(BackGuardTest, WithoutAHandlerItAsksAndLeavesOnlyOnExit)
{
    pressEscape();
    ASSERT_TRUE(guard->exitDialog());
    const auto *title = guard->exitDialog()->findChild<QLabel *>(QStringLiteral("exitTitle"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), QStringLiteral("Exit the app?"));

    // A second back attempt while the question is open does not ask twice.
    pressMouseBack();
    EXPECT_EQ(window.findChildren<DialogBarrier *>().size(), 1);

    answer("cancel");
    EXPECT_EQ(guard->exitDialog(), nullptr);
    EXPECT_EQ(closes, 0);

    pressMouseBack();
    answer("exit");
    EXPECT_EQ(closes, 1);
}

TEST_F(BackGuardTest, ActiveGuidedModeSwallowsTheBackAttempt)
{
    auto channel = std::make_shared<AnsweringChannel>();
    GuidedModeService guided(GuidedModeSupport::androidPinning, channel);
    guard->setGuidedMode(&guided);

    channel->answers[QStringLiteral("isActive")] = true;
    // Asking the service makes it remember that guided mode is active; the key press below relies
    // on that remembered state.
    ASSERT_TRUE(test::valueWithin(guided.isActive()));
    pressEscape();
    EXPECT_EQ(guard->exitDialog(), nullptr);

    // Once pinning has been stopped the question shows again; guided mode started again
    // before "Exit" keeps the program open.
    channel->answers[QStringLiteral("stop")] = true;
    // The channel still answers true to isActive. The question therefore opens on the remembered
    // stop, while the fresh query made on "Exit" finds guided mode active and keeps the program
    // open.
    ASSERT_TRUE(test::valueWithin(guided.stop()));
    pressEscape();
    ASSERT_TRUE(guard->exitDialog());
    const int asked = channel->isActiveCalls;
    answer("exit");
    EXPECT_EQ(channel->isActiveCalls, asked + 1);
    EXPECT_EQ(closes, 0);

    // That answer was remembered: the next back attempt is swallowed until guided mode is seen
    // off again.
    pressEscape();
    EXPECT_EQ(guard->exitDialog(), nullptr);
    channel->answers[QStringLiteral("isActive")] = false;
    EXPECT_FALSE(test::valueWithin(guided.isActive()));
    pressEscape();
    answer("exit");
    EXPECT_EQ(closes, 1);
}

// Not a platform error: the guided-mode service passes it on, and the guard cannot tell whether
// leaving is allowed.
TEST_F(BackGuardTest, AGuidedModeCheckThatFailsKeepsTheProgramOpenAndIsReported)
{
    auto channel = std::make_shared<AnsweringChannel>();
    GuidedModeService guided(GuidedModeSupport::androidPinning, channel);
    guard->setGuidedMode(&guided);
    test::UnhandledErrors unhandled;

    pressEscape();
    // Set after the question has opened, so that the failure strikes the query made on "Exit".
    channel->failure = std::make_exception_ptr(std::runtime_error("pinning state unreadable"));
    answer("exit");
    // One call in total: opening the question did not query the channel, and the failed query was
    // not repeated.
    EXPECT_EQ(channel->isActiveCalls, 1);
    EXPECT_EQ(closes, 0);
    ASSERT_EQ(unhandled.texts.size(), 1u);
    EXPECT_EQ(unhandled.texts.front(), "pinning state unreadable");

    // The guard asks again at the next back attempt.
    channel->failure = nullptr;
    // The channel has no entry for isActive, so the query now gives nullopt. That does not hold
    // the program open, and the exit goes through.
    pressEscape();
    answer("exit");
    EXPECT_EQ(closes, 1);
}

TEST_F(BackGuardTest, TheExitQuestionRendersInHebrew)
{
    setLocalizationScope(&window, QLocale(QStringLiteral("he")));
    // The program's look, as the root view gives it.
    AppStyle::applyTheme(&window, AppTheme::light());
    processPendingEvents();
    // Taken before the question opens, as the reference for the dimming check.
    const QImage before = window.grab().toImage();
    pressEscape();
    ASSERT_TRUE(guard->exitDialog());
    for (int pass = 0; pass < 8; ++pass)
        processPendingEvents();
    const auto *title = guard->exitDialog()->findChild<QLabel *>(QStringLiteral("exitTitle"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), QStringLiteral("יציאה מהאפליקציה?"));
    EXPECT_EQ(guard->exitDialog()->findChild<QPushButton *>(QStringLiteral("exit"))->text(), QStringLiteral("יציאה"));

    const QImage image = window.grab().toImage();
    const QString directory = QCoreApplication::applicationDirPath() + QStringLiteral("/back_guard");
    QDir().mkpath(directory);
    const QString path = directory + QStringLiteral("/exit_question_he.png");
    EXPECT_TRUE(image.save(path)) << path.toStdString();
    std::printf("back guard: %s\n", qPrintable(path));

    // The barrier dims the screen outside the panel; the panel shows its title's text.
    const QPoint corner(5, 5);
    EXPECT_LT(qGray(image.pixel(corner)), qGray(before.pixel(corner)));
    const QWidget *panel = guard->exitDialog()->panel();
    // Mapped to window coordinates, because the title's own position is relative to its parent
    // while the image shows the whole window.
    const QRect titleRect(title->mapTo(&window, QPoint(0, 0)), title->size());
    ASSERT_TRUE(image.rect().contains(titleRect));
    EXPECT_TRUE(QRect(panel->mapTo(&window, QPoint(0, 0)), panel->size()).contains(titleRect));
    // Counts dark pixels in the title's rectangle. A correct text() alone would not show that the
    // letters were drawn, or drawn in a colour that stands out from the panel.
    int dark = 0;
    for (int y = titleRect.top(); y <= titleRect.bottom(); ++y)
        for (int x = titleRect.left(); x <= titleRect.right(); ++x)
            dark += qGray(image.pixel(x, y)) < 110 ? 1 : 0;
    EXPECT_GT(dark, 30) << "the title's letters";
    // Closes the question, so that the fixture is not taken down with a dialog open.
    answer("cancel");
}

} // namespace
} // namespace kivoru
