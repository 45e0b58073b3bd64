#include "gfx/polygon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

using namespace vellora;

namespace {

struct Pt {
    double x, y;
};

// Area of a simple polygon clipped to the unit pixel square at (px, py): Sutherland-Hodgman
// against a convex window keeps the area exact for any simple subject polygon.
double clippedArea(const std::vector<Pt> &poly, int px, int py)
{
    std::vector<Pt> out = poly;
    auto clip = [&](auto inside, auto intersect) {
        std::vector<Pt> in = std::move(out);
        out.clear();
        for (std::size_t i = 0; i < in.size(); ++i) {
            const Pt a = in[i], b = in[(i + 1) % in.size()];
            const bool ia = inside(a), ib = inside(b);
            if (ia)
                out.push_back(a);
            if (ia != ib)
                out.push_back(intersect(a, b));
        }
    };
    const double x0 = px, x1 = px + 1, y0 = py, y1 = py + 1;
    auto atX = [](double x) { return [x](Pt a, Pt b) { return Pt{x, a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x)}; }; };
    auto atY = [](double y) { return [y](Pt a, Pt b) { return Pt{a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y), y}; }; };
    clip([&](Pt p) { return p.x >= x0; }, atX(x0));
    clip([&](Pt p) { return p.x <= x1; }, atX(x1));
    clip([&](Pt p) { return p.y >= y0; }, atY(y0));
    clip([&](Pt p) { return p.y <= y1; }, atY(y1));
    double a = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const Pt p = out[i], q = out[(i + 1) % out.size()];
        a += p.x * q.y - q.x * p.y;
    }
    return std::fabs(a) / 2;
}

Bitmap32 coverageBitmap(int w, int h)
{
    Bitmap32 b(w, h);
    b.setCombineMode(cmMerge); // onto transparent pixels merge leaves alpha = coverage
    return b;
}

// Covered area in pixels: the sum of every pixel's coverage.
double coveredArea(const Bitmap32 &b)
{
    double sum = 0;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x)
            sum += alphaOf(b.pixel(x, y)) / 255.0;
    return sum;
}

Polygon32 polygonOf(const std::vector<Pt> &pts, PolyFillMode mode)
{
    Polygon32 p;
    p.setFillMode(mode);
    for (const Pt &q : pts)
        p.add(toFixedPoint(q.x, q.y));
    return p;
}

} // namespace

