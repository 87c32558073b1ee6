/*
 * Checks how the legal and docs links choose an address for the interface language, launch it and
 * tell the user when that does not work. The fixture registers a fake launcher that records
 * addresses and gives a preset answer, optionally after a delay. Most tests wait for the returned
 * task to finish and then read the recorded addresses, the snack bar on the window or the captured
 * stderr. The last two look at the widget that shows the privacy and terms links together.
 */
#include "presentation/theme/localization_scope.h"
#include "presentation/widgets/legal_links.h"
#include "presentation/widgets/snack_bar.h"

#include "support/event_loop.h"
#include "support/fake_url_launcher.h"

#include <QCoro/QCoroTask>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

namespace kivoru {
namespace {

using test::FakeUrlLauncher;
using test::ScopedUrlLauncher;

const LinkSettings kSettings{QStringLiteral("https://dash.example.org"), QStringLiteral("https://docs.example.org")};

class LegalLinksTest : public ::testing::Test {
protected:
    std::shared_ptr<FakeUrlLauncher> launcher = std::make_shared<FakeUrlLauncher>();
    // Members are built in declaration order, so launcher has to stay above this line, which is
    // initialised from it.
    ScopedUrlLauncher registration{launcher};
    QWidget window;

    void SetUp() override { window.resize(800, 600); }

    // Returns a plain child of a new scope widget, so the language has to be found through an
    // ancestor. Each call makes its own scope under window, which lets one test mix languages, and
    // window owns them all.
    QWidget *scoped(const char *locale)
    {
        auto *scope = new QWidget(&window);
        setLocalizationScope(scope, QLocale(QString::fromLatin1(locale)));
        return new QWidget(scope);
    }

