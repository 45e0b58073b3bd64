/*
 * Holds the bent-card sample to its golden images, to the output of buildBentCard() and to what
 * the command line prints and renders for it. The tests share nothing but the path of the filed
 * card: each loads or runs it afresh, so their order does not matter.
 */
#include "app/samples/bent_card.h"
#include "model/document.h"
#include "model/page.h"
#include "model/vlx_file.h"
#include "sample_card_checks.h"
#include "shapes/text/polygon_text.h"
#include "support/cli_runner.h"
#include "support/golden.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace vellora {
namespace {

std::string samplePath() { return std::string(VELLORA_RESOURCES_DIR) + "/samples/bent-card.vlx"; }

TEST(BentCard, SampleFileRendersLikeItsGoldenImages) { test::expectSampleMatchesGoldens("bent-card", "bent/card"); }

TEST(BentCard, SampleFileIsWhatTheBuilderMakes)
{
    test::expectSampleIsWhatBuilderMakes("bent-card", [](Document &d) { buildBentCard(d); });
    Document filed;
    loadVlxFile(filed, samplePath());
    // The card carries an auto-number text for the print preview to fill in.
    filed.loadPage(*filed.page(0));
    EXPECT_EQ(autoNumberTexts(*filed.page(0)).size(), 1u);
}

TEST(BentCard, InfoListsEveryBentTextLineAndStroke)
{
    const test::CliRun run = test::runCli({"info", samplePath()});
    ASSERT_EQ(run.status, 0) << run.err;
    // Each fragment is searched for on its own, so the listing may order or surround them
    // differently; a missing one is named in the failure.
    for (const char *line :
         {"TdtpCurvedText \"company\"", "| NORTHWIND STUDIO", "TdtpWavyText \"slogan\"", "| design that travels well",
          "TdtpProjectiveText \"title\"", "| Amelia Hartwell", "heads Arrow / OpenArrow",
          "heads StealthArrow / Diamond", "heads Oval / Rectangle", "TdtpFreehandShape \"signature\"", "~ stroke of ",
          "TdtpPolygonText \"card number\"", "| 0000"})
        EXPECT_NE(run.out.find(line), std::string::npos) << line;
    const test::CliRun json = test::runCli({"info", "--json", samplePath()});
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_NE(json.out.find("\"points\":[[38,29],[81,29]]"), std::string::npos);
    // Only the opening brackets of the nested array are matched, which leaves the stroke's
    // coordinates free.
    EXPECT_NE(json.out.find("\"strokes\":[[["), std::string::npos);
}

TEST(BentCard, RenderCommandDrawsTheCard)
{
    test::TempDir dir;
    const std::string png = (dir.path() / "bent.png").string();
    const test::CliRun run = test::runCli({"render", samplePath(), "--dpi", "150", "-o", png});
    ASSERT_EQ(run.status, 0) << run.err;
    Document doc;
    loadVlxFile(doc, samplePath());
    // Page and resolution must equal the command's, which names no page and gets 150 dpi, or the
    // two pictures could not match.
    test::expectClose(test::loadPng(png), doc.renderPage(0, float(dpiToDpm(150)), dtPrinter), "CLI against the core");
}

} // namespace
} // namespace vellora
