// Pictures read from files: kept as they are or converted, re-encoded after changes, and
// linked files that vanish, are not regular files or are too large.
#include "model/resource_test_util.h"

#include "model/resources/resource_error.h"
#include "raster/j2k_image.h"
#include "raster/tiff_image.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

namespace vellora {
namespace {

using test::decodedCopy;
using test::endsWith;
using test::photoLike;
using test::pictureFile;
using test::readFileBytes;
using test::samePixels;
using test::TempDir;

// Each test gets its own fixture object. Resources declared in a test go away before the trimmer
// they were constructed with.
class ResourceImport : public ::testing::Test {
protected:
    ResourceTrimmer trimmer;
    TempDir dir;
};

// An RGBA TIFF written with libtiff (the registry reads TIFF but does not write it).
std::string tiffFile(const std::string &path, const Bitmap32 &picture)
{
    TIFF *tif = TIFFOpen(path.c_str(), "w");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, picture.width());
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, picture.height());
    // Three samples of eight bits are written for each pixel and alpha is left out, so a picture
    // has to be opaque to compare equal after reading.
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    // The samples of one pixel lie side by side, which is the layout the row buffer is filled in;
    // a row of 24 pixels takes 72 bytes.
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    std::vector<std::uint8_t> row(std::size_t(picture.width()) * 3);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const Color32 c = picture.pixel(x, y);
            // Red sits in bits 16 to 23 and blue in the lowest byte, so 0xFF112233 is stored as 11
            // 22 33. The casts cut off the higher bits.
            row[std::size_t(x) * 3] = std::uint8_t(c >> 16);
            row[std::size_t(x) * 3 + 1] = std::uint8_t(c >> 8);
            row[std::size_t(x) * 3 + 2] = std::uint8_t(c);
        }
        TIFFWriteScanline(tif, row.data(), std::uint32_t(y), 0);
    }
    // Closing writes the TIFF directory; without it the file could not be read back.
    TIFFClose(tif);
    return path;
}

// Flips the colour bits and leaves alpha alone, so every pixel changes but an opaque picture stays
// opaque and its format choice is not affected by transparency.
void invert(Bitmap32 &b)
{
    for (int i = 0; i < b.width() * b.height(); ++i)
        b.bits()[i] ^= 0x00FFFFFF;
}

TEST_F(ResourceImport, StreamReadableFormatIsKeptByteForByte)
{
    const std::string path = pictureFile(dir, "logo.png", photoLike(30, 20, 3, true));
    BitmapResource r(trimmer);
    // The counters show that one load reports each kind of change exactly once, although both the
    // bytes and the picture are replaced.
    int dataChanges = 0, bitmapChanges = 0;
    r.setOnDataChange([&](Resource &) { ++dataChanges; });
    r.setOnBitmapChange([&](Resource &) { ++bitmapChanges; });
    r.loadFromFile(path);
    EXPECT_EQ(r.data(), readFileBytes(path));
    // The resource keeps the path in normalised form, which is worked out from the text alone, so
    // the expected name is normalised the same way.
    EXPECT_EQ(r.fileName(), std::filesystem::path(path).lexically_normal().string());
    EXPECT_TRUE(r.isDataDirty()); // embedded: the bytes must go into the document
    EXPECT_TRUE(r.isDataLoaded());
    EXPECT_EQ(dataChanges, 1);
    EXPECT_EQ(bitmapChanges, 1);
    EXPECT_TRUE(samePixels(decodedCopy(r), photoLike(30, 20, 3, true)));
}

