#include "model/document.h"
#include "model/vlx_file.h"
#include "raster/image_filer.h"

#include "support/cli_runner.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace vellora {
namespace {

namespace fs = std::filesystem;

using test::CliRun;
using test::runCli;

class CliDocument : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("vellora_cli_doc_" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string file(const char *name) const { return (dir / name).string(); }
    fs::path dir;
};

TEST_F(CliDocument, NewInfoAndRenderWorkTogether)
{
    CliRun r = runCli("new --size 90x50 --pages 3 -o " + file("card.vlx"));
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(fs::exists(dir / "card.jpg"));
    r = runCli("info " + file("card.vlx"));
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("3 page(s)"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("page 3 \"Page 3\": 90 x 50 mm, colour $FFFFFF"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Page0003.xml"), std::string::npos);
    r = runCli("info --json " + file("card.vlx"));
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.output.rfind("{\"file\":", 0), 0u) << r.output;
    EXPECT_NE(r.output.find("{\"number\":2,\"name\":\"Page 2\",\"width\":90,\"height\":50"), std::string::npos);

    r = runCli("render " + file("card.vlx") + " --page back --dpi 254 -o " + file("back.png"));
    ASSERT_EQ(r.status, 0) << r.output;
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
    auto render = [&](const std::string &options) {
        const CliRun r = runCli("render " + file("red.vlx") + " --dpi 25.4 " + options + " -o " + file("out.png"));
        EXPECT_EQ(r.status, 0) << r.output;
        Bitmap32 picture;
        ImageFiler reader;
        reader.setFileName(file("out.png"));
        reader.load(&picture);
        return picture;
    };
    Bitmap32 p = render("");
    ASSERT_EQ(p.width(), 40);
    EXPECT_EQ(p.pixel(20, 10), 0xFFFF0000u);
    EXPECT_EQ(p.pixel(10, 10), 0xFFFF0000u);
    p = render("--transparent --page 1");
    EXPECT_EQ(p.pixel(20, 10) >> 24, 0u);
    p = render("--grid --page front");
    EXPECT_NE(p.pixel(10, 10), 0xFFFF0000u); // the margin frame at 10 mm
}

TEST_F(CliDocument, DamagedFilesAndBadArgumentsGiveOneLineAndStatusOne)
{
    {
        std::ofstream(dir / "bad.vlx", std::ios::binary) << "this is not a document";
    }
    for (const std::string &args : {"info " + file("bad.vlx"), "render " + file("bad.vlx") + " -o " + file("x.png"),
                                    "info " + file("missing.vlx")}) {
        const CliRun r = runCli(args);
        EXPECT_EQ(r.status, 1) << args;
        EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
    }
    runCli("new --size 90x50 -o " + file("ok.vlx"));
    for (const std::string &args :
         {"render " + file("ok.vlx") + " --page 3 -o " + file("x.png"),
          "render " + file("ok.vlx") + " --dpi -5 -o " + file("x.png"), "render " + file("ok.vlx"),
          "new --size 90 -o " + file("n.vlx"), "new --size 90x50 --pages 26 -o " + file("n.vlx")}) {
        const CliRun r = runCli(args);
        EXPECT_EQ(r.status, 1) << args << "\n" << r.output;
    }
}

TEST_F(CliDocument, TheShippedSampleRendersAndDescribesItself)
{
    const std::string sample = std::string(VELLORA_TEST_DATA_DIR) + "/../../resources/samples/card.vlx";
    ASSERT_TRUE(fs::exists(sample));
    CliRun r = runCli("info " + sample);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("\"Front\""), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("\"Back\""), std::string::npos);
    r = runCli("render " + sample + " --page back --dpi 100 -o " + file("sample.png"));
    ASSERT_EQ(r.status, 0) << r.output;
}

} // namespace
} // namespace vellora
