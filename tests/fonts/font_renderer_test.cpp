#include "fonts/font_manager.h"
#include "fonts/font_renderer.h"
#include "fonts/fonts_dat_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace vellora {
namespace {

using test::FontSpec;
using test::GlyphSpec;

constexpr std::int32_t kOne = 65536;

// A font whose every glyph is drawn by hand (font units, y down), loaded as an embedded
// font so no face is ever asked for these codes.
FontSpec boxFontSpec(std::uint8_t style)
{
    FontSpec f{"Vellora Test Boxes", style, 800, 200, 1, {}};
    // A square wound positively (clockwise on screen), its ink starting left of the pen.
    f.glyphs.push_back(
        {u'A', 600, -20, 700, 500, 700, true, {{{-20, -700}, {480, -700}, {480, 0}, {-20, 0}, {-20, -700}}}});
    // A triangle wound negatively.
    f.glyphs.push_back({u'B', 400, 10, 600, 300, 600, true, {{{10, 0}, {310, 0}, {160, -600}, {10, 0}}}});
    f.glyphs.push_back({u' ', 250, 0, 0, 0, 0, false, {}});
    // A square with edges 10 units long.
    f.glyphs.push_back({u'I', 100, 0, 10, 10, 10, true, {{{0, -10}, {10, -10}, {10, 0}, {0, 0}, {0, -10}}}});
    // The isolated lam-alef ligature.
    f.glyphs.push_back({u'\uFEFB', 450, 0, 500, 400, 500, true, {{{0, 0}, {400, 0}, {200, -500}, {0, 0}}}});
    return f;
}

Font &loadBoxFont(FontManager &m, std::uint8_t style = 0)
{
    m.loadFromBytes(test::fontsDat({boxFontSpec(style)}));
    return *m.fonts().back();
}

double signedArea(const std::vector<FixedPoint> &c)
{
    double sum = 0;
    for (std::size_t i = 0; i < c.size(); ++i) {
        const FixedPoint &p = c[i];
        const FixedPoint &q = c[(i + 1) % c.size()];
        sum += double(p.x) * q.y - double(q.x) * p.y;
    }
    return sum;
}

TEST(FontRenderer, MeasuresFromTheAdvances)
{
    FontManager m;
    FontRenderer r(loadBoxFont(m));
    r.size = 10; // 1 font unit = 0.01
    EXPECT_DOUBLE_EQ(r.ascent(), 8.0);
    EXPECT_DOUBLE_EQ(r.lineHeight(), 10.0);

    struct Case {
        std::u16string text;
        bool trim;
        double spacing;
        double width;
    };
    const Case cases[] = {
        {u"", false, 0, 0},         {u"", true, 0.1, 0},
        {u"AB", false, 0, 10.0},    {u"AB", false, 0.1, 11.0}, // one gap of 100 units
        {u"AB", true, 0, 9.3},                                 // +20 for A's overhang; B ends at its ink, 310
        {u"A B", true, 0.05, 12.8},                            // 1250 + 20 - 90 + 2 × 50
        {u"B", true, 0.1, 3.1},                                // no gap for a single character
        {u"BA", true, 0, 8.8},                                 // no shift (B inks right of the pen); A ends at 480
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()) + (c.trim ? " trimmed" : ""));
        r.trim = c.trim;
        r.characterSpacing = c.spacing;
        double width = -1, height = -1;
        r.measureText(c.text, width, height);
        EXPECT_NEAR(width, c.width, 1e-9);
        EXPECT_DOUBLE_EQ(height, 10.0);
    }
}

TEST(FontRenderer, CharPositionsStepByAdvanceAndSpacing)
{
    FontManager m;
    FontRenderer r(loadBoxFont(m));
    r.size = 10;
    auto near = [](const std::vector<double> &got, const std::vector<double> &want) {
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < want.size(); ++i)
            EXPECT_NEAR(got[i], want[i], 1e-9) << "position " << i;
    };
    near(r.charPositions(u"AB "), {0, 6, 10, 12.5});
    r.trim = true;
    r.characterSpacing = 0.1;
    near(r.charPositions(u"AB"), {0.2, 7.2, 12.2});
    near(r.charPositions(u""), {0});
    // The ligature draws one glyph for two characters: the last logical position repeats.
    r.trim = false;
    r.characterSpacing = 0;
    near(r.charPositions(u"\u0644\u0627"), {0, 4.5, 4.5});
}

