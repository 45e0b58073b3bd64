/*
 * Checks shadows and frames in two ways: some tests compare pixels and margins with numbers worked
 * out from millimetres and dpm, others compare a fast routine with a plain one, cell by cell. The
 * latter demand exact equality, so the separate steps and the reference blur define what
 * castShadow, featherMap and boxBlur must reproduce at each vector level tried. Their inputs come
 * from a fixed-seed generator and reach the edges, where a window runs from one row or column into
 * the next.
 */
#include "effects/pixel_toolkit.h"
#include "effects/shadow_frame_effects.h"
#include "gfx/cpu_features.h"

#include "effects/effect_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vellora {
namespace {

TEST(ShadowEffectTest, NewShadowAt600DpiWidensMarginsAndOffsetsByNinePixels)
{
    auto shape = test::rectangle(10, 10);
    shape->setUseOutline(false);
    shape->setAllCurbs(0);
    auto owned = std::make_unique<ShadowEffect>();
    ShadowEffect &s = *owned;
    shape->addEffect(std::move(owned));
    // The shadow moves 0.4 mm right and down, so a reach of 0.6 mm around the shape becomes 0.6 -
    // 0.4 = 0.2 at the left and top and 0.6 + 0.4 = 1.0 at the right and bottom.
    const Margins m = shape->effectiveMargins();
    EXPECT_NEAR(m.left, 0.2f, 1e-6);
    EXPECT_NEAR(m.top, 0.2f, 1e-6);
    EXPECT_NEAR(m.right, 1.0f, 1e-6);
    EXPECT_NEAR(m.bottom, 1.0f, 1e-6);

    // Without blur the shadow is the silhouette moved round(0.4 x 23.622) = 9 pixels.
    s.setBlur(0);
    s.setIntensity(1);
    Bitmap32 b(60, 60);
    // The box fills 10 to 19 and its shadow 19 to 28 on both axes. So (28, 28) is the shadow's
    // last pixel, (29, 29) is past it, and (21, 18) lies one row above it.
    b.fillRect({10, 10, 20, 20}, 0xFF3366CCu);
    s.apply(b, RenderInfo{dtScreen, {}, test::kDpm600});
    EXPECT_EQ(b.pixel(15, 15), 0xFF3366CCu);
    EXPECT_EQ(b.pixel(28, 28), 0xFF000000u);
    EXPECT_EQ(b.pixel(29, 29), 0u);
    EXPECT_EQ(b.pixel(21, 18), 0u);

    // The blur radius round(9.449) = 9: four passes of a window of 9 reach 16 pixels out
    // on each side, symmetrically.
    CellBuffer cells(101 * 101, 0);
    auto at = [&](int x, int y) { return cells[std::size_t(y * 101 + x)]; };
    // The single cell is large so that integer division does not wipe out the far ends: four
    // passes along one axis still leave 2^20 / 9^4, about 159, in the outermost cell.
    cells[50 * 101 + 50] = 1 << 20;
    boxBlur(cells, 101, 101, 0.4 * test::kDpm600);
    EXPECT_EQ(at(50 - 17, 50), 0);
    EXPECT_EQ(at(50 + 17, 50), 0);
    EXPECT_EQ(at(50, 50 - 17), 0);
    EXPECT_GT(at(50 - 16, 50), 0);
    EXPECT_GT(at(50, 50 + 16), 0);
    for (int i = 1; i <= 16; ++i) {
        EXPECT_EQ(at(50 - i, 50), at(50 + i, 50)) << i;
        EXPECT_EQ(at(50, 50 - i), at(50, 50 + i)) << i;
        EXPECT_NEAR(at(50, 50 - i), at(50 - i, 50), 2) << i; // truncation differs by axis
    }
}

TEST(ShadowEffectTest, IntensityAndAlphaCells)
{
    Bitmap32 b(2, 1);
    b.setPixel(0, 0, 0x80FFFFFFu);
    CellBuffer cells;
    // A cell is alpha x 256 x intensity, here 128 x 256 x 2 = 65536. The second pixel is not set
    // and must count as clear.
    alphaMap(b, cells, 2);
    EXPECT_EQ(cells[0], 65536);
    EXPECT_EQ(cells[1], 0);
    Bitmap32 shadow(2, 1);
    // 65536 / 256 = 256 is one more than a byte holds, so the alpha must saturate at 0xFF. The
    // colour's own top byte is 0, yet the pixel is opaque: alpha comes from the cell.
    colorize(cells, shadow, 0x00102030u);
    EXPECT_EQ(shadow.pixel(0, 0), 0xFF102030u);
    EXPECT_EQ(shadow.pixel(1, 0), 0u);

    // Blur 0, offsets 0, intensity 1: under an opaque shape nothing shows.
    ShadowEffect s;
    s.setBlur(0);
    s.setDeltaX(0);
    s.setDeltaY(0);
    s.setIntensity(1);
    // With no offset each pixel lies over its own shadow. Alpha 0x80 over a shadow of 0x80 comes
    // to about 192, while the opaque pixel hides its shadow completely.
    Bitmap32 w(4, 1);
    w.setPixel(1, 0, 0xFF445566u);
    w.setPixel(2, 0, 0x80445566u);
    s.apply(w, RenderInfo{});
    EXPECT_EQ(w.pixel(1, 0), 0xFF445566u);
    EXPECT_GT(w.pixel(2, 0) >> 24, 0x80u) << "a translucent pixel gains its own shadow";
}

TEST(ShadowEffectTest, HostileParametersNeitherCrashNorHang)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The rows mix NaN, infinities, a negative blur, distances far beyond the 40 x 30 bitmap and a
    // blur close to zero. In each case the opaque box must still lie on top of whatever shadow
    // results.
    struct Case {
        float dx, dy, intensity, blur;
    } cases[] = {{nan, nan, nan, nan},       {0, 0, 1, 1e9f},     {-5, -5, 1, -3},
                 {1e9f, -1e9f, 1e30f, 0.5f}, {inf, 0, -inf, inf}, {0.1f, 0.1f, 1, 1e-30f}};
    for (const Case &c : cases) {
        ShadowEffect s;
        s.setDeltaX(c.dx);
        s.setDeltaY(c.dy);
        s.setIntensity(c.intensity);
        s.setBlur(c.blur);
        Bitmap32 b(40, 30);
        b.fillRect({10, 10, 20, 20}, 0xFF3366CCu);
        s.apply(b, RenderInfo{dtScreen, {}, test::kDpm600});
        EXPECT_EQ(b.pixel(15, 15), 0xFF3366CCu);
        Margins m;
        s.adjustMargins(m);
        EXPECT_FALSE(std::isnan(m.left) || std::isnan(m.right) || std::isnan(m.top) || std::isnan(m.bottom));
    }
}

