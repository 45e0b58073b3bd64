/*
 * Tests the comparison limits on generated pictures, then the files that checkGolden leaves behind
 * in each outcome. The file tests work in a temporary directory and set or clear UPDATE_GOLDEN
 * themselves, so the environment of the test run does not decide their results. Their steps build
 * on each other: the rendering left by one call becomes the golden image for the next.
 */
#include "support/golden.h"

#include "support/raster_pictures.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace vellora::test {
namespace {

namespace fs = std::filesystem;

TEST(Golden, ToleranceAllowsAFewEdgePixelsAndNothingWorse)
{
    const Bitmap32 expected = photoLike(100, 100, 3); // 10000 pixels: ten may stray past the step
    // Shifts the blue channel of the first count pixels in row 50 by exactly step. It goes down
    // where there is room and up otherwise, so with a step of 7 a blue of 3 becomes 10 and neither
    // direction wraps round.
    auto withChanged = [&](int count, int step) {
        Bitmap32 b = expected;
        for (int i = 0; i < count; ++i) {
            const Color32 c = b.pixel(i, 50);
            const int blue = int(c & 0xFF);
            b.setPixel(i, 50, (c & 0xFFFFFF00u) | std::uint32_t(blue >= step ? blue - step : blue + step));
        }
        return b;
    };
    const GoldenTolerance tolerance{6, 96};
    // The cases sit on both sides of the limits. A hundred pixels off by 6 do not pass the step at
    // all; ten off by 7 just fit and eleven do not; one off by 97 fails on the worst step alone;
    // ten off by 96 meet both limits exactly.
    const struct {
        int count, step;
        bool close;
    } cases[] = {{100, 6, true}, {10, 7, true}, {11, 7, false}, {1, 97, false}, {10, 96, true}};
    for (const auto &c : cases)
        EXPECT_EQ(!differenceBeyond(withChanged(c.count, c.step), expected, tolerance), c.close)
            << c.count << " pixels off by " << c.step;
    // One row fewer is a difference in size, which no tolerance excuses.
    EXPECT_TRUE(differenceBeyond(photoLike(100, 99, 3), expected, tolerance));
}

TEST(Golden, MissingOrDifferentLeavesTheRenderingAndMatchingClearsIt)
{
    // Clears a value set for the whole run; with UPDATE_GOLDEN=1 the first call would report
    // Updated instead of Missing.
    const ScopedEnv noUpdate("UPDATE_GOLDEN", std::nullopt);
    TempDir dir;
    const Bitmap32 rendering = photoLike(40, 30, 1);
    const fs::path expected = dir.path() / "kind" / "card.png";
    const fs::path actual = dir.path() / "kind" / "card.actual.png";

    GoldenResult r = checkGolden(rendering, dir.path(), "kind/card");
    EXPECT_EQ(r.outcome, GoldenOutcome::Missing);
    EXPECT_NE(r.message.find(actual.string()), std::string::npos) << r.message;
    EXPECT_FALSE(fs::exists(expected)); // only an update may create the golden image
    ASSERT_TRUE(fs::exists(actual));
    EXPECT_TRUE(samePixels(loadPng(actual.string()), rendering));

    // Copying the rendering over by hand is the other way to accept it, and the next call must
    // then match and remove the leftover.
    fs::copy_file(actual, expected);
    EXPECT_EQ(checkGolden(rendering, dir.path(), "kind/card").outcome, GoldenOutcome::Matched);
    EXPECT_FALSE(fs::exists(actual));

    // The same 40 x 30 size as before, so the difference has to be found in the pixels.
    const Bitmap32 other = photoLike(40, 30, 2, true);
    r = checkGolden(other, dir.path(), "kind/card");
    EXPECT_EQ(r.outcome, GoldenOutcome::Differs);
    EXPECT_NE(r.message.find(actual.string()), std::string::npos) << r.message;
    ASSERT_TRUE(fs::exists(actual));
    EXPECT_TRUE(samePixels(loadPng(actual.string()), other));
    EXPECT_TRUE(samePixels(loadPng(expected.string()), rendering)); // the golden image is kept
}

TEST(Golden, UpdateGoldenOneRewritesTheGoldenImage)
{
    TempDir dir;
    const fs::path expected = dir.path() / "card.png";
    const fs::path actual = dir.path() / "card.actual.png";
    const Bitmap32 old = photoLike(20, 20, 1);
    const Bitmap32 rendering = photoLike(30, 20, 2);
    {
        const ScopedEnv noUpdate("UPDATE_GOLDEN", std::nullopt);
        ASSERT_EQ(checkGolden(old, dir.path(), "card").outcome, GoldenOutcome::Missing);
        // Renaming turns the leftover of the first run into the golden image. The 30 x 20
        // rendering then differs from it in size and leaves a new leftover for the update to
        // remove.
        fs::rename(actual, expected);
        ASSERT_EQ(checkGolden(rendering, dir.path(), "card").outcome, GoldenOutcome::Differs);
    }
    for (const char *value : {"0", ""}) {
        const ScopedEnv notOne("UPDATE_GOLDEN", value);
        EXPECT_EQ(checkGolden(rendering, dir.path(), "card").outcome, GoldenOutcome::Differs) << '"' << value << '"';
    }
    {
        const ScopedEnv update("UPDATE_GOLDEN", "1");
        EXPECT_EQ(checkGolden(rendering, dir.path(), "card").outcome, GoldenOutcome::Updated);
    }
    EXPECT_TRUE(samePixels(loadPng(expected.string()), rendering));
    EXPECT_FALSE(fs::exists(actual)); // the stale rendering of the failed runs is gone
    // Cleared once more so that the last call compares with the rewritten image instead of writing
    // it again.
    const ScopedEnv noUpdate("UPDATE_GOLDEN", std::nullopt);
    EXPECT_EQ(checkGolden(rendering, dir.path(), "card").outcome, GoldenOutcome::Matched);
}

} // namespace
} // namespace vellora::test
