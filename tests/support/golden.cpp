#include "support/golden.h"

#include "shapes/raster/image_filer.h"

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

void expectClose(const Bitmap32 &actual, const Bitmap32 &golden, const std::string &what)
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
            off += d > 6;
        }
    EXPECT_LE(off, std::int64_t(golden.width()) * golden.height() / 1000) << what << ", worst step " << worst;
    EXPECT_LE(worst, 96) << what;
}

void expectMatchesGolden(const Bitmap32 &actual, const std::string &name)
{
    const std::string path = std::string(VELLORA_TEST_DATA_DIR) + "/golden/" + name + ".png";
    const char *update = std::getenv("UPDATE_GOLDEN");
    if (update && std::string(update) == "1") {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        savePng(actual, path);
        return;
    }
    const Bitmap32 golden = loadPng(path);
    const bool failedBefore = ::testing::Test::HasFailure();
    expectClose(actual, golden, name);
    if (!failedBefore && ::testing::Test::HasFailure())
        savePng(actual, path.substr(0, path.size() - 4) + ".actual.png");
}

} // namespace vellora::test