TEST(FrameEffectTest, MarginsRiseToTheLargerFrameAndThinLinesAndRoundCorners)
{
    auto shape = test::rectangle(10, 6);
    shape->setAllCurbs(0);
    auto f1 = std::make_unique<FrameEffect>();
    auto f2 = std::make_unique<FrameEffect>();
    f2->setFrameSpacing(4);
    // Taken before the move and used to the end of the test; it stays valid because
    // deleteEffect(1) removes the second frame and not this one.
    FrameEffect &frame = *f1;
    shape->addEffect(std::move(f1));
    shape->addEffect(std::move(f2));
    EXPECT_FLOAT_EQ(shape->effectiveMargins().left, 5.5f) << "max(1 + 2 + 0.5, 1 + 4 + 0.5), not the sum";
    shape->deleteEffect(1);
    EXPECT_FLOAT_EQ(shape->effectiveMargins().right, 3.5f);

    // A thin line only: the spacing between box and line stays clear.
    frame.setFillAlpha(0);
    frame.setFrameWidth(0);
    auto r = test::boxRaster(*shape, 10, 3.5f);
    frame.apply(r.bitmap, r.info);
    EXPECT_EQ(r.bitmap.pixel(50, 40) >> 24, 0xFFu) << "the shape itself";
    EXPECT_EQ(r.bitmap.pixel(25, 60), 0u) << "between the box and the line";
    EXPECT_GT(r.bitmap.pixel(15, 60) >> 24, 0u) << "on the line at x = -2 mm";
    EXPECT_EQ(r.bitmap.pixel(5, 60), 0u);

    // A radius beyond half the shorter side gives semicircles of radius 3 mm.
    frame.setFillAlpha(255);
    frame.setFrameSpacing(0);
    frame.setFrameRadius(50);
    auto round = test::boxRaster(*shape, 10, 3.5f);
    // Erases the box that boxRaster drew, so whatever is read below was painted by the frame. The
    // radius of 50 mm is cut to 3 mm, 30 pixels: (36, 36) is about 40 pixels from the arc's centre
    // at (65, 65) and stays clear.
    round.bitmap.clear(0);
    frame.apply(round.bitmap, round.info);
    EXPECT_EQ(round.bitmap.pixel(35 + 1, 35 + 1), 0u) << "the corner is cut";
    EXPECT_EQ(round.bitmap.pixel(35 + 30, 35 + 30), 0xFFFFFFFFu) << "the middle is filled";
    EXPECT_EQ(round.bitmap.pixel(35 + 30, 35 + 1) >> 24, 0xFFu) << "the straight top edge is drawn";
}

} // namespace
} // namespace vellora

