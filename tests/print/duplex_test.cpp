#include "print/calibration.h"
#include "print/duplex.h"
#include "print/paper_database.h"
#include "print/sheet_layout.h"

#include "base/error.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vellora;
using namespace vellora::print;

namespace {

DocPoint centre(const SheetGrid &g, int i)
{
    const DocPoint p = g.cards[std::size_t(i)];
    return {p.x + g.cardWidth / 2, p.y + g.cardHeight / 2};
}

} // namespace

// Every layout of the shipped database, in both orientations and over both edges: the
// centre of back card n, turned over, lands on the centre of front card n.
TEST(DuplexRegistration, BackCentresLieOnFrontCentresForEveryShippedLayout)
{
    PaperDatabase paper = PaperDatabase::open(VELLORA_PAPER_DATABASE_BUILT);
    int checked = 0;
    for (const std::string &vendor : paper.vendors())
        for (const PaperFormat &format : paper.formats(vendor))
            for (PaperLayout layout : paper.layouts(format.name)) {
                for (bool landscape : {false, true})
                    for (FlipEdge edge : {FlipEdge::Long, FlipEdge::Short})
                        for (float bleed : {0.0f, 2.0f}) {
                            layout.landscape = landscape;
                            SCOPED_TRACE(layout.name + (landscape ? " landscape" : " portrait") +
                                         (edge == FlipEdge::Long ? " long" : " short"));
                            const float w = float(layout.cardWidth) + 2 * bleed;
                            const float h = float(layout.cardHeight) + 2 * bleed;
                            SheetGrid front;
                            try {
                                front = computeSheetGrid(layout, 0, w, h, bleed);
                            } catch (const PaperError &) {
                                continue; // a layout the preview refuses too
                            }
                            const SheetGrid back = backBehindFront(front, edge);
                            ASSERT_EQ(back.cards.size(), front.cards.size());
                            for (std::size_t i = 0; i < front.cards.size(); ++i) {
                                const DocPoint turned = flipPoint(centre(back, int(i)), back.paper, edge);
                                const DocPoint f = centre(front, int(i));
                                ASSERT_NEAR(turned.x, f.x, 0.1) << "card " << i + 1;
                                ASSERT_NEAR(turned.y, f.y, 0.1) << "card " << i + 1;
                            }
                            ++checked;
                        }
            }
    EXPECT_GT(checked, 8);
}

TEST(DuplexRegistration, FlipAxisFollowsTheLongEdgeOfTheSheet)
{
    struct Case {
        SheetSize paper;
        FlipEdge edge;
        DocPoint expected; // where (10, 20) lands
    };
    const Case cases[] = {
        {{210, 297}, FlipEdge::Long, {200, 20}},  // portrait, long: left and right swap
        {{210, 297}, FlipEdge::Short, {10, 277}}, // portrait, short: top and bottom swap
        {{297, 210}, FlipEdge::Long, {10, 190}},  // landscape, long edge is horizontal
        {{297, 210}, FlipEdge::Short, {287, 20}},
    };
    for (const Case &c : cases) {
        const DocPoint p = flipPoint({10, 20}, c.paper, c.edge);
        EXPECT_FLOAT_EQ(p.x, c.expected.x);
        EXPECT_FLOAT_EQ(p.y, c.expected.y);
        const DocPoint back = flipPoint(p, c.paper, c.edge);
        EXPECT_FLOAT_EQ(back.x, 10);
        EXPECT_FLOAT_EQ(back.y, 20);
    }
    EXPECT_EQ(parseFlipEdge("long"), FlipEdge::Long);
    EXPECT_EQ(parseFlipEdge("short"), FlipEdge::Short);
    EXPECT_FALSE(parseFlipEdge("Long").has_value());
    EXPECT_FALSE(parseFlipEdge("").has_value());
}

// With the option off, a layout whose back margins differ from its front ones keeps its
// stored back margins; with it on, the back follows the front.
TEST(DuplexRegistration, OptionOffKeepsTheStoredBackMargins)
{
    PaperLayout layout;
    layout.name = "skewed";
    layout.paper = "A4";
    layout.cardWidth = 85;
    layout.cardHeight = 55;
    layout.marginLeft = std::int64_t(15 * kPaperUnitsPerMm);
    layout.marginTop = std::int64_t(10 * kPaperUnitsPerMm);
    layout.backLeft = std::int64_t(22 * kPaperUnitsPerMm);
    layout.backTop = std::int64_t(13 * kPaperUnitsPerMm);
    const SheetGrid storedBack = computeSheetGrid(layout, 1, 85, 55, 0);
    EXPECT_FLOAT_EQ(storedBack.cards[0].x, 22);
    EXPECT_FLOAT_EQ(storedBack.cards[0].y, 13);

    const SheetGrid front = computeSheetGrid(layout, 0, 85, 55, 0);
    const SheetGrid behind = backBehindFront(front, FlipEdge::Long);
    // Card 1 sits top left on the front, so its back is top right: 210 - 15 - 85.
    EXPECT_FLOAT_EQ(behind.cards[0].x, 110);
    EXPECT_FLOAT_EQ(behind.cards[0].y, 10);
    EXPECT_EQ(behind.columns, front.columns);
    EXPECT_EQ(behind.rows, front.rows);
}

