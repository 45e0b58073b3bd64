/*
 * Tests the text card sample and the embedding of fonts in documents. The sample is compared with
 * golden images, with its builder and with the text listing of the info command. For embedding, a
 * small outline text document is written with and without fonts and rendered by the command line
 * tool, under the normal or an empty fontconfig setup. The last test alters the stored font stream
 * and reopens the document.
 */
#include "app/samples/text_card.h"
#include "fonts/font_manager.h"
#include "model/document.h"
#include "model/page.h"
#include "model/vlx_file.h"
#include "sample_card_checks.h"
#include "shapes/text/polygon_memo.h"
#include "support/cli_runner.h"
#include "support/files.h"
#include "support/golden.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace vellora {
namespace {

std::string samplePath() { return std::string(VELLORA_RESOURCES_DIR) + "/samples/text-card.vlx"; }

struct TextCardTest : ::testing::Test {};

TEST_F(TextCardTest, SampleFileRendersLikeItsGoldenImages)
{
    test::expectSampleMatchesGoldens("text-card", "text/card");
}

TEST_F(TextCardTest, SampleFileIsWhatTheBuilderMakes)
{
    test::expectSampleIsWhatBuilderMakes("text-card", [](Document &d) { buildTextCard(d); });
}

TEST_F(TextCardTest, InfoListsTheTextOfEveryTextShape)
{
    const test::CliRun run = test::runCli({"info", samplePath()});
    ASSERT_EQ(run.status, 0) << run.err;
    for (const char *line : {"| Amelia Hartwell", "| Senior Product Designer", "| Tel +44 117 496 0321",
                             "| www.northwind.example", "| NORTHWIND", "| STUDIO", "Fonts.dat"})
        EXPECT_NE(run.out.find(line), std::string::npos) << line;
}

// A document holding outline text, saved with or without its fonts embedded.
std::filesystem::path writeOutlineDocument(const test::TempDir &dir, const std::string &tag, bool embed)
{
    Document doc;
    doc.setDefaultPageWidth(60);
    doc.setDefaultPageHeight(20);
    doc.setPageCount(1);
    doc.setCurrentPageIndex(0);
    doc.setFontEmbedding(embed);
    auto owned = std::make_unique<PolygonMemo>();
    // The reference stays valid after the move, because moving a unique_ptr hands over the pointer
    // and leaves the object where it is.
    PolygonMemo &memo = *owned;
    doc.addShape(std::move(owned));
    memo.setBounds(2, 2, 10, 10);
    memo.setFontName("Times New Roman");
    memo.setFontHeight(7);
    // The last two characters are Arabic lam and alef, which fonts usually join into a ligature,
    // so text that needs shaping is covered too.
    memo.setText(u"Embedded \u0644\u0627");
    const auto path = dir.path() / ("embedded-" + tag + ".vlx");
    saveVlxFile(doc, path.string());
    return path;
}

// Renders a document with the CLI, optionally under a fontconfig that knows no font at all.
Bitmap32 renderWithCli(const std::filesystem::path &file, bool noFonts)
{
    const auto dir = file.parent_path();
    const auto png = dir / (file.stem().string() + (noFonts ? "-bare" : "-full") + ".png");
    test::Environment env;
    if (noFonts) {
        const auto conf = dir / "empty-fonts.conf";
        test::writeFile(conf, "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n");
        // fontconfig reads this file in place of the system configuration, so the child process
        // finds no fonts.
        env["FONTCONFIG_FILE"] = conf.string();
    }
    const test::CliRun run = test::runCli({"render", file.string(), "--dpi", "300", "-o", png.string()}, env);
    // EXPECT is needed here: ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(run.status, 0) << run.err;
    Bitmap32 out = test::loadPng(png.string());
    std::filesystem::remove(png);
    return out;
}

bool hasInk(const Bitmap32 &page)
{
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if ((page.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF)
                return true;
    return false;
}

TEST_F(TextCardTest, EmbeddedFontDrawsTheSameWhereTheTypefaceIsMissing)
{
    test::TempDir dir;
    const auto embedded = writeOutlineDocument(dir, "with", true);
    const Bitmap32 here = renderWithCli(embedded, false);
    const Bitmap32 bare = renderWithCli(embedded, true);
    // Two blank pages would also compare equal, so there must be ink first.
    ASSERT_TRUE(hasInk(here));
    ASSERT_EQ(bare.width(), here.width());
    ASSERT_EQ(bare.height(), here.height());
    for (int y = 0; y < here.height(); ++y)
        for (int x = 0; x < here.width(); ++x)
            ASSERT_EQ(bare.pixel(x, y), here.pixel(x, y)) << x << ", " << y;

    // Without the embedded fonts the same machine has nothing to draw the letters from.
    const auto plain = writeOutlineDocument(dir, "without", false);
    // A blank page here shows that the empty setup hides the fonts, and so that the match above
    // came from the embedded ones.
    EXPECT_FALSE(hasInk(renderWithCli(plain, true)));
}

TEST_F(TextCardTest, DamagedFontStreamStillOpensTheDocument)
{
    Document doc;
    buildTextCard(doc);
    doc.saveToBytes(); // fills the container
    std::vector<std::uint8_t> fonts = doc.container().readStream("Fonts.dat");
    ASSERT_GT(fonts.size(), 5u);
    // Bytes 1 and 1 make 1 + 1 * 256 = 257 in either byte order; the size check above keeps both
    // indexes in range.
    fonts[3] = 1; // version 257
    fonts[4] = 1;
    doc.container().writeStream("Fonts.dat", fonts);
    // The container is saved directly so that the altered stream is what gets written.
    const std::vector<std::uint8_t> bytes = doc.container().saveToBytes();
    Document reopened;
    reopened.loadFromBytes(bytes);
    EXPECT_EQ(reopened.fontManager()->fonts().size(), 0u);
    reopened.loadPage(*reopened.page(0));
    EXPECT_EQ(reopened.page(0)->childCount(), doc.page(0)->childCount());
}

} // namespace
} // namespace vellora
