/*
 * Holds the mapChannels and sepiaTone kernels to the plain one-pixel rule at three vector levels.
 * A test caps the CPU level, runs a kernel in place on a copy of random pixels and compares the
 * outcome with a value worked out from the untouched input. Seeds are fixed, so a failure comes
 * back with the same pixels.
 */
#include "effects/color_kernels.h"

#include "effects/color_effects.h"
#include "support/vector_levels.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <random>
#include <vector>

namespace vellora {
namespace {

// Random pixels, a quarter of them fully transparent (with colour left in them) and some
// with alpha 1 or 255, so the visible test and alpha handling are both exercised.
std::vector<Color32> randomPixels(std::size_t n, std::uint32_t seed)
{
    std::mt19937 rng(seed);
    std::vector<Color32> v(n);
    for (Color32 &c : v) {
        c = rng();
        // Half of the draws, 4 to 7, fall to the default case and keep their random alpha.
        switch (rng() % 8) {
        case 0:
        case 1:
            // The colour bits stay, so a kernel that maps a transparent pixel by mistake changes
            // it and is caught.
            c &= 0x00FFFFFFu;
            break;
        case 2:
            c = (c & 0x00FFFFFFu) | 0x01000000u;
            break;
        case 3:
            c |= 0xFF000000u;
            break;
        default:
            break;
        }
    }
    return v;
}

// Lengths around the vector widths, so the kernels' tails are covered too.
constexpr std::size_t kLengths[] = {0, 1, 7, 8, 9, 15, 16, 17, 31, 33, 1000, 4099};

// The base class supplies the level as the test parameter, so each test body runs once per level.
class ColorKernelsAtLevel : public test::VectorLevelTest {};

TEST_P(ColorKernelsAtLevel, ChannelTablesEqualThePixelRule)
{
    std::mt19937 rng(7);
    std::array<std::uint8_t, 256> red, green, blue;
    for (std::size_t i = 0; i < 256; ++i) {
        red[i] = std::uint8_t(rng());
        green[i] = std::uint8_t(rng());
        blue[i] = std::uint8_t(rng());
    }
    // Has to come before the kernel calls, or they would run at whatever level the machine offers.
    const ScopedCpuLevelCap cap(GetParam());
    // Three different tables, and one table for all channels (the brightness/contrast case).
    for (bool shared : {false, true}) {
        // In the shared case all three arguments are the same pointer, not equal copies of a
        // table.
        const std::uint8_t *g = shared ? red.data() : green.data();
        const std::uint8_t *b = shared ? red.data() : blue.data();
        for (std::size_t n : kLengths) {
            // Length 0 gives an empty vector, so a kernel must cope with a count of 0 and a data
            // pointer that may be null.
            const std::vector<Color32> in = randomPixels(n, std::uint32_t(n) + 1);
            std::vector<Color32> out = in;
            mapChannels(out.data(), std::int64_t(n), red.data(), g, b);
            for (std::size_t i = 0; i < n; ++i) {
                const Color32 c = in[i];
                // Alpha is copied unchanged, and each channel is looked up in its own table. A
                // pixel with alpha 0 is expected back bit for bit.
                const Color32 want = (c >> 24) == 0 ? c
                                                    : (c & 0xFF000000u) | (std::uint32_t(red[redOf(c)]) << 16) |
                                                          (std::uint32_t(g[greenOf(c)]) << 8) | b[blueOf(c)];
                ASSERT_EQ(out[i], want) << std::hex << "pixel " << c << std::dec << " at " << i << " of " << n
                                        << (shared ? ", one table" : "");
            }
        }
    }
}

TEST_P(ColorKernelsAtLevel, SepiaEqualsTheColourFunction)
{
    const ScopedCpuLevelCap cap(GetParam());
    // Red is shifted by twice the depth, which no longer fits 32 bits at either end of the int
    // range. The kernel and the colour function must still agree there.
    for (std::int32_t depth : {35, 0, -1, 200, -1000, INT_MAX, INT_MIN}) {
        SepiaEffect e;
        e.setDepth(depth);
        for (std::size_t n : kLengths) {
            const std::vector<Color32> in = randomPixels(n, std::uint32_t(n) * 3 + 2);
            std::vector<Color32> out = in;
            sepiaTone(out.data(), std::int64_t(n), depth);
            for (std::size_t i = 0; i < n; ++i) {
                const Color32 want = (in[i] >> 24) == 0 ? in[i] : e.colorFunction(in[i]);
                ASSERT_EQ(out[i], want) << std::hex << "pixel " << in[i] << std::dec << " depth " << depth << " at "
                                        << i << " of " << n;
            }
        }
    }
}

// A level added to VectorLevel is not tested until it is listed here.
INSTANTIATE_TEST_SUITE_P(Levels, ColorKernelsAtLevel,
                         ::testing::Values(VectorLevel::Baseline, VectorLevel::Avx2, VectorLevel::Avx512),
                         test::VectorLevelParamName());

} // namespace
} // namespace vellora