TEST(PolygonFill, PentagramMatchesExactAreasUnderBothRules)
{
    // Five points joined every second vertex; the even-odd rule leaves the inner pentagon empty.
    const double cx = 20.3, cy = 21.7, R = 18.0;
    const double r = R * std::cos(2 * std::numbers::pi / 5) / std::cos(std::numbers::pi / 5);
    std::vector<Pt> star, decagon, pentagon;
    for (int i = 0; i < 5; ++i) {
        const double a = -std::numbers::pi / 2 + (i * 2 % 5) * 2 * std::numbers::pi / 5;
        star.push_back({cx + R * std::cos(a), cy + R * std::sin(a)});
    }
    for (int i = 0; i < 10; ++i) {
        const double a = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
        const double rad = i % 2 == 0 ? R : r;
        decagon.push_back({cx + rad * std::cos(a), cy + rad * std::sin(a)});
        if (i % 2 == 1)
            pentagon.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    // Area coverage is exact wherever the outline does not cross itself inside a pixel; the
    // pixels around the five crossings are left out of the pixel-by-pixel comparison.
    auto holdsCrossing = [&](int x, int y) {
        for (const Pt &v : pentagon)
            if (std::hypot(v.x - (x + 0.5), v.y - (y + 0.5)) < 2.0)
                return true;
        return false;
    };
    for (PolyFillMode mode : {pfAlternate, pfWinding}) {
        Bitmap32 b = coverageBitmap(42, 42);
        polygonOf(star, mode).fill(b, 0xFFFFFFFF);
        double total = 0, expectedTotal = 0;
        for (int y = 0; y < 42; ++y)
            for (int x = 0; x < 42; ++x) {
                double exact = clippedArea(decagon, x, y);
                if (mode == pfAlternate)
                    exact -= clippedArea(pentagon, x, y);
                const double got = alphaOf(b.pixel(x, y));
                if (!holdsCrossing(x, y)) {
                    // Vertices snap to 1/256 pixel, so a pixel may differ by up to two levels.
                    EXPECT_NEAR(got, exact * 255, 2.0) << "pixel " << x << "," << y << " mode " << int(mode);
                }
                total += got;
                expectedTotal += exact * 255;
            }
        EXPECT_NEAR(total, expectedTotal, 10 * 255.0);
        // The centre pixel lies inside the inner pentagon.
        EXPECT_EQ(alphaOf(b.pixel(20, 21)), mode == pfWinding ? 255u : 0u);
    }
}

TEST(PolygonFill, ShallowCrossingEdgesMatchExactAreasInAnyPointOrder)
{
    // A bow-tie of two long shallow edges crossing: each row meets both edges as long runs
    // of cells, one rising and one falling, overlapping in x. The fill must be the exact area
    // of the two triangles wherever the outline starts and whichever way it runs.
    const std::vector<Pt> tie = {{1.3, 5.2}, {61.6, 13.9}, {61.6, 4.7}, {1.3, 14.1}};
    // Where the shallow edges tie[0]-tie[1] and tie[2]-tie[3] cross.
    auto cross2 = [](Pt a, Pt b) { return a.x * b.y - a.y * b.x; };
    const Pt d1{tie[1].x - tie[0].x, tie[1].y - tie[0].y}, d2{tie[3].x - tie[2].x, tie[3].y - tie[2].y};
    const double t = cross2({tie[2].x - tie[0].x, tie[2].y - tie[0].y}, d2) / cross2(d1, d2);
    const Pt cross{tie[0].x + t * d1.x, tie[0].y + t * d1.y};
    const std::vector<Pt> left = {tie[0], cross, tie[3]}, right = {cross, tie[1], tie[2]};
    std::vector<std::vector<Pt>> orders = {tie, {tie[2], tie[3], tie[0], tie[1]}, {tie[3], tie[2], tie[1], tie[0]}};
    for (PolyFillMode mode : {pfAlternate, pfWinding}) {
        std::vector<Bitmap32> fills;
        for (const auto &order : orders) {
            fills.push_back(coverageBitmap(64, 20));
            polygonOf(order, mode).fill(fills.back(), 0xFFFFFFFF);
        }
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 64; ++x) {
                // Starting elsewhere gives the same cells; running backwards rounds them
                // differently, so that order is held to the exact area only.
                ASSERT_EQ(fills[1].pixel(x, y), fills[0].pixel(x, y)) << x << "," << y;
                if (std::hypot(cross.x - (x + 0.5), cross.y - (y + 0.5)) < 2.0)
                    continue;
                const double exact = clippedArea(left, x, y) + clippedArea(right, x, y);
                // Snapping to 1/256 pixel moves a shallow edge's area more than a steep one's.
                for (std::size_t k : {0u, 2u})
                    EXPECT_NEAR(double(alphaOf(fills[k].pixel(x, y))), exact * 255, 3.0)
                        << x << "," << y << " mode " << int(mode) << " order " << k;
            }
    }
}

TEST(PolygonFill, HundredThousandPointsBeyondAnyOutlineLimit)
{
    // Two concentric circles of 50,000 points each, traced the same way round: the non-zero
    // rule fills the whole outer disc, the even-odd rule only the ring between them.
    const int n = 50000;
    const double cx = 300, cy = 300, outer = 250, inner = 120;
    Polygon32 p;
    for (double rad : {outer, inner}) {
        p.newLine();
        for (int i = 0; i < n; ++i) {
            const double a = 2 * std::numbers::pi * i / n;
            p.add(toFixedPoint(cx + rad * std::cos(a), cy + rad * std::sin(a)));
        }
    }
    ASSERT_EQ(p.pointCount(), std::size_t(2 * n));
    for (PolyFillMode mode : {pfWinding, pfAlternate}) {
        p.setFillMode(mode);
        Bitmap32 b = coverageBitmap(600, 600);
        p.fill(b, 0xFF000000);
        const double sum = coveredArea(b);
        const double expected = std::numbers::pi * (outer * outer - (mode == pfWinding ? 0 : inner * inner));
        EXPECT_NEAR(sum, expected, expected * 0.0005) << "mode " << int(mode);
        EXPECT_EQ(alphaOf(b.pixel(300, 300)), mode == pfWinding ? 255u : 0u);
    }
}

