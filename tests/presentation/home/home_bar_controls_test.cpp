// The home's bar controls on a clock the test moves: the lock button's press, hold and tap,
// the broadcast button and the update banner.
#include "home_screen_fixture.h"

#include "domain/services/app_version_status.h"
#include "presentation/edit_lock/pin_unlock_dialog.h"
#include "presentation/home/home_screen.h"
#include "presentation/home/home_screen_model.h"
#include "presentation/home/lock_button.h"
#include "presentation/widgets/help_bubble.h"
#include "support/bounded_task.h"
#include "support/fake_url_launcher.h"
#include "support/manual_ui_clock.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <optional>

namespace kivoru {
namespace {

using namespace std::chrono_literals;
using test::processPendingEvents;
using test::waitUntil;

class HomeLockButtonTest : public test::HomeScreenFixture {
protected:
    void TearDown() override
    {
        lockChanges = {};
        HomeScreenFixture::TearDown();
    }
    // Opens the home on the clock, once the lock code (none unless set) has loaded.
    void open()
    {
        start();
        ASSERT_TRUE(waitUntil([&] { return container->read(pinLockProvider).hasValue(); }));
        lockChanges = container->listen(homeLockProvider, [this](const auto &, const auto &) { ++lockFlips; });
    }
    LockButton *lock() const { return home()->lockButton(); }
    bool locked() const { return container->read(homeLockProvider); }
    void press() { QTest::mousePress(lock(), Qt::LeftButton); }
    void release()
    {
        QTest::mouseRelease(lock(), Qt::LeftButton);
        processPendingEvents();
    }
    // The lock help bubbles on screen, the one going away not counted.
    int shownHelps() const
    {
        int count = 0;
        for (HelpOverlay *overlay : lock()->window()->findChildren<HelpOverlay *>())
            count += overlay->isVisible() ? 1 : 0;
        return count;
    }
    // The states the lock reported, in order.
    std::vector<QString> reportedStates() const
    {
        std::vector<QString> states;
        for (const test::FakeAnalyticsClient::Call &call : analytics->calls) {
            if (call.kind != test::FakeAnalyticsClient::Kind::capture || call.name != u"lock_toggled")
                continue;
            for (const auto &[key, value] : call.properties)
                if (key == u"newState")
                    states.push_back(std::get<QString>(value));
        }
        return states;
    }