TEST(FontRenderer, PlacesGlyphsAlongThePen)
{
    FontManager m;
    FontRenderer r(loadBoxFont(m));
    r.size = 1000;
    std::vector<GlyphPlacement> placements(3); // stale entries are cleared
    r.placements = &placements;
    Polygon32 polygon;
    polygon.add({7, 7}); // an existing contour stays first

    r.renderText(u"AB", polygon, 3, 5, 2); // f = 2 output units per font unit
    const auto &c = polygon.contours();
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(c[0], (std::vector<FixedPoint>{{7, 7}}));
    auto at = [](double x, double y) { return FixedPoint{std::int32_t(x * kOne), std::int32_t(y * kOne)}; };
    EXPECT_EQ(c[1], (std::vector<FixedPoint>{at(-37, -1395), at(963, -1395), at(963, 5), at(-37, 5), at(-37, -1395)}));
    // B sits A's advance × f further right.
    EXPECT_EQ(c[2], (std::vector<FixedPoint>{at(1223, 5), at(1823, 5), at(1523, -1195), at(1223, 5)}));

    ASSERT_EQ(placements.size(), 2u);
    EXPECT_EQ(placements[0].left, 3 * kOne);
    EXPECT_EQ(placements[0].right, 1003 * kOne);
    EXPECT_EQ(placements[0].firstContour, 1);
    EXPECT_EQ(placements[0].contourCount, 1);
    EXPECT_EQ(placements[1].left, 1203 * kOne);
    EXPECT_EQ(placements[1].right, 1803 * kOne);
    EXPECT_EQ(placements[1].firstContour, 2);
    EXPECT_EQ(placements[1].contourCount, 1);

    // Trim moves the pen right by A's overhang; spacing widens each step.
    r.trim = true;
    r.characterSpacing = 0.05;
    Polygon32 trimmed;
    r.renderText(u"AB", trimmed, 0, 0, 1);
    EXPECT_EQ(placements[0].left, 20 * kOne);
    EXPECT_EQ(placements[1].left, (20 + 600 + 50) * kOne);
    EXPECT_EQ(trimmed.contours()[0][0], at(0, -700));
}

TEST(FontRenderer, SubdividesLongEdges)
{
    FontManager m;
    FontRenderer r(loadBoxFont(m));
    r.size = 1000; // with scale 1, output units are font units
    struct Case {
        double scale;
        double segmentLength;
        std::size_t points;
    };
    const Case cases[] = {
        {1, 1, 1 + 4 * 10},  // each 10-unit edge in 10 pieces; the closing point was already there
        {2, 1, 1 + 4 * 10},  // scale grows edges and pieces alike
        {1, 2.5, 1 + 4 * 4}, // 4 pieces of 2.5
        {1, 30, 5},          // longer pieces than edges: one piece each
        {1, 0, 5},           // off
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.segmentLength);
        r.segmentLength = c.segmentLength;
        Polygon32 polygon;
        r.renderText(u"I", polygon, 0, 0, c.scale);
        ASSERT_EQ(polygon.contours().size(), 1u);
        const auto &pts = polygon.contours()[0];
        ASSERT_EQ(pts.size(), c.points);
        EXPECT_EQ(pts.front(), pts.back());
        const std::int64_t step = std::int64_t(10 * c.scale * kOne) / std::int64_t((c.points - 1) / 4);
        for (std::size_t i = 1; i < pts.size(); ++i)
            EXPECT_EQ(std::abs(std::int64_t(pts[i].x) - pts[i - 1].x) + std::abs(std::int64_t(pts[i].y) - pts[i - 1].y),
                      step);
    }
}

TEST(FontRenderer, BarsFollowTheFirstWoundGlyph)
{
    struct Case {
        std::uint8_t style;
        std::int32_t top, bottom; // font units, y down
    };
    const Case cases[] = {{fsfUnderline, 95, 170}, {fsfStrikeOut, -200, -145}};
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.style));
        FontManager m;
        FontRenderer r(loadBoxFont(m, c.style));
        r.size = 1000;
        r.characterSpacing = 0.01;
        std::vector<GlyphPlacement> placements;
        r.placements = &placements;
        Polygon32 polygon;
        r.renderText(u" AB", polygon, 0, 0, 1);

        // space: bar; A: square, bar; B: triangle, bar.
        const auto &k = polygon.contours();
        ASSERT_EQ(k.size(), 5u);
        ASSERT_EQ(placements.size(), 3u);
        EXPECT_EQ(placements[0].contourCount, 1);
        EXPECT_EQ(placements[1].firstContour, 1);
        EXPECT_EQ(placements[1].contourCount, 2);
        EXPECT_EQ(placements[2].contourCount, 2);
        // Undecided before A: wound negatively. A (positive) decides for the rest, B included.
        EXPECT_LT(signedArea(k[0]), 0);
        EXPECT_GT(signedArea(k[1]), 0);
        EXPECT_GT(signedArea(k[2]), 0);
        EXPECT_LT(signedArea(k[3]), 0);
        EXPECT_GT(signedArea(k[4]), 0);

        // A's bar runs from its pen over its advance plus the spacing.
        std::int32_t minX = INT32_MAX, maxX = INT32_MIN, minY = INT32_MAX, maxY = INT32_MIN;
        for (const FixedPoint &p : k[2]) {
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
        EXPECT_EQ(k[2].size(), 4u);
        EXPECT_EQ(minX, 260 * kOne);
        EXPECT_EQ(maxX, (260 + 610) * kOne);
        EXPECT_EQ(minY, c.top * kOne);
        EXPECT_EQ(maxY, c.bottom * kOne);
    }

    FontManager m;
    FontRenderer both(loadBoxFont(m, fsfUnderline | fsfStrikeOut));
    both.size = 10;
    std::vector<GlyphPlacement> placements;
    both.placements = &placements;
    Polygon32 polygon;
    both.renderText(u"B", polygon, 0, 0, 1);
    EXPECT_EQ(polygon.contours().size(), 3u);
    ASSERT_EQ(placements.size(), 1u);
    EXPECT_EQ(placements[0].contourCount, 3);
    for (const auto &contour : polygon.contours())
        EXPECT_LT(signedArea(contour), 0); // B decides negative
}

