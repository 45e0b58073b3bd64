/*
 * Compares the shipped clipart and background files with the code that describes them. Clipart
 * must equal its generator's bytes, parse as metafiles and draw a sheet like the golden image;
 * backgrounds need only exist and have the expected pixel size.
 */
#include "app/background_library.h"
#include "app/clipart_library.h"
#include "metafile/metafile.h"
#include "model/resources/regular_file.h"
#include "raster/image_filer.h"
#include "support/golden.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace vellora {
namespace {

const std::string kResources = VELLORA_RESOURCES_DIR;

TEST(ClipartTest, TheShippedPiecesAreTheGeneratorsOutput)
{
    const std::vector<std::string> files = clipartFiles(kResources + "/cliparts");
    // The floor stops the test early if the folder is empty or cannot be found.
    ASSERT_GE(files.size(), 40u);
    std::set<std::string> categories;
    for (const ClipartPiece &piece : clipartPieces()) {
        categories.insert(piece.category);
        std::vector<std::uint8_t> shipped;
        readRegularFile(kResources + "/cliparts/" + piece.category + "/" + piece.name, shipped);
        // The comparison is byte for byte, so a change to a generator fails until the files are
        // made again.
        EXPECT_EQ(shipped, piece.make()) << piece.name << ": run make_cliparts";
        const Metafile mf = Metafile::parse(shipped);
        EXPECT_GT(mf.widthPixels(), 0) << piece.name;
    }
    // The loop shows that each generated piece is shipped; equal counts then rule out extra files
    // that no generator makes.
    EXPECT_EQ(files.size(), clipartPieces().size());
    EXPECT_GE(categories.size(), 5u);
}

TEST(ClipartTest, TheContactSheetPlaysLikeItsGoldenImage)
{
    // The scale is in pixels per millimetre: 150 dpi is about 5.9.
    const Bitmap32 sheet = renderClipartSheet(clipartFiles(kResources + "/cliparts"), 150 / 25.4);
    test::expectMatchesGolden(sheet, "metafile/clipart-sheet-150");
}

TEST(BackgroundTest, TwelveOrMoreCardBackgroundsAt300Dpi)
{
    ASSERT_GE(backgroundPieces().size(), 12u);
    for (const BackgroundPiece &piece : backgroundPieces()) {
        const std::string path = kResources + "/backgrounds/" + piece.name;
        ASSERT_TRUE(std::filesystem::exists(path)) << path;
        Bitmap32 b;
        ImageFiler filer;
        filer.setFileName(path);
        filer.load(&b);
        EXPECT_EQ(b.width(), kBackgroundWidth) << piece.name;
        EXPECT_EQ(b.height(), kBackgroundHeight) << piece.name;
    }
}

} // namespace
} // namespace vellora
