/*
 * Tests the page that asks for a newer version and opens the address to get it from. Each test
 * opens the page with a version status, or with none, and puts a fake URL launcher in place that
 * records the addresses it is given and can delay, refuse or fail. The results are read from the
 * widgets, the snack bar on the window and, for failures, the text captured from stderr. A refusal
 * by the launcher and an exception look the same to the user, but only the exception leaves a
 * console line.
 */
#include "presentation/auth/auth_screen_fixture.h"

#include "presentation/widgets/snack_bar.h"
#include "support/fake_url_launcher.h"

#include <QFontInfo>

#include <chrono>
#include <string>

namespace kivoru {
namespace {

using test::AuthScreenFixture;
using test::FakeUrlLauncher;
using test::processPendingEvents;
using test::ScopedUrlLauncher;
using test::waitUntil;

class UpdateRequiredScreenTest : public AuthScreenFixture {
protected:
    UpdateRequiredScreen *screen() const { return page<UpdateRequiredScreen>(); }

    // Opens the page first and sets the status afterwards, so the page has to follow the change.
    // Without a status the provider is left as it is, which is the case of an unknown version.
    void open(std::optional<AppVersionStatus> status, AppLanguage language = AppLanguage::en)
    {
        start(language, QStringLiteral("/update-required"));
        if (status)
            container->read(appVersionStatusProvider.notifier())->setState(status);
        processPendingEvents();
    }

    // Gives an empty text when no snack bar is up, so a missing one fails the comparison instead
    // of crashing the test.
    QString snackText() const
    {
        const SnackBar *bar = SnackBar::current(window.get());
        return bar ? bar->message() : QString();
    }

