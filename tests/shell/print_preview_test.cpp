// The print preview in real widgets on the offscreen platform: sheets built from a card and
// printed through QPrinter into a PDF that poppler reads back.
#include "config/printer_file.h"
#include "gfx/color32.h"
#include "model/document.h"
#include "model/page.h"
#include "print/paper_database.h"
#include "print/paper_files.h"
#include "print/sheet_layout.h"
#include "shapes/polygon_shape_kinds.h"
#include "shapes/text/polygon_text.h"
#include "shell/print/card_map_widget.h"
#include "shell/print/print_commands.h"
#include "shell/print/print_preview_window.h"
#include "shell/qt_environment.h"
#include "support/cli_runner.h"
#include "support/golden.h"
#include "support/raster_pictures.h"
#include "support/temp_dir.h"

#include <QCheckBox>
#include <QPrinter>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <regex>

namespace vellora {
namespace {

// Holds what a preview window works on: a card of 85 x 55 with two pages, its setup and a paper
// database. The window is given a pointer into papers, so these members must outlive it, which
// they do for windows made inside a test. dir is declared first and so destroyed last, after the
// database that was opened in its folder.
struct PrintPreviewFixture : ::testing::Test {
    test::TempDir dir;
    Document card;
    CardSetup setup;
    std::optional<PaperDatabase> papers;

    void SetUp() override
    {
        application();
        card.setDefaultPageWidth(85);
        card.setDefaultPageHeight(55);
        card.setPageCount(2);
        // addShape puts shapes on the current page. Both go on page 0 here and page 1 stays empty,
        // which is why the preview counts one side until a test adds a back.
        card.setCurrentPageIndex(0);
        auto band = std::make_unique<RectangleShape>();
        band->setBounds(0, 0, 40, 55);
        // bandCentre finds this colour again in a rendered page: blue 150 is above its limit of
        // 100 and red 30 below its limit of 80. Change the two together.
        band->setFillColor(rgbColor(30, 60, 150));
        band->setUseOutline(false);
        card.addShape(std::move(band));
        auto number = std::make_unique<PolygonText>();
        // The second shape added, so it is child 1 of each card on the sheet. Numbering replaces
        // this text.
        number->setText(u"0000");
        number->setPosition(50, 20);
        card.addShape(std::move(number));
        std::filesystem::copy_file(shippedPaperDatabase(), dir.path() / "data2.EDB");
        // An optional, because the database can only be opened once its copy is in the folder.
        papers.emplace(PaperDatabase::open(dir.path() / "data2.EDB"));
    }

