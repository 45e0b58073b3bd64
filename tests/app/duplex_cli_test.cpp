/*
 * Checks two-sided printing by measuring the printed result. A card with a grid of black squares
 * on both sides is laid out by the command line, the PDF is turned into pictures by pdftoppm, and
 * the squares are found again as blobs whose centres and areas are compared. Backs are mirrored
 * first when they are to be held against their fronts. The same pictures serve to check side
 * offsets and the calibration sheet, and each test keeps its files and configuration in its own
 * temporary folder.
 */
#include "support/cli_runner.h"
#include "support/files.h"
#include "support/golden.h"
#include "support/raster_pictures.h"
#include "support/temp_dir.h"

#include "gfx/color32.h"
#include "model/document.h"
#include "model/vlx_file.h"
#include "shapes/polygon_shape_kinds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace vellora {
namespace {

namespace fs = std::filesystem;
using test::CliRun;
using test::runCli;
using test::runProgram;

constexpr float kCardW = 80, kCardH = 50; // off the 85 x 55 the layout is centred for
// About 11.81; it must agree with the 300 dpi that rasterise() asks for, since it converts
// millimetres to positions in those pictures.
constexpr double kPxPerMm = 300 / 25.4;

struct Mark {
    double x, y; // centre, pixels
    // Counted in pixels; it tells marks of different sizes apart.
    int area;
};

// A card whose back is a grid of marks, each of its own size, placed so that turned over
// the long edge each lies exactly behind its front mark.
std::string writeMarkCard(const test::TempDir &dir)
{
    Document doc;
    doc.setDefaultPageWidth(kCardW);
    doc.setDefaultPageHeight(kCardH);
    doc.setPageCount(2);
    for (int side = 0; side < 2; ++side) {
        // addShape() takes no page, so the side has to be made current before its marks are added.
        doc.setCurrentPageIndex(side);
        for (int i = 0; i < 5; ++i)
            for (int j = 0; j < 4; ++j) {
                // i + 5 * j runs from 0 to 19, so sizes go from 1.2 to 5.95 mm without repeats.
                // The steps of 13 and 10 mm exceed the largest size, which keeps the marks from
                // touching and merging into one blob.
                const float size = 1.2f + 0.25f * float(i + 5 * j);
                const float u = 6 + 13 * float(i), v = 5 + 10 * float(j);
                auto mark = std::make_unique<RectangleShape>();
                // The back's left edge is measured from the other side of the card. The first mark
                // spans 6 to 7.2 mm on the front and 72.8 to 74 mm on the back; turned over, 80 -
                // 74 gives 6 again.
                mark->setBounds(side == 0 ? u : kCardW - u - size, v, size, size);
                mark->setFillColor(rgbColor(0, 0, 0));
                mark->setUseOutline(false);
                doc.addShape(std::move(mark));
            }
    }
    const std::string path = dir.file("marks.vlx");
    saveVlxFile(doc, path);
    return path;
}

// The dark blobs of a page, found by flood fill.
std::vector<Mark> findMarks(const Bitmap32 &page, bool mirror)
{
    const int w = page.width(), h = page.height();
    std::vector<std::uint8_t> seen(std::size_t(w) * std::size_t(h), 0);
    const auto dark = [&](int x, int y) {
        const Color32 c = page.pixel(x, y);
        // 384 is three times 128, so a pixel counts as dark when its channels average below half;
        // softened edge pixels fall on one side or the other.
        return redOf(c) + greenOf(c) + blueOf(c) < 384;
    };
    std::vector<Mark> marks;
    std::vector<std::pair<int, int>> stack;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (seen[std::size_t(y) * w + x] || !dark(x, y))
                continue;
            double sx = 0, sy = 0;
            int n = 0;
            stack.push_back({x, y});
            // Pixels are flagged when pushed, not when popped; otherwise one could be pushed by
            // several neighbours and counted more than once in the area and centre.
            seen[std::size_t(y) * w + x] = 1;
            while (!stack.empty()) {
                const auto [px, py] = stack.back();
                stack.pop_back();
                // Half a pixel is added to use pixel centres: a blob of the single pixel x = 3 has
                // its centre at 3.5.
                sx += px + 0.5;
                sy += py + 0.5;
                ++n;
                for (const auto &[dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                    const int qx = px + dx, qy = py + dy;
                    // The range tests must come first, because they guard the index into seen and
                    // the pixel read in dark().
                    if (qx < 0 || qy < 0 || qx >= w || qy >= h || seen[std::size_t(qy) * w + qx] || !dark(qx, qy))
                        continue;
                    seen[std::size_t(qy) * w + qx] = 1;
                    stack.push_back({qx, qy});
                }
            }
            // Mirroring assumes a page 210 mm wide, about 2480.3 pixels, so a centre at x = 100
            // becomes 2380.3. The height is unchanged.
            const double cx = sx / n;
            // The page turned over its long (vertical) edge: x runs from the other side.
            marks.push_back({mirror ? 210 * kPxPerMm - cx : cx, sy / n, n});
        }
    return marks;
}

// Loads at most two pages, by the numbers pdftoppm appends to the stem. A missing page only
// shortens the result, so callers check the size before indexing. Stems must differ within a
// folder, or a picture left by an earlier call could be taken for a new page.
std::vector<Bitmap32> rasterise(const test::TempDir &dir, const std::string &pdf, const std::string &stem)
{
    const CliRun run = runProgram("/usr/bin/pdftoppm", {"-r", "300", "-png", pdf, dir.file(stem)});
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<Bitmap32> pages;
    for (const char *suffix : {"-1.png", "-2.png"})
        if (fs::exists(dir.file(stem + suffix)))
            pages.push_back(test::loadPng(dir.file(stem + suffix)));
    return pages;
}

// Every mark of `a` has its own mark in `b` of the same size within `tolerance` pixels,
// after `b` is moved by (dx, dy) pixels.
void expectMarksMatch(const std::vector<Mark> &a, const std::vector<Mark> &b, double dx, double dy, double tolerance)
{
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_EQ(a.size(), b.size());
    for (const Mark &m : a) {
        const Mark *best = nullptr;
        double bestDistance = 1e9;
        for (const Mark &o : b) {
            // dx and dy say how far b's marks are expected to lie from a's, so they are subtracted
            // before measuring.
            const double d = std::hypot(o.x - dx - m.x, o.y - dy - m.y);
            if (d < bestDistance) {
                bestDistance = d;
                best = &o;
            }
        }
        ASSERT_NE(best, nullptr);
        EXPECT_LE(bestDistance, tolerance) << "mark at " << m.x << ',' << m.y;
        // The allowance grows with the mark: the smallest, about 14 pixels square or 200 in area,
        // may differ by about 48 pixels, and the fixed 8 covers rounding at its edges.
        EXPECT_NEAR(best->area, m.area, 0.2 * m.area + 8) << "mark at " << m.x << ',' << m.y;
    }
}

TEST(DuplexCli, BacksTurnedOverTheLongEdgeLieOnTheirFrontsWithinOnePixel)
{
    test::TempDir dir;
    // Points the configuration folder into the temporary one, so the user's own settings do not
    // affect the layout.
    const test::Environment env{{"XDG_CONFIG_HOME", dir.file("config")}};
    const std::string card = writeMarkCard(dir);
    const std::string pdf = dir.file("duplex.pdf");
    // Cut marks are set to 0 because findMarks() would count dark lines on the sheet as marks.
    const CliRun run = runCli({"sheet", card, "--layout", "A4 2x5 centred", "--side", "both", "--flip", "long",
                               "--cut-marks", "0", "-o", pdf},
                              env);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<Bitmap32> pages = rasterise(dir, pdf, "duplex");
    ASSERT_EQ(pages.size(), 2u);
    const std::vector<Mark> front = findMarks(pages[0], false), back = findMarks(pages[1], true);
    // Ten cards of 20 marks each; a merged, split or stray blob would change the count.
    ASSERT_EQ(front.size(), 10u * 20u);
    expectMarksMatch(front, back, 0, 0, 1.0);

    // The layout's stored back margins put the backs elsewhere for this card size: the
    // check above would fail without --flip.
    const std::string plain = dir.file("plain.pdf");
    ASSERT_EQ(
        runCli({"sheet", card, "--layout", "A4 2x5 centred", "--side", "both", "--cut-marks", "0", "-o", plain}, env)
            .status,
        0);
    const std::vector<Bitmap32> plainPages = rasterise(dir, plain, "plain");
    ASSERT_EQ(plainPages.size(), 2u);
    const std::vector<Mark> stored = findMarks(plainPages[1], true);
    ASSERT_EQ(stored.size(), back.size());
    double worst = 0;
    for (const Mark &m : front) {
        double nearest = 1e9;
        for (const Mark &o : stored)
            nearest = std::min(nearest, std::hypot(o.x - m.x, o.y - m.y));
        // Keeps the largest of the nearest distances, so a single front mark without a back mark
        // within 5 pixels, about 0.4 mm, is enough to show the difference.
        worst = std::max(worst, nearest);
    }
    EXPECT_GT(worst, 5.0);
}

TEST(DuplexCli, OffsetsMoveEachSideByTheGivenMillimetres)
{
    test::TempDir dir;
    const test::Environment env{{"XDG_CONFIG_HOME", dir.file("config")}};
    const std::string card = writeMarkCard(dir);
    const std::string plain = dir.file("plain.pdf"), moved = dir.file("moved.pdf");
    // The shared arguments end in -o, so the output path must be the first thing appended to each
    // copy.
    const std::vector<std::string> base = {
        "sheet", card, "--layout", "A4 2x5 centred", "--side", "both", "--flip", "long", "--cut-marks", "0", "-o"};
    std::vector<std::string> a = base, b = base;
    a.push_back(plain);
    b.push_back(moved);
    for (const char *o : {"--offset-front", "2,3", "--offset-back", "-1.5,0.5"})
        b.push_back(o);
    ASSERT_EQ(runCli(a, env).status, 0);
    const CliRun run = runCli(b, env);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<Bitmap32> p = rasterise(dir, plain, "plain"), m = rasterise(dir, moved, "moved");
    ASSERT_EQ(p.size(), 2u);
    ASSERT_EQ(m.size(), 2u);
    // Marks that a shift pushes off the paper are not compared: none of these is near an edge.
    expectMarksMatch(findMarks(p[0], false), findMarks(m[0], false), 2 * kPxPerMm, 3 * kPxPerMm, 1.0);
    // Neither back is mirrored, as both are seen from the same side: -1.5 mm is about 17.7 pixels
    // to the left and 0.5 mm about 5.9 down.
    expectMarksMatch(findMarks(p[1], false), findMarks(m[1], false), -1.5 * kPxPerMm, 0.5 * kPxPerMm, 1.0);
}

TEST(DuplexCli, CalibrationSheetAndRefusedValues)
{
    test::TempDir dir;
    const test::Environment env{{"XDG_CONFIG_HOME", dir.file("config")}};
    const std::string pdf = dir.file("calibrate.pdf");
    const CliRun run = runCli({"calibrate", "--paper", "Letter", "-o", pdf}, env);
    ASSERT_EQ(run.status, 0) << run.err;
    const CliRun info = runProgram("/usr/bin/pdfinfo", {pdf});
    EXPECT_NE(info.out.find("Pages:           2"), std::string::npos) << info.out;
    // Letter paper is 8.5 x 11 inches, at 72 points to the inch.
    EXPECT_NE(info.out.find("612 x 792 pts (letter)"), std::string::npos) << info.out;
    // The front's first crosshair centre lies 20 mm from the left and top edges.
    const std::vector<Bitmap32> pages = rasterise(dir, pdf, "cal");
    ASSERT_EQ(pages.size(), 2u);
    // Takes the lowest red value in a 5 x 5 window, so a thin line is still found when rounding
    // puts it a pixel or two away.
    const auto darkest = [&](int x, int y) {
        std::uint32_t low = 255;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                low = std::min(low, redOf(pages[0].pixel(x + dx, y + dy)));
        return low;
    };
    // 20 mm is 236.2 pixels, rounded to 236. The probes at 40 pixels lie about 3.4 mm from the
    // centre, along each arm and then diagonally between them.
    const int c = int(std::lround(20 * kPxPerMm));
    EXPECT_LT(darkest(c + 40, c), 128); // the arms of the cross
    EXPECT_LT(darkest(c, c + 40), 128);
    EXPECT_GT(darkest(c + 40, c + 40), 200); // and nothing between them

    const std::string card = writeMarkCard(dir);
    // Each command has one unacceptable value: an offset too large, a wrong separator, an unknown
    // flip or paper, or an output name that is not a PDF. The failure message reads args[3] and
    // args[4], so an entry needs at least five arguments.
    const std::vector<std::vector<std::string>> refused = {
        {"sheet", card, "--layout", "A4 2x5 centred", "--offset-front", "10.5,0", "-o", dir.file("a.pdf")},
        {"sheet", card, "--layout", "A4 2x5 centred", "--offset-back", "1;2", "-o", dir.file("a.pdf")},
        {"sheet", card, "--layout", "A4 2x5 centred", "--flip", "sideways", "-o", dir.file("a.pdf")},
        {"calibrate", "--paper", "B5", "-o", dir.file("a.pdf")},
        {"calibrate", "--paper", "A4", "--offset-front", "0,-11", "-o", dir.file("a.pdf")},
        {"calibrate", "--paper", "A4", "-o", dir.file("a.png")},
    };
    for (const auto &args : refused) {
        const CliRun bad = runCli(args, env);
        EXPECT_EQ(bad.status, 1) << args[3] << ' ' << args[4];
        EXPECT_FALSE(bad.err.empty());
    }
    // The refused commands share these output names, so a file left by even one of them fails the
    // test.
    EXPECT_FALSE(fs::exists(dir.file("a.pdf")));
    EXPECT_FALSE(fs::exists(dir.file("a.png")));
}

} // namespace
} // namespace vellora
