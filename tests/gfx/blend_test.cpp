#include "gfx/blend.h"
#include "gfx/cpu_features.h"
#include "support/vector_levels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

using namespace vellora;

namespace {

int channelDiff(Color32 a, Color32 b, int shift)
{
    return std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF));
}

int maxDiff(Color32 a, Color32 b)
{
    int d = 0;
    for (int s = 0; s < 32; s += 8)
        d = std::max(d, channelDiff(a, b, s));
    return d;
}

// Source-over onto a background, in real numbers.
Color32 realBlend(Color32 f, Color32 b, double master)
{
    const double fa = alphaOf(f) / 255.0 * master / 255.0;
    auto ch = [&](int shift) {
        return std::uint32_t(std::lround(((f >> shift) & 0xFF) * fa + ((b >> shift) & 0xFF) * (1 - fa)));
    };
    const std::uint32_t a = std::uint32_t(std::lround(255.0 * (fa + alphaOf(b) / 255.0 * (1 - fa))));
    return (a << 24) | (ch(16) << 16) | (ch(8) << 8) | ch(0);
}

} // namespace

TEST(Blend, MatchesRealSourceOverWithinOne)
{
    const Color32 pairs[][2] = {
        {0x80FF0000, 0xFF0000FF}, {0x01FFFFFF, 0xFF000000}, {0xFE123456, 0xFFABCDEF},
        {0x7F808080, 0xFF7F7F7F}, {0x40FFFFFF, 0x80000000}, {0xC0102030, 0x00FFFFFF},
    };
    for (auto &p : pairs) {
        for (std::uint32_t m : {255u, 200u, 128u, 1u}) {
            const Color32 got = m == 255 ? blendPixel(p[0], p[1]) : blendPixelMaster(p[0], p[1], m);
            EXPECT_LE(maxDiff(got, realBlend(p[0], p[1], m)), 1)
                << std::hex << p[0] << " over " << p[1] << " master " << std::dec << m;
        }
    }
}

TEST(Blend, InlineOpaqueCoverageMatchesTheRule)
{
    for (std::uint32_t cover = 0; cover < 256; ++cover)
        for (Color32 d : {0xFF000000u, 0xFFFFFFFFu, 0x80123456u, 0x00FEDCBAu, 0xC0808080u})
            for (Color32 c : {0xFF3366CCu, 0xFFFFFFFFu, 0xFF000000u})
                ASSERT_EQ(blendOpaqueCovered(c, d, cover), blendPixel(withAlpha(c, cover), d))
                    << std::hex << c << " over " << d << " cover " << std::dec << cover;
}

TEST(Blend, TransparentAndOpaqueSourcesAreExact)
{
    EXPECT_EQ(blendPixel(0x00FF0000, 0xFF123456), 0xFF123456u);
    EXPECT_EQ(blendPixel(0xFF00FF00, 0xFF123456), 0xFF00FF00u);
    EXPECT_EQ(blendPixelMaster(0xFF00FF00, 0xFF123456, 0), 0xFF123456u);
}

TEST(Merge, FollowsTheIntegerRuleOnHandComputedPairs)
{
    struct Case {
        Color32 f, b;
        std::uint32_t m;
        Color32 expected;
    };
    const Case cases[] = {
        // A = 128 over opaque blue: Ra 255, W 257; red Q = 127, blue Bp 254 -> Q 127.
        {0x80FF0000, 0xFF0000FF, 255, 0xFF7F007F},
        // Both half transparent: Ra = 256 - 64 = 192, W = 341; red 169, blue Bp 127 -> Q 63 -> 83.
        {0x80FF0000, 0x800000FF, 255, 0xC0A90053},
        // Opaque source: itself with M 255, the background with M 0.
        {0xFF112233, 0x80445566, 255, 0xFF112233},
        {0xFF112233, 0x80445566, 0, 0x80445566},
        // Transparent source leaves the background.
        {0x00112233, 0x80445566, 255, 0x80445566},
        // Transparent background takes the source with alpha Fa * M div 255.
        {0xFF112233, 0x00445566, 128, 0x80112233},
        {0x80112233, 0x00445566, 255, 0x80112233},
        // A = 1 * 128 div 255 = 0 still runs the rule: Ra 128, W 512; green Bp 42 -> 84.
        {0x01112233, 0x80445566, 128, 0x80445466},
    };
    for (const Case &c : cases)
        EXPECT_EQ(mergePixel(c.f, c.b, c.m), c.expected) << std::hex << c.f << " over " << c.b;
}

TEST(Merge, AgreesWithCompositingInRealNumbers)
{
    // Premultiplied source-over in doubles, turned back into straight colour.
    for (Color32 f : {0x80FF8000u, 0x20FFFFFFu, 0xE0102030u, 0x40FF0000u}) {
        for (Color32 b : {0xFF000000u, 0x80FFFFFFu, 0x400000FFu, 0xFF808080u}) {
            const double fa = alphaOf(f) / 255.0, ba = alphaOf(b) / 255.0;
            const double ra = fa + ba * (1 - fa);
            const Color32 got = mergePixel(f, b);
            EXPECT_NEAR(double(alphaOf(got)), ra * 255.0, 1.0);
            for (int s : {0, 8, 16}) {
                const double c = (((f >> s) & 0xFF) * fa + ((b >> s) & 0xFF) * ba * (1 - fa)) / ra;
                EXPECT_NEAR(double((got >> s) & 0xFF), c, 4.0) << std::hex << f << " over " << b;
            }
        }
    }
}