TEST_F(ResourceImport, RecolouredPictureIsReencodedAsItsFlagsSay)
{
    // PNG writes to memory and keeps its name; TIFF is kept as it came (it reads from
    // memory) but cannot be written, so its changed picture becomes ".hck".
    if (!TiffImage::isAvailable())
        GTEST_SKIP() << "no TIFF codec in this build";
    const Bitmap32 original = photoLike(24, 16, 4);
    struct Case {
        std::string name;
        std::string extensionAfter;
    } cases[] = {{"photo.png", ".png"}, {"scan.tif", ".hck"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path =
            endsWith(c.name, ".tif") ? tiffFile(dir.file(c.name), original) : pictureFile(dir, c.name, original);
        BitmapResource r(trimmer);
        r.loadFromFile(path);
        EXPECT_EQ(r.data(), readFileBytes(path));
        // Declared outside the locked block because it must outlive the lock: it keeps the changed
        // pixels for the comparison after the release.
        Bitmap32 expected;
        {
            // The lock covers the whole time the bitmap pointer is in use. The block ends before
            // the file name and bytes are checked.
            ResourceLock lock(r);
            Bitmap32 *b = r.bitmap();
            ASSERT_NE(b, nullptr);
            ASSERT_TRUE(samePixels(*b, original));
            invert(*b);
            expected = *b;
            // Pixels written through the pointer go unnoticed by the resource; this call tells it
            // that the encoded bytes no longer match the picture.
            r.markModified();
        }
        EXPECT_TRUE(endsWith(r.fileName(), c.extensionAfter)) << r.fileName();
        EXPECT_NE(r.data(), readFileBytes(path));
        // Dropping the decoded picture makes the comparison decode the newly encoded bytes instead
        // of seeing the pixels edited above.
        r.release();
        EXPECT_TRUE(samePixels(decodedCopy(r), expected));
    }
}

TEST_F(ResourceImport, FormatReadOnlyFromFilesIsConvertedToHck)
{
    if (!J2kImage::isAvailable())
        GTEST_SKIP() << "no JPEG 2000 codec in this build";
    const Bitmap32 original = photoLike(20, 12, 5);
    const std::string path = pictureFile(dir, "art.jp2", original);
    BitmapResource r(trimmer);
    r.loadFromFile(path);
    // Only the extension changes; the rest of the name stays, so the resource is still
    // recognisable by its source file.
    EXPECT_TRUE(endsWith(r.fileName(), "art.hck")) << r.fileName();
    ASSERT_GT(r.dataSize(), 4u);
    EXPECT_EQ(r.data()[0], readFileBytes(test::fixturePath("grey.hck"))[0]); // the HCK signature
    EXPECT_TRUE(samePixels(decodedCopy(r), original));                       // lossless JP2 in, lossless HCK out
}

TEST_F(ResourceImport, UnknownExtensionIsReadByContentAndStoredAsHck)
{
    const Bitmap32 original = photoLike(9, 7, 10);
    const std::string bmp = pictureFile(dir, "source.bmp", original);
    // The bytes are a valid BMP, but the extension names no known format, so the reader has only
    // the content to go by. The result is stored as HCK rather than under an extension that says
    // nothing about it.
    const std::string path = dir.file("picture.dat");
    std::filesystem::copy_file(bmp, path);
    BitmapResource r(trimmer);
    r.loadFromFile(path);
    EXPECT_TRUE(endsWith(r.fileName(), "picture.hck")) << r.fileName();
    EXPECT_TRUE(samePixels(decodedCopy(r), original));
}

TEST_F(ResourceImport, TransparentPictureIsNeverStoredAsJpeg)
{
    struct Case {
        bool translucent;
        std::string extension;
    } cases[] = {{false, ".jpg"}, {true, ".png"}};
    for (const Case &c : cases) {
        BitmapResource r(trimmer);
        Bitmap32 picture = photoLike(16, 16, 6);
        // The mask lowers alpha from 0xFF to 0x80 and keeps the colour. A single such pixel out of
        // 256 must be enough to rule out JPEG.
        if (c.translucent)
            picture.setPixel(3, 3, picture.pixel(3, 3) & 0x80FFFFFF);
        r.setBitmapNamed(&picture, "photo.jpg");
        EXPECT_EQ(r.fileName(), "photo" + c.extension);
        r.release();
        const Bitmap32 back = decodedCopy(r);
        ASSERT_EQ(back.width(), 16);
        // Only alpha is compared, since JPEG does not keep colours exactly.
        EXPECT_EQ(back.pixel(3, 3) >> 24, c.translucent ? 0x80u : 0xFFu);
    }
}

TEST_F(ResourceImport, MissingFileIsReportedByName)
{
    BitmapResource r(trimmer);
    const std::string path = dir.file("nothing.png");
    try {
        r.loadFromFile(path);
        FAIL();
    } catch (const ResourceError &e) {
        EXPECT_EQ(std::string(e.what()), "File does not exist: " + path);
    }
    // The failed load leaves the resource as empty as a new one.
    EXPECT_EQ(r.state(), 0);
}

TEST_F(ResourceImport, FifoAndHugeSparseFileAreRefusedWithoutWaiting)
{
    const std::string fifo = dir.file("pipe.png");
    // Nothing ever writes to this pipe, so an ordinary open for reading would block for good. The
    // file type has to be checked without such an open.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string huge = dir.file("huge.png");
    test::writeFile(huge, "");
    // The value is widened before the shift, because 5 << 30 does not fit a 32-bit int. The result
    // is 5 GiB.
    std::filesystem::resize_file(huge, std::uintmax_t(5) << 30); // sparse: no disk used

    const auto started = std::chrono::steady_clock::now();
    struct Case {
        std::string path;
        std::string message;
    } cases[] = {{fifo, "Not a regular file: " + fifo}, {huge, "File is too large: " + huge}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        BitmapResource inserted(trimmer);
        try {
            inserted.loadFromFile(c.path);
            FAIL();
        } catch (const ResourceError &e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        EXPECT_EQ(inserted.dataSize(), 0u);
    }
    // A document linking the FIFO: the link is simply missing; nothing is opened.
    XmlDocument doc = XmlDocument::withRoot("Image");
    doc.root().writeString("FileName", fifo, "");
    doc.root().writeString("Storage", "External", "");
    BitmapResource linked(trimmer);
    // Unlike a direct insert, loading a document must not throw for a bad link; the resource just
    // reports itself missing and draws nothing.
    linked.loadFromXml(doc.root());
    EXPECT_TRUE(linked.isMissing());
    EXPECT_EQ(decodedCopy(linked).width(), 0);
    // Generous: a blocking open would never return at all.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
}

TEST_F(ResourceImport, VanishedLinkedFileDrawsFromMemoryUntilReleased)
{
    const Bitmap32 original = photoLike(12, 10, 7);
    const std::string path = pictureFile(dir, "linked.png", original);
    BitmapResource r(trimmer);
    r.setStorage(ResourceStorage::External);
    r.loadFromFile(path);
    EXPECT_FALSE(r.isDataDirty()); // the file is its home
    EXPECT_TRUE(samePixels(decodedCopy(r), original));
    std::filesystem::remove(path);
    // The bytes read at load time are still in memory, so the lost file does not matter yet, and
    // the resource does not count as missing.
    EXPECT_TRUE(samePixels(decodedCopy(r), original));
    EXPECT_FALSE(r.isMissing());
    // The data is not dirty, because the file counts as its home, so release() may drop it. With
    // the file gone there is nothing left to read it from.
    r.release();
    EXPECT_EQ(r.state(), 0);
    EXPECT_TRUE(r.isMissing());
    EXPECT_EQ(decodedCopy(r).width(), 0);
}

TEST_F(ResourceImport, LinkedFilesAreNeverWritten)
{
    const Bitmap32 picture = photoLike(10, 10, 8);
    const std::string existing = pictureFile(dir, "existing.png", photoLike(4, 4, 9));
    const auto before = readFileBytes(existing);
    const std::string absent = dir.file("absent.png");
    // The first target would show an overwritten file, the second a newly created one.
    for (const std::string &target : {existing, absent}) {
        SCOPED_TRACE(target);
        // A document names the file; the picture then changes and is switched to a link.
        XmlDocument doc = XmlDocument::withRoot("Image");
        doc.root().writeString("FileName", target, "");
        // With None the document only passes on the file name and nothing is read, so the picture
        // set next is the only data the resource has.
        doc.root().writeString("Storage", "None", "");
        BitmapResource r(trimmer);
        r.loadFromXml(doc.root());
        r.setBitmap(&picture);
        // The changed picture now has a link as its home, but its bytes differ from the file.
        // Switching, saving and releasing are each a moment when they might be written out, so all
        // three are run.
        r.setStorage(ResourceStorage::External);
        XmlDocument saved = XmlDocument::withRoot("Image");
        r.saveToXml(saved.root());
        r.release();
        // Since the bytes were stored nowhere, they stay dirty, and release() has to keep them or
        // the picture would be lost.
        EXPECT_TRUE(r.isDataDirty()); // kept in memory instead
        EXPECT_TRUE(samePixels(decodedCopy(r), picture));
    }
    EXPECT_EQ(readFileBytes(existing), before);
    EXPECT_FALSE(std::filesystem::exists(absent));
}

} // namespace
} // namespace vellora
