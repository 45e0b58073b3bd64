/*
 * Exercises the picture shapes from crop arithmetic up to files dropped on a document. Small
 * synthetic bitmaps are put into a shape's resource, directly or through a file in a temporary
 * directory. The shape is then checked by its size, its crop, its saved XML or the pixels it
 * draws. Many crop tests turn on the split between the full picture and the low-resolution copy:
 * the stripes reveal which one was drawn, and the resource state reveals whether the full picture
 * was decoded. Frames get their size before their picture where the crop depends on it.
 */
#include "shapes/picture/bitmap_shape.h"
#include "shapes/picture/crop_bitmap.h"

#include "model/document.h"
#include "model/page.h"
#include "model/paint_preparation.h"
#include "model/xml.h"
#include "raster/image_filer.h"
#include "support/raster_pictures.h"
#include "support/shape_test_host.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <utility>

namespace vellora {
namespace {

// Draws the shape unrotated at `dpm` into a transparent bitmap of its own size.
Bitmap32 render(Shape &shape, float dpm, DeviceType device)
{
    // Sizes are rounded to the nearest pixel, so 30 x 20 mm at 600 DPI (about 23.62 pixels per
    // millimetre) gives 709 x 472.
    const int w = int(std::lround(shape.docWidth() * dpm)), h = int(std::lround(shape.docHeight() * dpm));
    Bitmap32 bitmap(w, h);
    bitmap.clear(0);
    RenderInfo info;
    // The device matters as much as the resolution: a crop frame picks its picture source from
    // both.
    info.device = device;
    info.dpm = dpm;
    shape.drawTo(bitmap, {0, 0, shape.docWidth(), shape.docHeight()}, true, info);
    return bitmap;
}

Bitmap32 solid(int w, int h, Color32 c)
{
    Bitmap32 b(w, h);
    b.clear(c);
    return b;
}

// Vertical black and white stripes `period` pixels wide each: fine detail that a copy at a
// lower resolution averages away.
Bitmap32 stripes(int w, int h, int period)
{
    Bitmap32 b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.setPixel(x, y, (x / period) % 2 ? kWhite32 : kBlack32);
    return b;
}

// The spread of the green channel along the middle row: how much detail survived.
double rowContrast(const Bitmap32 &b)
{
    const int y = b.height() / 2;
    double sum = 0, sq = 0;
    for (int x = 0; x < b.width(); ++x) {
        const double v = greenOf(b.pixel(x, y));
        sum += v;
        sq += v * v;
    }
    const double mean = sum / b.width();
    // Rounding can push the variance of a flat row slightly below zero, and the square root would
    // then be NaN.
    return std::sqrt(std::max(0.0, sq / b.width() - mean * mean));
}

// Returns the shape's saved form as one string, so two shapes can be compared by everything they
// write, without a getter for each property.
std::string savedXml(const Shape &shape)
{
    XmlDocument doc = XmlDocument::withRoot("Shape");
    XmlElement root = doc.root();
    shape.saveToXml(root);
    return doc.save(XmlLayout::Compact);
}

TEST(CropGeometryTest, CentredCropTakesTheLargestAreaOfTheFrameAspect)
{
    // In the first case a 2:1 frame on a 1000 x 1000 picture keeps the full width and 500 rows,
    // leaving 250 above and below. The second case does the same sideways, and the third already
    // matches.
    const struct {
        int w, h;
        float fw, fh;
        CropRect expected;
    } cases[] = {
        {1000, 1000, 40, 20, {0, 250, 1000, 750}},
        {1000, 500, 20, 20, {250, 0, 750, 500}},
        {600, 300, 60, 30, {0, 0, 600, 300}},
        {1000, 1000, 0, 20, {0, 0, 1000, 1000}}, // a frame without area keeps the whole picture
        {0, 100, 40, 20, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(centeredCrop(c.w, c.h, c.fw, c.fh), c.expected) << c.w << "x" << c.h << " in " << c.fw << "x" << c.fh;
    // Each edge is clamped on its own. A rectangle wholly to the right of the picture gets both
    // its left and right edge at 100 and so becomes empty.
    EXPECT_EQ(clampCrop({-5, 10, 2000, 90}, 100, 100), (CropRect{0, 10, 100, 90}));
    EXPECT_TRUE(clampCrop({200, 0, 300, 10}, 100, 100).isEmpty());
}

TEST(BitmapShapeTest, APictureTakesItsPixelsAt150DpiWithItsAspectLocked)
{
    BitmapShape shape;
    const Bitmap32 picture = solid(600, 300, 0xFF336699);
    shape.resource().setBitmapNamed(&picture, ".hck");
    // 600 pixels at 150 DPI are 4 inches, or 101.6 mm, and 300 pixels are half that.
    EXPECT_NEAR(shape.docWidth(), 101.6, 1e-3);
    EXPECT_NEAR(shape.docHeight(), 50.8, 1e-3);
    EXPECT_NEAR(shape.aspectRatio(), 2.0, 1e-4);

    // It draws the picture over its whole rectangle, and a round trip through XML keeps it.
    BitmapShape copy;
    const XmlDocument parsed = XmlDocument::parse(savedXml(shape));
    copy.loadFromXml(parsed.root());
    // Saving the loaded copy again must give the same text, which also catches properties that are
    // written but not read back.
    EXPECT_EQ(savedXml(copy), savedXml(shape));
    const Bitmap32 drawn = render(copy, 4, dtScreen);
    // Two opposite corners are sampled three pixels in, which shows that the picture spans the
    // rectangle without depending on its border pixels.
    EXPECT_EQ(drawn.pixel(3, 3), 0xFF336699u);
    EXPECT_EQ(drawn.pixel(drawn.width() - 3, drawn.height() - 3), 0xFF336699u);
}

TEST(SnapBitmapTest, AWidePictureReshapesTheFrameKeepingAreaAndCentre)
{
    SnapBitmap frame;
    EXPECT_FLOAT_EQ(frame.docWidth(), 120);
    EXPECT_FLOAT_EQ(frame.docHeight(), 80);
    ASSERT_EQ(frame.childCount(), 2);
    // The children are visible only while the frame has no picture; both must be hidden once one
    // is set.
    EXPECT_TRUE(frame.child(0)->isVisible());

    // An off-origin position makes the centre check meaningful: the 120 x 80 frame is centred on
    // (70, 60) and must stay so.
    frame.setPosition(10, 20);
    const Bitmap32 picture = solid(400, 100, kWhite32);
    frame.resource().setBitmapNamed(&picture, ".png");
    // The area of 120 x 80 = 9600 is kept at the picture's aspect of 4:1, so the height is
    // sqrt(9600 / 4) = 48.99 and the width four times that.
    EXPECT_NEAR(frame.docWidth(), 195.96, 0.01);
    EXPECT_NEAR(frame.docHeight(), 48.99, 0.01);
    EXPECT_NEAR(frame.docLeft() + frame.docWidth() / 2, 10 + 60, 1e-3);
    EXPECT_NEAR(frame.docTop() + frame.docHeight() / 2, 20 + 40, 1e-3);
    EXPECT_FALSE(frame.child(0)->isVisible());
    EXPECT_FALSE(frame.child(1)->isVisible());
}

// A crop frame of 30 x 20 mm showing the middle of a picture of stripes 3 pixels wide.
struct CropFixture {
    CropBitmap frame;
    CropFixture()
    {
        // Turned off before the picture arrives, otherwise the frame could take the picture's
        // aspect and lose the size that the tests calculate with.
        frame.setAdaptAspectToImage(false);
        frame.setSize(30, 20);
        // Picture and frame are both 3:2, so the centred crop covers all 1500 x 1000 pixels. At
        // 300 DPI the copy is about 354 pixels wide, so each of its pixels spans over four source
        // columns and mixes black with white.
        const Bitmap32 picture = stripes(1500, 1000, 3);
        frame.resource().setBitmapNamed(&picture, ".png");
    }
};

TEST(CropBitmapTest, ANewPictureGetsTheCentredCropAndALowResolutionCopy)
{
    CropBitmap frame;
    frame.setAdaptAspectToImage(false);
    frame.setSize(40, 20);
    const Bitmap32 picture = solid(1000, 1000, 0xFF808080);
    frame.resource().setBitmapNamed(&picture, ".png");
    // The 2:1 frame takes the middle 500 rows of the square picture, and the frame itself keeps
    // its width because adapting is off.
    EXPECT_EQ(frame.cropRect(), (CropRect{0, 250, 1000, 750}));
    EXPECT_FLOAT_EQ(frame.docWidth(), 40);
    // The lock is taken before the bitmap pointer is fetched and held until the last read through
    // it.
    ResourceLock lock(frame.lowresResource());
    const Bitmap32 *low = frame.lowresResource().bitmap();
    ASSERT_NE(low, nullptr);
    EXPECT_EQ(low->width(), 472); // 40 mm at 300 DPI
    EXPECT_EQ(low->height(), 236);
    EXPECT_FALSE(frame.hasNoPicture());
}

TEST(CropBitmapTest, PrintingAboveTheCopysResolutionDrawsFromTheFullPicture)
{
    CropFixture f;
    const float dpm600 = float(dpiToDpm(600));
    // At 600 DPI a printed pixel spans about two source columns, less than one stripe, so the
    // contrast survives when the full picture is used.
    const double printed = rowContrast(render(f.frame, dpm600, dtPrinter));
    const double screen = rowContrast(render(f.frame, dpm600, dtScreen));
    // The 300 DPI copy has averaged the stripes to grey; the printer sees them again.
    EXPECT_GT(printed, 60);
    EXPECT_LT(screen, printed / 2);
    // At or below the copy's resolution the printer also gets the copy.
    const float dpm300 = CropBitmap::kDefaultLowresDpm;
    // Exact equality is intended: both devices must draw the same copy in the same way, not merely
    // reach a similar contrast.
    EXPECT_EQ(rowContrast(render(f.frame, dpm300, dtPrinter)), rowContrast(render(f.frame, dpm300, dtScreen)));
}

TEST(CropBitmapTest, FilingKeepsCropResolutionAndCopy)
{
    CropFixture f;
    // Differs from the centred crop, which would be the whole picture, so a load that worked the
    // crop out afresh would be noticed.
    f.frame.setCropRect({100, 50, 700, 450});
    f.frame.setLowresDpm(5);
    const std::string xml = savedXml(f.frame);
    EXPECT_NE(xml.find("<CropRectLeft>100</CropRectLeft>"), std::string::npos);
    EXPECT_EQ(xml.find("AdaptAspectToImage"), std::string::npos); // False is the file default
    CropBitmap copy;
    const XmlDocument parsed = XmlDocument::parse(xml);
    copy.loadFromXml(parsed.root());
    EXPECT_EQ(copy.cropRect(), (CropRect{100, 50, 700, 450}));
    EXPECT_FLOAT_EQ(copy.lowresDpm(), 5);
    EXPECT_FALSE(copy.adaptAspectToImage());
    EXPECT_FALSE(copy.hasNoPicture());
    // Loading must also hide the child that an empty frame shows, just as setting a picture does.
    EXPECT_FALSE(copy.child(0)->isVisible());
    EXPECT_EQ(savedXml(copy), xml);
}

TEST(CropBitmapTest, AnEditedCropReshapesTheFrameUnlessItIsTheBackground)
{
    // The name alone decides the outcome: a frame called "tlo" keeps its 30 x 20 mm, while another
    // name lets the frame follow the crop.
    for (const char *name : {"logo", "tlo"}) {
        CropFixture f;
        f.frame.setName(name);
        f.frame.setPreserveAspect(true);
        // A square crop on a 3:2 frame forces a visible change, so the reshaped frame must end up
        // with equal sides.
        f.frame.applyEditedCrop({0, 0, 1000, 1000});
        EXPECT_EQ(f.frame.cropRect(), (CropRect{0, 0, 1000, 1000}));
        if (std::string(name) == "tlo") {
            EXPECT_FLOAT_EQ(f.frame.docWidth(), 30);
            EXPECT_FLOAT_EQ(f.frame.docHeight(), 20);
        } else {
            EXPECT_NEAR(f.frame.docWidth(), f.frame.docHeight(), 1e-3);
        }
    }
}

TEST(CropBitmapTest, ALargeJpegIsNeverDecodedWholeForASmallFrame)
{
    test::TempDir dir;
    const std::string path = dir.file("photo.jpg");
    saveBitmapToFile(path, test::photoLike(4000, 3000));
    CropBitmap frame;
    frame.setAdaptAspectToImage(false);
    // The size is known before the file is loaded, so the load can tell how few pixels the frame
    // needs.
    frame.setSize(30, 20);
    frame.resource().loadFromFile(path);
    // The crop is counted in pixels of the full 4000 x 3000 picture, although only a reduced
    // version was decoded.
    EXPECT_EQ(frame.cropRect(), centeredCrop(4000, 3000, 30, 20));
    // The copy was made from a reduced decode; the full picture never entered the resource.
    EXPECT_NE(frame.resource().state(), 2);
    EXPECT_FALSE(frame.hasNoPicture());
    // Printing at 600 DPI exceeds the copy's resolution and so needs the file again. The opaque
    // centre proves that something was drawn, and the state check after it that the resource still
    // was not decoded.
    const Bitmap32 printed = render(frame, float(dpiToDpm(600)), dtPrinter);
    EXPECT_EQ(alphaOf(printed.pixel(printed.width() / 2, printed.height() / 2)), 255u);
    EXPECT_NE(frame.resource().state(), 2);
}

TEST(CropBitmapTest, APictureDecodedAheadOnASecondThreadDrawsTheSame)
{
    test::TempDir dir;
    const std::string path = dir.file("photo.jpg");
    saveBitmapToFile(path, test::photoLike(1600, 1200));
    // Builds a fresh frame for each use, so that nothing one drawing leaves in a resource can help
    // the next.
    const auto frameOf = [&path] {
        auto frame = std::make_unique<CropBitmap>();
        frame->setAdaptAspectToImage(false);
        frame->setSize(30, 20);
        frame->resource().loadFromFile(path);
        return frame;
    };
    const float dpm600 = float(dpiToDpm(600));
    auto plain = frameOf(), prepared = frameOf();
    const Bitmap32 expected = render(*plain, dpm600, dtPrinter);
    RenderInfo info;
    info.device = dtPrinter;
    info.dpm = dpm600;
    Bitmap32 drawn;
    {
        // The preparation must stay in scope while the frame is drawn, and its device and
        // resolution must match those passed to render. Printing at 600 DPI goes beyond the 300
        // DPI copy, hence one job.
        const PaintPreparation preparation(*prepared, info);
        EXPECT_EQ(preparation.jobCount(), 1u);
        drawn = render(*prepared, dpm600, dtPrinter);
    }
    EXPECT_TRUE(test::samePixels(drawn, expected));

    // At the copy's resolution, or for the screen, the copy serves and nothing is decoded.
    for (const auto &[dpm, device] : {std::pair{CropBitmap::kDefaultLowresDpm, dtPrinter}, std::pair{dpm600, dtScreen}}) {
        info.dpm = dpm;
        info.device = device;
        auto frame = frameOf();
        const PaintPreparation preparation(*frame, info);
        EXPECT_EQ(preparation.jobCount(), 0u);
    }
}

TEST(BitmapShapeTest, APictureDecodedAheadOnASecondThreadDrawsTheSame)
{
    test::TempDir dir;
    const std::string path = dir.file("texture.jpg");
    saveBitmapToFile(path, test::photoLike(500, 300));
    const auto shapeOf = [&path] {
        auto shape = std::make_unique<BitmapShape>();
        shape->resource().loadFromFile(path);
        // Set after loading, because a new picture can size the shape from its own pixels. 50 x 30
        // mm keeps the picture's 5:3 aspect.
        shape->setSize(50, 30);
        shape->resource().setState(1); // encoded, as a loaded card holds it
        return shape;
    };
    RenderInfo info;
    info.device = dtPrinter;
    info.dpm = float(dpiToDpm(300));
    auto plain = shapeOf(), prepared = shapeOf();
    const Bitmap32 expected = render(*plain, info.dpm, dtPrinter);
    Bitmap32 drawn;
    {
        const PaintPreparation preparation(*prepared, info);
        EXPECT_EQ(preparation.jobCount(), 1u);
        drawn = render(*prepared, info.dpm, dtPrinter);
    }
    // Unlike the crop frame above, this shape ends up with the decoded picture in its own
    // resource, so a second preparation finds no job.
    EXPECT_EQ(prepared->resource().state(), 2);
    EXPECT_TRUE(test::samePixels(drawn, expected));
    // Decoded now: nothing left to prepare.
    const PaintPreparation again(*prepared, info);
    EXPECT_EQ(again.jobCount(), 0u);
}

TEST(CropBitmapTest, AMovedLinkedPictureIsLookedForAndKeepsItsCrop)
{
    test::TempDir dir;
    const std::string first = dir.file("first.png"), moved = dir.file("moved.png");
    saveBitmapToFile(first, stripes(600, 400, 3));
    std::string xml;
    {
        CropBitmap frame;
        frame.setAdaptAspectToImage(false);
        frame.setSize(30, 20);
        // The storage kind is chosen before loading, so the saved XML links to the file and the
        // later rename breaks that link.
        frame.resource().setStorage(ResourceStorage::External);
        frame.resource().loadFromFile(first);
        frame.setCropRect({100, 100, 400, 300});
        xml = savedXml(frame);
    }
    std::filesystem::rename(first, moved);

    Document doc;
    doc.setPageCount(1);
    doc.setCurrentPageIndex(0);
    std::vector<std::string> asked;
    doc.setLocateFileHandler([&](const std::string &missing) {
        asked.push_back(missing);
        return moved;
    });
    auto owned = std::make_unique<CropBitmap>();
    // The reference is taken before ownership moves to the document, as the pointer is empty
    // afterwards.
    CropBitmap &frame = *owned;
    // The shape joins the document before it loads, so that the document's handler can be reached
    // when the linked file is missing.
    doc.addShape(std::move(owned));
    const XmlDocument parsed = XmlDocument::parse(xml);
    frame.loadFromXml(parsed.root());
    EXPECT_TRUE(asked.empty()); // the stored copy shows the frame meanwhile
    frame.setSize(36, 24);      // a new copy needs the full picture
    // The handler is asked exactly once, and its answer supplies the picture for the new copy.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(std::filesystem::path(asked[0]).filename(), "first.png");
    // Finding the picture again must not count as a new picture, which would reset the crop to the
    // centred one, here the whole 600 x 400.
    EXPECT_EQ(frame.cropRect(), (CropRect{100, 100, 400, 300}));
    ResourceLock lock(frame.lowresResource());
    ASSERT_NE(frame.lowresResource().bitmap(), nullptr);
    EXPECT_EQ(frame.lowresResource().bitmap()->width(), 425); // 36 mm at 300 DPI
}

TEST(DropImageFileTest, ADroppedPictureBecomesAShapeOrReplacesThePictureUnderIt)
{
    test::TempDir dir;
    const std::string png = dir.file("logo.png");
    saveBitmapToFile(png, solid(150, 75, 0xFF102030));
    Document doc;
    doc.setPageCount(1);
    doc.setCurrentPageIndex(0);
    const DocPoint at{20, 10};
    // Drops arrive in screen coordinates, so the document point is converted first. The way back
    // may round, hence the tolerance on the position.
    Shape *shape = doc.dropImageFile(png, doc.docToScreen(at));
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->className(), "TdtpBitmapShape");
    EXPECT_EQ(doc.shapeCount(), 1);
    EXPECT_NEAR(shape->docLeft(), 20, 0.01);
    EXPECT_NEAR(shape->docTop(), 10, 0.01);
    // 5.9055118 is 150 DPI in pixels per millimetre, so the shape is 25.4 mm wide and 12.7 mm
    // high. The next drop at (25, 12) therefore lands inside it.
    EXPECT_NEAR(shape->docWidth(), 150 / 5.9055118, 0.01);

    // Dropped on that shape, another picture replaces its picture.
    saveBitmapToFile(png, solid(30, 60, 0xFFAA0000));
    EXPECT_EQ(doc.dropImageFile(png, doc.docToScreen({25, 12})), shape);
    EXPECT_EQ(doc.shapeCount(), 1);
    {
        auto &res = dynamic_cast<BitmapShape &>(*shape).resource();
        ResourceLock lock(res);
        ASSERT_NE(res.bitmap(), nullptr);
        EXPECT_EQ(res.bitmap()->width(), 30);
        EXPECT_EQ(res.fileName(), ".hck");
    }

    // A file that is no picture changes nothing.
    const std::string bad = dir.file("notes.png");
    std::ofstream(bad) << "not a picture";
    // The point (60, 40) lies clear of the existing shape, so a failed drop would show up as a
    // second shape if one had been added before the file was read.
    EXPECT_ANY_THROW(doc.dropImageFile(bad, doc.docToScreen({60, 40})));
    EXPECT_EQ(doc.shapeCount(), 1);
}

} // namespace
} // namespace vellora