// Every kernel level against the per-pixel rule, the baseline included.
class CombineSpanAtLevel : public test::VectorLevelTest {};
class MergeAtLevel : public test::VectorLevelTest {};

TEST_P(CombineSpanAtLevel, SolidMergeEqualsThePixelRule)
{
    std::vector<Color32> base;
    for (std::uint32_t i = 0; i < 77; ++i)
        base.push_back(withAlpha(0x123456u * i, (i * 37) & 0xFF));
    const ScopedCpuLevelCap cap(GetParam());
    for (std::uint32_t cover : {255u, 128u, 3u}) {
        std::vector<Color32> row = base;
        combineSolidSpan(0xC08040FF, cover, row.data(), int(row.size()), cmMerge);
        const Color32 f = withAlpha(0xC08040FF, (0xC0 * cover + 127) / 255);
        for (std::size_t i = 0; i < row.size(); ++i)
            ASSERT_EQ(row[i], mergePixel(f, base[i])) << i << " cover " << cover;
    }
}

TEST(CombineSpan, CoverageScalesAlphaAndFullOpaqueCoverageCopies)
{
    Color32 row[3] = {0x00000000, 0x00000000, 0x00000000};
    const std::uint8_t covers[3] = {255, 128, 0};
    combineSpan(0xFF336699, covers, row, 3, cmMerge);
    EXPECT_EQ(row[0], 0xFF336699u);
    EXPECT_EQ(row[1], 0x80336699u);
    EXPECT_EQ(row[2], 0x00000000u);

    Color32 opaque[2] = {0xFFFFFFFF, 0xFFFFFFFF};
    combineSolidSpan(0x80000000, 255, opaque, 2, cmBlend);
    EXPECT_LE(maxDiff(opaque[0], 0xFF7F7F7F), 1);
    EXPECT_EQ(opaque[0], opaque[1]);
}

TEST_P(MergeAtLevel, LineEqualsPixelRuleOnEveryPath)
{
    // The line routine takes a two-pixel fast path; it must agree with the per-pixel rule
    // bit for bit, shortcuts included.
    std::vector<Color32> src, dst;
    std::uint32_t seed = 12345;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return seed;
    };
    const std::uint32_t alphas[] = {0, 1, 2, 127, 128, 200, 254, 255};
    for (int i = 0; i < 4096; ++i) {
        src.push_back(withAlpha(next(), alphas[next() % 8]));
        dst.push_back(withAlpha(next(), alphas[next() % 8]));
    }
    for (std::size_t i = 64; i < 96; ++i)
        src[i] = withAlpha(src[i], 0); // whole transparent blocks take the shortcut
    const ScopedCpuLevelCap cap(GetParam());
    for (std::uint32_t master : {255u, 200u, 128u, 1u, 0u}) {
        std::vector<Color32> line = dst;
        mergeLine(src.data(), line.data(), int(line.size()) - 3, master); // an odd tail too
        for (std::size_t i = 0; i + 3 < line.size(); ++i)
            ASSERT_EQ(line[i], mergePixel(src[i], dst[i], master)) << "pixel " << i << " master " << master;
        EXPECT_EQ(line.back(), dst.back());
    }
}

TEST_P(MergeAtLevel, LineEqualsPixelRuleForEveryAlphaPair)
{
    // Every source and destination alpha meet once, so the resulting alpha (and with it the
    // reciprocal each wide kernel finds its own way) takes every value it can.
    std::vector<Color32> src, dst;
    for (std::uint32_t fa = 0; fa < 256; ++fa)
        for (std::uint32_t ba = 0; ba < 256; ++ba) {
            src.push_back(withAlpha(0x10E080u + fa * 0x010203u, fa));
            dst.push_back(withAlpha(0xF02010u + ba * 0x030102u, ba));
        }
    // Then every source alpha over opaque pixels, whole blocks of which have a shorter path.
    for (std::uint32_t i = 0; i < 4096; ++i) {
        src.push_back(withAlpha(0x9A0F37u * (i + 1), i % 256));
        dst.push_back(withAlpha(0x3C71E5u * (i + 3), 255));
    }
    const ScopedCpuLevelCap cap(GetParam());
    for (std::uint32_t master : {255u, 200u, 1u, 0u}) {
        std::vector<Color32> line = dst;
        mergeLine(src.data(), line.data(), int(line.size()), master);
        for (std::size_t i = 0; i < line.size(); ++i)
            ASSERT_EQ(line[i], mergePixel(src[i], dst[i], master))
                << "alphas " << i / 256 << "/" << i % 256 << " master " << master;
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, CombineSpanAtLevel,
                         ::testing::Values(VectorLevel::Baseline, VectorLevel::Avx2, VectorLevel::Avx512),
                         test::VectorLevelParamName());
INSTANTIATE_TEST_SUITE_P(Levels, MergeAtLevel,
                         ::testing::Values(VectorLevel::Baseline, VectorLevel::Avx2, VectorLevel::Avx512),
                         test::VectorLevelParamName());
