/*
 * Checks the ways a picture enters a document: loaded from a file into a crop frame, placed as the
 * card's background, pasted from a bitmap, or swapped in for a plain dropped image. The tests
 * share one fixture with a two-page document and a temporary folder. The test framework builds a
 * fresh fixture for each test, so shape indexes start from an empty document. The placing calls
 * hand back a pointer to a shape the document holds, and the tests then compare its index, size
 * and class with what the document reports.
 */
#include "edit/arrange.h"
#include "edit/picture_commands.h"
#include "model/document.h"
#include "model/page.h"
#include "raster/image_filer.h"
#include "shapes/picture/crop_bitmap.h"
#include "shapes/polygon_shape_kinds.h"
#include "support/raster_pictures.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace vellora {
namespace {

struct PictureFixture : ::testing::Test {
    PictureFixture()
    {
        doc.setPageCount(2);
        doc.setCurrentPageIndex(0);
        // Only page 0, the current page, gets this size in millimetres. The expected sizes further
        // down are worked out from it, so changing it means working those out again.
        doc.page(0)->setSize(90, 50.8f);
    }
    test::TempDir dir;
    Document doc;
};

TEST_F(PictureFixture, PictureFilesKeepGifAndPngAndStoreTheRestOpaqueAsJpeg)
{
    const Bitmap32 opaque = test::photoLike(64, 48);
    const Bitmap32 translucent = test::photoLike(64, 48, 2, true);
    // The two ".hck" rows share an extension yet expect different results, so the stored format of
    // such a file has to follow from the picture's alpha and not from its name.
    struct Case {
        const char *file;
        const Bitmap32 *picture;
        const char *stored; // the extension the frame's picture is kept under
    } cases[] = {
        {"photo.png", &translucent, ".png"}, {"photo.gif", &opaque, ".gif"},      {"photo.bmp", &opaque, ".jpg"},
        {"photo.hck", &opaque, ".jpg"},      {"clear.hck", &translucent, ".png"}, {"photo.jpg", &opaque, ".jpg"},
    };
    for (const Case &c : cases) {
        const std::string path = dir.file(c.file);
        saveBitmapToFile(path, *c.picture);
        auto frame = std::make_unique<CropBitmap>();
        // The reference is taken before the move below, because the unique_ptr is empty once the
        // document owns the frame.
        CropBitmap &f = *frame;
        doc.addShape(std::move(frame));
        loadPictureFile(f, path);
        const std::string name = f.resource().fileName();
        EXPECT_TRUE(name.ends_with(c.stored)) << c.file << " -> " << name;
        // A newly loaded picture starts uncropped: the crop spans the full 64 by 48 pixels, with
        // right and bottom lying one past the last pixel.
        const CropRect crop = f.cropRect();
        EXPECT_EQ(crop.right - crop.left, 64) << c.file;
        EXPECT_EQ(crop.bottom - crop.top, 48) << c.file;
    }
}

TEST_F(PictureFixture, UnreadablePictureFilesSaySoAndLeaveTheFrameEmpty)
{
    // Each stream is a temporary that closes at the end of its statement, so the bytes are on disk
    // before the loop opens the files.
    std::ofstream(dir.file("junk.png"), std::ios::binary) << "not a picture at all";
    std::ofstream(dir.file("junk.jpg"), std::ios::binary) << "\xff\xd8\xff garbage";
    std::ofstream(dir.file("card.pcx"), std::ios::binary) << "\x0a\x05\x01\x08";
    // "missing.bmp" is not written above, so a file that cannot be opened goes through the same
    // checks as files with bad contents.
    for (const char *name : {"junk.png", "junk.jpg", "card.pcx", "missing.bmp"}) {
        CropBitmap frame;
        try {
            loadPictureFile(frame, dir.file(name));
            // Records the failure without leaving the loop, so the remaining names are still
            // tried.
            ADD_FAILURE() << name << " was read";
        } catch (const Error &e) {
            EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
        }
        EXPECT_TRUE(frame.hasNoPicture()) << name;
    }
    // Neither file is created here: the answer comes from the extension alone, and its case does
    // not matter.
    EXPECT_TRUE(registryReadsPictureFile("a.TIF"));
    EXPECT_FALSE(registryReadsPictureFile("a.tga"));
}

TEST_F(PictureFixture, BackgroundsReplaceEachOtherAtTheBottomAndStayFixed)
{
    auto other = std::make_unique<RectangleShape>();
    other->setName("logo");
    doc.addShape(std::move(other));
    // Selected on purpose, so that the selection count of 0 below shows that placing a background
    // clears the selection.
    doc.shape(0)->select(true);

    Shape *color = placeBackground(doc, makeColorBackground());
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(doc.shapeCount(), 2);
    EXPECT_EQ(doc.shape(0), color);
    EXPECT_EQ(doc.selectionCount(), 0);
    EXPECT_FALSE(static_cast<RectangleShape *>(color)->useOutline());
    EXPECT_FLOAT_EQ(color->docWidth(), 90);
    EXPECT_FLOAT_EQ(color->docHeight(), 50.8f);

    auto picture = std::make_unique<CropBitmap>();
    setPicture(*picture, test::photoLike(40, 20));
    // The colour background leaves the document in this call, so the pointer to it should not be
    // used from here on.
    Shape *image = placeBackground(doc, std::move(picture));
    EXPECT_EQ(doc.shapeCount(), 2); // the colour background went
    EXPECT_EQ(doc.shape(0), image);
    EXPECT_EQ(doc.shape(1)->name(), "logo");
    EXPECT_TRUE(isBackground(*image));
    EXPECT_FLOAT_EQ(image->docLeft(), 0);
    // A picture background is 0.2 mm larger than the page each way (90 + 0.2 and 50.8 + 0.2),
    // while the colour one matched the page exactly.
    EXPECT_FLOAT_EQ(image->docWidth(), 90.2f);
    EXPECT_FLOAT_EQ(image->docHeight(), 51.0f);
    EXPECT_TRUE(image->allowSelect());
    EXPECT_FALSE(image->allowMove());
    EXPECT_FALSE(image->allowResize());
    EXPECT_FALSE(image->allowRotate());
}

TEST_F(PictureFixture, PastedPicturesSitAt5mmAndShrinkToTheCard)
{
    // Worked sizes: 2000 by 500 is 4:1, so 90 mm wide gives 90 / 4 = 22.5 mm high. 300 by 1200 is
    // 1:4, so 50.8 mm high gives 12.7 mm wide. 118 pixels at 150 per inch are 118 / 150 * 25.4 =
    // 19.98 mm, which already fits.
    struct Case {
        int w, h;
        float width, height; // mm
    } cases[] = {
        {2000, 500, 90, 22.5f},        // wider than the card: the card's width, aspect kept
        {300, 1200, 12.7f, 50.8f},     // taller: the card's height
        {118, 59, 19.9813f, 9.99064f}, // small: its own size at 150 dots per inch
    };
    for (const Case &c : cases) {
        Shape *s = pastePicture(doc, test::photoLike(c.w, c.h));
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->className(), "TdtpCropBitmap");
        EXPECT_EQ(doc.shape(doc.shapeCount() - 1), s);
        EXPECT_TRUE(s->preserveAspect());
        EXPECT_NEAR(s->boundingBox().left, 5, 1e-4);
        EXPECT_NEAR(s->boundingBox().top, 5, 1e-4);
        EXPECT_NEAR(s->docWidth(), c.width, 1e-2) << c.w << "x" << c.h;
        EXPECT_NEAR(s->docHeight(), c.height, 1e-2) << c.w << "x" << c.h;
    }
    const int count = doc.shapeCount();
    // An empty bitmap gives a null result and adds no shape.
    EXPECT_EQ(pastePicture(doc, Bitmap32()), nullptr);
    EXPECT_EQ(doc.shapeCount(), count);
}

