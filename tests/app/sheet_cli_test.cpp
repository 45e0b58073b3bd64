/*
 * Tests the sheet and merge commands, which place a card on a paper layout and fill its linked
 * texts from a contacts file. Most tests start from the card that writeLinkedCard saves, run a
 * command, and then look at the PDF from outside: pdfinfo reports pages and boxes, pdftoppm turns
 * it into pixels, and the raw bytes are searched to count embedded images. The image counts guard
 * the sharing of card artwork, which page counts and pixels would not reveal.
 */
#include "support/cli_runner.h"
#include "support/files.h"
#include "support/golden.h"
#include "support/raster_pictures.h"
#include "support/temp_dir.h"

#include "model/document.h"
#include "model/page.h"
#include "model/vlx_file.h"
#include "print/linked_fields.h"
#include "shapes/polygon_shape_kinds.h"
#include "shapes/text/polygon_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

namespace vellora {
namespace {

namespace fs = std::filesystem;
using test::CliRun;
using test::runCli;
using test::runProgram;

// A 85 x 55 card with a blue band and two linked texts (name and position).
std::string writeLinkedCard(const test::TempDir &dir)
{
    // The returned path lies inside the caller's temporary folder, so that folder must outlive
    // every command that uses the card.
    Document doc;
    doc.setDefaultPageWidth(85);
    doc.setDefaultPageHeight(55);
    doc.setPageCount(2);
    // Page 0 is made current before any shape is added; no shapes are added for the second page.
    doc.setCurrentPageIndex(0);
    auto band = std::make_unique<RectangleShape>();
    band->setBounds(0, 0, 30, 55);
    band->setFillColor(rgbColor(20, 40, 160));
    band->setUseOutline(false);
    doc.addShape(std::move(band));
    const char *edits[] = {"sDBEdit6", "sDBEdit7"};
    for (int i = 0; i < 2; ++i) {
        auto text = std::make_unique<PolygonText>();
        text->setText(u"Placeholder");
        text->setName(edits[i]);
        text->setTag(print::kLinkedTag);
        // x = 35 clears the band, which ends at 30. The texts sit at y = 10 and y = 22, and the
        // merge test below looks for the first one at this spot, so the two must change together.
        text->setPosition(35, 10 + 12 * float(i));
        doc.addShape(std::move(text));
    }
    const std::string path = dir.file("linked.vlx");
    saveVlxFile(doc, path);
    return path;
}

std::string pdfInfo(const std::string &pdf, bool boxes = false)
{
    std::vector<std::string> args;
    if (boxes)
        args.push_back("-box");
    args.push_back(pdf);
    const CliRun run = runProgram("/usr/bin/pdfinfo", args);
    // This has to be EXPECT: the ASSERT macros return without a value and cannot be used in a
    // function that returns a string.
    EXPECT_EQ(run.status, 0) << run.err;
    return run.out;
}

TEST(SheetCli, SheetToPngAndPdfOfTheSameLayout)
{
    test::TempDir dir;
    const test::Environment env{{"XDG_CONFIG_HOME", dir.file("config")}};
    const std::string card = writeLinkedCard(dir);
    const std::string png = dir.file("sheet.png"), pdf = dir.file("sheet.pdf");
    CliRun a =
        runCli({"sheet", card, "--layout", "A4 2x5 centred", "--cut-marks", "3", "--dpi", "300", "-o", png}, env);
    ASSERT_EQ(a.status, 0) << a.err;
    EXPECT_NE(a.out.find("2x5 cards on 210x297 mm"), std::string::npos);
    CliRun b = runCli({"sheet", card, "--layout", "A4 2x5 centred", "--cut-marks", "3", "-o", pdf}, env);
    ASSERT_EQ(b.status, 0) << b.err;

    const std::string info = pdfInfo(pdf);
    EXPECT_NE(info.find("Pages:           1"), std::string::npos) << info;
    // A4 in points: 210 / 25.4 * 72 = 595.276 and 297 / 25.4 * 72 = 841.89.
    EXPECT_NE(info.find("595.276 x 841.89 pts (A4)"), std::string::npos) << info;
    // The PDF drawn by poppler and our own picture of the sheet agree.
    const CliRun raster = runProgram("/usr/bin/pdftoppm", {"-scale-to-x", "2480", "-scale-to-y", "3508", "-png",
                                                           "-singlefile", pdf, dir.file("poppler")});
    ASSERT_EQ(raster.status, 0) << raster.err;
    const Bitmap32 ours = test::loadPng(png), theirs = test::loadPng(dir.file("poppler.png"));
    ASSERT_EQ(ours.width(), theirs.width());
    ASSERT_EQ(ours.height(), theirs.height());
    // The small allowance leaves room for two renderers that do not treat edges identically.
    EXPECT_LT(test::meanChannelDifference(ours, theirs), 1.0);

    // The card is drawn once and placed ten times.
    const std::string bytes = test::readFileText(pdf);
    std::ptrdiff_t images = 0;
    // Incrementing at steps past the start of the last match; without it find would return the
    // same place forever. The count relies on the dictionaries being uncompressed and spelled
    // exactly like this.
    for (std::size_t at = 0; (at = bytes.find("/Subtype /Image", at)) != std::string::npos; ++at)
        ++images;
    EXPECT_EQ(images, 1);
}

TEST(SheetCli, CardPagesCarryTrimAndBleedBoxes)
{
    test::TempDir dir;
    Document doc;
    // The page includes 2 mm of bleed on each side, so the trimmed card is 90 x 50 mm.
    doc.setDefaultPageWidth(94);
    doc.setDefaultPageHeight(54);
    doc.setPageCount(2);
    doc.page(1)->setMarginLeft(2); // the bleed travels as page 1's left margin
    const std::string card = dir.file("bleed.vlx"), pdf = dir.file("cards.pdf");
    saveVlxFile(doc, card);
    CliRun run = runCli({"sheet", card, "--cards", "-o", pdf});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string info = pdfInfo(pdf, true);
    EXPECT_NE(info.find("Pages:           1"), std::string::npos) << info;
    EXPECT_NE(info.find("266.457 x 153.071 pts"), std::string::npos) << info;
    // 2 mm is 5.67 points. The trim box is the page of 266.46 x 153.07 drawn in by that on every
    // side: 266.46 - 5.67 = 260.79 and 153.07 - 5.67 = 147.40. The bleed box is the full page.
    EXPECT_NE(info.find("TrimBox:             5.67     5.67   260.79   147.40"), std::string::npos) << info;
    EXPECT_NE(info.find("BleedBox:            0.00     0.00   266.46   153.07"), std::string::npos) << info;
}

TEST(SheetCli, MergePlacesTheSharedCardOnceAndOnlyTheTextsPerRecord)
{
    test::TempDir dir;
    const test::Environment env{{"XDG_CONFIG_HOME", dir.file("config")}};
    const std::string card = writeLinkedCard(dir);
    std::string csv = "name,Posi,Unused\n";
    // The role is quoted because it contains a comma; a reader that split on every comma would
    // shift the columns after it.
    for (int i = 0; i < 25; ++i)
        csv += "Person " + std::to_string(i) + ",\"Role, grade " + std::to_string(i) + "\",x\n";
    test::writeFile(dir.path() / "people.csv", csv);

    const std::string perCard = dir.file("cards.pdf"), perSheet = dir.file("sheets.pdf");
    CliRun a = runCli({"merge", card, "--contacts", dir.file("people.csv"), "--layout", "A4 2x5 centred",
                       "--per-record", "card", "-o", perCard},
                      env);
    ASSERT_EQ(a.status, 0) << a.err;
    // With one place per record, 25 records on sheets of 10 need 10 + 10 + 5, three pages.
    EXPECT_NE(pdfInfo(perCard).find("Pages:           3"), std::string::npos);
    CliRun b = runCli(
        {"merge", card, "--contacts", dir.file("people.csv"), "--layout", "A4 2x5 centred", "-o", perSheet}, env);
    ASSERT_EQ(b.status, 0) << b.err;
    // Without --per-record each record gets a sheet of its own, hence 25 pages.
    EXPECT_NE(pdfInfo(perSheet).find("Pages:           25"), std::string::npos);

    // One shared image, and one text layer with its mask per record.
    const std::string bytes = test::readFileText(perSheet);
    std::ptrdiff_t images = 0;
    for (std::size_t at = 0; (at = bytes.find("/Subtype /Image", at)) != std::string::npos; ++at)
        ++images;
    // That makes 51. If the shared card were embedded again for each sheet, the count would be 75.
    EXPECT_EQ(images, 1 + 2 * 25);

    // The first record's card shows its name where the placeholder was.
    const CliRun raster = runProgram(
        "/usr/bin/pdftoppm", {"-r", "100", "-png", "-f", "1", "-l", "1", "-singlefile", perCard, dir.file("p1")});
    ASSERT_EQ(raster.status, 0);
    const Bitmap32 page = test::loadPng(dir.file("p1.png"));
    int dark = 0;
    // The name's line of card 1 ("A4 2x5 centred": margins 20 and 11 mm).
    const double dpm = 100 / 25.4;
    // The window is the sheet margin plus the text's place on the card: 55 to 100 mm across and 21
    // to 27 mm down, or pixels 216 to 393 and 82 to 106 at 100 DPI. It starts to the right of the
    // band, which ends at 50 mm, so the band cannot add to the dark count.
    for (int x = int((20 + 35) * dpm); x < int((20 + 80) * dpm); ++x)
        for (int y = int((11 + 10) * dpm); y < int((11 + 16) * dpm); ++y)
            dark += (page.pixel(x, y) & 0xFF) < 128;
    EXPECT_GT(dark, 20);
}

TEST(SheetCli, BadInputGivesOneLineAndStatusOne)
{
    test::TempDir dir;
    const test::Environment env{{"XDG_CONFIG_HOME", dir.file("config")}};
    const std::string card = writeLinkedCard(dir);
    test::writeFile(dir.path() / "people.vcf", "BEGIN:VCARD\nEND:VCARD\n");
    // Each row must fail for one reason only: an unknown layout, a missing card, the back side, a
    // missing contacts file, a vCard without any contact data, or a missing paper database.
    const std::vector<std::vector<std::string>> cases = {
        {"sheet", card, "--layout", "No such layout", "-o", dir.file("a.png")},
        {"sheet", dir.file("missing.vlx"), "--layout", "A4 2x5 centred", "-o", dir.file("a.png")},
        {"sheet", card, "--layout", "A4 2x5 centred", "--side", "back", "-o", dir.file("a.png")},
        {"merge", card, "--contacts", dir.file("missing.csv"), "--layout", "A4 2x5 centred", "-o", dir.file("a.pdf")},
        {"merge", card, "--contacts", dir.file("people.vcf"), "--layout", "A4 2x5 centred", "-o", dir.file("a.pdf")},
        {"sheet", card, "--layout", "A4 2x5 centred", "--paper-db", dir.file("nothing.EDB"), "-o", dir.file("a.pdf")},
    };
    for (const auto &args : cases) {
        const CliRun run = runCli(args, env);
        // The failure text reads args[1] and args[3], so every row needs at least four entries.
        EXPECT_EQ(run.status, 1) << args[1] << ' ' << args[3];
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
    // Checked once after the loop, which is enough because the cases write to just these two names
    // and nothing removes them in between.
    EXPECT_FALSE(fs::exists(dir.file("a.pdf")));
    EXPECT_FALSE(fs::exists(dir.file("a.png")));
}

} // namespace
} // namespace vellora
