/*
 * Tests the registry in which a host first registers plugins by kind and then installs them in one
 * go. Registration runs no install function; installAll() runs them in registration order, which
 * has to follow the fixed order of kinds, and closes the registry to further additions.
 */
#include "platform/plugin_registry.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <stdexcept>

namespace kivoru {
namespace {

TEST(PluginRegistry, InstallsInTheFixedOrderOnce)
{
    PluginRegistry registry;
    QStringList installed;
    registry.add(PluginKind::secureStorage, QStringLiteral("Keychain"), [&] { installed << "Keychain"; });
    registry.add(PluginKind::preferences, QStringLiteral("IniFile"), [&] { installed << "IniFile"; });
    // Registered without an install function: it counts as present but adds nothing to the
    // installed list.
    registry.add(PluginKind::sqlite, QStringLiteral("SQLite"));
    registry.add(PluginKind::urlLauncher, QStringLiteral("Desktop"), [&] { installed << "Desktop"; });

    EXPECT_TRUE(installed.isEmpty()) << "nothing is installed while the host registers";
    registry.installAll();
    // The second call must not run the functions again, or each name would appear twice below.
    registry.installAll();
    EXPECT_EQ(installed, QStringList({"Keychain", "IniFile", "Desktop"}));
    EXPECT_TRUE(registry.isInstalled());
    EXPECT_TRUE(registry.contains(PluginKind::sqlite));
    EXPECT_FALSE(registry.contains(PluginKind::audioPlayback));
    EXPECT_EQ(registry.nameOf(PluginKind::preferences), QString("IniFile"));
    EXPECT_EQ(registry.registrations().size(), 4u);
}

TEST(PluginRegistry, RefusesRegistrationsOutOfOrderTwiceOrAfterInstalling)
{
    PluginRegistry registry;
    registry.add(PluginKind::preferences, QStringLiteral("IniFile"));
    // secureStorage belongs before preferences, so it is refused once preferences is in.
    EXPECT_THROW(registry.add(PluginKind::secureStorage, QStringLiteral("Keychain")), std::logic_error);
    EXPECT_THROW(registry.add(PluginKind::preferences, QStringLiteral("Other")), std::logic_error);
    registry.add(PluginKind::sqlite, QStringLiteral("SQLite"));
    registry.installAll();
    EXPECT_THROW(registry.add(PluginKind::urlLauncher, QStringLiteral("Late")), std::logic_error);
    // The three refused calls left no entry behind: preferences and sqlite remain.
    EXPECT_EQ(registry.registrations().size(), 2u);
}

} // namespace
} // namespace kivoru
