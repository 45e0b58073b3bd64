/*
 * Tests a sample card that contains a cropped photograph. It is compared with a golden image and
 * with its builder's result, and then rendered for printer and screen at the same resolution to
 * show that the two use different picture data.
 */
#include "app/samples/photo_card.h"
#include "model/document.h"
#include "model/page.h"
#include "model/vlx_file.h"
#include "sample_card_checks.h"
#include "shapes/picture/crop_bitmap.h"
#include "support/golden.h"

#include <gtest/gtest.h>

#include <string>

namespace vellora {
namespace {

const std::string kResources = VELLORA_RESOURCES_DIR;

TEST(PhotoCardTest, SampleFileRendersLikeItsGoldenImage)
{
    Document doc;
    loadVlxFile(doc, kResources + "/samples/photo-card.vlx");
    ASSERT_GE(doc.pageCount(), 1);
    doc.loadPage(*doc.page(0));
    test::expectMatchesGolden(doc.renderPage(0, float(dpiToDpm(150)), dtPrinter), "picture/photo-card-150");
}

TEST(PhotoCardTest, CardBuiltInMemoryDrawsLikeTheFiledOne)
{
    test::expectSampleIsWhatBuilderMakes(
        "photo-card", [](Document &d) { buildPhotoCard(d, kResources, kResources + "/samples/photo.jpg"); });
}

TEST(PhotoCardTest, ThePhotoPrintsFromTheFullPictureAt600Dpi)
{
    Document doc;
    loadVlxFile(doc, kResources + "/samples/photo-card.vlx");
    doc.loadPage(*doc.page(0));
    CropBitmap *photo = nullptr;
    // A shape named "photo" of another type makes the cast yield null, which the assertion below
    // catches before the pointer is used.
    for (int i = 0; i < doc.shapeCount(); ++i)
        if (doc.shape(i)->name() == "photo")
            photo = dynamic_cast<CropBitmap *>(doc.shape(i));
    ASSERT_NE(photo, nullptr);
    EXPECT_EQ(photo->cropRect(), (CropRect{1150, 420, 2950, 1797}));
    // The printer's rendering has the detail of the photograph; the screen's at the same
    // resolution is the 300 DPI copy enlarged. They differ in the photo only.
    const float dpm = float(dpiToDpm(600));
    const Bitmap32 printed = doc.renderPage(0, dpm, dtPrinter);
    const Bitmap32 screen = doc.renderPage(0, dpm, dtScreen);
    // Document positions times dpm give pixels. The 8 pixel inset on each side keeps the samples
    // off the photo's border.
    const int x0 = int(photo->docLeft() * dpm) + 8, y0 = int(photo->docTop() * dpm) + 8;
    const int x1 = int((photo->docLeft() + photo->docWidth()) * dpm) - 8;
    const int y1 = int((photo->docTop() + photo->docHeight()) * dpm) - 8;
    int differ = 0;
    // Every third pixel in both directions is looked at, about a ninth of the area, and each
    // comparison that finds a difference adds 1.
    for (int y = y0; y < y1; y += 3)
        for (int x = x0; x < x1; x += 3)
            differ += printed.pixel(x, y) != screen.pixel(x, y);
    EXPECT_GT(differ, 1000);
}

} // namespace
} // namespace vellora
