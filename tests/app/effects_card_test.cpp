/*
 * Tests a sample card that shows effects, and the texture tiles shipped as resources. For the
 * card, the filed document is loaded and its shape tree walked to collect the effects in use, then
 * it is rendered and compared with golden images and with what its builder makes. For the
 * textures, the JPEG files are read for their dimensions, while the seams are measured on a tile
 * generated on the spot. Both the seam and the interior go through columnStep and rowStep, so they
 * are judged on one scale.
 */
#include "app/samples/effects_card.h"
#include "app/samples/texture_generator.h"
#include "effects/color_effects.h"
#include "model/document.h"
#include "model/effect_shape.h"
#include "model/page.h"
#include "model/vlx_file.h"
#include "raster/image_filer.h"
#include "sample_card_checks.h"
#include "support/golden.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>
#include <string>

namespace vellora {
namespace {

using test::expectClose;
using test::expectMatchesGolden;

TEST(EffectsCardTest, SampleFileUsesEveryEffectAndRendersLikeItsGoldenImages)
{
    Document doc;
    loadVlxFile(doc, std::string(VELLORA_RESOURCES_DIR) + "/samples/effects-card.vlx");
    ASSERT_GE(doc.pageCount(), 1);
    doc.loadPage(*doc.page(0));
    std::set<std::string> used;
    const Page &page = *doc.page(0);
    // The lambda calls itself through visit, which it captures by reference, so the variable needs
    // a spelled-out type: auto could not be used inside its own initialiser. Children are visited
    // whether or not the shape itself is an EffectShape.
    std::function<void(const Shape &)> visit = [&](const Shape &s) {
        if (auto *e = dynamic_cast<const EffectShape *>(&s))
            for (int i = 0; i < e->effectCount(); ++i)
                used.insert(std::string(e->effect(i)->className()));
        for (int i = 0; i < s.childCount(); ++i)
            visit(*s.child(i));
    };
    visit(page);
    // The list comes from effectNames(), so adding an effect there makes this fail until the
    // sample card uses it too.
    for (const auto &n : effectNames())
        EXPECT_TRUE(used.count(n.className)) << n.className << " is not used on the card";
    for (const double dpi : {150.0, 600.0})
        expectMatchesGolden(doc.renderPage(0, float(dpiToDpm(dpi)), dtPrinter),
                            "effects/card-" + std::to_string(int(dpi)));
}

TEST(EffectsCardTest, CardBuiltInMemoryDrawsLikeTheFiledOne)
{
    test::expectSampleIsWhatBuilderMakes("effects-card", [](Document &d) { buildEffectsCard(d); });
}

// A tile is seamless when the step from its last column back to its first is no larger
// than the steps between neighbouring columns inside it.
double columnStep(const Bitmap32 &b, int x0, int x1)
{
    // The result is the mean per row of three channel differences added up, so it runs from 0 to
    // 765. Two columns that differ by 2 in each channel give 6. The top byte of the pixel is left
    // out.
    double sum = 0;
    for (int y = 0; y < b.height(); ++y)
        for (int shift : {16, 8, 0})
            sum += std::abs(int((b.pixel(x0, y) >> shift) & 255) - int((b.pixel(x1, y) >> shift) & 255));
    return sum / b.height();
}

double rowStep(const Bitmap32 &b, int y0, int y1)
{
    double sum = 0;
    for (int x = 0; x < b.width(); ++x)
        for (int shift : {16, 8, 0})
            sum += std::abs(int((b.pixel(x, y0) >> shift) & 255) - int((b.pixel(x, y1) >> shift) & 255));
    return sum / b.width();
}

TEST(TextureCollectionTest, ShippedTexturesAreSeamlessTilesWithThumbnails)
{
    const auto &recipes = textureRecipes();
    // An empty or shortened recipe list would let the loop below pass with little or nothing
    // checked.
    ASSERT_GE(recipes.size(), 12u);
    const std::string folder = std::string(VELLORA_RESOURCES_DIR) + "/textures/";
    for (const auto &r : recipes) {
        Bitmap32 tile, thumb;
        std::ifstream tileFile(folder + r.name + ".jpg", std::ios::binary);
        std::ifstream thumbFile(folder + "thumbnails/" + r.name + ".jpg", std::ios::binary);
        loadBitmapFromStream(tileFile, ".jpg", tile);
        loadBitmapFromStream(thumbFile, ".jpg", thumb);
        EXPECT_EQ(tile.width(), kTextureTileSize) << r.name;
        EXPECT_EQ(tile.height(), kTextureTileSize) << r.name;
        EXPECT_EQ(thumb.width(), kTextureThumbnailSize) << r.name;
        // The generator's own tile, free of the file's compression.
        const Bitmap32 exact = makeTexture(r.name);
        double inner = 0, innerRows = 0;
        // x also serves as the row index for rowStep, which relies on the generated tile being
        // square.
        for (int x = 0; x + 1 < exact.width(); ++x) {
            inner = std::max(inner, columnStep(exact, x, x + 1));
            innerRows = std::max(innerRows, rowStep(exact, x, x + 1));
        }
        // The seam may exceed the largest inner step by a quarter plus 1: with an inner step of 8
        // the limit is 11. The added 1 leaves a little room for a nearly flat texture, whose inner
        // steps are close to 0.
        EXPECT_LE(columnStep(exact, exact.width() - 1, 0), inner * 1.25 + 1) << r.name << ": seam between columns";
        EXPECT_LE(rowStep(exact, exact.height() - 1, 0), innerRows * 1.25 + 1) << r.name << ": seam between rows";
    }
}

} // namespace
} // namespace vellora
