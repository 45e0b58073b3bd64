/*
 * Checks stretchTransfer, directly and once through drawTo, against flat colours, hand-worked
 * values, a reference in doubles and its own output drawn another way. The short tests stretch
 * one-row grey bitmaps, so a single channel of the result can be compared with a plain list of
 * numbers. The last test compares whole pictures bit for bit, because there the clip and the
 * vector level may change how the work is done but not the pixels.
 */
#include "gfx/cpu_features.h"
#include "gfx/resample.h"

#include "support/raster_pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace vellora;

namespace {

const StretchFilter kAllFilters[] = {sfNearest, sfDraft, sfLinear, sfCosine, sfSpline, sfLanczos, sfMitchell};

// One row high with equal colour channels, so a stretch to another one-row bitmap varies in x
// alone and a test may read back whichever channel it likes.
Bitmap32 grey(const std::vector<int> &values)
{
    Bitmap32 b(int(values.size()), 1);
    for (std::size_t i = 0; i < values.size(); ++i)
        b.setPixel(int(i), 0, color32(values[i], values[i], values[i], 255));
    return b;
}

// One-dimensional reference in doubles: kernel weights around each destination centre,
// edge pixels repeated, normalised; the kernel widens with the reduction factor.
std::vector<double> reference(StretchFilter f, const std::vector<int> &src, int dstLen)
{
    const double scale = double(src.size()) / dstLen;
    // Enlarging keeps the kernel at its own width; reducing stretches it so that every source
    // pixel still carries weight. From 10 pixels to 4 the scale is 2.5, and so is the widening.
    const double widen = scale > 1 ? scale : 1;
    std::vector<double> out;
    for (int x = 0; x < dstLen; ++x) {
        // Source position in units where pixel s has its centre at s. From 4 pixels to 8, x = 3
        // gives 3.5 * 0.5 - 0.5 = 1.25, so linear takes three quarters of pixel 1 and one quarter
        // of pixel 2.
        const double pos = (x + 0.5) * scale - 0.5;
        const double radius = stretchKernelRadius(f) * widen;
        double sum = 0, acc = 0;
        for (int s = int(std::floor(pos - radius)); s <= int(std::ceil(pos + radius)); ++s) {
            const double w = stretchKernel(f, (s - pos) / widen);
            const int clamped = std::clamp(s, 0, int(src.size()) - 1);
            sum += w;
            acc += w * src[std::size_t(clamped)];
        }
        // Kernels with negative lobes can overshoot next to a sharp step, while a channel holds
        // only 0 to 255.
        out.push_back(std::clamp(acc / sum, 0.0, 255.0));
    }
    return out;
}

} // namespace

TEST(Stretch, EveryFilterKeepsAFlatImageFlat)
{
    Bitmap32 src(7, 5);
    // Four different channel values, alpha included, so swapped channels show up as well as
    // weights that do not add up to one.
    src.clear(0x80336699);
    for (StretchFilter f : kAllFilters) {
        // Enlarges both ways, reduces both ways, then keeps the width while the height grows.
        for (auto [w, h] : {std::pair{17, 11}, std::pair{3, 2}, std::pair{7, 13}}) {
            Bitmap32 dst(w, h);
            stretchTransfer(dst, dst.boundsRect(), dst.boundsRect(), src, src.boundsRect(), f, dmOpaque, cmBlend, 255);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    ASSERT_EQ(dst.pixel(x, y), 0x80336699u) << "filter " << int(f) << " at " << x << "," << y;
        }
    }
}

TEST(Stretch, KnownResultsOnASmallEdge)
{
    const std::vector<int> edge = {0, 0, 255, 255};
    Bitmap32 src = grey(edge);
    // Nearest doubles each pixel; linear interpolates between centres; draft averages blocks.
    struct Case {
        StretchFilter filter;
        int len;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {sfNearest, 8, {0, 0, 0, 0, 255, 255, 255, 255}},
        {sfLinear, 8, {0, 0, 0, 64, 191, 255, 255, 255}},
        {sfDraft, 2, {0, 255}},
        {sfNearest, 2, {0, 255}},
    };
    for (const Case &c : cases) {
        Bitmap32 dst(c.len, 1);
        stretchTransfer(dst, dst.boundsRect(), dst.boundsRect(), src, src.boundsRect(), c.filter, dmOpaque, cmBlend,
                        255);
        for (int x = 0; x < c.len; ++x)
            EXPECT_NEAR(double(blueOf(dst.pixel(x, 0))), c.expected[std::size_t(x)], 1.0)
                << "filter " << int(c.filter) << " x " << x;
    }
    // Draft averages pairs here: (10 + 30) / 2 = 20 and (100 + 200) / 2 = 150. The last pair gives
    // 127.5, so either rounding passes.
    Bitmap32 box = grey({10, 30, 100, 200, 0, 255});
    Bitmap32 reduced(3, 1);
    stretchTransfer(reduced, reduced.boundsRect(), reduced.boundsRect(), box, box.boundsRect(), sfDraft, dmOpaque,
                    cmBlend, 255);
    EXPECT_EQ(blueOf(reduced.pixel(0, 0)), 20u);
    EXPECT_EQ(blueOf(reduced.pixel(1, 0)), 150u);
    EXPECT_NEAR(double(blueOf(reduced.pixel(2, 0))), 127.5, 0.5);
}

