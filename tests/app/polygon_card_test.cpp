/*
 * Checks the polygon sample card by three routes: rendered in process, rebuilt by its builder, and
 * rendered to a PNG by the render command. The command's picture is held to the same 150 DPI
 * golden image as the in-process one, so both have to agree with one reference.
 */
#include "app/samples/polygon_card.h"
#include "model/document.h"
#include "model/page.h"
#include "model/vlx_file.h"
#include "sample_card_checks.h"
#include "shapes/polygon_shape_kinds.h"
#include "support/cli_runner.h"
#include "support/golden.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace vellora {
namespace {

using test::expectClose;
using test::expectMatchesGolden;
using test::loadPng;

TEST(PolygonCardTest, SampleFileRendersLikeItsGoldenImages)
{
    Document doc;
    loadVlxFile(doc, std::string(VELLORA_RESOURCES_DIR) + "/samples/polygon-card.vlx");
    ASSERT_GE(doc.pageCount(), 1);
    doc.loadPage(*doc.page(0));
    // Counts the page's direct children only. Adding or removing a shape in the sample means
    // updating this number along with the golden images.
    EXPECT_EQ(doc.page(0)->childCount(), 28);
    for (const double dpi : {150.0, 600.0})
        expectMatchesGolden(doc.renderPage(0, float(dpiToDpm(dpi)), dtPrinter),
                            "polygon/card-" + std::to_string(int(dpi)));
}

TEST(PolygonCardTest, CardBuiltInMemoryDrawsLikeTheFiledOne)
{
    test::expectSampleIsWhatBuilderMakes("polygon-card", [](Document &d) { buildPolygonCard(d); });
}

TEST(PolygonCardTest, CliRendersTheSampleCard)
{
    test::TempDir dir;
    const test::CliRun run = test::runCli({"render", std::string(VELLORA_RESOURCES_DIR) + "/samples/polygon-card.vlx",
                                           "--dpi", "150", "-o", dir.file("card.png")});
    ASSERT_EQ(run.status, 0) << run.err;
    expectMatchesGolden(loadPng(dir.file("card.png")), "polygon/card-150");
}

} // namespace
} // namespace vellora