namespace vellora {
namespace {

// The column sweep must give exactly what a box pass over the transposed array gives,
// including where a window runs off one column into the next.
TEST(PixelToolkitTest, ColumnPassEqualsThePassOverTheTransposedArray)
{
    const int w = 37, h = 23;
    CellBuffer x(std::size_t(w * h));
    // A fixed seed and wrapping unsigned arithmetic give the same cells on each run, so a failure
    // can be repeated.
    std::uint32_t seed = 12345;
    for (auto &v : x) {
        seed = seed * 1664525u + 1013904223u;
        v = std::int32_t(seed >> 9); // up to 2^23, content right up to the edges
    }
    // Each pair is a window and its offset. Both odd and even windows occur, and 23 and 30 equal
    // or exceed the column height of 23. The largest sum, 30 x 2^23, is about 252 million and fits
    // in 32 bits.
    for (auto [b, a] : {std::pair{9, 4}, {9, 3}, {4, 2}, {4, 1}, {23, 11}, {3, 1}, {30, 14}}) {
        CellBuffer t(x.size()), u(x.size()), expected(x.size()), actual(x.size());
        // Transposing lays the columns end to end, so one pass over all w x h cells lets a window
        // run from the foot of one column into the head of the next. The second transpose swaps w
        // and h to restore the layout.
        transposeCells(x.data(), t.data(), w, h);
        boxPass(t.data(), u.data(), std::int64_t(w) * h, b, a);
        transposeCells(u.data(), expected.data(), h, w);
        boxPassColumns(x.data(), actual.data(), w, h, b, a);
        EXPECT_EQ(actual, expected) << "window " << b << " offset " << a;
    }
}

} // namespace
} // namespace vellora

namespace vellora {
namespace {

// The fused sweeps must give exactly the passes of the plain algorithm, for windows small and
// large, even and odd, with content touching every edge.
TEST(PixelToolkitTest, FusedBlurEqualsThePlainPasses)
{
    struct Case {
        int w, h;
        double radius;
    } cases[] = {{300, 200, 9.4}, {300, 200, 10}, {301, 77, 2}, {64, 40, 12},   {40, 30, 30},
                 {5000, 9, 3},    {93, 130, 7},   {31, 33, 3},  {900, 700, 150}};
    for (const Case &c : cases) {
        CellBuffer a(std::size_t(c.w) * std::size_t(c.h));
        std::uint32_t seed = 777;
        for (auto &v : a) {
            seed = seed * 1664525u + 1013904223u;
            // The top four bits decide whether a cell is filled: 5 of 16 values do, so roughly a
            // third of the cells are non-zero, each at most 0xFFFF.
            v = (seed >> 28) < 5 ? std::int32_t(seed >> 8 & 0xFFFF) : 0;
        }
        CellBuffer expected = a;
        boxBlurReference(expected, c.w, c.h, c.radius);
        for (VectorLevel level : {VectorLevel::Baseline, VectorLevel::Avx512}) {
            ScopedCpuLevelCap cap(level);
            // boxBlur works in place, so each level needs its own copy of the input; the reference
            // result is computed once and shared.
            CellBuffer actual = a;
            boxBlur(actual, c.w, c.h, c.radius);
            EXPECT_EQ(actual, expected) << c.w << " x " << c.h << " radius " << c.radius << " level " << int(level);
        }
    }
}

} // namespace
} // namespace vellora

#include "support/vector_levels.h"

