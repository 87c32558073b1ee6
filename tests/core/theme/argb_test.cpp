/*
 * Pins down how colour text is parsed and how two ARGB values are blended, mostly through a table
 * of inputs with their expected results.
 */
#include "core/theme/argb.h"

#include <gtest/gtest.h>

namespace kivoru {
namespace {

struct HexCase {
    const char16_t *text;
    Argb expected;
};

// The table test passes no second argument, so this value has to equal the default fallback of
// colorFromHex.
constexpr Argb kFallback = 0xFF2D3436;

// Six digits get the alpha FF, eight digits bring their own alpha in front, so 80FF0000 is
// half-transparent red. Surrounding blanks and letter case do not matter.
const HexCase kHexCases[] = {
    {u"7CB67C", 0xFF7CB67C},
    {u"#7CB67C", 0xFF7CB67C},
    {u"#7cb67c", 0xFF7CB67C},
    {u"  #7CB67C \n", 0xFF7CB67C},
    {u"FF7CB67C", 0xFF7CB67C},
    {u"#FF7CB67C", 0xFF7CB67C},
    {u"80FF0000", 0x80FF0000},
    {u"#00000000", 0x00000000},
    // The first "#" is dropped wherever it stands.
    {u"7CB#67C", 0xFF7CB67C},
    {u"##7CB67C", kFallback},
    {u"7CB67", kFallback},
    {u"#7CB67G", kFallback},
    {u"7CB67C1", kFallback},
    {u"", kFallback},
    {u"#", kFallback},
    // Number syntax that a plain integer parser would take is no colour.
    {u"+7CB67C", kFallback},
    {u"0x7CB67C", kFallback},
    {u"7CB 7C", kFallback},
    {u"٧CB67C", kFallback},
};

TEST(ColorFromHex, ReadsSixOrEightDigitsElseTheFallback)
{
    for (const auto &c : kHexCases) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        EXPECT_EQ(colorFromHex(QString::fromUtf16(c.text)), c.expected);
    }
}

TEST(ColorFromHex, UsesTheNamedFallback)
{
    EXPECT_EQ(colorFromHex(QStringLiteral("nope"), 0xFF7CB67C), 0xFF7CB67Cu);
    EXPECT_EQ(colorFromHex(QStringLiteral("#123456"), 0xFF7CB67C), 0xFF123456u);
}

TEST(LerpArgb, MovesEachChannelLinearly)
{
    EXPECT_EQ(lerpArgb(0xFF000000, 0xFFFFFFFF, 0.0), 0xFF000000u);
    EXPECT_EQ(lerpArgb(0xFF000000, 0xFFFFFFFF, 1.0), 0xFFFFFFFFu);
    // 255 * 0.5 = 127.5 rounds to 128.
    EXPECT_EQ(lerpArgb(0x00000000, 0xFFFFFFFF, 0.5), 0x80808080u);
    // Red climbs from 10 to 30 while blue falls from 30 to 10, and both meet at 20.
    EXPECT_EQ(lerpArgb(0xFF102030, 0xFF302010, 0.5), 0xFF202020u);
}

} // namespace
} // namespace kivoru