    // Must stay declared before registration, which is initialised from it: members are built in
    // the order of their declaration and destroyed in reverse.
    std::shared_ptr<FakeUrlLauncher> launcher = std::make_shared<FakeUrlLauncher>();
    ScopedUrlLauncher registration{launcher};
};

// The page must still explain itself when nothing is known. It offers no tabs, picker or back
// arrow, so there is no way past it.
TEST_F(UpdateRequiredScreenTest, WithoutAKnownStatusThereIsNoVersionLineAndNothingToOpen)
{
    open(std::nullopt);
    AuthScaffold *frame = screen()->scaffold();
    EXPECT_EQ(frame->titleLabel()->text(), "Update required");
    EXPECT_TRUE(frame->subtitleLabel()->isHidden());
    EXPECT_EQ(frame->tabBar(), nullptr);
    EXPECT_EQ(frame->languagePicker(), nullptr);
    EXPECT_EQ(frame->backButton(), nullptr);
    EXPECT_EQ(screen()->messageLabel()->text(),
              "The installed version is no longer supported. Please install the new version to continue.");
    EXPECT_TRUE(screen()->minimumVersionLabel()->isHidden());
    // There is no address to open, so the button is disabled instead of failing on a click.
    EXPECT_FALSE(screen()->installButton()->isEnabled());
    EXPECT_EQ(screen()->installButton()->label(), "Install the new version");
}

TEST_F(UpdateRequiredScreenTest, WithoutAnAddressTheButtonIsDisabledButTheVersionLineShows)
{
    // The three values are the status, the address to open and the minimum version. Here the last
    // two are empty.
    open(AppVersionStatus{QStringLiteral("update_required"), QString(), QString()});
    EXPECT_FALSE(screen()->minimumVersionLabel()->isHidden());
    // The line depends on having a status, not on the version's text, so an empty version leaves
    // just the caption with its trailing space.
    EXPECT_EQ(screen()->minimumVersionLabel()->text(), "Minimum required version: ");
    EXPECT_FALSE(screen()->installButton()->isEnabled());
    // Clicked all the same, to show that a disabled button does not reach the launcher.
    click(screen()->installButton());
    EXPECT_TRUE(launcher->launched.isEmpty());
}

TEST_F(UpdateRequiredScreenTest, OpensTheAddressAndIsBusyMeanwhile)
{
    open(AppVersionStatus{QStringLiteral("update_required"), QStringLiteral("https://example.org/get?v=3"),
                          QStringLiteral("3.0.0")});
    EXPECT_EQ(screen()->minimumVersionLabel()->text(), "Minimum required version: 3.0.0");
    ASSERT_TRUE(screen()->installButton()->isEnabled());

    // The launch takes 30 ms, which leaves time to see the busy state after the click; an
    // immediate answer could end it before the checks.
    launcher->delay = std::chrono::milliseconds(30);
    click(screen()->installButton());
    EXPECT_TRUE(screen()->isOpening());
    EXPECT_FALSE(screen()->installButton()->isEnabled());
    EXPECT_TRUE(screen()->installButton()->progressRing()->isVisible());
    ASSERT_TRUE(waitUntil([&] { return !screen()->isOpening(); }));

    ASSERT_EQ(launcher->launched.size(), 1);
    // The address arrives whole, with its query "?v=3".
    EXPECT_EQ(launcher->launched.front(), QUrl("https://example.org/get?v=3"));
    EXPECT_TRUE(screen()->installButton()->isEnabled());
    // A successful launch shows no message.
    EXPECT_EQ(SnackBar::current(window.get()), nullptr);
    EXPECT_EQ(router->location(), "/update-required") << "the screen never closes by itself";
}

// The launcher answers that it did not open the address, without throwing. The user gets the
// message, but there is no exception to report on the console.
TEST_F(UpdateRequiredScreenTest, ARefusalShowsTheSnackBarWithoutAConsoleLine)
{
    open(AppVersionStatus{QStringLiteral("update_required"), QStringLiteral("http://example.org/app"), QString()},
         AppLanguage::ar);
    launcher->answer = FakeUrlLauncher::Answer::refused;
    ::testing::internal::CaptureStderr();
    click(screen()->installButton());
    // Ends the capture as well as returning the text, so it must follow each CaptureStderr before
    // another capture can start.
    const std::string console = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(console.find("[UpdateRequired]"), std::string::npos) << console;
    // The address was handed over once; the refusal came from the launcher and not from a check on
    // the page.
    EXPECT_EQ(launcher->launched.size(), 1);
    EXPECT_EQ(snackText(), "حدث خطأ. حاولوا مرة أخرى.");
    EXPECT_TRUE(screen()->installButton()->isEnabled());
}

// An address that cannot be opened, either because the launcher throws or because the page turns
// it down before asking the launcher.
struct Unopenable {
    const char *name;
    const char *address;
    // Set to opened for the addresses the page must turn down itself: if one slipped through, the
    // launch would succeed and the missing error would give it away.
    FakeUrlLauncher::Answer answer;
    // The error text that the console line ends with.
    const char *error;
    // Whether the launcher was asked at all. The fake records the address even when it then
    // throws.
    bool launched;
};

class UpdateRequiredFailureTest : public UpdateRequiredScreenTest, public ::testing::WithParamInterface<Unopenable> {};

// Whatever the cause, the user sees one general message and can try again, while the console line
// holds the details.
TEST_P(UpdateRequiredFailureTest, WritesTheConsoleLineAndShowsTheSnackBar)
{
    const Unopenable &c = GetParam();
    open(AppVersionStatus{QStringLiteral("update_required"), QString::fromUtf8(c.address), QStringLiteral("2.0")});
    launcher->answer = c.answer;
    ::testing::internal::CaptureStderr();
    click(screen()->installButton());
    const std::string console = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(launcher->launched.size(), c.launched ? 1 : 0);
    // Searched for as a part of the output, so other lines on stderr do not disturb the test.
    EXPECT_NE(console.find(std::string("[UpdateRequired] launchUrl threw: ") + c.error), std::string::npos) << console;
    EXPECT_EQ(snackText(), "An error occurred. Please try again.");
    EXPECT_TRUE(screen()->installButton()->isEnabled());
    EXPECT_FALSE(screen()->isOpening());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UpdateRequiredFailureTest,
    ::testing::Values(Unopenable{"launcher_throws", "https://example.org/app", FakeUrlLauncher::Answer::fails,
                                 "no handler for the address", true},
                      Unopenable{"ftp", "ftp://example.org/app.dmg", FakeUrlLauncher::Answer::opened,
                                 "not an http or https address: ftp://example.org/app.dmg", false},
                      Unopenable{"file", "file:///Applications/Kivoru.app", FakeUrlLauncher::Answer::opened,
                                 "not an http or https address: file:///Applications/Kivoru.app", false},
                      Unopenable{"script", "javascript:alert(1)", FakeUrlLauncher::Answer::opened,
                                 "not an http or https address: javascript:alert(1)", false},
                      Unopenable{"no_scheme", "example.org/app", FakeUrlLauncher::Answer::opened,
                                 "not an http or https address: example.org/app", false},
                      Unopenable{"no_host", "https://", FakeUrlLauncher::Answer::opened,
                                 "not an http or https address: https://", false},
                      Unopenable{"unparsable", "https://exa mple.org/", FakeUrlLauncher::Answer::opened,
                                 "not an http or https address: https://exa mple.org/", false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(UpdateRequiredScreenTest, WithoutALauncherTheSnackBarShows)
{
    open(AppVersionStatus{QStringLiteral("update_required"), QStringLiteral("https://example.org/app"), QString()});
    // Removes the fake that the fixture put in place, after the page is open, so the click finds
    // no launcher at all.
    UrlLauncher::setInstance(nullptr);
    ::testing::internal::CaptureStderr();
    click(screen()->installButton());
    const std::string console = ::testing::internal::GetCapturedStderr();
    // Only the start of the line is checked here; the error text after it is left open.
    EXPECT_NE(console.find("[UpdateRequired] launchUrl threw:"), std::string::npos) << console;
    EXPECT_EQ(snackText(), "An error occurred. Please try again.");
}

TEST_F(UpdateRequiredScreenTest, HebrewAndArabicTexts)
{
    const AppVersionStatus status{QStringLiteral("update_required"), QStringLiteral("https://example.org"),
                                  QStringLiteral("4.1")};
    open(status, AppLanguage::he);
    EXPECT_EQ(screen()->scaffold()->titleLabel()->text(), "נדרש עדכון");
    EXPECT_EQ(screen()->installButton()->label(), "התקנת הגרסה החדשה");
    EXPECT_EQ(screen()->minimumVersionLabel()->text(), "גרסה מינימלית נדרשת: 4.1");
    // Closes the first window so that the page can be opened anew in Arabic. GoogleTest runs
    // TearDown again at the end of the test.
    TearDown();
    open(status, AppLanguage::ar);
    EXPECT_EQ(screen()->scaffold()->titleLabel()->text(), "مطلوب تحديث");
    EXPECT_EQ(screen()->installButton()->label(), "تثبيت الإصدار الجديد");
    EXPECT_EQ(screen()->minimumVersionLabel()->text(), "الحد الأدنى المطلوب للإصدار: 4.1");
    // The title's font follows the language here too, and QFontInfo reports the family really in
    // use.
    EXPECT_EQ(QFontInfo(screen()->scaffold()->titleLabel()->font()).family(), "Lalezar");
}

} // namespace
} // namespace kivoru
