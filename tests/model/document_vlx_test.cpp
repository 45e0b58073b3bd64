/*
 * Saves and loads .vlx files in a temporary directory. Saving writes a zlib-compressed container
 * and, where the name allows, a JPEG thumbnail beside it; loading also accepts a container that
 * was never compressed. Input that can't be read must throw and leave the target document as it
 * was, and inflation stops at a size limit.
 */
#include "model/document.h"
#include "model/vlx_file.h"
#include "raster/image_filer.h"
#include "support/shape_test_host.h"

#include <gtest/gtest.h>

#include <fstream>

namespace vellora {
namespace {

namespace fs = std::filesystem;

class VlxFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::registerTestShapes();
        // The process id keeps test programs running at the same time out of each other's files.
        // Tests in one process reuse the name, which works because TearDown removes the directory.
        dir = fs::temp_directory_path() / ("vellora_vlx_" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    static void write(const fs::path &p, const std::vector<std::uint8_t> &bytes)
    {
        // The temporary stream closes at the end of the statement, so the file is complete when
        // the caller loads it.
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    }

    fs::path dir;
};

TEST_F(VlxFile, SavedFileIsZlibAndOpensWithItsJpegBeside)
{
    Document doc;
    doc.setDefaultPageWidth(90);
    doc.setDefaultPageHeight(50);
    doc.addShape(std::make_unique<test::RectTestShape>());
    const fs::path file = dir / "card.vlx";
    saveVlxFile(doc, file);
    std::ifstream in(file, std::ios::binary);
    const int first = in.get();
    EXPECT_EQ(first, 0x78); // zlib header
    Document back;
    loadVlxFile(back, file);
    EXPECT_EQ(back.shapeCount(), 1);
    EXPECT_FLOAT_EQ(back.defaultPageWidth(), 90);

    Bitmap32 thumb;
    ImageFiler reader;
    reader.setFileName((dir / "card.jpg").string());
    reader.load(&thumb);
    // The picture has three pixels per page unit: 90 by 50 gives 270 by 150, and the upright page
    // below gives 150 by 270.
    EXPECT_EQ(thumb.width(), 270);
    EXPECT_EQ(thumb.height(), 150);

    doc.setDefaultPageWidth(50);
    doc.setDefaultPageHeight(90);
    saveVlxFile(doc, dir / "tall.vlx");
    reader.setFileName((dir / "tall.jpg").string());
    reader.load(&thumb);
    EXPECT_EQ(thumb.width(), 150);
    EXPECT_EQ(thumb.height(), 270);
}

TEST_F(VlxFile, UncompressedContainersOpenAndJunkDoesNot)
{
    Document doc;
    doc.addShape(std::make_unique<test::RectTestShape>());
    // Writes the container bytes without deflateVlx, so loading has to recognise them as they are.
    write(dir / "old.vlx", doc.saveToBytes());
    Document back;
    loadVlxFile(back, dir / "old.vlx");
    EXPECT_EQ(back.shapeCount(), 1);
    write(dir / "junk.vlx", {1, 2, 3, 4, 5, 6, 7, 8, 9});
    EXPECT_THROW(loadVlxFile(back, dir / "junk.vlx"), Error);
    // The shape from the earlier load is still there after the failure.
    EXPECT_EQ(back.shapeCount(), 1);
    std::vector<std::uint8_t> truncated = deflateVlx(doc.saveToBytes());
    // Half a zlib stream starts correctly and then ends early, so the error shows up only while
    // inflating.
    truncated.resize(truncated.size() / 2);
    write(dir / "cut.vlx", truncated);
    EXPECT_THROW(loadVlxFile(back, dir / "cut.vlx"), Error);
    EXPECT_THROW(loadVlxFile(back, dir / "missing.vlx"), Error);
}

TEST_F(VlxFile, AOnePageFileGetsItsBackPage)
{
    Document doc;
    ASSERT_EQ(doc.pageCount(), 1);
    saveVlxFile(doc, dir / "single.vlx");
    Document back;
    loadVlxFile(back, dir / "single.vlx");
    EXPECT_EQ(back.pageCount(), 2);
    // Loading adds the second page itself, and that must not make a freshly opened file look
    // edited.
    EXPECT_FALSE(back.isModified());
    EXPECT_EQ(back.currentPageIndex(), 0);
}

TEST_F(VlxFile, InflatingPastTheCapIsRefused)
{
    const std::vector<std::uint8_t> zeros(4 << 20, 0);
    const std::vector<std::uint8_t> bomb = deflateVlx(zeros);
    ASSERT_LT(bomb.size(), 10000u);
    // The limit is inclusive: 4 MiB of output passes with a cap of exactly that size and fails
    // with one byte less.
    EXPECT_EQ(inflateVlx(bomb, zeros.size()), zeros);
    // Caught by hand because the message is checked too; ADD_FAILURE covers the case where nothing
    // is thrown.
    try {
        inflateVlx(bomb, zeros.size() - 1);
        ADD_FAILURE();
    } catch (const DocumentError &e) {
        EXPECT_STREQ(e.what(), "Document file is too large");
    }
    write(dir / "bomb.vlx", bomb);
    Document doc;
    // The third argument lowers the limit to 1 MiB, a quarter of what the file inflates to.
    EXPECT_THROW(loadVlxFile(doc, dir / "bomb.vlx", 1 << 20), DocumentError);
}

TEST_F(VlxFile, ThumbnailPathReplacesTheExtensionAndNeverTheDocument)
{
    EXPECT_EQ(vlxThumbnailPath("/home/u/card.vlx"), fs::path("/home/u/card.jpg"));
    EXPECT_EQ(vlxThumbnailPath("/home/u/photo"), fs::path("/home/u/photo.jpg"));
    EXPECT_EQ(vlxThumbnailPath("/home/u/a.b.vlx"), fs::path("/home/u/a.b.jpg"));
    // Replacing the extension would give the document's own path, so an empty path comes back and
    // saving writes no thumbnail over the document.
    EXPECT_TRUE(vlxThumbnailPath("/home/u/x.jpg").empty());

    Document doc;
    saveVlxFile(doc, dir / "x.jpg");
    Document back;
    loadVlxFile(back, dir / "x.jpg"); // still the document, not a picture
    EXPECT_EQ(back.pageCount(), 2);
}

} // namespace
} // namespace vellora
