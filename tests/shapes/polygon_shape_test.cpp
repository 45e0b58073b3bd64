/*
 * Checks polygon shapes at three levels: the contours they generate or store, the pixels and
 * regions those contours produce, and the properties saved to XML or recorded for undo. Generated
 * kinds are rebuilt explicitly before their contours are read, while plain polygons have points
 * added by hand after storing is switched on. Drawing tests share one padded render helper, so a
 * local point p in millimetres is found at pixel (pad + p) * scale. Many expected numbers follow
 * from the default box of 40 x 30 mm.
 */
#include "shapes/polygon_shape_kinds.h"

#include "model/document.h"
#include "model/xml.h"
#include "support/shape_test_host.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vellora {
namespace {

// Draws the shape unrotated into a transparent bitmap of `scale` pixels per millimetre
// showing the local rectangle from (-pad, -pad).
Bitmap32 render(Shape &shape, float scale, float pad = 2)
{
    // The padding leaves room for outlines that reach beyond the box. A 40 mm shape at 4 pixels
    // per millimetre gives (40 + 4) * 4 = 176 columns.
    const int w = int(std::lround((shape.docWidth() + 2 * pad) * scale));
    const int h = int(std::lround((shape.docHeight() + 2 * pad) * scale));
    Bitmap32 bitmap(w, h);
    bitmap.clear(0);
    RenderInfo info;
    info.device = dtPrinter;
    info.dpm = scale;
    shape.drawTo(bitmap, {-pad, -pad, shape.docWidth() + pad, shape.docHeight() + pad}, true, info);
    return bitmap;
}

std::uint8_t alphaOf(Color32 c) { return std::uint8_t(c >> 24); }

TEST(QuarterArcTest, SegmentCountsFollowTheTableAndAreCapped)
{
    // The counts are points, one more than the segments. They do not simply grow with the
    // argument: they drop from 4 to 3 at 7 and from 21 to 11 at 100. Infinity gets the cap, while
    // NaN and negative values fall back to a single segment.
    const struct {
        double a;
        std::size_t points;
    } cases[] = {{0.5, 2},
                 {0.6, 3},
                 {2.9, 3},
                 {3, 4},
                 {6.9, 4},
                 {7, 3},
                 {99, 21},
                 {100, 11},
                 {1e7, kMaxQuarterSegments + 1},
                 {INFINITY, kMaxQuarterSegments + 1},
                 {NAN, 2},
                 {-4, 2}};
    for (const auto &c : cases) {
        const auto table = quarterArc(c.a);
        EXPECT_EQ(table.size(), c.points) << c.a;
        // The end points must be exact, so that neighbouring quarters and straight edges meet
        // without a gap.
        EXPECT_EQ(table.front(), (DocPoint{1, 0}));
        EXPECT_EQ(table.back(), (DocPoint{0, 1}));
    }
}

TEST(PolygonKindsTest, GeneratedGeometry)
{
    EllipseShape ellipse;
    ellipse.rebuildPolygons();
    ASSERT_EQ(ellipse.contours().size(), 1u);
    // Four quarters of 40 segments share their end points, giving 160 points instead of 164. Index
    // 40 is thus the start of the second quarter, at the bottom because y grows downwards.
    EXPECT_EQ(ellipse.contours()[0].size(), 160u) << "n = 40 at one pixel per millimetre";
    EXPECT_EQ(ellipse.contours()[0][0], (DocPoint{40, 15}));
    EXPECT_EQ(ellipse.contours()[0][40], (DocPoint{20, 30}));

    RectangleShape rect;
    rect.rebuildPolygons();
    // The first point is not repeated at the end of a contour.
    EXPECT_EQ(rect.contours()[0], (Contour{{0, 0}, {0, 30}, {40, 30}, {40, 0}}));
    TriangleShape tri;
    tri.rebuildPolygons();
    EXPECT_EQ(tri.contours()[0], (Contour{{0, 30}, {40, 30}, {20, 0}}));
}

TEST(PolygonKindsTest, StarReachesBeyondItsBoxAndMarginsCoverIt)
{
    StarShape star;
    star.rebuildPolygons();
    ASSERT_EQ(star.contours()[0].size(), 10u);
    const DocRect b = star.pointsBounds();
    // The tips lie 20 mm, half the width, from the centre (20, 15). The top is 15 - 20 = -5, the
    // bottom 15 + 20 * cos 36° = 31.18 and the left 20 - 20 * sin 72° = 0.98.
    EXPECT_NEAR(b.top, -5, 1e-4);
    EXPECT_NEAR(b.bottom, 31.18, 0.01);
    EXPECT_NEAR(b.left, 0.98, 0.01);
    star.refresh();
    EXPECT_NEAR(star.effectiveMargins().top, 5.5, 1e-4) << "overflow plus the outline allowance";
    // The bottom overflow of 1.18 mm plus the same 0.5 mm allowance.
    EXPECT_NEAR(star.effectiveMargins().bottom, 1.68, 0.01);

    const struct {
        float points;
        std::size_t count;
    } rounding[] = {{4.5f, 8}, {5.5f, 12}, {3, 6}};
    // Halves round to the even number: 4.5 becomes 4 points and 5.5 becomes 6, each giving two
    // vertices.
    for (const auto &r : rounding) {
        star.setStarRamiona(r.points);
        star.rebuildPolygons();
        EXPECT_EQ(star.contours()[0].size(), r.count) << r.points;
    }
    star.setStarRamiona(1e9f);
    star.rebuildPolygons();
    EXPECT_EQ(star.contours()[0].size(), std::size_t(2 * kMaxStarPoints));
    star.setStarInner(0); // a non-positive parameter keeps the previous contour
    star.setStarRamiona(5);
    star.rebuildPolygons();
    // A rebuild with 5 points would have given 10 vertices, so the unchanged count shows that the
    // old contour was kept.
    EXPECT_EQ(star.contours()[0].size(), std::size_t(2 * kMaxStarPoints));
}

TEST(PolygonKindsTest, RoundedCornersAreLimitedToHalfTheSide)
{
    RoundRectShape rr;
    rr.rebuildPolygons();
    const Contour &c = rr.contours()[0];
    ASSERT_EQ(c.size() % 4, 0u);
    const std::size_t perCorner = c.size() / 4;
    // The default corner is 10 x 7.5 mm. The contour begins on the left edge below the top left
    // corner, and the step from one corner's last point to the next one's first forms the straight
    // top edge.
    EXPECT_EQ(c.front(), (DocPoint{0, 7.5f}));
    EXPECT_EQ(c[perCorner - 1], (DocPoint{10, 0}));
    EXPECT_EQ(c[perCorner], (DocPoint{30, 0}));

    rr.setCornerWidth(35); // over half the width: the top edge vanishes
    rr.rebuildPolygons();
    const std::size_t wide = rr.contours()[0].size() / 4;
    EXPECT_EQ(rr.contours()[0][wide - 1].x, 20);
    EXPECT_EQ(rr.contours()[0][wide].x, 20);
    rr.setCornersArePercentage(true);
    // Percentages refer to the full side and are limited afterwards: 100 % of 40 mm is cut to 20,
    // and 10 % of 30 mm gives 3.
    rr.setCornerWidth(100);
    rr.setCornerHeight(10);
    rr.rebuildPolygons();
    const std::size_t n = rr.contours()[0].size() / 4;
    EXPECT_EQ(rr.contours()[0][n - 1], (DocPoint{20, 0}));
    EXPECT_EQ(rr.contours()[0][0], (DocPoint{0, 3}));
}

TEST(PolygonShapeTest, EvenOddFillLeavesTheCentreOfAPentagramEmpty)
{
    PolygonShape shape;
    shape.setStorePoints(true);
    shape.setUseOutline(false);
    shape.setFillColor(rgbColor(255, 0, 0));
    shape.clearPoints();
    for (int i = 0; i < 5; ++i) {
        // Steps of 144 degrees visit every second corner of a pentagon, so the line crosses itself
        // and winds twice around the centre.
        const double t = i * 4 * M_PI / 5;
        shape.addPoint(float(20 + 15 * std::sin(t)), float(15 - 15 * std::cos(t)));
    }
    const Bitmap32 bm = render(shape, 4);
    EXPECT_EQ(alphaOf(bm.pixel((2 + 20) * 4, (2 + 15) * 4)), 0) << "winding two is outside";
    // This point lies 3 mm below the top tip, inside the arm and well above the inner pentagon.
    EXPECT_EQ(bm.pixel((2 + 20) * 4, (2 + 3) * 4), 0xFFFF0000u) << "an arm is filled";
}

TEST(PolygonShapeTest, OutlineRegionFollowsTheContoursUnderEvenOdd)
{
    // Without a document the region is in page millimetres; a pentagram's centre lies on
    // winding two, outside under the even-odd rule, while its arms are inside.
    PolygonShape shape;
    shape.setStorePoints(true);
    shape.setBounds(10, 5, 40, 30);
    shape.clearPoints();
    for (int i = 0; i < 5; ++i) {
        const double t = i * 4 * M_PI / 5;
        shape.addPoint(float(20 + 15 * std::sin(t)), float(15 - 15 * std::cos(t)));
    }
    const ScreenPolygon region = shape.outlineRegion();
    ASSERT_EQ(region.contours.size(), 1u);
    // The points are local to the box, so the box's position (10, 5) is added to each probe.
    EXPECT_FALSE(region.contains({10 + 20, 5 + 15}));
    EXPECT_TRUE(region.contains({10 + 20, 5 + 3}));
    EXPECT_FALSE(region.contains({10 + 1, 5 + 1})) << "the box's corner is not the outline";
    for (const WindowPoint &p : region.contours[0])
        EXPECT_EQ(p.x, std::round(p.x)) << "whole pixels";
}

TEST(PolygonShapeTest, OutlineWidthScalesWithResolution)
{
    for (const float scale : {4.0f, 10.0f}) {
        RectangleShape rect;
        rect.setSize(10, 10);
        rect.setUseFill(false);
        rect.setOutlineWidth(1);
        const Bitmap32 bm = render(rect, scale);
        // The middle row crosses only the two vertical sides, and the loop stops halfway to
        // measure the left one alone. A pixel counts from half coverage, so a 1 mm outline gives
        // about 4 pixels at scale 4 and 10 at scale 10.
        const int y = bm.height() / 2;
        int covered = 0;
        for (int x = 0; x < bm.width() / 2; ++x)
            covered += alphaOf(bm.pixel(x, y)) >= 128;
        EXPECT_NEAR(covered, scale * 1, 1) << scale;
    }
}

TEST(PolygonShapeTest, HairlineAndStippleExcludeEachOther)
{
    RectangleShape rect;
    rect.setSize(10, 10);
    rect.setUseFill(false);
    rect.setOutlineWidth(0);
    rect.setOutlineColor(rgbColor(255, 0, 0));
    Bitmap32 bm = render(rect, 4);
    // Pixel (20, 8) is the local point (3, 0) on the top edge, so an outline of width zero still
    // draws. Pixel (20, 20) is (3, 3), inside the unfilled rectangle.
    EXPECT_GT(alphaOf(bm.pixel(20, 8)), 0);
    EXPECT_EQ(bm.pixel(20, 20), 0u);

    rect.setUseStipple(true);
    bm = render(rect, 4);
    for (int y = 0; y < bm.height(); ++y)
        for (int x = 0; x < bm.width(); ++x) {
            const Color32 c = bm.pixel(x, y);
            // Grey has equal red and blue, whereas the red outline would have 255 against 0.
            // Transparent pixels pass as well.
            ASSERT_EQ((c >> 16 & 0xFF), (c & 0xFF)) << "only grey stipple pixels, no red edge";
        }
}

TEST(PolygonShapeTest, StipplePeriodSpansStippleSize)
{
    const float scale = 8;
    RectangleShape rect;
    rect.setSize(20, 4);
    rect.setUseFill(false);
    rect.setUseOutline(false);
    rect.setUseStipple(true);
    rect.setStippleSize(2);
    const Bitmap32 bm = render(rect, scale);
    // The left edge runs down column pad·scale; read its brightness along the column.
    const int x = int(2 * scale);
    std::vector<int> starts;
    bool white = false;
    // Starts one pixel below the corner, away from the top edge's stipple, and runs down the 4 mm
    // side, which holds two periods of 16 pixels.
    for (int y = int(2 * scale) + 1; y < int(2 * scale + 4 * scale); ++y) {
        const Color32 c = bm.pixel(x, y);
        const bool nowWhite = alphaOf(c) > 100 && (c & 0xFF) > 160;
        // Only changes to white are noted, so the distance between two entries is a whole period,
        // black part included.
        if (nowWhite && !white)
            starts.push_back(y);
        white = nowWhite;
    }
    ASSERT_GE(starts.size(), 2u);
    for (std::size_t i = 1; i < starts.size(); ++i)
        EXPECT_NEAR(starts[i] - starts[i - 1], 2 * scale, 1);
}

TEST(PolygonShapeTest, FillAlphaIsClampedWhenDrawing)
{
    for (const auto &[stored, drawn] : {std::pair{300, 255}, {-5, 0}, {128, 128}}) {
        RectangleShape rect;
        rect.setUseOutline(false);
        rect.setFillColor(rgbColor(0, 255, 0));
        rect.setFillAlpha(stored);
        const Bitmap32 bm = render(rect, 2);
        // The sampled pixel is the local point (18, 13), well inside the rectangle, so its alpha
        // is that of the fill alone.
        EXPECT_EQ(alphaOf(bm.pixel(40, 30)), drawn) << stored;
    }
}

TEST(PolygonShapeTest, ResizingScalesStoredPointsUnlessASideIsZero)
{
    PolygonShape shape;
    shape.setStorePoints(true);
    shape.clearPoints();
    shape.addPoint(10, 5);
    shape.addPoint(40, 30);
    shape.setSize(80, 30);
    // Doubling the width doubles x and leaves y alone.
    EXPECT_EQ(shape.contours()[0][0], (DocPoint{20, 5}));
    EXPECT_EQ(shape.contours()[0][1], (DocPoint{80, 30}));
    // A zero side offers no usable factor: scaling to it would flatten the points for good, and
    // scaling back would divide by zero. The points therefore stay as they were at a width of 80,
    // even when the width returns to 40.
    shape.setSize(0, 30);
    shape.setSize(40, 30);
    EXPECT_EQ(shape.contours()[0][1], (DocPoint{80, 30}));
}

// A polygon whose points the user draws: it stays in the edit state it is put in.
struct DrawnPolygon final : PolygonShape {
    void beginEdit() override {}
};

TEST(PolygonShapeTest, StoredPointsStayPutWhileTheShapeIsEdited)
{
    Document doc;
    auto owned = std::make_unique<DrawnPolygon>();
    DrawnPolygon &shape = *owned;
    doc.addShape(std::move(owned));
    shape.setBounds(0, 0, 40, 30);
    shape.setStorePoints(true);
    shape.clearPoints();
    shape.addPoint(10, 5);
    shape.addPoint(40, 30);
    doc.startEdit(shape);
    ASSERT_EQ(doc.editedShape(), &shape);
    shape.setSize(80, 30);
    // The same resize would have moved this point to (80, 30) outside editing.
    EXPECT_EQ(shape.contours()[0][1], (DocPoint{40, 30}));
    doc.stopEdit(true);
    shape.setSize(40, 60);
    // Scaling resumes from the current 80 x 30 box, not from the one before editing: x is halved
    // from 40 to 20 and y doubled from 30 to 60.
    EXPECT_EQ(shape.contours()[0][1], (DocPoint{20, 60}));
}

TEST(PolygonShapeTest, XmlOmitsFileDefaultsAndRoundTrips)
{
    StarShape star;
    star.setFillAlpha(255);
    star.setUseStipple(true);
    star.setStarRamiona(7);
    XmlDocument xml = XmlDocument::withRoot("Shape");
    XmlElement root = xml.root();
    star.saveToXml(root);
    // What may be left out depends on the value a file without the element stands for, not on the
    // value of a new shape. For FillAlpha the former is 0 and the latter 255.
    EXPECT_EQ(root.child("FillAlpha").text(), "255") << "written although it is the creation default";
    EXPECT_TRUE(root.child("StippleSize").isNull());
    EXPECT_TRUE(root.child("IsClosed").isNull());
    EXPECT_TRUE(root.child("StorePoints").isNull());
    // The star's points follow from its parameters and are not stored, so no contour is written.
    EXPECT_TRUE(root.child("Polygon").isNull());
    EXPECT_TRUE(root.child("OutlineColor").isNull());

    StarShape back;
    back.loadFromXml(root);
    EXPECT_EQ(back.fillAlpha(), 255);
    EXPECT_EQ(colorValue(back.fillColor()), 0xFF0000u);
    EXPECT_TRUE(back.useStipple());
    EXPECT_TRUE(back.useOutline());
    EXPECT_FLOAT_EQ(back.outlineWidth(), 0.5f);
    // The curb is half the outline width, here 0.5 / 2.
    EXPECT_FLOAT_EQ(back.curbLeft(), 0.25f);
    EXPECT_FLOAT_EQ(back.starRamiona(), 7);
    EXPECT_FLOAT_EQ(back.starInner(), 50);

    XmlDocument bare = XmlDocument::parse(std::string_view("<Shape><UseFill>True</UseFill></Shape>"));
    RectangleShape fromBare;
    // Loading must overwrite the values of a new shape with the file defaults, even for elements
    // that are absent.
    fromBare.loadFromXml(bare.root());
    EXPECT_EQ(fromBare.fillAlpha(), 0) << "a file without FillAlpha has an invisible fill";
    EXPECT_FALSE(fromBare.useOutline());
    EXPECT_FLOAT_EQ(fromBare.curbTop(), 0.1f);
}

TEST(PolygonShapeTest, StoredContoursRoundTrip)
{
    PolygonShape shape;
    shape.setStorePoints(true);
    shape.setClosed(false);
    shape.clearPoints();
    shape.addPoint(0, 0);
    shape.addPoint(3.5f, 1);
    // Further points go to a second contour, which is kept although it has just one point.
    shape.newContour();
    shape.addPoint(7, 8);
    XmlDocument xml = XmlDocument::withRoot("Shape");
    XmlElement root = xml.root();
    shape.saveToXml(root);
    const std::string text = xml.save(XmlLayout::Compact);
    // A coordinate of zero is left out, so the point (0, 0) becomes an empty element.
    EXPECT_NE(text.find("<Polygon><Line><Point/><Point><X>3.5</X><Y>1</Y></Point></Line><Line>"), std::string::npos)
        << text;
    PolygonShape back;
    back.loadFromXml(root);
    EXPECT_FALSE(back.isClosed());
    EXPECT_EQ(back.contours(), shape.contours());
}

TEST(PolygonShapeTest, SettersRecordOldValuesAndReplayByName)
{
    test::FakeDocument doc;
    EllipseShape shape;
    shape.setDocument(&doc);
    shape.setFillAlpha(90);
    // Setting the same value again records nothing, so the two entries are the old fill alpha and
    // the old outline width.
    shape.setFillAlpha(90);
    shape.setOutlineWidth(2);
    ASSERT_EQ(doc.undo.size(), 2u);
    EXPECT_EQ(doc.undo[0].propertyName, "FillAlpha");
    EXPECT_EQ(doc.undo[0].value, "255");
    EXPECT_FLOAT_EQ(shape.curbRight(), 1);
    // Property names match regardless of case, and booleans are also accepted as yes and no.
    shape.setPropertyByName("usefill", "no");
    shape.setPropertyByName("UseOutline", "yes");
    // The recorded text is fed back unchanged, which restores the width from 2 to 0.5 as an undo
    // would.
    shape.setPropertyByName("OUTLINEWIDTH", doc.undo[1].value);
    EXPECT_FALSE(shape.useFill());
    EXPECT_TRUE(shape.useOutline());
    EXPECT_FLOAT_EQ(shape.outlineWidth(), 0.5f);
}

} // namespace
} // namespace vellora
