/*
 * Sends one tile-tap event for a word in each of three scripts through a fake analytics client and
 * checks that the word is in none of the text properties, while the property names stay the
 * expected four, in that order.
 */
#include "data/services/analytics_service.h"

#include "support/fake_analytics_client.h"

#include <gtest/gtest.h>

namespace kivoru {
namespace {

// The tapped word never leaves the device, in any language; the other properties still go.
TEST(TileTappedPrivacyTest, TheEventCarriesNoWordText)
{
    const QString words[] = {QStringLiteral("water"), QStringLiteral("מַיִם"), QStringLiteral("ماء")};
    for (const QString &word : words) {
        test::ScopedAnalyticsReady ready(true);
        auto client = std::make_shared<test::FakeAnalyticsClient>();
        AnalyticsService service(client);
        // The task is held but not awaited, so the event must already have reached the fake client
        // when this call returns, or the count below fails.
        auto sending = service.tileTapped(QStringLiteral("b-1"), QStringLiteral("tile-1"), word,
                                          QStringLiteral("speak"), QStringLiteral("noun"));
        ASSERT_EQ(client->calls.size(), 1u);
        const auto &call = client->calls.front();
        EXPECT_EQ(call.name, QStringLiteral("tile_tapped"));
        QStringList keys;
        for (const auto &[key, value] : call.properties) {
            keys << key;
            if (const auto *text = std::get_if<QString>(&value)) {
                EXPECT_FALSE(text->contains(word)) << key.toStdString();
            }
        }
        EXPECT_EQ(keys, (QStringList{"boardId", "tileId", "tileAction", "category"}));
    }
}

} // namespace
} // namespace kivoru
