#include "support/golden.h"

#include "raster/image_filer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace vellora::test {

Bitmap32 loadPng(const std::string &path)
{
    Bitmap32 bitmap;
    ImageFiler filer;
    filer.setFileName(path);
    filer.load(&bitmap);
    return bitmap;
}

namespace {

void savePng(const Bitmap32 &bitmap, const std::string &path)
{
    ImageFiler filer;
    filer.setFileName(path);
    filer.save(&bitmap);
}

} // namespace

void expectClose(const Bitmap32 &actual, const Bitmap32 &golden, const std::string &what, GoldenTolerance tolerance)
{
    ASSERT_EQ(actual.width(), golden.width()) << what;
    ASSERT_EQ(actual.height(), golden.height()) << what;
    std::int64_t off = 0;
    int worst = 0;
    for (int y = 0; y < golden.height(); ++y)
        for (int x = 0; x < golden.width(); ++x) {
            const Color32 a = actual.pixel(x, y), g = golden.pixel(x, y);
            int d = 0;
            for (int shift = 0; shift < 32; shift += 8)
                d = std::max(d, std::abs(int(a >> shift & 0xFF) - int(g >> shift & 0xFF)));
            worst = std::max(worst, d);
            off += d > tolerance.step;
        }
    EXPECT_LE(off, std::int64_t(golden.width()) * golden.height() / 1000) << what << ", worst step " << worst;
    EXPECT_LE(worst, tolerance.worst) << what;
}

void expectMatchesGolden(const Bitmap32 &actual, const std::string &name, GoldenTolerance tolerance)
{
    const std::string path = std::string(VELLORA_TEST_DATA_DIR) + "/golden/" + name + ".png";
    const std::string actualPath = path.substr(0, path.size() - 4) + ".actual.png";
    if (std::getenv("UPDATE_GOLDEN")) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        savePng(actual, path);
        return;
    }
    const bool failedBefore = ::testing::Test::HasFailure();
    if (!std::filesystem::exists(path)) {
        savePng(actual, actualPath);
        ADD_FAILURE() << name << ": no golden image; wrote " << actualPath;
        return;
    }
    expectClose(actual, loadPng(path), name, tolerance);
    if (!failedBefore && ::testing::Test::HasFailure())
        savePng(actual, actualPath);
    else
        std::filesystem::remove(actualPath);
}

} // namespace vellora::test
