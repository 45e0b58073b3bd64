/*
 * Drives the command line through a document's life: creating it, describing it as text and JSON,
 * and rendering it to PNG. Files are written to the fixture's temporary folder, and the pictures
 * are read back with ImageFiler so that sizes and single pixels can be checked. Refused input is
 * tested as well, by exit status and by what reaches each output stream.
 */
#include "model/document.h"
#include "model/vlx_file.h"
#include "raster/image_filer.h"

#include "support/cli_runner.h"
#include "support/files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace vellora {
namespace {

namespace fs = std::filesystem;

using test::CliRun;
using test::runCli;

class CliDocument : public ::testing::Test {
protected:
    std::string file(const char *name) const { return dir.file(name); }
    // GoogleTest builds a new fixture for each test, so no test sees another's files and names
    // such as x.png can be reused.
    test::TempDir dir;
};

TEST_F(CliDocument, NewInfoAndRenderWorkTogether)
{
    CliRun r = runCli({"new", "--size", "90x50", "--pages", "3", "-o", file("card.vlx")});
    ASSERT_EQ(r.status, 0) << r.err;
    // Creating card.vlx also leaves a picture of the same stem beside it.
    EXPECT_TRUE(fs::exists(dir.path() / "card.jpg"));
    r = runCli({"info", file("card.vlx")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("3 page(s)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("page 3 \"Page 3\": 90 x 50 mm, colour $FFFFFF"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Page0003.xml"), std::string::npos);
    r = runCli({"info", "--json", file("card.vlx")});
    ASSERT_EQ(r.status, 0) << r.err;
    // rfind() with start position 0 can match only at the very beginning, so this checks that the
    // JSON opens with the file key.
    EXPECT_EQ(r.out.rfind("{\"file\":", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("{\"number\":2,\"name\":\"Page 2\",\"width\":90,\"height\":50"), std::string::npos);

    // 254 dpi is exactly 10 pixels per millimetre, so the 90 x 50 mm page must come out as 900 x
    // 500 pixels.
    r = runCli({"render", file("card.vlx"), "--page", "back", "--dpi", "254", "-o", file("back.png")});
    ASSERT_EQ(r.status, 0) << r.err;
    Bitmap32 picture;
    ImageFiler reader;
    reader.setFileName(file("back.png"));
    reader.load(&picture);
    EXPECT_EQ(picture.width(), 900);
    EXPECT_EQ(picture.height(), 500);
    EXPECT_EQ(picture.pixel(450, 250), 0xFFFFFFFFu);
}

TEST_F(CliDocument, RenderDrawsPageColourTransparencyAndOverlays)
{
    Document doc;
    doc.setDefaultPageWidth(40);
    doc.setDefaultPageHeight(20);
    doc.page(0)->setSize(40, 20);
    doc.page(0)->setPageColor(rgbColor(255, 0, 0));
    saveVlxFile(doc, file("red.vlx"));
    // Puts the options between the fixed arguments and the output name. Each call overwrites
    // out.png, so the picture is handed back by value. The status uses EXPECT because a fatal
    // ASSERT cannot return from a lambda that yields a value.
    auto render = [&](const std::vector<std::string> &options) {
        std::vector<std::string> args{"render", file("red.vlx"), "--dpi", "25.4"};
        args.insert(args.end(), options.begin(), options.end());
        args.insert(args.end(), {"-o", file("out.png")});
        const CliRun r = runCli(args);
        EXPECT_EQ(r.status, 0) << r.err;
        Bitmap32 picture;
        ImageFiler reader;
        reader.setFileName(file("out.png"));
        reader.load(&picture);
        return picture;
    };
    // At 25.4 dpi one pixel is one millimetre, so the 40 x 20 mm page gives 40 pixels across and
    // pixel coordinates read as millimetres.
    Bitmap32 p = render({});
    ASSERT_EQ(p.width(), 40);
    EXPECT_EQ(p.pixel(20, 10), 0xFFFF0000u);
    // Baseline for the grid check below: without --grid this pixel has the plain page colour.
    EXPECT_EQ(p.pixel(10, 10), 0xFFFF0000u);
    p = render({"--transparent", "--page", "1"});
    // The top byte is alpha; zero means that the page colour was left out.
    EXPECT_EQ(p.pixel(20, 10) >> 24, 0u);
    p = render({"--grid", "--page", "front"});
    EXPECT_NE(p.pixel(10, 10), 0xFFFF0000u); // the margin frame at 10 mm
}

TEST_F(CliDocument, DamagedFilesAndBadArgumentsGiveOneLineAndStatusOne)
{
    test::writeFile(dir.path() / "bad.vlx", "this is not a document");
    const std::vector<std::string> damaged[] = {
        {"info", file("bad.vlx")}, {"render", file("bad.vlx"), "-o", file("x.png")}, {"info", file("missing.vlx")}};
    for (const auto &args : damaged) {
        const CliRun r = runCli(args);
        EXPECT_EQ(r.status, 1) << testing::PrintToString(args);
        EXPECT_EQ(r.out, "");
        // Exactly one newline means a single line of error text, with nothing on standard output.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    ASSERT_EQ(runCli({"new", "--size", "90x50", "-o", file("ok.vlx")}).status, 0);
    // One mistake per command: a page that ok.vlx lacks, a negative resolution, no output name, a
    // size without height, and too many pages. Only the status is checked here.
    const std::vector<std::string> bad[] = {
        {"render", file("ok.vlx"), "--page", "3", "-o", file("x.png")},
        {"render", file("ok.vlx"), "--dpi", "-5", "-o", file("x.png")},
        {"render", file("ok.vlx")},
        {"new", "--size", "90", "-o", file("n.vlx")},
        {"new", "--size", "90x50", "--pages", "26", "-o", file("n.vlx")},
    };
    for (const auto &args : bad) {
        const CliRun r = runCli(args);
        EXPECT_EQ(r.status, 1) << testing::PrintToString(args) << "\n" << r.err;
    }
}

TEST_F(CliDocument, TheShippedSampleRendersAndDescribesItself)
{
    const std::string sample = std::string(VELLORA_TEST_DATA_DIR) + "/../../resources/samples/card.vlx";
    ASSERT_TRUE(fs::exists(sample));
    CliRun r = runCli({"info", sample});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\"Front\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"Back\""), std::string::npos);
    r = runCli({"render", sample, "--page", "back", "--dpi", "100", "-o", file("sample.png")});
    ASSERT_EQ(r.status, 0) << r.err;
}

} // namespace
} // namespace vellora
