#include "presentation/navigation/screen_view_observer.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace kivoru {
namespace {

RouteState named(std::optional<QString> name)
{
    RouteState state;
    state.name = std::move(name);
    return state;
}

TEST(ScreenViewObserver, ReportsOnlyPagesWithANonBlankName)
{
    struct Case {
        std::optional<QString> name;
        std::optional<QString> reported;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {QString(""), std::nullopt},
        {QString("  "), std::nullopt},
        {QString("/"), QString("root ('/')")},
        {QString("settings"), QString("settings")},
    };
    for (const Case &c : cases) {
        QStringList reports;
        ScreenViewObserver observer([&](const QString &name) { reports << name; });
        observer.didPush(named(c.name), nullptr);
        EXPECT_EQ(reports, c.reported ? QStringList{*c.reported} : QStringList{});
    }
}

TEST(ScreenViewObserver, APopReportsThePageThatComesBack)
{
    QStringList reports;
    ScreenViewObserver observer([&](const QString &name) { reports << name; });
    const RouteState below = named(QString("home"));
    observer.didPop(named(QString("picker")), &below);
    observer.didRemove(named(QString("gone")));
    EXPECT_EQ(reports, QStringList({"home"}));
}

} // namespace
} // namespace kivoru
