/*
 * Drives ImageFiler and loadBitmapFromStream from outside, with files in a temporary directory and
 * string streams, and checks picture sizes, byte counts and error texts. A filer first gets a file
 * name, a format text or a stream; load or save then settles on a raster class and keeps the
 * instance, which raster() shows afterwards. Failures arrive as RasterError, and messageOf turns
 * them into text that can be compared. The tests share no state, since each makes its own filers
 * and streams.
 */
#include "raster/bmp_format.h"
#include "raster/hck_image.h"
#include "raster/image_filer.h"
#include "raster/png_format.h"
#include "raster/raster_error.h"
#include "raster/raster_registry.h"

#include "support/files.h"
#include "support/raster_pictures.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace vellora {
namespace {

// An exception of another type is not caught here and fails the test. A call that does not throw
// gives a text that matches none of the expected messages.
template <typename F>
std::string messageOf(F f)
{
    try {
        f();
    } catch (const RasterError &e) {
        return e.what();
    }
    return "(no error)";
}

TEST(RasterFiler, SavesAndLoadsByFileName)
{
    test::TempDir dir;
    const Bitmap32 picture = test::photoLike(31, 17, 2, true);
    for (const char *name : {"p.png", "p.hck", "p.bmp", "p.gif", "p.jpg", "p.jp2"}) {
        ImageFiler saver;
        saver.setFileName(dir.file(name));
        saver.save(&picture);
        EXPECT_GT(saver.byteCount(), 0) << name;
        ImageFiler loader;
        loader.setFileName(dir.file(name));
        Bitmap32 back;
        loader.load(&back);
        // Only the size is compared, because JPEG is lossy and a GIF palette holds at most 256
        // colours, so the pixels may differ.
        EXPECT_EQ(back.width(), 31) << name;
        EXPECT_EQ(loader.pageCount(), 1);
        EXPECT_EQ(loader.byteCount(), saver.byteCount()) << name;
    }
}

TEST(RasterFiler, FailuresCarryTheSystemsMessages)
{
    test::TempDir dir;
    Bitmap32 b(2, 2);
    ImageFiler filer;
    // No name or format is set yet, so these two calls also show that the bitmap is checked before
    // either is needed.
    EXPECT_EQ(messageOf([&] { filer.load(nullptr); }), "Input bitmap not assigned");
    EXPECT_EQ(messageOf([&] { filer.save(nullptr); }), "Input bitmap not assigned");
    filer.setFileName(dir.file("x.tif"));
    EXPECT_EQ(messageOf([&] { filer.save(&b); }), "Cannot save format \".tif\"");
    ImageFiler noName;
    noName.setFormat(".xyz");
    EXPECT_EQ(messageOf([&] { noName.load(&b); }), "Unknown raster format \".xyz\"");
    EXPECT_EQ(messageOf([&] { noName.save(&b); }), "Cannot save format \".xyz\"");
    // JPEG 2000 works on files only.
    std::istringstream data("data");
    EXPECT_EQ(messageOf([&] { loadBitmapFromStream(data, ".jp2", b); }), "Loading from stream is not implemented");
    Raster base(kBmpFormatClass);
    std::ostringstream out;
    EXPECT_EQ(messageOf([&] { base.writeStream(&out, b); }), "Method not implemented");
}

TEST(RasterFiler, HckNameWithoutMagicIsOfferedToEveryFormat)
{
    // The bitmap format accepts anything and then fails on data that are not a bitmap.
    test::TempDir dir;
    test::writeFile(dir.file("fake.hck"), "this is not a picture at all");
    ImageFiler filer;
    filer.setFileName(dir.file("fake.hck"));
    Bitmap32 b;
    EXPECT_EQ(messageOf([&] { filer.load(&b); }), "Invalid bitmap data");
    // The failed load leaves its instance in place, so the class that was chosen can still be
    // read.
    EXPECT_EQ(&filer.raster()->rasterClass(), &kBmpFormatClass);
}

TEST(RasterFiler, ContentDecidesWhenTheNameSaysNothing)
{
    HckImage hck;
    const std::string bytes = test::encodeWith(hck, test::randomBitmap(3, 2, 1));
    test::TempDir dir;
    test::writeFile(dir.file("noext"), bytes);
    // No extension: every format is asked in order; HCK is third, but bitmaps accept
    // everything, so a name without an extension reads as a bitmap...
    ImageFiler byName;
    byName.setFileName(dir.file("noext"));
    Bitmap32 b;
    EXPECT_THROW(byName.load(&b), RasterError);
    // ...while the right format text finds the HCK data, and a stream is rewound first.
    std::istringstream in(bytes);
    // Position 5 lies past the four magic bytes, so reading on from here would miss them.
    in.seekg(5);
    loadBitmapFromStream(in, ".HCK", b);
    EXPECT_EQ(b.width(), 3);
}

TEST(RasterFiler, ChangingTheFormatDropsTheInstance)
{
    ImageFiler filer;
    filer.setFormat(".png");
    Bitmap32 b = test::randomBitmap(4, 4, 9);
    std::ostringstream out;
    filer.setWriteStream(&out);
    filer.save(&b);
    EXPECT_EQ(&filer.raster()->rasterClass(), &kPngFormatClass);
    EXPECT_EQ(filer.byteCount(), std::int64_t(out.str().size()));
    // Setting the same text again keeps the instance that save made; a different format drops it.
    filer.setFormat(".png");
    EXPECT_NE(filer.raster(), nullptr);
    filer.setFormat(".hck");
    EXPECT_EQ(filer.raster(), nullptr);
}

TEST(RasterFiler, StreamLoadUsesTheDefaultMaximumUnlessOneIsGiven)
{
    HckImage hck;
    Bitmap32 big(4002, 10);
    big.clear(kWhite32);
    const std::string bytes = test::encodeWith(hck, big);
    Bitmap32 b;
    std::istringstream a(bytes);
    loadBitmapFromStream(a, ".hck", b);
    EXPECT_EQ(b.width(), 4000); // the filer's default 4000 × 4000
    std::istringstream c(bytes);
    loadBitmapFromStream(c, ".hck", b, 0, {100, 100});
    EXPECT_EQ(b.width(), 100);
    std::istringstream d(bytes);
    // A maximum with a zero side counts as none given, so the width limit is 4000 again.
    loadBitmapFromStream(d, ".hck", b, 0, {0, 100});
    EXPECT_EQ(b.width(), 4000);
}

TEST(RasterFiler, SavingReplacesTheOldFileOnlyWhenComplete)
{
    test::TempDir dir;
    const std::string path = dir.file("keep.png");
    test::writeFile(path, "old contents");
    // A GIF cannot hold an empty picture, so its writer fails half-way.
    ImageFiler gif;
    gif.setFileName(dir.file("keep.gif"));
    test::writeFile(dir.file("keep.gif"), "old gif");
    Bitmap32 empty;
    EXPECT_THROW(gif.save(&empty), RasterError);
    EXPECT_EQ(test::readFileText(dir.file("keep.gif")), "old gif");
    // The two entries are keep.png, which is never saved over here, and keep.gif. A third would be
    // left from the failed save.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()),
                            std::filesystem::directory_iterator()),
              2); // no temporary left behind
}

} // namespace
} // namespace vellora
