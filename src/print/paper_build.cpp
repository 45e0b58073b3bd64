/*
 * Builds the paper layout database from two CSV lists, one of paper products with measured sheets
 * and one of card formats that have only a size. buildPaperDatabase reads both lists, turns
 * products into layouts through productLayouts and card formats through standardLayouts, and
 * stores vendors, formats and layouts in three tables. Everything goes into a scratch file that
 * takes the output's place only once it is complete. Input lengths are millimetres; margins and
 * gaps are converted to paper units on the way into a layout.
 */
#include "print/paper_build.h"

#include "base/rounding.h"
#include "data/csv.h"
#include "data/text_fold.h"

#include <algorithm>
#include <cmath>
#include <set>

#include <unistd.h>

namespace vellora {

namespace {

constexpr double kStandardMinimumMargin = 10.0; // millimetres

// Used for margins, gaps and back offsets; card and sheet sizes go into the layout unconverted.
std::int64_t units(double mm) { return roundEven32(mm * kPaperUnitsPerMm); }

// Joins vendor and product into the name that buildPaperDatabase requires to be unique. Formats of
// the vendor "Standard" go by their product name alone.
std::string formatName(const std::string &vendor, const std::string &product)
{
    return vendor == "Standard" ? product : vendor + " " + product;
}

// The preview fills the sheet from the margin: columns = (paper - margin + gap) / (card + gap).
int fittingCount(double paper, double margin, double card, double gap)
{
    // For a 210 mm sheet with margin 15, card 85 and gap 10, (210 - 15 + 10) / 95 = 2.16 gives 2.
    // The 1e-9 keeps a quotient that lands a hair under a whole number from losing a card, and the
    // step test avoids dividing by zero.
    const double step = card + gap;
    if (step <= 0)
        return 1;
    return std::max(1, int(std::floor((paper - margin + gap) / step + 1e-9)));
}

// Takes the column count from cols, not from p.cols, for both the back margin and the name.
PaperLayout layoutOf(const PaperProduct &p, int cols)
{
    PaperLayout l;
    l.vendor = p.vendor;
    l.format = formatName(p.vendor, p.product);
    l.cardWidth = p.cardWidth;
    l.cardHeight = p.cardHeight;
    l.units = "mm";
    static const std::set<std::string> named = {"A3", "A4", "A5", "Letter", "SRA3"};
    // Listed paper names pass through, "other" becomes "Single", and anything else becomes
    // "unknown".
    l.paper = named.count(p.paper) ? p.paper : p.paper == "other" ? "Single" : "unknown";
    l.paperWidth = p.paperWidth;
    l.paperHeight = p.paperHeight;
    l.landscape = p.landscape;
    l.cut = false; // pre-cut stock
    l.marginLeft = units(p.left);
    l.marginTop = units(p.top);
    l.gapX = units(p.gapX);
    l.gapY = units(p.gapY);
    // Duplex sheets turn over the long edge: the back's left margin is the front's right one.
    const double sheetWidth = p.landscape ? p.paperHeight : p.paperWidth;
    // What the columns leave free on the right. On a 210 mm sheet with left 12, two 85 mm cards
    // and a 10 mm gap, that is 210 - 12 - 170 - 10 = 18.
    const double right = sheetWidth - p.left - cols * p.cardWidth - (cols - 1) * p.gapX;
    // The mirrored margin is used only if filling the sheet from it still gives cols columns. With
    // 18 from the example above, (210 - 18 + 10) / 95 gives 2, so it holds. One 50 mm card at left
    // 100 leaves 60 on the right, where 3 would fit, so the back keeps the front's margin.
    const bool mirrored = right >= 0 && fittingCount(sheetWidth, right, p.cardWidth, p.gapX) == cols;
    l.backLeft = mirrored ? units(right) : l.marginLeft;
    l.backTop = l.marginTop;
    l.name = l.paper + " " + std::to_string(cols) + "x" + std::to_string(p.rows);
    return l;
}

// Whether two single-column rows could be columns of one sheet. left is not compared, as it is
// what sets the columns apart, nor is gapX, which productLayouts works out from the spacing.
bool sameGridColumn(const PaperProduct &a, const PaperProduct &b)
{
    return a.cols == 1 && b.cols == 1 && a.rows == b.rows && a.paper == b.paper && a.cardWidth == b.cardWidth &&
           a.cardHeight == b.cardHeight && a.top == b.top && a.gapY == b.gapY && a.landscape == b.landscape;
}

} // namespace

std::vector<PaperProduct> readPaperProducts(const std::filesystem::path &path)
{
    const data::CsvFile csv = data::CsvFile::read(path);
    // Columns are looked up by header name, so their order in the list is free.
    const std::size_t cVendor = csv.column("vendor"), cProduct = csv.column("product"),
                      cDescription = csv.column("description"), cPaper = csv.column("paper"),
                      cPaperW = csv.column("paper_width_mm"), cPaperH = csv.column("paper_height_mm"),
                      cLandscape = csv.column("landscape"), cCardW = csv.column("card_width_mm"),
                      cCardH = csv.column("card_height_mm"), cCols = csv.column("cols"), cRows = csv.column("rows"),
                      cLeft = csv.column("left_mm"), cTop = csv.column("top_mm"), cGapX = csv.column("gap_x_mm"),
                      cGapY = csv.column("gap_y_mm");
    std::vector<PaperProduct> list;
    for (std::size_t r = 0; r < csv.rowCount(); ++r) {
        PaperProduct p;
        p.vendor = csv.cell(r, cVendor);
        p.product = csv.cell(r, cProduct);
        p.description = csv.cell(r, cDescription);
        p.paper = csv.cell(r, cPaper);
        p.paperWidth = csv.number(r, cPaperW);
        p.paperHeight = csv.number(r, cPaperH);
        p.landscape = csv.boolean(r, cLandscape);
        p.cardWidth = csv.number(r, cCardW);
        p.cardHeight = csv.number(r, cCardH);
        p.cols = int(csv.integer(r, cCols));
        p.rows = int(csv.integer(r, cRows));
        p.left = csv.number(r, cLeft);
        p.top = csv.number(r, cTop);
        p.gapX = csv.number(r, cGapX);
        p.gapY = csv.number(r, cGapY);
        // One implausible row rejects the whole list. Records are numbered from 1 in the message,
        // so row 0 is record 1.
        if (p.vendor.empty() || p.product.empty() || p.cols < 1 || p.rows < 1 || p.cardWidth <= 0 ||
            p.cardHeight <= 0 || p.paperWidth <= 0 || p.paperHeight <= 0)
            throw PaperError("Implausible product in " + path.filename().string() + ", record " +
                             std::to_string(r + 1));
        list.push_back(std::move(p));
    }
    return list;
}

std::vector<StandardFormat> readStandardFormats(const std::filesystem::path &path)
{
    const data::CsvFile csv = data::CsvFile::read(path);
    const std::size_t cVendor = csv.column("vendor"), cProduct = csv.column("product"),
                      cWidth = csv.column("card_width_mm"), cHeight = csv.column("card_height_mm"),
                      cNotes = csv.column("notes");
    std::vector<StandardFormat> list;
    for (std::size_t r = 0; r < csv.rowCount(); ++r) {
        StandardFormat f{csv.cell(r, cVendor), csv.cell(r, cProduct), csv.number(r, cWidth), csv.number(r, cHeight),
                         csv.cell(r, cNotes)};
        // Sizes must be above zero because standardLayouts divides by them; notes may be empty.
        if (f.vendor.empty() || f.name.empty() || f.cardWidth <= 0 || f.cardHeight <= 0)
            throw PaperError("Implausible format in " + path.filename().string() + ", record " + std::to_string(r + 1));
        list.push_back(std::move(f));
    }
    return list;
}

// Expects the rows of a single product. They either merge into one layout, when they are evenly
// spaced columns of the same grid, or give one layout each.
std::vector<PaperLayout> productLayouts(const std::vector<PaperProduct> &rowsOfProduct)
{
    std::vector<PaperLayout> layouts;
    if (rowsOfProduct.empty())
        return layouts;
    // Single columns of one grid, as some sources list a two-column sheet.
    bool oneGrid = rowsOfProduct.size() > 1;
    // Sorted by left edge in a copy, so that separate layouts further down keep the order of the
    // list.
    std::vector<PaperProduct> sorted = rowsOfProduct;
    std::sort(sorted.begin(), sorted.end(),
              [](const PaperProduct &a, const PaperProduct &b) { return a.left < b.left; });
    double spacing = 0;
    // Ends at the first row that does not fit. Two 85 mm columns at 15 and 110 have a step of 95,
    // which becomes the spacing the later steps must match.
    for (std::size_t i = 1; oneGrid && i < sorted.size(); ++i) {
        oneGrid = sameGridColumn(sorted[0], sorted[i]);
        const double step = sorted[i].left - sorted[i - 1].left;
        if (i == 1)
            spacing = step;
        // A step below the card width would mean overlapping or repeated columns. The small
        // tolerance allows for positions rounded in the list.
        oneGrid = oneGrid && step >= sorted[0].cardWidth && std::fabs(step - spacing) < 0.0015;
    }
    if (oneGrid) {
        // The leftmost column supplies the margin. The spacing runs from left edge to left edge,
        // so the gap is what exceeds the card: 95 - 85 = 10.
        PaperProduct grid = sorted[0];
        grid.cols = int(sorted.size());
        grid.gapX = spacing - grid.cardWidth;
        layouts.push_back(layoutOf(grid, grid.cols));
        return layouts;
    }
    for (const PaperProduct &p : rowsOfProduct)
        layouts.push_back(layoutOf(p, p.cols));
    // Names shown in one list must tell the layouts apart.
    std::vector<std::string> baseNames;
    for (const PaperLayout &l : layouts)
        baseNames.push_back(l.name);
    for (std::size_t i = 0; i < layouts.size(); ++i) {
        // Counts equal names up to and including this one, in the untouched copy because layouts
        // is renamed during the loop. Three layouts named "A4 2x5" become "A4 2x5", "A4 2x5 (2)"
        // and "A4 2x5 (3)".
        const auto seen = std::count(baseNames.begin(), baseNames.begin() + std::ptrdiff_t(i) + 1, baseNames[i]);
        if (seen > 1)
            layouts[i].name += " (" + std::to_string(seen) + ")";
    }
    return layouts;
}

// Gives one centred layout per sheet size, with the cards edge to edge. An 85 x 55 mm card on A4
// has 190 x 277 mm to use, so it fits 2 x 5 with margins of 20 and 11 mm.
std::vector<PaperLayout> standardLayouts(const StandardFormat &format)
{
    struct Sheet {
        const char *paper;
        double width, height;
    };
    static const Sheet sheets[] = {{"A4", 210, 297}, {"Letter", 215.9, 279.4}};
    std::vector<PaperLayout> layouts;
    for (const Sheet &sheet : sheets) {
        // Room on every side for the printer's unprintable edge and the cut marks.
        const double usableWidth = sheet.width - 2 * kStandardMinimumMargin;
        const double usableHeight = sheet.height - 2 * kStandardMinimumMargin;
        // At least one card is placed even when it exceeds the usable width; a 200 mm card on A4
        // then has side margins of 5 mm.
        const int cols = std::max(1, int(std::floor(usableWidth / format.cardWidth + 1e-9)));
        const int rows = std::max(1, int(std::floor(usableHeight / format.cardHeight + 1e-9)));
        PaperLayout l;
        l.vendor = format.vendor;
        l.format = formatName(format.vendor, format.name);
        l.name = std::string(sheet.paper) + " " + std::to_string(cols) + "x" + std::to_string(rows) + " centred";
        l.cardWidth = format.cardWidth;
        l.cardHeight = format.cardHeight;
        l.units = "mm";
        l.paper = sheet.paper;
        l.paperWidth = sheet.width;
        l.paperHeight = sheet.height;
        l.cut = true;
        // Centring makes opposite margins equal, so the back can use the front's values when the
        // sheet is turned.
        l.marginLeft = l.backLeft = units((sheet.width - cols * format.cardWidth) / 2);
        l.marginTop = l.backTop = units((sheet.height - rows * format.cardHeight) / 2);
        layouts.push_back(l);
    }
    return layouts;
}

namespace {

void appendLayout(data::Table &t, const PaperLayout &l)
{
    t.append();
    setLayoutFields(t, l);
    t.post();
}

void appendRow(data::Table &t, std::initializer_list<std::pair<const char *, std::string>> values)
{
    t.append();
    for (const auto &[field, value] : values)
        t.setValue(field, value);
    t.post();
}

} // namespace

void buildPaperDatabase(const std::filesystem::path &productsCsv, const std::filesystem::path &standardCsv,
                        const std::filesystem::path &output)
{
    // Both lists are read and checked before any file is touched, so bad input leaves an existing
    // output as it was.
    const std::vector<PaperProduct> products = readPaperProducts(productsCsv);
    const std::vector<StandardFormat> standards = readStandardFormats(standardCsv);

    // The suffix is added to the file name itself, which keeps the scratch file in the output's
    // directory and the final rename within one file system.
    std::filesystem::path scratch = output;
    scratch += ".building";
    std::error_code ec;
    // Clears what an interrupted run may have left; the error code is ignored, as there is usually
    // nothing to remove.
    std::filesystem::remove(scratch, ec);
    try {
        {
            // The enclosing block ends the tables, the transaction and the database before the
            // file is renamed.
            data::Database db = data::Database::create(scratch);
            PaperDatabase::createSchema(db);
            data::Transaction work = db.transaction();
            data::Table vendors = db.table("datavend");
            data::Table formats = db.table("dataname");
            data::Table layouts = db.table("data2");
            std::vector<std::string> vendorNames;
            std::set<std::string> formatNames;
            // Adds a vendor once, however many formats it has and whichever list it comes from.
            auto addVendor = [&](const std::string &vendor) {
                if (std::find(vendorNames.begin(), vendorNames.end(), vendor) == vendorNames.end()) {
                    vendorNames.push_back(vendor);
                    appendRow(vendors, {{"VENDOR", vendor}});
                }
            };
            auto addFormat = [&](const std::string &vendor, const std::string &name, const std::string &description) {
                // The set holds folded names, so two spellings that fold to the same text count as
                // one name and stop the build.
                if (!formatNames.insert(data::foldText(name)).second)
                    throw PaperError("Card format named twice: " + name);
                appendRow(formats, {{"VENDOR", vendor}, {"LOCNAME", name}, {"DESCR", description}});
            };

            for (const StandardFormat &f : standards) {
                addVendor(f.vendor);
                addFormat(f.vendor, formatName(f.vendor, f.name), f.notes);
                for (const PaperLayout &l : standardLayouts(f))
                    appendLayout(layouts, l);
            }
            for (std::size_t i = 0; i < products.size();) {
                std::size_t j = i + 1;
                // Only neighbouring rows form a group. A product whose rows are split by another
                // product would reach addFormat twice and be refused as a duplicate name, so the
                // list must keep them together.
                while (j < products.size() && products[j].vendor == products[i].vendor &&
                       products[j].product == products[i].product)
                    ++j;
                const std::vector<PaperProduct> group(products.begin() + std::ptrdiff_t(i),
                                                      products.begin() + std::ptrdiff_t(j));
                addVendor(products[i].vendor);
                addFormat(products[i].vendor, formatName(products[i].vendor, products[i].product),
                          products[i].description);
                for (const PaperLayout &l : productLayouts(group))
                    appendLayout(layouts, l);
                i = j;
            }
            work.commit();
        }
        // On POSIX systems this replaces an existing output in one step.
        std::filesystem::rename(scratch, output);
    } catch (...) {
        // Uses the error code form so that a failed removal cannot hide the exception being passed
        // on.
        std::filesystem::remove(scratch, ec);
        throw;
    }
}

} // namespace vellora