    std::unique_ptr<PrintPreviewWindow> open(const char *format = "Standard 85x55")
    {
        auto window = std::make_unique<PrintPreviewWindow>(card, setup, &*papers, QString::fromLatin1(format),
                                                           PrintPreviewWindow::Options{});
        // Gives the first number in place of a question to the user. It must be set before
        // updatePreview, which builds the numbered cards.
        window->askStartNumber = [] { return std::optional<int>(7); };
        return window;
    }
};

TEST_F(PrintPreviewFixture, BuildsTheSheetWithMarksNumbersAndTheCardMap)
{
    auto window = open();
    ASSERT_FALSE(window->layouts().empty());
    EXPECT_EQ(window->sideCount(), 1);
    auto *print = window->findChild<QPushButton *>(QStringLiteral("btnPrint"));
    ASSERT_NE(print, nullptr);
    EXPECT_FALSE(print->isEnabled()); // nothing built yet
    // Mark type and marks are set before the build, so that updatePreview already draws them.
    window->setMarkType(print::CutMarkType::Type2);
    window->setCutMarks(true);
    window->updatePreview();
    ASSERT_TRUE(window->isBuilt());
    EXPECT_TRUE(print->isEnabled());

    Page &sheet = *window->preview().page(0);
    const auto cards = print::sheetCards(sheet);
    // Two columns of 85 fit the 210 mm width of A4 and five rows of 55 fit its 297 mm height,
    // which makes 10 cards.
    ASSERT_EQ(cards.size(), 10u);
    const auto *last = dynamic_cast<PolygonText *>(cards.back()->child(1));
    ASSERT_NE(last, nullptr);
    // Numbering starts at 7 and goes up by one, so the tenth card has 7 + 9 = 16, without the
    // leading zeros of "0000".
    EXPECT_EQ(last->text(), u"16");
    // Counts only rectangles lying directly on the sheet, which are the Type2 marks, one for each
    // card. The blue bands are rectangles too, but they are children of the cards and so are not
    // counted.
    int frames = 0;
    for (int i = 0; i < sheet.childCount(); ++i)
        frames += dynamic_cast<RectangleShape *>(sheet.child(i)) != nullptr;
    EXPECT_EQ(frames, 10);

    // A click on the map switches the card off on the sheet; a new mark type asks for a rebuild.
    CardMapWidget *map = window->cardMap();
    // The window is never shown, so the map gets a fixed size before its card rectangles are asked
    // for. cardRect counts cards from 1 while enabled() and cards count from 0: card 4 is index 3
    // in both checks.
    map->resize(140, 160);
    QTest::mouseClick(map, Qt::LeftButton, {}, map->cardRect(4).center());
    EXPECT_FALSE(map->enabled()[3]);
    EXPECT_FALSE(cards[3]->isVisible());
    window->setMarkType(print::CutMarkType::Type1);
    EXPECT_FALSE(print->isEnabled());
}

TEST_F(PrintPreviewFixture, PrintedPdfMatchesTheExportedPicture)
{
    auto window = open();
    // The sheet turned to landscape, so the printer's orientation is tested too.
    auto *landscape = window->findChild<QCheckBox *>(QStringLiteral("chbLandscape"));
    ASSERT_NE(landscape, nullptr);
    landscape->setChecked(true);
    ASSERT_TRUE(window->currentLayout()->landscape);
    window->updatePreview();
    ASSERT_TRUE(window->isBuilt());
    // Turned, the sheet is 297 x 210 mm: three columns take 255 and three rows 165.
    EXPECT_EQ(print::sheetCards(*window->preview().page(0)).size(), 9u); // 3 x 3 on A4 landscape

    QPrinter printer(QPrinter::HighResolution);
    // The same 150 dpi as the export below, so both pictures hold about the same detail.
    printer.setResolution(150);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const std::string pdf = dir.file("printed.pdf");
    printer.setOutputFileName(QString::fromStdString(pdf));
    window->printSheets(printer, 0, 0);
    const std::string png = dir.file("export.png");
    window->exportSheet(QString::fromStdString(png), 150);

    const test::CliRun info = test::runProgram("/usr/bin/pdfinfo", {pdf});
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("Pages:           1"), std::string::npos) << info.out;
    std::smatch size;
    // pdfinfo gives the size in points, 72 to the inch: 297 mm is 841.9 and 210 mm is 595.3. Width
    // before height shows that the page really is landscape.
    ASSERT_TRUE(std::regex_search(info.out, size, std::regex(R"(Page size:\s+([\d.]+) x ([\d.]+) pts \(A4\))")))
        << info.out;
    EXPECT_NEAR(std::stod(size[1]), 842, 1);
    EXPECT_NEAR(std::stod(size[2]), 595, 1);

    const Bitmap32 exported = test::loadPng(png);
    // The PDF is scaled to the exact pixel size of the export, since the comparison needs equal
    // pictures and rounding could differ by a pixel. With -singlefile the output is "printed.png",
    // with no page number added.
    const test::CliRun raster = test::runProgram(
        "/usr/bin/pdftoppm", {"-scale-to-x", std::to_string(exported.width()), "-scale-to-y",
                              std::to_string(exported.height()), "-png", "-singlefile", pdf, dir.file("printed")});
    ASSERT_EQ(raster.status, 0) << raster.err;
    const Bitmap32 printed = test::loadPng(dir.file("printed.png"));
    ASSERT_EQ(printed.width(), exported.width());
    // Edges may be smoothed differently in the two pictures, so the mean over the whole page is
    // compared and not single pixels.
    EXPECT_LT(test::meanChannelDifference(printed, exported), 3.0);
}

// The dark-blue band's centre on a rendered page, in pixels.
std::pair<double, double> bandCentre(const Bitmap32 &page)
{
    // Averages the centres of all matching pixels, hence the added 0.5: columns 10 and 11 give
    // (10.5 + 11.5) / 2 = 11. With several bands on the page, the result is the middle of them
    // all, which still moves by the full shift when the sheet moves.
    double sx = 0, sy = 0;
    long n = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const Color32 c = page.pixel(x, y);
            // White paper fails on red and black text fails on blue, so neither pulls the centre.
            if (blueOf(c) > 100 && redOf(c) < 80) {
                sx += x + 0.5;
                sy += y + 0.5;
                ++n;
            }
        }
    // With no match both values are -1, which also avoids dividing by zero. Callers can tell it
    // from a real centre, which is at least 0.5.
    return {n ? sx / double(n) : -1, n ? sy / double(n) : -1};
}