    test::ManualUiClock clock;
    ProviderSubscription lockChanges;
    int lockFlips = 0;
};

// A short press fills part of the way, then shows the help and drains; the next press closes
// the help and its release opens none; the press after that helps again.
TEST_F(HomeLockButtonTest, AShortPressHelpsAndTheNextPressOnlyClosesTheHelp)
{
    open();
    press();
    clock.advance(1100ms);
    EXPECT_TRUE(lock()->isHoldRunning());
    EXPECT_NEAR(lock()->holdProgress(), 0.5, 0.05);
    release();
    EXPECT_FALSE(lock()->isHoldRunning());
    EXPECT_EQ(lock()->holdProgress(), 0.0);
    EXPECT_TRUE(lock()->isHelpShowing());
    clock.advance(std::chrono::milliseconds(HelpOverlay::kAppearMs));
    EXPECT_EQ(shownHelps(), 1);

    press();
    EXPECT_FALSE(lock()->isHelpShowing());
    clock.advance(300ms);
    release();
    clock.advance(std::chrono::milliseconds(2 * HelpOverlay::kAppearMs));
    EXPECT_FALSE(lock()->isHelpShowing()) << "the release of the closing press shows no help again";
    EXPECT_EQ(shownHelps(), 0);
    EXPECT_EQ(lock()->holdProgress(), 0.0);

    press();
    clock.advance(300ms);
    release();
    EXPECT_TRUE(lock()->isHelpShowing());
    EXPECT_TRUE(locked());
    EXPECT_EQ(lockFlips, 0);
    EXPECT_TRUE(reportedStates().empty());
}

// Held to the end, the lock opens once, however long the press goes on, and its release
// neither locks again nor helps; unlocked, one tap locks, ends multi-select mode and empties
// the selection.
TEST_F(HomeLockButtonTest, AHoldUnlocksExactlyOnceAndATapLocksAndEndsTheSelection)
{
    open();
    press();
    clock.advance(2100ms);
    EXPECT_TRUE(locked()) << "not yet at 2,200 ms";
    clock.advance(150ms);
    ASSERT_TRUE(waitUntil([&] { return !locked(); }));
    clock.advance(3000ms);
    release();
    clock.advance(std::chrono::milliseconds(HelpOverlay::kAppearMs));
    EXPECT_FALSE(locked());
    EXPECT_EQ(lockFlips, 1);
    EXPECT_FALSE(lock()->isHelpShowing());
    EXPECT_EQ(shownHelps(), 0);
    EXPECT_EQ(lock()->holdProgress(), 0.0);
    EXPECT_EQ(reportedStates(), std::vector<QString>{QStringLiteral("unlocked")});

    container->read(homeSelectionModeProvider.notifier())->setState(true);
    container->read(homeSelectedBoardIdsProvider.notifier())->setState({QStringLiteral("a"), QStringLiteral("b")});
    press();
    EXPECT_FALSE(lock()->isHoldRunning()) << "unlocked, a press fills nothing";
    release();
    EXPECT_TRUE(locked());
    EXPECT_EQ(lockFlips, 2);
    EXPECT_FALSE(container->read(homeSelectionModeProvider));
    EXPECT_TRUE(container->read(homeSelectedBoardIdsProvider).empty());
    EXPECT_FALSE(lock()->isHelpShowing());
    EXPECT_EQ(reportedStates(), (std::vector<QString>{QStringLiteral("unlocked"), QStringLiteral("locked")}));
}

// With a lock code a press asks for it at once and the fill never starts, however long the
// press; only the right code unlocks, a wrong or dismissed dialog keeps the lock.
TEST_F(HomeLockButtonTest, WithACodeAPressAsksAtOnceAndNeverFills)
{
    struct Case {
        const char *name;
        std::optional<QString> typed; // none: the dialog is dismissed
        bool unlocks;
    };
    const Case cases[] = {
        {"right code", QStringLiteral("4812"), true},
        {"wrong code, then dismissed", QStringLiteral("1111"), false},
        {"dismissed", std::nullopt, false},
    };
    open();
    test::runWithin(container->read(pinLockProvider.notifier())->setPin(QStringLiteral("4812")));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        container->read(homeLockProvider.notifier())->setState(true);
        lockFlips = 0;
        press();
        processPendingEvents();
        DialogBarrier *dialog = openDialog();
        ASSERT_TRUE(dialog);
        auto *unlock = qobject_cast<PinUnlockDialog *>(dialog->content());
        ASSERT_TRUE(unlock);
        clock.advance(2500ms);
        EXPECT_FALSE(lock()->isHoldRunning());
        EXPECT_EQ(lock()->holdProgress(), 0.0);
        release();
        EXPECT_FALSE(lock()->isHelpShowing());
        EXPECT_TRUE(locked()) << "the hold does not get past the code";

        if (c.typed)
            unlock->_onPinEntered(*c.typed);
        processPendingEvents();
        if (!c.unlocks) {
            ASSERT_EQ(openDialog(), dialog) << "a wrong code keeps the dialog";
            dialog->finish();
        }
        ASSERT_TRUE(waitUntil([&] { return openDialog() == nullptr; }));
        processPendingEvents();
        EXPECT_EQ(locked(), !c.unlocks);
        EXPECT_EQ(lockFlips, c.unlocks ? 1 : 0);
        EXPECT_EQ(lock()->holdProgress(), 0.0);
    }
}

class HomeBarTest : public test::HomeScreenFixture {
protected:
    void TearDown() override
    {
        HomeScreenFixture::TearDown();
        // Closing the banner holds for the program's run; each test is a run of its own.
        setUpdateBannerDismissed(false);
    }
};

// The broadcast button shows only for an enabled message with words; its dialog shows the
// text as it came, never as markup.
TEST_F(HomeBarTest, TheBroadcastButtonShowsOnlyAnEnabledMessageWithWords)
{
    struct Case {
        const char *answer;
        bool shown;
    };
    const Case cases[] = {
        {R"({"enabled": true, "text": " \n\t "})", false},
        {R"({"enabled": false, "text": "Maintenance tonight"})", false},
        {R"({"enabled": true, "text": "Maintenance <b>tonight</b>"})", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer);
        TearDown();
        client->answer = Json::parse(c.answer);
        start();
        ASSERT_TRUE(waitUntil([&] { return container->read(broadcastMessageProvider).has_value(); }));
        processPendingEvents();
        EXPECT_EQ(home()->isBroadcastShown(), c.shown);
        if (!c.shown)
            continue;
        auto *button = home()->findChild<QToolButton *>(QStringLiteral("home-broadcast"));
        ASSERT_TRUE(button);
        EXPECT_EQ(button->toolTip(), QStringLiteral("Message"));
        button->click();
        processPendingEvents();
        DialogBarrier *dialog = openDialog();
        ASSERT_TRUE(dialog);
        auto *text = dialog->findChild<QLabel *>(QStringLiteral("text"));
        ASSERT_TRUE(text);
        EXPECT_TRUE(text->text().contains(QStringLiteral("Maintenance &lt;b&gt;tonight&lt;/b&gt;")))
            << text->text().toStdString();
        auto *close = dialog->findChild<QPushButton *>(QStringLiteral("close"));
        ASSERT_TRUE(close);
        EXPECT_EQ(close->text(), QStringLiteral("Close"));
        close->click();
        EXPECT_TRUE(waitUntil([&] { return openDialog() == nullptr; }));
    }
}

// The banner offers an optional update only; "Update" opens web addresses and nothing else,
// and the banner stays; closing it keeps it away while the program runs, a new visit included.
TEST_F(HomeBarTest, TheUpdateBannerOpensOnlyWebAddressesAndClosesForTheRun)
{
    struct Case {
        const char *status;
        const char *url;
        bool shown;
        bool opens;
    };
    const Case cases[] = {
        {"ok", "https://example.org/get", false, false},
        {"update_required", "https://example.org/get", false, false},
        {"update_available", "https://example.org/get", true, true},
        {"update_available", "http://example.org/get", true, true},
        {"update_available", "file:///etc/passwd", true, false},
        {"update_available", "javascript:alert(1)", true, false},
        {"update_available", "", true, false},
    };
    auto launcher = std::make_shared<test::FakeUrlLauncher>();
    test::ScopedUrlLauncher scopedLauncher(launcher);
    start();
    auto *update = home()->findChild<QPushButton *>(QStringLiteral("home-update"));
    auto *close = home()->findChild<QToolButton *>(QStringLiteral("home-update-close"));
    ASSERT_TRUE(update);
    ASSERT_TRUE(close);
    EXPECT_EQ(update->text(), QStringLiteral("Update"));
    EXPECT_EQ(close->toolTip(), QStringLiteral("Close"));
    EXPECT_FALSE(home()->isUpdateBannerShown()) << "no status yet";
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.status) + " " + c.url);
        launcher->launched.clear();
        container->read(appVersionStatusProvider.notifier())
            ->setState(
                AppVersionStatus{.status = QString::fromLatin1(c.status), .updateUrl = QString::fromLatin1(c.url)});
        processPendingEvents();
        EXPECT_EQ(home()->isUpdateBannerShown(), c.shown);
        if (!c.shown)
            continue;
        update->click();
        processPendingEvents();
        EXPECT_EQ(launcher->launched, c.opens ? QList<QUrl>{QUrl(QString::fromLatin1(c.url))} : QList<QUrl>{});
        EXPECT_TRUE(home()->isUpdateBannerShown());
    }

    close->click();
    processPendingEvents();
    EXPECT_FALSE(home()->isUpdateBannerShown());
    router->go(QStringLiteral("/settings"));
    router->go(QStringLiteral("/home"));
    processPendingEvents();
    ASSERT_TRUE(home());
    container->read(appVersionStatusProvider.notifier())
        ->setState(AppVersionStatus{.status = QStringLiteral("update_available"),
                                    .updateUrl = QStringLiteral("https://example.org/get")});
    processPendingEvents();
    EXPECT_FALSE(home()->isUpdateBannerShown());
}

} // namespace
} // namespace kivoru