TEST(FontRenderer, LamAlefRendersOneLigatureGlyph)
{
    FontManager m;
    Font &font = loadBoxFont(m);
    FontRenderer r(font);
    r.size = 1000;
    std::vector<GlyphPlacement> placements;
    r.placements = &placements;
    Polygon32 polygon;
    r.renderText(u"\u0644\u0627", polygon, 0, 0, 1);
    ASSERT_EQ(placements.size(), 1u);
    ASSERT_EQ(polygon.contours().size(), 1u);
    EXPECT_EQ(polygon.contours()[0], font.glyph(u'\uFEFB').outline->contours()[0]);

    // A lone letter between spaces is drawn in its isolated form.
    r.renderText(u" \u0628 ", polygon, 0, 0, 1);
    ASSERT_EQ(placements.size(), 3u);
    auto cached = [&](char16_t code) {
        return std::any_of(font.glyphs().begin(), font.glyphs().end(),
                           [code](const auto &g) { return g->code == code; });
    };
    EXPECT_TRUE(cached(u'\uFE8F'));
    EXPECT_FALSE(cached(u'\u0628'));
}

TEST(FontRenderer, HostileSizesSaturateInsteadOfFailing)
{
    FontManager m;
    FontRenderer r(loadBoxFont(m, fsfUnderline));
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double size, scale, segmentLength, x;
    };
    const Case cases[] = {{nan, 1, 1, 0},         {inf, 1, 1, 0},    {-inf, 1, 0, 0},       {1e12, 1, 1, 0},
                          {1000, 1e30, 1e-30, 0}, {1000, 1, 1, nan}, {1000, 1, 1e-9, 1e300}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.size);
        r.size = c.size;
        r.segmentLength = c.segmentLength;
        Polygon32 polygon;
        r.renderText(u"AIB", polygon, c.x, 0, c.scale);
        EXPECT_EQ(polygon.contours().size(), 6u);
        EXPECT_LT(polygon.pointCount(), 6u * 4u * 4096u + 64u); // pieces per edge are capped
        double w = 0, h = 0;
        r.measureText(u"AIB", w, h);
        EXPECT_EQ(r.charPositions(u"AIB").size(), 4u);
    }

    // Metrics at the 32-bit limits, as a damaged file may give them.
    FontSpec extreme{"Extreme", fsfUnderline | fsfStrikeOut, INT32_MIN, INT32_MIN, 1, {}};
    extreme.glyphs.push_back({u'x', INT32_MAX, INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN, false, {}});
    m.loadFromBytes(test::fontsDat({extreme}));
    FontRenderer e(*m.fonts().back());
    e.size = 10;
    e.trim = true;
    Polygon32 polygon;
    e.renderText(u"xx", polygon, 0, 0, 1);
    EXPECT_EQ(polygon.contours().size(), 4u);
    double w = 0, h = 0;
    e.measureText(u"xx", w, h);
    EXPECT_DOUBLE_EQ(h, -2.0 * 2147483648.0 / 100);
}

TEST(FontRenderer, RealFaceTextIsItsGlyphsSideBySide)
{
    FontManager m;
    Font *font = m.acquireFont("Liberation Sans", 0, nullptr);
    FontRenderer r(*font);
    r.size = 1000;
    Polygon32 polygon;
    r.renderText(u"AB", polygon, 0, 0, 1);
    const Glyph &a = font->glyph(u'A');
    const Glyph &b = font->glyph(u'B');
    ASSERT_TRUE(a.outline && b.outline);
    const std::size_t na = a.outline->contours().size();
    ASSERT_EQ(polygon.contours().size(), na + b.outline->contours().size());
    EXPECT_EQ(polygon.contours()[0], a.outline->contours()[0]);
    const FixedPoint b0 = b.outline->contours()[0][0];
    EXPECT_EQ(polygon.contours()[na][0], (FixedPoint{b0.x + a.advance * kOne, b0.y}));

    double w = 0, h = 0;
    r.measureText(u"AB", w, h);
    EXPECT_DOUBLE_EQ(w, double(a.advance + b.advance));
    EXPECT_DOUBLE_EQ(h, double(font->ascent() + font->descent()));
}

} // namespace
} // namespace vellora
