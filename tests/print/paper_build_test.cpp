/*
 * Checks the paper database at two levels: the one produced by the build is compared with the CSV
 * files behind it, and the rules that turn products into layouts are tried on hand-made records
 * and bad input. The first two tests open the built database, go from vendors to formats to
 * layouts, and recompute each grid through previewGrid, so that database must exist beforehand.
 * The PaperBuild tests do without it and call productLayouts and buildPaperDatabase directly.
 */
#include "data/csv.h"
#include "print/paper_build.h"
#include "print/paper_database.h"

#include "support/files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>

namespace vellora {
namespace {

namespace fs = std::filesystem;

const fs::path kProducts = fs::path(VELLORA_RESOURCES_DIR) / "paper" / "paper-products.csv";
const fs::path kStandards = fs::path(VELLORA_RESOURCES_DIR) / "paper" / "standard-formats.csv";

// Gives the upright width in mm. For the three names below the size follows from the name alone;
// the layout's own paperWidth counts only for other names.
double paperWidthOf(const PaperLayout &l)
{
    if (l.paper == "A4")
        return 210;
    if (l.paper == "Letter")
        return 215.9;
    if (l.paper == "A3")
        return 297;
    return l.paperWidth;
}

double paperHeightOf(const PaperLayout &l)
{
    if (l.paper == "A4")
        return 297;
    if (l.paper == "Letter")
        return 279.4;
    if (l.paper == "A3")
        return 420;
    return l.paperHeight;
}

// The grid the print preview derives from a layout record (no bleed).
std::pair<int, int> previewGrid(const PaperLayout &l, std::int64_t left)
{
    // The helpers above give upright sizes, so a landscape layout swaps them: A4 becomes 297 wide
    // and 210 high.
    const double pw = l.landscape ? paperHeightOf(l) : paperWidthOf(l);
    const double ph = l.landscape ? paperWidthOf(l) : paperHeightOf(l);
    const double gx = double(l.gapX) / kPaperUnitsPerMm, gy = double(l.gapY) / kPaperUnitsPerMm;
    // A row of n cards has only n - 1 gaps, so one gap is added to the free width before dividing.
    // On A4 with left 15, card 85 and gap 10 this is (210 - 15 + 10) / 95 = 2.16, cut to 2
    // columns. A card too large for the paper still counts as one.
    const int cols = std::max(1, int((pw - double(left) / kPaperUnitsPerMm + gx) / (l.cardWidth + gx)));
    const int rows = std::max(1, int((ph - double(l.marginTop) / kPaperUnitsPerMm + gy) / (l.cardHeight + gy)));
    return {cols, rows};
}

TEST(ShippedPaperDatabase, ListsEveryProductWithLayoutsThatGiveItsGrid)
{
    ASSERT_TRUE(fs::exists(VELLORA_PAPER_DATABASE_BUILT)) << "build the paper_database target";
    PaperDatabase paper = PaperDatabase::open(VELLORA_PAPER_DATABASE_BUILT);
    const std::vector<std::string> vendors = paper.vendors();
    const data::CsvFile csv = data::CsvFile::read(kProducts);
    // The totals are fixed in this test, so adding or removing a product in the CSV means changing
    // this number and the count of distinct products below.
    ASSERT_EQ(csv.rowCount(), 152u);
    const std::size_t cVendor = csv.column("vendor"), cProduct = csv.column("product"), cCols = csv.column("cols"),
                      cRows = csv.column("rows"), cWidth = csv.column("card_width_mm");

    // With 152 rows and 151 keys exactly one product is spread over two rows; its cards must be
    // added up before they can match a single joined grid.
    std::map<std::string, int> cardsPerProduct; // the CSV's own count, summed over a product's rows
    for (std::size_t r = 0; r < csv.rowCount(); ++r)
        cardsPerProduct[csv.cell(r, cVendor) + " " + csv.cell(r, cProduct)] +=
            int(csv.integer(r, cCols) * csv.integer(r, cRows));
    EXPECT_EQ(cardsPerProduct.size(), 151u);

    for (std::size_t r = 0; r < csv.rowCount(); ++r) {
        const std::string vendor = csv.cell(r, cVendor);
        const std::string format = vendor + " " + csv.cell(r, cProduct);
        SCOPED_TRACE(format);
        EXPECT_NE(std::find(vendors.begin(), vendors.end(), vendor), vendors.end());
        const auto formats = paper.formats(vendor);
        EXPECT_TRUE(
            std::any_of(formats.begin(), formats.end(), [&](const PaperFormat &f) { return f.name == format; }));
        const auto layouts = paper.layouts(format);
        // Has to stop the test, since front() on an empty vector is undefined.
        ASSERT_FALSE(layouts.empty());
        const PaperLayout &l = layouts.front();
        EXPECT_EQ(l.vendor, vendor);
        EXPECT_EQ(l.units, "mm");
        EXPECT_FALSE(l.cut);
        EXPECT_DOUBLE_EQ(l.cardWidth, csv.number(r, cWidth));
        // Front and back sheets give the product's own number of cards.
        const auto [cols, rows] = previewGrid(l, l.marginLeft);
        EXPECT_EQ(cols * rows, cardsPerProduct[format]);
        EXPECT_EQ(previewGrid(l, l.backLeft), previewGrid(l, l.marginLeft));
    }
}

TEST(ShippedPaperDatabase, StandardFormatsHaveCentredA4AndLetterLayoutsWithCutMarks)
{
    PaperDatabase paper = PaperDatabase::open(VELLORA_PAPER_DATABASE_BUILT);
    EXPECT_EQ(paper.vendors().front(), "Standard");
    const auto formats = paper.formats("Standard");
    // The expected count comes from the CSV reader, so a new standard format needs no change here.
    ASSERT_EQ(formats.size(), readStandardFormats(kStandards).size());
    for (const PaperFormat &f : formats) {
        SCOPED_TRACE(f.name);
        const auto layouts = paper.layouts(f.name);
        ASSERT_EQ(layouts.size(), 2u);
        for (const PaperLayout &l : layouts) {
            EXPECT_TRUE(l.paper == "A4" || l.paper == "Letter");
            EXPECT_TRUE(l.cut);
            const auto [cols, rows] = previewGrid(l, l.marginLeft);
            // The space right of the last column, worked out with upright paper and no gaps. An 85
            // mm card on A4 gives 2 columns and (210 - 170) / 2 = 20 mm on both sides.
            const double right = paperWidthOf(l) - double(l.marginLeft) / kPaperUnitsPerMm - cols * l.cardWidth;
            const double bottom = paperHeightOf(l) - double(l.marginTop) / kPaperUnitsPerMm - rows * l.cardHeight;
            // Margins are whole units of 1/36000 mm, so a halved remainder may be rounded; 0.001
            // mm allows 36 units.
            EXPECT_NEAR(right, double(l.marginLeft) / kPaperUnitsPerMm, 0.001);
            EXPECT_NEAR(bottom, double(l.marginTop) / kPaperUnitsPerMm, 0.001);
            EXPECT_GE(l.marginLeft, 10 * 36000);
            EXPECT_GE(l.marginTop, 10 * 36000);
            EXPECT_EQ(l.name, l.paper + " " + std::to_string(cols) + "x" + std::to_string(rows) + " centred");
        }
    }
}

// Makes a product of 85 x 55 mm cards in 5 rows on A4. The rows end at 10 + 275 = 285 of 297 mm,
// so the cases below turn on the horizontal values alone.
PaperProduct product(double left, int cols, double gapX = 0)
{
    PaperProduct p;
    p.vendor = "V";
    p.product = "P";
    p.paper = "A4";
    p.paperWidth = 210;
    p.paperHeight = 297;
    p.cardWidth = 85;
    p.cardHeight = 55;
    p.cols = cols;
    p.rows = 5;
    p.left = left;
    p.top = 10;
    p.gapX = gapX;
    return p;
}

TEST(PaperBuild, ProductLayoutRules)
{
    // Two evenly spaced single columns are one 2x5 grid with the gap between them.
    auto joined = productLayouts({product(15, 1), product(110, 1)});
    ASSERT_EQ(joined.size(), 1u);
    EXPECT_EQ(joined[0].name, "A4 2x5");
    EXPECT_EQ(joined[0].marginLeft, 15 * 36000);
    // The columns start 110 - 15 = 95 mm apart; less the 85 mm card, 10 mm remain as the gap.
    EXPECT_EQ(joined[0].gapX, 10 * 36000);
    EXPECT_EQ(joined[0].backLeft, 15 * 36000); // right margin 210 - 15 - 180 = 15
    EXPECT_EQ(joined[0].format, "V P");

    // Overlapping columns are not one grid: two layouts, told apart by name.
    auto separate = productLayouts({product(15, 1), product(50, 1)});
    ASSERT_EQ(separate.size(), 2u);
    EXPECT_EQ(separate[0].name, "A4 1x5");
    // Both layouts would be called "A4 1x5", so the later one gets a number.
    EXPECT_EQ(separate[1].name, "A4 1x5 (2)");

    // Uneven margins: the back takes the right margin unless that would fit more columns.
    auto uneven = productLayouts({product(25, 2)});
    // The right margin is 210 - 25 - 170 = 15 mm, and from there still only 2 columns fit (195 /
    // 85).
    EXPECT_EQ(uneven[0].backLeft, 15 * 36000);
    auto narrowRight = productLayouts({product(100, 1)}); // from 25 mm two columns would fit
    // The right margin is 210 - 100 - 85 = 25 mm, but 185 / 85 gives 2 columns instead of 1, so
    // the back keeps the front's margin.
    EXPECT_EQ(narrowRight[0].backLeft, 100 * 36000);

    // Paper "other" becomes "Single" and keeps the product's own sheet size, whereas a name such
    // as "B5" further down becomes "unknown".
    PaperProduct single = product(0, 1);
    single.paper = "other";
    single.paperWidth = 51;
    single.paperHeight = 89;
    auto sheet = productLayouts({single});
    EXPECT_EQ(sheet[0].paper, "Single");
    EXPECT_DOUBLE_EQ(sheet[0].paperWidth, 51);
    EXPECT_DOUBLE_EQ(sheet[0].paperHeight, 89);

    PaperProduct odd = product(10, 1);
    odd.paper = "B5";
    EXPECT_EQ(productLayouts({odd})[0].paper, "unknown");
}

TEST(PaperBuild, BadSourcesFailWithoutLeavingADatabase)
{
    test::TempDir dir;
    const fs::path out = dir.path() / "data2.EDB";
    const fs::path broken = dir.path() / "broken.csv";
    const std::string products = test::readFileText(kProducts);
    // Borrowing the shipped header keeps the column names valid, so only the data rows can cause
    // the failure.
    const std::string header = products.substr(0, products.find('\n'));
    test::writeFile(broken, header + "\nV,P,d,A4,210,297,False,85,55,0,two,5,10,10,0,0\n");
    // A try block instead of EXPECT_THROW, because the message must name the faulty column;
    // ADD_FAILURE catches a build that succeeds.
    try {
        buildPaperDatabase(broken, kStandards, out);
        ADD_FAILURE();
    } catch (const data::DatabaseError &e) {
        EXPECT_NE(std::string(e.what()).find("column cols"), std::string::npos) << e.what();
    }
    // "V P" and "v p" differ only in case and count as the same format.
    test::writeFile(broken, header + "\nV,P,d,A4,210,297,False,85,55,0,2,5,10,10,0,0\n"
                                     "v,p,d,A4,210,297,False,85,55,0,2,5,10,10,0,0\n");
    EXPECT_THROW(buildPaperDatabase(broken, kStandards, out), PaperError); // one format named twice
    EXPECT_FALSE(fs::exists(out));
    // Only broken.csv may remain, which also rules out a leftover file under some other name.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

} // namespace
} // namespace vellora