TEST_F(PictureFixture, DroppedPicturesBecomeFramesInTheSamePlace)
{
    saveBitmapToFile(dir.file("drop.png"), test::photoLike(60, 40));
    // The view needs its size and zoom before docToScreen is called, because the drop point is
    // passed in screen coordinates.
    doc.view().setClientSize(800, 600);
    doc.view().zoomToWidth();
    auto other = std::make_unique<RectangleShape>();
    other->setName("over");
    doc.addShape(std::move(other));
    Shape *dropped = doc.dropImageFile(dir.file("drop.png"), doc.docToScreen({20, 10}));
    ASSERT_NE(dropped, nullptr);
    ASSERT_EQ(dropped->className(), "TdtpBitmapShape");
    // Copied before the swap, since the dropped shape is replaced and its pointer should not be
    // read afterwards.
    const DocRect before = dropped->boundingBox();
    Shape *frame = framePlainPicture(doc, dropped);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->className(), "TdtpCropBitmap");
    EXPECT_EQ(doc.shapeCount(), 2);
    // The frame takes over index 1, so the stacking order against the other shape does not change.
    EXPECT_EQ(doc.shape(1), frame);
    EXPECT_NEAR(frame->boundingBox().left, before.left, 1e-3);
    EXPECT_NEAR(frame->boundingBox().right, before.right, 1e-3);
    EXPECT_NEAR(frame->boundingBox().bottom, before.bottom, 1e-3);
    int w = 0, h = 0;
    EXPECT_TRUE(static_cast<CropBitmap *>(frame)->pictureSize(w, h));
    EXPECT_EQ(w, 60);
    EXPECT_EQ(framePlainPicture(doc, doc.shape(0)), doc.shape(0)); // no picture: left alone
}

} // namespace
} // namespace vellora
