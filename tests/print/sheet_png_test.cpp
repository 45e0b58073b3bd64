#include "print/sheet_png.h"

#include "base/error.h"

#include "support/golden.h"
#include "support/raster_pictures.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace vellora::print {
namespace {

TEST(SheetPng, BandsDeflatedApartReadBackAsOnePicture)
{
    test::TempDir dir;
    // Odd sizes, so the bands split unevenly; a single row leaves one band.
    for (auto [w, h] : {std::pair{257, 131}, std::pair{40, 1}, std::pair{3, 17}}) {
        Bitmap32 picture = test::randomBitmap(w, h, std::uint32_t(w * h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                picture.setPixel(x, y, picture.pixel(x, y) | 0xFF000000u);
        ASSERT_TRUE(isOpaque(picture));
        const std::string file = dir.file("sheet.png");
        saveSheetPicture(file, picture);
        const Bitmap32 back = test::loadPng(file);
        EXPECT_TRUE(test::samePixels(back, picture)) << w << 'x' << h;
    }

    // Translucent pictures keep their alpha through the registry's writer.
    Bitmap32 glass(5, 5);
    glass.clear(0x80FF0000);
    EXPECT_FALSE(isOpaque(glass));
    saveSheetPicture(dir.file("glass.png"), glass);
    EXPECT_EQ(test::loadPng(dir.file("glass.png")).pixel(2, 2) >> 24, 0x80u);
    EXPECT_THROW(writeOpaquePng(dir.file("empty.png"), Bitmap32()), Error);
}

} // namespace
} // namespace vellora::print