TEST(PolygonFill, ManyContoursAndHolesUnderEvenOdd)
{
    // A 40x40 square with 100 square holes of 2x2 drawn as separate contours.
    Polygon32 p;
    auto square = [&](double x, double y, double s) {
        p.newLine();
        p.add(toFixedPoint(x, y));
        p.add(toFixedPoint(x + s, y));
        p.add(toFixedPoint(x + s, y + s));
        p.add(toFixedPoint(x, y + s));
    };
    square(0, 0, 40);
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 10; ++j)
            square(1 + i * 4, 1 + j * 4, 2);
    Bitmap32 b = coverageBitmap(40, 40);
    p.fill(b, 0xFFFFFFFF);
    EXPECT_EQ(alphaOf(b.pixel(0, 0)), 255u);
    EXPECT_EQ(alphaOf(b.pixel(1, 1)), 0u);
    EXPECT_EQ(alphaOf(b.pixel(2, 2)), 0u);
    EXPECT_EQ(alphaOf(b.pixel(3, 3)), 255u);
}

TEST(PolygonFill, TranslucentColourMergesAndBlendsOverExistingPixels)
{
    Polygon32 p = polygonOf({{0, 0}, {4, 0}, {4, 4}, {0, 4}}, pfAlternate);
    Bitmap32 merged = coverageBitmap(4, 4);
    merged.clear(0x800000FF);
    p.fill(merged, 0x80FF0000);
    EXPECT_EQ(merged.pixel(1, 1), 0xC0A90053u); // the merge rule's own result

    Bitmap32 blended(4, 4);
    blended.clear(0xFFFFFFFF);
    p.fill(blended, 0x80000000);
    EXPECT_NEAR(double(redOf(blended.pixel(2, 2))), 127.0, 1.0);
    EXPECT_EQ(alphaOf(blended.pixel(2, 2)), 255u);
}

TEST(PolygonFill, AliasedFillHasNoPartialCoverageAndHostileCoordinatesAreSafe)
{
    Polygon32 p = polygonOf({{0.3, 0.3}, {9.6, 1.2}, {5.5, 9.7}}, pfAlternate);
    p.setAntialiased(false);
    Bitmap32 b = coverageBitmap(10, 10);
    p.fill(b, 0xFFFFFFFF);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            const auto a = alphaOf(b.pixel(x, y));
            EXPECT_TRUE(a == 0 || a == 255);
        }

    Polygon32 wild = polygonOf({{-1e12, -1e12}, {1e12, 5}, {std::nan(""), 3}, {5, 1e30}}, pfWinding);
    Bitmap32 c = coverageBitmap(16, 16);
    wild.fill(c, 0xFFFFFFFF); // must not crash or hang
    Polygon32 tooFew = polygonOf({{1, 1}, {5, 5}}, pfWinding);
    tooFew.fill(c, 0xFFFFFFFF);
}

TEST(PolygonGrow, GrowOffsetsAndOutlineGrowMakesABand)
{
    Polygon32 square = polygonOf({{10, 10}, {20, 10}, {20, 20}, {10, 20}}, pfAlternate);
    auto area = [](const Polygon32 &p) {
        Bitmap32 b = coverageBitmap(40, 40);
        p.fill(b, 0xFFFFFFFF);
        return coveredArea(b);
    };
    EXPECT_NEAR(area(square), 100.0, 0.05);
    EXPECT_NEAR(area(square.grow(2 * kFixedOne, 0.5f)), 196.0, 0.1);
    EXPECT_NEAR(area(square.grow(-2 * kFixedOne, 0.5f)), 36.0, 0.1);
    const Polygon32 band = square.outline().grow(kFixedOne, 0.5f);
    EXPECT_EQ(band.fillMode(), pfWinding);
    EXPECT_NEAR(area(band), 12.0 * 12.0 - 8.0 * 8.0, 0.2);
    // The band is hollow: the square's centre stays empty.
    Bitmap32 b = coverageBitmap(40, 40);
    band.fill(b, 0xFFFFFFFF);
    EXPECT_EQ(alphaOf(b.pixel(15, 15)), 0u);
    EXPECT_EQ(alphaOf(b.pixel(10, 15)), 255u);
}

