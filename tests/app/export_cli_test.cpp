/*
 * Drives the export command through runCli and inspects the files it leaves behind. The expected
 * pixel sizes are not written down as numbers: cardSize loads the same card and asks
 * exportImageSize, so the command and the library have to agree. The success test makes CMYK JPEGs
 * with two converters and then plain pictures in three formats, all in one temporary folder. The
 * failure test runs a table of bad arguments and expects an error status, a telling message and no
 * output file.
 */
#include "model/document.h"
#include "model/page.h"
#include "model/vlx_file.h"
#include "print/cmyk_jpeg.h"
#include "print/image_export.h"
#include "raster/image_filer.h"

#include "support/cli_runner.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace vellora {
namespace {

using test::CliRun;
using test::runCli;

// The two literals are joined by the compiler, so VELLORA_RESOURCES_DIR has to expand to a string
// literal.
const std::string kCard = VELLORA_RESOURCES_DIR "/samples/text-card.vlx";

// The page counts from 0, while the command line names sides: the test below passes 1 here to
// match "--page back".
ExportImageSize cardSize(double dpi, int page = 0)
{
    Document doc;
    loadVlxFile(doc, kCard);
    return exportImageSize(doc.page(page)->docWidth(), doc.page(page)->docHeight(), dpi);
}

TEST(ExportCli, WritesCmykJpegsAndPicturesOfEveryFormat)
{
    test::TempDir dir;
    // Pointing the configuration folder into the temporary directory means the check for leftovers
    // further down sees only what these runs wrote.
    const test::Environment env{{"XDG_CONFIG_HOME", (dir.path() / "config").string()}};
    // Both converters get identical arguments and must satisfy identical checks. A failed ASSERT
    // leaves the whole test, so the second is not tried once the first has failed to run.
    for (const char *converter : {"jpgicc", "builtin"}) {
        SCOPED_TRACE(converter);
        const std::string out = dir.file(std::string("card-") + converter + ".jpg");
        const CliRun r = runCli({"export",
                                 kCard,
                                 "--page",
                                 "back",
                                 "--dpi",
                                 "150",
                                 "--cmyk",
                                 "--rgb-profile",
                                 "sRGB.icc",
                                 "--cmyk-profile",
                                 "/usr/share/color/icc/ghostscript/default_cmyk.icc",
                                 "--intent",
                                 "relative",
                                 "--bpc",
                                 "--quality",
                                 "80",
                                 "--embed-profile",
                                 "--converter",
                                 converter,
                                 "-o",
                                 out},
                                env);
        ASSERT_EQ(r.status, 0) << r.err;
        const JpegFileInfo info = inspectJpegFile(out);
        const ExportImageSize size = cardSize(150, 1);
        EXPECT_TRUE(info.cmyk);
        EXPECT_EQ(info.components, 4);
        // A non-empty profile shows that --embed-profile took effect.
        EXPECT_GT(info.iccBytes, 0u);
        EXPECT_EQ(info.width, size.width);
        EXPECT_EQ(info.height, size.height);
        // The external identify tool gives a second opinion on the colour space, and its quality
        // figure has to match the 80 passed above.
        EXPECT_EQ(test::runProgram("/usr/bin/identify", {"-format", "%[colorspace] %Q", out}).out, "CMYK 80");
    }
    // The temporary RGB pictures went where the application keeps its data, and are gone.
    const auto appData = dir.path() / "config" / "Tarnwick" / "Vellora";
    // The existence test has to come first, because is_empty throws for a path that does not
    // exist.
    EXPECT_TRUE(!std::filesystem::exists(appData) || std::filesystem::is_empty(appData));

    // No --page is given here, so the sizes are compared with those of page 0, the default of
    // cardSize.
    for (const char *ext : {".png", ".bmp", ".hck"}) {
        const std::string out = dir.file(std::string("card") + ext);
        const CliRun r = runCli({"export", kCard, "--dpi", "300", "-o", out}, env);
        ASSERT_EQ(r.status, 0) << r.err;
        Bitmap32 b;
        ImageFiler filer;
        filer.setFileName(out);
        filer.load(&b);
        EXPECT_EQ(b.width(), cardSize(300).width) << ext;
        EXPECT_EQ(b.height(), cardSize(300).height) << ext;
    }
}

TEST(ExportCli, BadInputGivesOneLineAndStatusOne)
{
    test::TempDir dir;
    const std::string out = dir.file("out.jpg");
    // Each message is only a fragment to be found somewhere in the error output, so the wording
    // around it may change without touching this table.
    const struct {
        std::vector<std::string> args;
        const char *message;
    } cases[] = {
        {{"export", kCard, "--cmyk", "--cmyk-profile", dir.file("none.icc"), "-o", out}, "does not exist"},
        {{"export", kCard, "--cmyk", "--rgb-profile", "/usr/share/color/icc/ghostscript/default_cmyk.icc", "-o", out},
         "is not an RGB profile"},
        {{"export", kCard, "--cmyk", "--quality", "101", "-o", out}, "invalid quality"},
        {{"export", kCard, "--cmyk", "--intent", "vivid", "-o", out}, "invalid intent"},
        {{"export", kCard, "--bpc", "-o", out}, "belong to --cmyk"},
        {{"export", kCard, "--dpi", "0", "-o", out}, "invalid resolution"},
        {{"export", kCard, "--page", "7", "-o", out}, "page(s)"},
        {{"export", kCard, "-o", dir.file("out.xyz")}, "Cannot save format"},
        {{"export", dir.file("missing.vlx"), "-o", out}, ""},
    };
    for (const auto &c : cases) {
        const CliRun r = runCli(c.args);
        EXPECT_EQ(r.status, 1) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // When there is no newline, find returns npos and substr takes the whole text, so an
        // unterminated message is still examined.
        const auto firstLine = r.err.substr(0, r.err.find('\n'));
        EXPECT_NE(firstLine.find("vellora-cli export: "), std::string::npos) << r.err;
        // Since out is shared and not removed between cases, a file written by one case would also
        // fail the cases after it.
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}

} // namespace
} // namespace vellora