    // Gives an empty string when there is no bar, so comparing it with an expected message also
    // fails if the bar is missing.
    QString snackText() const
    {
        const SnackBar *bar = SnackBar::current(&window);
        return bar ? bar->message() : QString();
    }
};

TEST_F(LegalLinksTest, OpensTheAddressOfTheInterfaceLanguage)
{
    QCoro::waitFor(openPrivacyPolicy(scoped("ar"), kSettings));
    QCoro::waitFor(openTermsOfService(scoped("en"), kSettings));
    QCoro::waitFor(openDocs(scoped("en"), kSettings));
    QCoro::waitFor(openPrivacyPolicy(scoped("he"), kSettings));
    // Without a scope the language is Hebrew.
    QCoro::waitFor(openDocs(&window, kSettings));

    // An assertion that ends the test here keeps the indexes below from reading past a shorter
    // list.
    ASSERT_EQ(launcher->launched.size(), 5);
    // Hebrew addresses carry no language mark. Other languages appear as a lang query on the
    // privacy and terms pages, but as a path segment on the docs site.
    EXPECT_EQ(launcher->launched[0].toString(), QStringLiteral("https://dash.example.org/privacy?lang=ar"));
    EXPECT_EQ(launcher->launched[1].toString(), QStringLiteral("https://dash.example.org/terms?lang=en"));
    EXPECT_EQ(launcher->launched[2].toString(), QStringLiteral("https://docs.example.org/en/"));
    EXPECT_EQ(launcher->launched[3].toString(), QStringLiteral("https://dash.example.org/privacy"));
    EXPECT_EQ(launcher->launched[4].toString(), QStringLiteral("https://docs.example.org"));
    EXPECT_EQ(SnackBar::current(&window), nullptr);
}

TEST_F(LegalLinksTest, RefusalGivesTheSnackBarWithoutAConsoleLine)
{
    // A refusal is an answer, not an error: the user is told, but there is no exception to log.
    // The next test covers the other case.
    launcher->answer = FakeUrlLauncher::Answer::refused;
    ::testing::internal::CaptureStderr();
    QCoro::waitFor(openTermsOfService(scoped("en"), kSettings));
    // Reading the capture also ends it, so it surrounds just the awaited call.
    const std::string console = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(console.find("[privacy_link]"), std::string::npos) << console;
    EXPECT_EQ(snackText(), QStringLiteral("An error occurred. Please try again."));
}

TEST_F(LegalLinksTest, FailureGivesTheConsoleLineAndTheSnackBar)
{
    launcher->answer = FakeUrlLauncher::Answer::fails;
    ::testing::internal::CaptureStderr();
    QCoro::waitFor(openPrivacyPolicy(scoped("he"), kSettings));
    const std::string console = ::testing::internal::GetCapturedStderr();
    // The reason goes to the console only; the user sees the general message in the language of
    // the scope.
    EXPECT_NE(console.find("[privacy_link] launchUrl threw: no handler for the address"), std::string::npos) << console;
    EXPECT_EQ(snackText(), QStringLiteral("אירעה שגיאה. נסו שוב."));
}

TEST_F(LegalLinksTest, WithoutConfiguredAddressesNothingIsLaunched)
{
    // Empty settings leave no address to open, so the launcher must not be asked at all, and the
    // user gets the same message as for a failed launch.
    QCoro::waitFor(openPrivacyPolicy(scoped("ar"), LinkSettings{}));
    EXPECT_TRUE(launcher->launched.isEmpty());
    EXPECT_EQ(snackText(), QStringLiteral("حدث خطأ. حاولوا مرة أخرى."));
}

TEST_F(LegalLinksTest, WithoutALauncherTheSnackBarShows)
{
    UrlLauncher::setInstance(nullptr);
    QCoro::waitFor(openDocs(scoped("en"), kSettings));
    EXPECT_EQ(snackText(), QStringLiteral("An error occurred. Please try again."));
}

TEST_F(LegalLinksTest, AViewGoneBeforeTheAnswerGetsNoSnackBar)
{
    launcher->answer = FakeUrlLauncher::Answer::refused;
    // The delay keeps the task suspended long enough for the widget to be deleted between the
    // launch and its answer.
    launcher->delay = std::chrono::milliseconds(20);
    QWidget *context = scoped("en");
    auto task = openPrivacyPolicy(context, kSettings);
    // Deleting the scope deletes context with it, while window lives on, so a snack bar shown by
    // mistake would still be found there.
    delete context->parentWidget();
    // The task has to run to its end; otherwise the missing snack bar would only mean that the
    // answer had not come yet.
    QCoro::waitFor(std::move(task));
    EXPECT_EQ(launcher->launched.size(), 1);
    EXPECT_EQ(SnackBar::current(&window), nullptr);
}

TEST_F(LegalLinksTest, PrivacyPolicyLinkShowsTheLinksOfItsLanguage)
{
    auto *scope = new QWidget(&window);
    setLocalizationScope(scope, QLocale(QStringLiteral("ar")));
    auto *line = new PrivacyPolicyLink(QStringLiteral("بالمتابعة أنتم توافقون على"), scope);
    EXPECT_EQ(line->privacyLink()->text(), QStringLiteral("سياسة الخصوصية"));
    EXPECT_EQ(line->termsLink()->text(), QStringLiteral("شروط الاستخدام"));

    // The build names no addresses here, so a click ends in the failure path.
    window.show();
    QTest::mouseClick(line->termsLink(), Qt::LeftButton);
    // A click hands back no task to wait for, so the test waits for the visible result instead.
    EXPECT_TRUE(test::waitUntil([&] { return SnackBar::current(&window) != nullptr; }));
    EXPECT_EQ(snackText(), QStringLiteral("حدث خطأ. حاولوا مرة أخرى."));
}

TEST(PrivacyPolicyLinkText, FollowsAScopeSetLater)
{
    // No scope is set yet, so the labels begin in Hebrew. Setting one afterwards must change the
    // labels of the existing widget.
    QWidget scope;
    auto *line = new PrivacyPolicyLink(std::nullopt, &scope);
    EXPECT_EQ(line->privacyLink()->text(), QStringLiteral("מדיניות פרטיות"));
    setLocalizationScope(&scope, QLocale(QStringLiteral("en")));
    EXPECT_EQ(line->privacyLink()->text(), QStringLiteral("Privacy policy"));
    EXPECT_EQ(line->termsLink()->text(), QStringLiteral("Terms of use"));
}

} // namespace
} // namespace kivoru