TEST_F(PrintPreviewFixture, BacksBehindFrontsAreRememberedPerLayoutAndOutlinedButNeverPrinted)
{
    // A shape on the second page gives the card a back, so sideCount becomes 2.
    card.setCurrentPageIndex(1);
    auto mark = std::make_unique<RectangleShape>();
    mark->setBounds(0, 0, 10, 10);
    card.addShape(std::move(mark));
    PrinterSettings printer;
    PrintPreviewWindow::Options options;
    // The window writes through this pointer, so printer is declared before the window and
    // outlives it.
    options.printer = &printer;
    PrintPreviewWindow window(card, setup, &*papers, QStringLiteral("Standard 85x55"), options);
    window.askStartNumber = [] { return std::optional<int>(1); };
    ASSERT_EQ(window.sideCount(), 2);
    const std::int64_t id = window.currentLayout()->id;
    window.setBacksBehindFronts(true, 1);
    // The choice reaches the settings at once, before a build, under the id of the current layout.
    EXPECT_EQ(printer.backsBehindFronts, (std::map<std::int64_t, std::int32_t>{{id, 1}}));
    // Outlines of the backs are shown in duplex only; switching it off further down removes them.
    window.setDuplex(true);
    window.updatePreview();
    ASSERT_TRUE(window.isBuilt());
    // Behind their fronts, the outlines of the backs fall on the front cards.
    const auto outlines = window.backOutlines();
    const auto fronts = print::sheetCards(*window.preview().page(0));
    ASSERT_EQ(outlines.size(), fronts.size());
    for (std::size_t i = 0; i < outlines.size(); ++i) {
        EXPECT_NEAR(outlines[i].left, fronts[i]->docLeft(), 0.01);
        EXPECT_NEAR(outlines[i].top, fronts[i]->docTop(), 0.01);
    }
    // The outlines are shapes on the front sheet itself, known by the name "bko", so they can be
    // counted among its children.
    int drawn = 0;
    for (int i = 0; i < window.preview().page(0)->childCount(); ++i)
        drawn += window.preview().page(0)->child(i)->name() == "bko";
    EXPECT_EQ(drawn, int(outlines.size()));
    // An export leaves them out and puts them back.
    window.exportSheet(QString::fromStdString(dir.file("front.png")), 100);
    const Bitmap32 exported = test::loadPng(dir.file("front.png"));
    // Counts pixels of a light blue: red from 101 to 229 with blue above 230. The band has blue
    // 150 and white has red 255, so neither is taken for an outline.
    long outlinePixels = 0;
    for (int y = 0; y < exported.height(); ++y)
        for (int x = 0; x < exported.width(); ++x)
            outlinePixels += exported.pixel(x, y) != 0xFFFFFFFFu && redOf(exported.pixel(x, y)) > 100 &&
                             blueOf(exported.pixel(x, y)) > 230 && redOf(exported.pixel(x, y)) < 230;
    EXPECT_EQ(outlinePixels, 0);
    window.setDuplex(false);
    // No updatePreview in between: setDuplex itself takes the outlines off the built sheet.
    drawn = 0;
    for (int i = 0; i < window.preview().page(0)->childCount(); ++i)
        drawn += window.preview().page(0)->child(i)->name() == "bko";
    EXPECT_EQ(drawn, 0);

    // Switched off, the layout is forgotten and the back sheet follows its back margins.
    window.setBacksBehindFronts(false, 0);
    // The entry is erased, not kept with the value 0.
    EXPECT_TRUE(printer.backsBehindFronts.empty());
}