TEST(PrinterCalibration, RefusesOffsetsAndScalesOutOfRange)
{
    EXPECT_FALSE(offsetProblem({10, -10}).has_value());
    EXPECT_TRUE(offsetProblem({10.01f, 0}).has_value());
    EXPECT_TRUE(offsetProblem({0, -12}).has_value());
    EXPECT_TRUE(offsetProblem({NAN, 0}).has_value());
    EXPECT_FALSE(scaleProblem(1.02).has_value());
    EXPECT_FALSE(scaleProblem(0.98).has_value());
    EXPECT_TRUE(scaleProblem(1.021).has_value());
    EXPECT_TRUE(scaleProblem(0.97).has_value());
    EXPECT_TRUE(scaleProblem(INFINITY).has_value());
    EXPECT_NE(offsetProblem({11, 0})->find("more than 10.00 mm"), std::string::npos);

    EXPECT_EQ(parseOffset("1.5,-0.25"), (DocPoint{1.5f, -0.25f}));
    EXPECT_EQ(parseOffset(" 0 , +2 "), (DocPoint{0, 2}));
    for (const char *bad : {"", "1", "1;2", "a,b", "1,2,3", "11,0", "0,-10.5", "nan,0"})
        EXPECT_THROW((void)parseOffset(bad), Error) << bad;

    // The crosshair printed 20 mm from the edges and read at 21.5 and 19 comes back by -1.5, +1.
    EXPECT_EQ(offsetFromReading(21.5, 19), (DocPoint{-1.5f, 1}));
    EXPECT_DOUBLE_EQ(scaleFromReading(150), 1);
    EXPECT_NEAR(scaleFromReading(148.5), 150 / 148.5, 1e-12);
}

TEST(PrinterCalibration, MovesAndScalesEverythingOnASheet)
{
    SheetPicture picture;
    picture.cards.push_back({0, {10, 20, 95, 75}});
    picture.lines.push_back({{5, 5}, {5, 15}, 0.1f, rgbColor(0, 0, 0)});
    picture.frames.push_back({{1, 2, 3, 4}, 0.1f, rgbColor(0, 0, 0)});
    SheetPicture moved = picture;
    applyCalibration(moved, {1.5f, -2});
    EXPECT_FLOAT_EQ(moved.cards[0].box.left, 11.5f);
    EXPECT_FLOAT_EQ(moved.cards[0].box.bottom, 73);
    EXPECT_FLOAT_EQ(moved.lines[0].to.x, 6.5f);
    EXPECT_FLOAT_EQ(moved.lines[0].to.y, 13);
    EXPECT_FLOAT_EQ(moved.frames[0].rect.top, 0);
    SheetPicture scaled = picture;
    applyCalibration(scaled, {0, 0}, 1.01);
    EXPECT_FLOAT_EQ(scaled.cards[0].box.right, 95.95f);
    EXPECT_FLOAT_EQ(scaled.cards[0].box.width(), 85.85f);
}

// A printer takes pixels of its printable area: the matrix there must land every point
// where the sheet correction puts it on the paper, for each side and any margin.
TEST(PrinterCalibration, PrinterPixelsLandWhereTheSheetCorrectionPutsThem)
{
    const PrinterCalibration c{{1.5f, -2}, {-0.75f, 3}, 1.01};
    struct Case {
        int side;
        double pxPerMm;
        DocPoint origin; // printable area's corner in device pixels
        DocPoint expectedShift;
    };
    const Case cases[] = {
        {0, 600 / 25.4, {0, 0}, c.front},
        {1, 600 / 25.4, {0, 0}, c.back},
        {0, 300 / 25.4, {50, 71}, c.front},
        {1, 150 / 25.4, {25, 12}, c.back},
        {2, 300 / 25.4, {50, 71}, c.front}, // sides alternate through a job
        {3, 300 / 25.4, {50, 71}, c.back},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(testing::Message() << "side " << k.side << " at " << k.pxPerMm);
        const AffineTransform::Matrix m = calibrationMatrix(c, k.side, k.pxPerMm, k.origin);
        EXPECT_EQ(m.m12, 0);
        EXPECT_EQ(m.m21, 0);
        for (const DocPoint paper : {DocPoint{0, 0}, DocPoint{20, 20}, DocPoint{105, 148.5f}, DocPoint{210, 297}}) {
            SheetPicture picture;
            picture.lines.push_back({paper, paper, 0.1f, rgbColor(0, 0, 0)});
            applyCalibration(picture, k.expectedShift, c.scale);
            const DocPoint want = picture.lines[0].from;
            // The point in printable-area pixels, through the matrix, back on the paper.
            const double qx = paper.x * k.pxPerMm - k.origin.x, qy = paper.y * k.pxPerMm - k.origin.y;
            const double px = m.m11 * qx + m.dx + k.origin.x, py = m.m22 * qy + m.dy + k.origin.y;
            EXPECT_NEAR(px / k.pxPerMm, want.x, 1e-4);
            EXPECT_NEAR(py / k.pxPerMm, want.y, 1e-4);
        }
    }
    // No calibration: the pixels go through untouched.
    const AffineTransform::Matrix none = calibrationMatrix({}, 1, 600 / 25.4, {50, 71});
    EXPECT_EQ(none, AffineTransform::Matrix{});
}

TEST(PrinterCalibration, SheetHasCrosshairsOnBothSides)
{
    for (int side : {0, 1}) {
        const SheetPicture sheet = calibrationSheet({210, 297}, side, 11.811f);
        EXPECT_FLOAT_EQ(sheet.width, 210);
        bool centre = false, farCorner = false;
        for (const SheetPicture::Line &l : sheet.lines) {
            centre |= l.from == DocPoint{12, 20} && l.to == DocPoint{28, 20};
            farCorner |= l.from == DocPoint{182, 277} && l.to == DocPoint{198, 277};
            EXPECT_GE(std::min(l.from.x, l.to.x), 0);
            EXPECT_LE(std::max(l.from.x, l.to.x), 210);
        }
        EXPECT_TRUE(centre);
        EXPECT_TRUE(farCorner);
    }
}