TEST(PolygonEdge, OnePixelLinesAndStipple)
{
    Bitmap32 b = coverageBitmap(12, 6);
    Polygon32 line = polygonOf({{0.5, 2.5}, {11.5, 2.5}}, pfAlternate);
    line.setClosed(false);
    line.drawEdge(b, 0xFF0000FF);
    for (int x = 0; x < 12; ++x) {
        EXPECT_EQ(b.pixel(x, 2), 0xFF0000FFu) << x;
        EXPECT_EQ(alphaOf(b.pixel(x, 1)), 0u);
    }
    // Half way between two rows both get half coverage.
    Bitmap32 h = coverageBitmap(12, 6);
    Polygon32 mid = polygonOf({{0.5, 3.0}, {11.5, 3.0}}, pfAlternate);
    mid.setClosed(false);
    mid.drawEdge(h, 0xFF000000);
    EXPECT_NEAR(double(alphaOf(h.pixel(5, 2))), 128.0, 1.0);
    EXPECT_NEAR(double(alphaOf(h.pixel(5, 3))), 128.0, 1.0);

    Bitmap32 s = coverageBitmap(16, 3);
    s.setStipple({kWhite32, kWhite32, kWhite32, kWhite32, kBlack32, kBlack32, kBlack32, kBlack32});
    s.setStippleStep(1.0f);
    Polygon32 dashed = polygonOf({{0.5, 1.5}, {15.5, 1.5}}, pfAlternate);
    dashed.setClosed(false);
    dashed.drawEdgeStippled(s);
    for (int x = 0; x < 16; ++x)
        EXPECT_EQ(s.pixel(x, 1), (x % 8) < 4 ? kWhite32 : kBlack32) << x;

    Bitmap32 dot = coverageBitmap(4, 4);
    dot.setStipple({kBlack32});
    Polygon32 single = polygonOf({{2.2, 1.7}}, pfAlternate);
    single.drawEdgeStippled(dot);
    EXPECT_EQ(dot.pixel(2, 1), kBlack32);
}

// The coverage map must be the alpha a fill leaves on a transparent bitmap: star and ring
// outlines, both rules, smooth and hard edges, inside the map and running off its sides.
TEST(PolygonFill, CoverageMapEqualsTheAlphaOfAFill)
{
    auto star = [](double cx, double cy, double r) {
        std::vector<FixedPoint> c;
        for (int k = 0; k < 10; ++k) {
            const double a = k * std::numbers::pi / 5, rr = k % 2 ? r * 0.4 : r;
            c.push_back(toFixedPoint(cx + rr * std::cos(a), cy + rr * std::sin(a)));
        }
        return c;
    };
    struct Case {
        double cx, cy, r;
        PolyFillMode mode;
        bool antialiased;
    } cases[] = {{40, 30, 25, pfAlternate, true},
                 {40, 30, 25, pfWinding, true},
                 {5, 55, 30, pfAlternate, true},
                 {70, -3, 20.3, pfWinding, false},
                 {40.25, 30.7, 60, pfAlternate, true}};
    for (const Case &c : cases) {
        Polygon32 p;
        p.setFillMode(c.mode);
        p.setAntialiased(c.antialiased);
        for (FixedPoint q : star(c.cx, c.cy, c.r))
            p.add(q);
        p.newLine();
        for (FixedPoint q : star(c.cx + 3, c.cy - 2, c.r / 3))
            p.add(q);
        Bitmap32 b(80, 60);
        b.clear(0);
        b.setCombineMode(cmBlend);
        p.fill(b, 0xFFFFFFFFu);
        std::vector<std::uint8_t> map(80 * 60, 0);
        p.fillCoverage(map.data(), 80, 60);
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 80; ++x)
                ASSERT_EQ(map[std::size_t(y * 80 + x)], b.pixel(x, y) >> 24)
                    << "star at " << c.cx << ", " << c.cy << " at " << x << ", " << y;
    }
}
