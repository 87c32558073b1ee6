#include "data/services/system_actions_service.h"

#include "data/services/guided_mode_service.h"
#include "support/bounded_task.h"
#include "support/fake_url_launcher.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kivoru {
namespace {

using test::FakeUrlLauncher;
using test::ScopedUrlLauncher;
using test::valueWithin;

// ---- normalizeWebUrl ----

struct UrlCase {
    const char *name;
    QString text;
    std::optional<QString> expected;
};

class NormalizeWebUrlTest : public testing::TestWithParam<UrlCase> {};

TEST_P(NormalizeWebUrlTest, GivesTheAddressOrNone)
{
    const std::optional<QUrl> url = normalizeWebUrl(GetParam().text);
    ASSERT_EQ(url.has_value(), GetParam().expected.has_value()) << (url ? url->toString().toStdString() : "none");
    if (url) {
        EXPECT_EQ(url->toString(), *GetParam().expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NormalizeWebUrlTest,
    testing::Values(
        UrlCase{"trimmed", QStringLiteral("  https://example.org/a  "), QStringLiteral("https://example.org/a")},
        UrlCase{"no_scheme_gets_https", QStringLiteral("example.org"), QStringLiteral("https://example.org")},
        UrlCase{"no_scheme_with_path", QStringLiteral("kivoru.app/help?x=1"),
                QStringLiteral("https://kivoru.app/help?x=1")},
        UrlCase{"plain_http_kept", QStringLiteral("http://example.org"), QStringLiteral("http://example.org")},
        UrlCase{"capital_scheme", QStringLiteral("HTTPS://Example.org/Path"),
                QStringLiteral("https://example.org/Path")},
        UrlCase{"empty", QStringLiteral(""), std::nullopt}, UrlCase{"only_spaces", QStringLiteral("   "), std::nullopt},
        UrlCase{"single_word", QStringLiteral("example"), std::nullopt},
        UrlCase{"inner_space", QStringLiteral("example .org"), std::nullopt},
        UrlCase{"other_scheme", QStringLiteral("ftp://example.org"), std::nullopt},
        UrlCase{"javascript_scheme", QStringLiteral("javascript://example.org/%0Aalert(1)"), std::nullopt},
        UrlCase{"file_scheme", QStringLiteral("file:///etc/passwd"), std::nullopt},
        UrlCase{"host_starts_with_dot", QStringLiteral("https://.example.org"), std::nullopt},
        UrlCase{"host_ends_with_dot", QStringLiteral("example.org."), std::nullopt},
        UrlCase{"no_host", QStringLiteral("https://"), std::nullopt},
        UrlCase{"unparsable", QStringLiteral("https://example.org/%zz"), std::nullopt}),
    [](const testing::TestParamInfo<UrlCase> &info) { return std::string(info.param.name); });

// ---- isTileActionSupported ----

TEST(IsTileActionSupportedTest, LeavingActionsDependOnThePlatform)
{
    struct Row {
        TileAction action;
        bool android, iOS, desktop, web;
    };
    const std::vector<Row> rows{
        {TileAction::openCamera, true, true, false, false},      {TileAction::openApp, true, true, false, false},
        {TileAction::goToHomeScreen, true, false, false, false}, {TileAction::openUrl, true, true, true, true},
        {TileAction::addWord, true, true, true, true},           {TileAction::openKeyboard, true, true, true, true},
    };
    for (const Row &row : rows) {
        const std::string name = enumName(row.action).toStdString();
        EXPECT_EQ(isTileActionSupported(row.action, TargetPlatform::android), row.android) << name;
        EXPECT_EQ(isTileActionSupported(row.action, TargetPlatform::iOS), row.iOS) << name;
        for (const TargetPlatform desktop : {TargetPlatform::macOS, TargetPlatform::windows, TargetPlatform::linux})
            EXPECT_EQ(isTileActionSupported(row.action, desktop), row.desktop) << name;
        EXPECT_EQ(isTileActionSupported(row.action, TargetPlatform::android, true), row.web) << name;
        EXPECT_EQ(isTileActionSupported(row.action, TargetPlatform::iOS, true), row.web) << name;
    }
    // This program runs on a desktop.
    EXPECT_FALSE(isTileActionSupported(TileAction::openCamera));
    EXPECT_FALSE(isTileActionSupported(TileAction::openApp));
    EXPECT_FALSE(isTileActionSupported(TileAction::goToHomeScreen));
    EXPECT_TRUE(isTileActionSupported(TileAction::openUrl));
}

// ---- SystemActionsService ----

// A channel that answers every method as told.
class ScriptedChannel : public NativeMethodChannel {
public:
    enum class Reply { yes, no, nothing, platformError, missing, otherError };
    using NativeMethodChannel::NativeMethodChannel;

    std::map<QString, Reply> replies;
    std::vector<QString> calls;

    QCoro::Task<std::optional<bool>> invokeBool(QString method) override
    {
        calls.push_back(method);
        switch (replies.count(method) ? replies[method] : Reply::missing) {
        case Reply::yes:
            co_return true;
        case Reply::no:
            co_return false;
        case Reply::nothing:
            co_return std::nullopt;
        case Reply::platformError:
            throw PlatformChannelError(QStringLiteral("E"), QStringLiteral("refused"));
        case Reply::missing:
            throw MissingChannelHandler(name(), method);
        case Reply::otherError:
            throw std::logic_error("broken codec");
        }
        co_return std::nullopt;
    }
};

class SystemActionsTest : public testing::Test {
protected:
    SystemActionsService service(TargetPlatform platform = currentTargetPlatform())
    {
        return SystemActionsService(channel, platform, [this](const QString &line) { console.push_back(line); });
    }

    std::shared_ptr<ScriptedChannel> channel = std::make_shared<ScriptedChannel>(QStringLiteral("test/system_actions"));
    std::shared_ptr<FakeUrlLauncher> launcher = std::make_shared<FakeUrlLauncher>();
    ScopedUrlLauncher registration{launcher};
    std::vector<QString> console;
};

TEST_F(SystemActionsTest, OpenUrlHandsOnlyNormalizedWebAddressesToTheLauncher)
{
    SystemActionsService actions = service();
    EXPECT_TRUE(valueWithin(actions.openUrl(QStringLiteral(" example.org/page "))));
    EXPECT_FALSE(valueWithin(actions.openUrl(QStringLiteral("ftp://example.org"))));
    EXPECT_FALSE(valueWithin(actions.openUrl(QStringLiteral("file:///etc/passwd"))));
    EXPECT_FALSE(valueWithin(actions.openUrl(QStringLiteral("word"))));
    ASSERT_EQ(launcher->launched.size(), 1);
    EXPECT_EQ(launcher->launched.front(), QUrl(QStringLiteral("https://example.org/page")));
    EXPECT_TRUE(console.empty());
}

TEST_F(SystemActionsTest, ALauncherFailureBecomesFalseWithAConsoleLine)
{
    SystemActionsService actions = service();
    launcher->answer = FakeUrlLauncher::Answer::refused;
    EXPECT_FALSE(valueWithin(actions.openUrl(QStringLiteral("https://example.org"))));
    EXPECT_TRUE(console.empty());

    launcher->answer = FakeUrlLauncher::Answer::fails;
    EXPECT_FALSE(valueWithin(actions.openUrl(QStringLiteral("https://example.org"))));
    ASSERT_EQ(console.size(), 1u);
    EXPECT_EQ(console.front(), QStringLiteral("launchUrl(https://example.org) failed: no handler for the address"));
}

TEST_F(SystemActionsTest, OpenAppIsUnavailableOnTheDesktop)
{
    SystemActionsService actions = service();
    EXPECT_FALSE(valueWithin(actions.openApp(QStringLiteral("whatsapp://send?text=hi"))));
    EXPECT_TRUE(launcher->launched.isEmpty());
}

TEST_F(SystemActionsTest, OpenAppOnAPhoneLaunchesTheTargetAsEntered)
{
    SystemActionsService actions = service(TargetPlatform::android);
    EXPECT_TRUE(valueWithin(actions.openApp(QStringLiteral("whatsapp://send?text=hi"))));
    EXPECT_FALSE(valueWithin(actions.openApp(QStringLiteral("http://[not an address"))));
    ASSERT_EQ(launcher->launched.size(), 1);
    EXPECT_EQ(launcher->launched.front().toString(), QStringLiteral("whatsapp://send?text=hi"));
}

TEST_F(SystemActionsTest, GoToHomeScreenTakesTheChannelsAnswerAndNeverFails)
{
    using Reply = ScriptedChannel::Reply;
    const std::vector<std::pair<Reply, bool>> cases{{Reply::yes, true},      {Reply::no, false},
                                                    {Reply::nothing, false}, {Reply::platformError, false},
                                                    {Reply::missing, false}, {Reply::otherError, false}};
    for (const auto &[reply, expected] : cases) {
        console.clear();
        channel->replies[QStringLiteral("goHome")] = reply;
        SystemActionsService actions = service(TargetPlatform::android);
        EXPECT_EQ(valueWithin(actions.goToHomeScreen()), expected) << int(reply);
        const bool failed = reply == Reply::platformError || reply == Reply::missing || reply == Reply::otherError;
        ASSERT_EQ(console.size(), failed ? 1u : 0u) << int(reply);
        if (failed) {
            EXPECT_TRUE(console.front().startsWith(QStringLiteral("system_actions.goHome failed: "))) << int(reply);
        }
    }
}

TEST_F(SystemActionsTest, TheDesktopServiceHasNoChannelHandler)
{
    SystemActionsService &actions = SystemActionsService::instance();
    EXPECT_EQ(actions.channel()->name(), QStringLiteral("app.kivoru/system_actions"));
    EXPECT_FALSE(valueWithin(actions.goToHomeScreen()));
    QString failure;
    try {
        valueWithin(actions.channel()->invokeBool(QStringLiteral("goHome")));
    } catch (const MissingChannelHandler &error) {
        failure = QString::fromUtf8(error.what());
    }
    EXPECT_TRUE(failure.contains(QStringLiteral("goHome"))) << failure.toStdString();
}

// ---- GuidedModeService ----

TEST(GuidedModeServiceTest, TheDesktopServiceIsUnsupportedAndNeverCallsItsChannel)
{
    auto channel = std::make_shared<ScriptedChannel>(QStringLiteral("test/guided_mode"));
    channel->replies = {{QStringLiteral("isActive"), ScriptedChannel::Reply::yes}};
    GuidedModeService service(GuidedModeSupport::unsupported, channel);
    EXPECT_FALSE(valueWithin(service.isActive()));
    EXPECT_FALSE(valueWithin(service.isAvailable()));
    EXPECT_FALSE(valueWithin(service.openSettings()));
    EXPECT_FALSE(valueWithin(service.start()));
    EXPECT_FALSE(valueWithin(service.stop()));
    EXPECT_FALSE(service.lastKnownActive());
    EXPECT_TRUE(channel->calls.empty());

    GuidedModeService &program = GuidedModeService::instance();
    EXPECT_EQ(program.support(), GuidedModeSupport::unsupported);
    EXPECT_EQ(program.channel()->name(), QStringLiteral("app.kivoru/guided_mode"));
    EXPECT_FALSE(valueWithin(program.isAvailable()));
    EXPECT_FALSE(valueWithin(program.isActive()));
}

TEST(GuidedModeServiceTest, EachOperationTakesItsFallback)
{
    using Reply = ScriptedChannel::Reply;
    struct Row {
        GuidedModeSupport support;
        const char *method;
        Reply reply;
        bool expected;
    };
    const GuidedModeSupport pinning = GuidedModeSupport::androidPinning;
    const GuidedModeSupport access = GuidedModeSupport::iosGuidedAccess;
    const std::vector<Row> rows{
        {access, "isSupported", Reply::no, false},
        {access, "isSupported", Reply::nothing, true},
        {access, "isSupported", Reply::platformError, true},
        {access, "isSupported", Reply::missing, true},
        {pinning, "isSupported", Reply::no, true}, // pinning is always available, without a call
        {access, "openSettings", Reply::yes, true},
        {access, "openSettings", Reply::nothing, false},
        {access, "openSettings", Reply::platformError, false},
        {pinning, "start", Reply::yes, true},
        {pinning, "start", Reply::missing, false},
        {access, "start", Reply::yes, false},
        {access, "stop", Reply::yes, false},
    };
    for (const Row &row : rows) {
        auto channel = std::make_shared<ScriptedChannel>(QStringLiteral("test/guided_mode"));
        const QString method = QString::fromLatin1(row.method);
        channel->replies[method] = row.reply;
        GuidedModeService service(row.support, channel);
        bool answer = false;
        if (method == u"isSupported")
            answer = valueWithin(service.isAvailable());
        else if (method == u"openSettings")
            answer = valueWithin(service.openSettings());
        else if (method == u"start")
            answer = valueWithin(service.start());
        else
            answer = valueWithin(service.stop());
        EXPECT_EQ(answer, row.expected) << row.method << " " << int(row.reply) << " " << int(row.support);
    }
}

TEST(GuidedModeServiceTest, LastKnownActiveFollowsIsActiveAndASuccessfulStop)
{
    using Reply = ScriptedChannel::Reply;
    auto channel = std::make_shared<ScriptedChannel>(QStringLiteral("test/guided_mode"));
    GuidedModeService service(GuidedModeSupport::androidPinning, channel);

    channel->replies[QStringLiteral("isActive")] = Reply::yes;
    EXPECT_TRUE(valueWithin(service.isActive()));
    EXPECT_TRUE(service.lastKnownActive());

    // The expected errors give false and leave the flag alone.
    channel->replies[QStringLiteral("isActive")] = Reply::platformError;
    EXPECT_FALSE(valueWithin(service.isActive()));
    EXPECT_TRUE(service.lastKnownActive());

    // Other errors reach the caller.
    channel->replies[QStringLiteral("isActive")] = Reply::otherError;
    EXPECT_THROW(valueWithin(service.isActive()), std::logic_error);

    // start does not touch the flag; a refused stop neither; a stop that worked clears it.
    channel->replies[QStringLiteral("start")] = Reply::yes;
    channel->replies[QStringLiteral("stop")] = Reply::no;
    EXPECT_TRUE(valueWithin(service.start()));
    EXPECT_FALSE(valueWithin(service.stop()));
    EXPECT_TRUE(service.lastKnownActive());
    channel->replies[QStringLiteral("stop")] = Reply::yes;
    EXPECT_TRUE(valueWithin(service.stop()));
    EXPECT_FALSE(service.lastKnownActive());

    channel->replies[QStringLiteral("isActive")] = Reply::nothing;
    EXPECT_FALSE(valueWithin(service.isActive()));
    EXPECT_FALSE(service.lastKnownActive());
}

} // namespace
} // namespace kivoru
