/*
 * Tests mail merge from both ends: reading records out of CSV and vCard files, and writing a PDF
 * with one card per record. The PDF test renders the second page with poppler and compares it with
 * the same card filled by fillLinkedShapes and drawn by renderCard. The two drawings come from
 * different renderers, so the comparison uses tolerances rather than equality.
 */
#include "print/merge.h"

#include "model/document.h"
#include "model/page.h"
#include "print/linked_fields.h"
#include "print/sheet_render.h"
#include "shapes/polygon_shape_kinds.h"
#include "shapes/text/polygon_text.h"
#include "support/cli_runner.h"
#include "support/files.h"
#include "support/golden.h"
#include "support/raster_pictures.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace vellora::print {
namespace {

TEST(Merge, RecordsComeFromCsvColumnsNamedLikeContactFields)
{
    test::TempDir dir;
    // Headings match whatever their case, a quoted comma stays inside its value, and the empty
    // cell for Bo must give a present but empty POSI.
    test::writeFile(dir.path() / "a.csv", "Name,posi,Shoe size\nAda,\"Engineer, lead\",38\nBo,,41\n");
    const auto records = readMergeRecords(dir.path() / "a.csv");
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].at("NAME"), "Ada");
    EXPECT_EQ(records[0].at("POSI"), "Engineer, lead");
    EXPECT_EQ(records[1].at("POSI"), "");
    EXPECT_EQ(records[0].count("Shoe size"), 0u);

    // Address-book cards and contact tables give the same fields.
    test::writeFile(dir.path() / "c.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ada Lovelace\r\nTITLE:Analyst\r\n"
                                          "EMAIL:ada@example.org\r\nEND:VCARD\r\n");
    const auto cards = readMergeRecords(dir.path() / "c.vcf");
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(cards[0].at("NAME"), "Ada Lovelace");
    EXPECT_EQ(cards[0].at("POSI"), "Analyst");
    EXPECT_EQ(cards[0].at("EMAILO"), "ada@example.org");

    // This file is readable but has no column named like a contact field. Of the names tried
    // below, data.EDB, missing.csv and notes.txt are never created.
    test::writeFile(dir.path() / "b.csv", "colour,size\nred,3\n");
    test::writeFile(dir.path() / "other.edb", "not a database at all");
    for (const char *bad : {"b.csv", "data.EDB", "other.edb", "missing.csv", "notes.txt"})
        EXPECT_THROW((void)readMergeRecords(dir.path() / bad), Error) << bad;
}

TEST(Merge, TextLayersOverTheSharedCardLookLikeTheFilledCard)
{
    test::TempDir dir;
    Document card;
    card.setDefaultPageWidth(85);
    card.setDefaultPageHeight(55);
    card.setPageCount(1);
    card.setCurrentPageIndex(0);
    auto band = std::make_unique<RectangleShape>();
    band->setBounds(30, 0, 55, 30); // under the name: the layer must blend onto it
    band->setFillColor(rgbColor(230, 200, 60));
    band->setUseOutline(false);
    card.addShape(std::move(band));
    auto name = std::make_unique<PolygonText>();
    name->setName("sDBEdit6");
    name->setTag(kLinkedTag);
    name->setText(u"X");
    name->setFontHeight(6);
    name->setFontColor(rgbColor(20, 30, 120));
    name->setPosition(35, 12);
    card.addShape(std::move(name));

    // The paper is exactly as large as the card, so each record takes a page of its own and page 2
    // holds Bo.
    PaperLayout layout;
    layout.name = "one";
    layout.paper = "Single";
    layout.paperWidth = 85;
    layout.paperHeight = 55;
    MergeOptions options;
    options.mode = MergeMode::CardPerRecord;
    const std::vector<MergeRecord> records = {{{"NAME", "Wilhelmina Q"}}, {{"NAME", "Bo"}}};
    const std::string pdf = dir.file("m.pdf");
    EXPECT_EQ(mergeToPdf(card, layout, records, options, pdf), 2);

    // The second record, drawn by poppler, beside the card filled and drawn whole.
    fillLinkedShapes(*card.page(0), [](std::string_view) { return std::optional<std::string>("Bo"); });
    const Bitmap32 expected = renderCard(*card.page(0), options.dpm);
    // Scaling to the expected width and height makes the two bitmaps comparable pixel by pixel.
    const test::CliRun run = test::runProgram(
        "/usr/bin/pdftoppm", {"-f", "2", "-l", "2", "-scale-to-x", std::to_string(expected.width()), "-scale-to-y",
                              std::to_string(expected.height()), "-png", "-singlefile", pdf, dir.file("page")});
    ASSERT_EQ(run.status, 0) << run.err;
    const Bitmap32 merged = test::loadPng(dir.file("page.png"));
    EXPECT_LT(test::meanChannelDifference(merged, expected), 1.5);
    // The name sits where the filled card has it: of the pixels its letters cover, only
    // antialiased edges may differ much.
    auto differs = [](Color32 a, Color32 b) {
        // One colour channel more than 64 apart is enough to count as different.
        for (int shift : {0, 8, 16})
            if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 64)
                return true;
        return false;
    };
    // The band's fill 230, 200, 60 as opaque ARGB: E6, C8, 3C.
    const Color32 yellow = 0xFFE6C83C;
    int letters = 0, far = 0;
    for (int y = 0; y < merged.height(); ++y)
        for (int x = 0; x < merged.width(); ++x) {
            // Each bool adds 0 or 1. Within this window the expected picture is plain band colour
            // except for the name, so whatever differs from yellow is a letter pixel.
            letters += x > 400 && y < 340 && differs(expected.pixel(x, y), yellow); // on the band
            far += differs(merged.pixel(x, y), expected.pixel(x, y));
        }
    // The minimum makes sure there is enough lettering for the ratio to mean something. The far
    // count covers the whole picture, so a stray mark off the band counts against the limit too.
    EXPECT_GT(letters, 1000);
    EXPECT_LT(far, letters / 4);
}

} // namespace
} // namespace vellora::print