TEST_F(PrintPreviewFixture, APrinterCalibrationMovesThePrintedSheet)
{
    PrinterSettings settings;
    PrintPreviewWindow::Options options;
    options.printer = &settings;
    PrintPreviewWindow window(card, setup, &*papers, QStringLiteral("Standard 85x55"), options);
    window.askStartNumber = [] { return std::optional<int>(1); };
    window.updatePreview();
    ASSERT_TRUE(window.isBuilt());
    // Prints the built sheet to a PDF, renders it at 150 dpi and returns the centre of the bands.
    // The name serves for both files, so each call needs its own.
    const auto printTo = [&](const std::string &name) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setResolution(150);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(dir.file(name + ".pdf")));
        window.printSheets(printer, 0, 0);
        const test::CliRun raster = test::runProgram(
            "/usr/bin/pdftoppm", {"-r", "150", "-png", "-singlefile", dir.file(name + ".pdf"), dir.file(name)});
        EXPECT_EQ(raster.status, 0) << raster.err;
        return bandCentre(test::loadPng(dir.file(name + ".png")));
    };
    const auto plain = printTo("plain");
    QPrinter probe(QPrinter::HighResolution);
    probe.setOutputFormat(QPrinter::PdfFormat);
    // Calibrations are looked up by printer name, so the key is the name a printer in PDF mode
    // reports. The first pair shifts fronts and the second backs. The entry is added after the
    // build, so it must be read when printing.
    settings.calibrations[probe.printerName().toStdString()] = {{3, -2}, {0, 0}, 1};
    const auto moved = printTo("moved");
    // Pixels per millimetre at 150 dpi, about 5.9. The shift of 3 right and 2 up is thus about
    // 17.7 and -11.8 pixels, as y grows downwards.
    const double pxPerMm = 150 / 25.4;
    EXPECT_NEAR(moved.first - plain.first, 3 * pxPerMm, 1.0);
    EXPECT_NEAR(moved.second - plain.second, -2 * pxPerMm, 1.0);
}

// "Print current page" goes through the same calibration as the sheets: each card side
// takes its own shift, and a printer without an entry prints unshifted.
TEST_F(PrintPreviewFixture, PrintingTheCurrentPageIsCalibratedForItsSide)
{
    // A mark well inside each side, so no shift pushes it off the paper.
    Document sides;
    sides.setDefaultPageWidth(85);
    sides.setDefaultPageHeight(55);
    sides.setPageCount(2);
    for (int page = 0; page < 2; ++page) {
        sides.setCurrentPageIndex(page);
        auto mark = std::make_unique<RectangleShape>();
        // Even the largest shift used here, 6 mm, fits: the marks keep at least 30 free at the
        // sides, 20 above and 23 below.
        mark->setBounds(page == 0 ? 30 : 45, 20, 10, 12);
        mark->setFillColor(rgbColor(30, 60, 150));
        mark->setUseOutline(false);
        sides.addShape(std::move(mark));
    }
    // The page to print is passed as an index, so page 1 is printed while page 0 stays current.
    sides.setCurrentPageIndex(0);

    PrinterSettings settings;
    const auto printTo = [&](const std::string &name, int index, const PrinterSettings *with) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setResolution(150);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(dir.file(name + ".pdf")));
        printPageOn(printer, sides, index, with);
        const test::CliRun raster = test::runProgram(
            "/usr/bin/pdftoppm", {"-r", "150", "-png", "-singlefile", dir.file(name + ".pdf"), dir.file(name)});
        EXPECT_EQ(raster.status, 0) << raster.err;
        return bandCentre(test::loadPng(dir.file(name + ".png")));
    };
    QPrinter probe(QPrinter::HighResolution);
    probe.setOutputFormat(QPrinter::PdfFormat);
    // A decoy: if its 6 mm were taken by mistake, the mark would move some 35 pixels, far beyond
    // the half pixel allowed below.
    settings.calibrations["another printer"] = {{-6, 6}, {-6, 6}, 1};
    const double pxPerMm = 150 / 25.4;
    struct Case {
        int page;
        DocPoint shift;
    };
    // The two shifts have opposite signs on both axes, so taking the wrong side's shift cannot
    // pass.
    const DocPoint front{3, -2}, backShift{-1.5f, 4};
    for (const Case &c : {Case{0, front}, Case{1, backShift}}) {
        SCOPED_TRACE(testing::Message() << "page " << c.page);
        const auto plain = printTo("plain", c.page, nullptr);
        // Without a mark on the page every centre would be -1 and the comparisons of unshifted
        // prints would pass on nothing.
        ASSERT_GT(plain.first, 0);
        // The second pass still holds the entry made by the first. Erasing a key that is not there
        // does nothing.
        settings.calibrations.erase(probe.printerName().toStdString());
        const auto other = printTo("other", c.page, &settings);
        EXPECT_NEAR(other.first, plain.first, 0.5);
        EXPECT_NEAR(other.second, plain.second, 0.5);
        settings.calibrations[probe.printerName().toStdString()] = {front, backShift, 1};
        const auto moved = printTo("moved", c.page, &settings);
        EXPECT_NEAR(moved.first - plain.first, c.shift.x * pxPerMm, 1.0);
        EXPECT_NEAR(moved.second - plain.second, c.shift.y * pxPerMm, 1.0);
    }
}

} // namespace
} // namespace vellora
