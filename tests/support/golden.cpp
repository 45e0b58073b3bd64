/*
 * Compares renderings with stored PNG images and decides whether a test passes. differenceBeyond
 * does the measuring; expectClose reports its verdict on two pictures in memory, while checkGolden
 * adds the files around it and expectMatchesGolden turns that result into a test failure. An
 * update request is handled before any comparison and overwrites the golden image; otherwise the
 * golden image is left alone.
 */
#include "support/golden.h"

#include "raster/image_filer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace vellora::test {

namespace fs = std::filesystem;

Bitmap32 loadPng(const std::string &path)
{
    Bitmap32 bitmap;
    ImageFiler filer;
    filer.setFileName(path);
    filer.load(&bitmap);
    return bitmap;
}

namespace {

void savePng(const Bitmap32 &bitmap, const fs::path &path)
{
    // The name may contain a folder, as in "kind/card", which need not exist yet.
    fs::create_directories(path.parent_path());
    ImageFiler filer;
    filer.setFileName(path.string());
    filer.save(&bitmap);
}

// Just the exact value 1 counts. An unset variable, an empty one or 0 leaves the normal comparison
// in force.
bool updateRequested()
{
    const char *value = std::getenv("UPDATE_GOLDEN");
    return value && std::string_view(value) == "1";
}

} // namespace

std::optional<std::string> differenceBeyond(const Bitmap32 &actual, const Bitmap32 &expected, GoldenTolerance tolerance)
{
    // Sizes come first because the loops below read both pictures at the expected picture's
    // coordinates.
    if (actual.width() != expected.width() || actual.height() != expected.height())
        return "size " + std::to_string(actual.width()) + "x" + std::to_string(actual.height()) + ", expected " +
               std::to_string(expected.width()) + "x" + std::to_string(expected.height());
    std::int64_t off = 0;
    int worst = 0;
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x) {
            const Color32 a = actual.pixel(x, y), g = expected.pixel(x, y);
            int d = 0;
            // Shifts of 0, 8, 16 and 24 pick out the four 8-bit channels. Keeping the largest
            // difference means a pixel counts once in off, however many of its channels stray.
            for (int shift = 0; shift < 32; shift += 8)
                d = std::max(d, std::abs(int(a >> shift & 0xFF) - int(g >> shift & 0xFF)));
            worst = std::max(worst, d);
            off += d > tolerance.step;
        }
    // Integer division rounds down: 100 x 100 pixels allow 10 strays, but 30 x 20 make 600 and
    // allow none. Widening first keeps the product from overflowing int.
    const std::int64_t allowed = std::int64_t(expected.width()) * expected.height() / 1000;
    if (off <= allowed && worst <= tolerance.worst)
        return std::nullopt;
    return std::to_string(off) + " pixels off by more than " + std::to_string(tolerance.step) + " (at most " +
           std::to_string(allowed) + " may be), worst step " + std::to_string(worst) + " (at most " +
           std::to_string(tolerance.worst) + ")";
}

void expectClose(const Bitmap32 &actual, const Bitmap32 &golden, const std::string &what, GoldenTolerance tolerance)
{
    if (const auto difference = differenceBeyond(actual, golden, tolerance))
        ADD_FAILURE() << what << ": " << *difference;
}

GoldenResult checkGolden(const Bitmap32 &actual, const fs::path &folder, const std::string &name,
                         GoldenTolerance tolerance)
{
    const fs::path path = folder / (name + ".png");
    const fs::path actualPath = folder / (name + ".actual.png");
    if (updateRequested()) {
        savePng(actual, path);
        // Removing a file that does not exist is no error, so this needs no check beforehand.
        fs::remove(actualPath);
        return {GoldenOutcome::Updated, {}};
    }
    if (!fs::exists(path)) {
        savePng(actual, actualPath);
        return {GoldenOutcome::Missing, name + ": no golden image " + path.string() + "; the rendering is in " +
                                            actualPath.string() + " (UPDATE_GOLDEN=1 makes it the golden image)"};
    }
    if (const auto difference = differenceBeyond(actual, loadPng(path.string()), tolerance)) {
        // The rendering goes beside the golden image, not over it, so a failing run cannot change
        // what later runs compare with.
        savePng(actual, actualPath);
        return {GoldenOutcome::Differs, name + ": " + *difference + "; the rendering is in " + actualPath.string()};
    }
    fs::remove(actualPath);
    return {GoldenOutcome::Matched, {}};
}

void expectMatchesGolden(const Bitmap32 &actual, const std::string &name, GoldenTolerance tolerance)
{
    const GoldenResult result = checkGolden(actual, fs::path(VELLORA_TEST_DATA_DIR) / "golden", name, tolerance);
    // Updated passes like Matched, so a run that rewrites the images does not fail for doing so.
    if (result.outcome == GoldenOutcome::Missing || result.outcome == GoldenOutcome::Differs)
        ADD_FAILURE() << result.message;
}

} // namespace vellora::test