TEST(Stretch, EachKernelMatchesAFloatingPointReference)
{
    const std::vector<int> src = {0, 40, 250, 255, 90, 10, 200, 30, 30, 120};
    Bitmap32 bmp = grey(src);
    for (StretchFilter f : {sfLinear, sfCosine, sfSpline, sfLanczos, sfMitchell}) {
        // 23 enlarges the ten pixels and 4 reduces them, which brings in the widened kernel.
        for (int len : {23, 4}) {
            const std::vector<double> expected = reference(f, src, len);
            Bitmap32 dst(len, 1);
            stretchTransfer(dst, dst.boundsRect(), dst.boundsRect(), bmp, bmp.boundsRect(), f, dmOpaque, cmBlend, 255);
            for (int x = 0; x < len; ++x)
                EXPECT_NEAR(double(greenOf(dst.pixel(x, 0))), expected[std::size_t(x)], 1.0)
                    << "filter " << int(f) << " len " << len << " x " << x;
        }
    }
}

TEST(Stretch, ClipsToTheDestinationAndCombinesWithMasterAlpha)
{
    Bitmap32 src(2, 2);
    src.clear(0xFF000000);
    src.setDrawMode(dmBlend);
    src.setMasterAlpha(128);
    src.setStretchFilter(sfLinear);
    Bitmap32 dst(4, 4);
    dst.clear(0xFFFFFFFF);
    // Half of the target lies outside the destination.
    src.drawTo(dst, PixelRect{2, 2, 6, 6});
    EXPECT_EQ(dst.pixel(1, 1), 0xFFFFFFFFu);
    // Black at alpha 128 over white leaves 255 - 128 = 127.
    EXPECT_NEAR(double(redOf(dst.pixel(3, 3))), 127.0, 1.0);
    EXPECT_EQ(alphaOf(dst.pixel(3, 3)), 255u);
}

// Large pictures are drawn in bands of rows side by side, from a ring of reduced source
// rows, with vector kernels: the pixels must be those of the same picture drawn a strip at
// a time (small strips go in one band) and those of the baseline kernels, for every
// filter, enlarging and reducing, with negative lobes and transparency.
TEST(Stretch, LargePicturesDrawTheSameInBandsStripsAndAtEveryVectorLevel)
{
    const Bitmap32 src = test::photoLike(700, 520, 11, true);
    const Bitmap32 paper = test::photoLike(1500, 1100, 12);
    const struct {
        PixelRect target;
        DrawMode mode;
    } cases[] = {{{-30, 10, 1470, 1090}, dmOpaque}, {{100, 60, 400, 290}, dmBlend}, {{5, 0, 1500, 1100}, dmBlend}};
    for (const StretchFilter f : kAllFilters)
        for (const auto &c : cases) {
            // Each draw starts from a fresh copy of the paper, since blending over an earlier
            // result would add up. The target stays the same and only the clip changes, so a strip
            // samples the source at the same positions as the whole.
            auto draw = [&](const PixelRect &clip) {
                Bitmap32 dst = paper;
                stretchTransfer(dst, c.target, clip, src, src.boundsRect(), f, c.mode, cmMerge, 200);
                return dst;
            };
            const Bitmap32 whole = draw(paper.boundsRect());
            Bitmap32 strips = paper;
            // 1100 is not a multiple of 37, so the last strip has 27 rows.
            for (int y = 0; y < paper.height(); y += 37) {
                const PixelRect strip{0, y, paper.width(), std::min(y + 37, paper.height())};
                const Bitmap32 part = draw(strip);
                for (int row = strip.top; row < strip.bottom; ++row)
                    std::copy_n(part.scanLine(row), paper.width(), strips.scanLine(row));
            }
            EXPECT_TRUE(test::samePixels(whole, strips)) << "filter " << int(f) << " mode " << int(c.mode);
            // Declared after the first draws and inside the loop body, so the cap covers just the
            // comparison below and ends before the next case.
            const ScopedCpuLevelCap cap(VectorLevel::Baseline);
            EXPECT_TRUE(test::samePixels(whole, draw(paper.boundsRect()))) << "filter " << int(f);
        }
}