namespace vellora {
namespace {

// A raster with content up to every edge: an opaque block, translucent noise and empty
// stretches, so blurred cells cross row and column ends.
Bitmap32 speckledRaster(int w, int h, std::uint32_t seed)
{
    Bitmap32 b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            seed = seed * 1664525u + 1013904223u;
            // The top three bits choose the kind outside the block: 0 to 2 clear, 3 and 4 opaque,
            // 5 to 7 an alpha from the generator. Clear pixels keep a random colour, so code that
            // loses colour under alpha 0 shows up in full-pixel comparisons.
            const std::uint32_t kind = seed >> 29;
            const bool inside = x >= w / 4 && x < 3 * w / 4 && y >= h / 4 && y < 3 * h / 4; // an opaque block
            const std::uint32_t alpha = inside ? 255u : kind < 3 ? 0u : kind < 5 ? 255u : (seed >> 8) & 255u;
            b.setPixel(x, y, (alpha << 24) | (seed & 0x00FFFFFFu));
        }
    return b;
}

class SweptBlurAtLevel : public test::VectorLevelTest {};

// The one-sweep shadow against its steps one after the other, on sizes around the strip
// widths, windows from small to a quarter of a side, shifts either way and intensities
// that saturate.
TEST_P(SweptBlurAtLevel, ShadowEqualsItsStepsInTurn)
{
    const ScopedCpuLevelCap cap(GetParam());
    struct Case {
        int w, h;
        // Counted in cells along the whole array, not per axis: 9 + 9 x 97 is nine columns and
        // nine rows on a width of 97, and -31 on a width of 30 is one of each the other way.
        std::int64_t shift;
        double radius;
        float intensity;
    } cases[] = {
        {97, 61, 0, 3, 1},        {97, 61, 9 + 9 * 97, 9.4, 0.7f}, {30, 90, -31, 6, 2}, {200, 33, 5, 7.6, 1.5f},
        {64, 128, 64 * 3, 15, 1}, {160, 120, -1000, 29, 1e6f},     {61, 200, 1, 2, 1},  {45, 45, 0, 11, 1}};
    for (const Case &c : cases) {
        const Bitmap32 source = speckledRaster(c.w, c.h, std::uint32_t(c.w * 7 + c.h));
        Bitmap32 expected = source;
        CellBuffer cells;
        // The alpha must be read before mergeOverColorized writes to the same bitmap, and the
        // shift comes before the blur, so blurred values spread from the moved silhouette.
        alphaMap(expected, cells, c.intensity);
        linearShift(cells, c.shift);
        boxBlurReference(cells, c.w, c.h, c.radius);
        mergeOverColorized(expected, cells, 0x00336699u);
        Bitmap32 actual = source;
        // This colour has a top byte of 0xFF and the one given to mergeOverColorized has 0; the
        // results must agree, so that byte must not affect the shadow.
        castShadow(actual, c.intensity, c.shift, c.radius, 0xFF336699u);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                ASSERT_EQ(actual.pixel(x, y), expected.pixel(x, y))
                    << c.w << " x " << c.h << " radius " << c.radius << " at " << x << ", " << y;
    }
}

TEST_P(SweptBlurAtLevel, FeatherMapEqualsTheSingleBlurRemapped)
{
    const ScopedCpuLevelCap cap(GetParam());
    struct Case {
        int w, h;
        double radius;
    } cases[] = {{97, 61, 3}, {200, 33, 8}, {30, 90, 21.3}, {64, 64, 1}, {130, 70, 40}};
    for (const Case &c : cases) {
        const Bitmap32 source = speckledRaster(c.w, c.h, std::uint32_t(c.w + c.h * 3));
        std::vector<std::uint8_t> alpha(std::size_t(c.w * c.h));
        // Indexing the pixels as one run relies on rows of exactly w pixels with no padding
        // between them.
        for (std::size_t i = 0; i < alpha.size(); ++i)
            alpha[i] = std::uint8_t(source.bits()[i] >> 24);
        CellBuffer cells(alpha.size());
        for (std::size_t i = 0; i < alpha.size(); ++i)
            cells[i] = std::int32_t(alpha[i]) << 8;
        singleBoxBlur(cells, c.w, c.h, c.radius);
        std::vector<std::uint8_t> expected;
        cellsToAlpha(cells, expected);
        // Values up to 127 become 0, 128 becomes 1 and 255 stays 255, so the result fits a byte
        // without an upper limit.
        for (auto &v : expected)
            v = std::uint8_t(std::max(0, 2 * int(v) - 255));
        // Sized beforehand because featherMap receives a bare pointer and cannot grow the vector.
        std::vector<std::uint8_t> actual(alpha.size());
        featherMap(alpha.data(), c.w, c.h, c.radius, actual.data());
        EXPECT_EQ(actual, expected) << c.w << " x " << c.h << " radius " << c.radius;
    }
}

// The TEST_P bodies run only through this instantiation, once for each level listed; a new level
// has to be added here to be covered.
INSTANTIATE_TEST_SUITE_P(Levels, SweptBlurAtLevel,
                         ::testing::Values(VectorLevel::Baseline, VectorLevel::Avx2, VectorLevel::Avx512),
                         test::VectorLevelParamName());

} // namespace
} // namespace vellora
