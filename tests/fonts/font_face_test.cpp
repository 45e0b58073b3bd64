#include "fonts/font_face.h"
#include "fonts/font_face_freetype.h"
#include "fonts/font_lookup.h"
#include "fonts/glyph_outline.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BBOX_H
#include FT_OUTLINE_H

#include <algorithm>
#include <climits>
#include <cmath>
#include <mutex>

using namespace vellora;
using namespace vellora::glyph_outline;

namespace {

struct Bounds {
    std::int64_t minX = LLONG_MAX, minY = LLONG_MAX, maxX = LLONG_MIN, maxY = LLONG_MIN;
};

Bounds boundsOf(const GlyphShape &g)
{
    Bounds b;
    for (const auto &c : g.contours)
        for (const auto &p : c) {
            b.minX = std::min<std::int64_t>(b.minX, p.x);
            b.maxX = std::max<std::int64_t>(b.maxX, p.x);
            b.minY = std::min<std::int64_t>(b.minY, p.y);
            b.maxY = std::max<std::int64_t>(b.maxY, p.y);
        }
    return b;
}

// FreeType's own exact bounding box of a character at an em of 1000, in font units (y up).
FT_BBox referenceBox(const std::string &file, char16_t code)
{
    FT_Library lib = nullptr;
    FT_Init_FreeType(&lib);
    FT_Face face = nullptr;
    FT_BBox box{};
    if (FT_New_Face(lib, file.c_str(), 0, &face) == 0) {
        FT_Set_Char_Size(face, 0, 1000 * 64, 72, 72);
        FT_Load_Char(face, code, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
        FT_Outline_Get_BBox(&face->glyph->outline, &box);
        FT_Done_Face(face);
    }
    FT_Done_FreeType(lib);
    return box;
}

FontMatch resolve(std::string_view name, std::uint8_t style)
{
    std::lock_guard lock(fontLibraryMutex());
    return lookupFont(name, style);
}

} // namespace

TEST(FontFaceTest, CommonNamesResolveToTheirMetricCompatibleFamilies)
{
    const struct {
        const char *name;
        const char *family;
    } cases[] = {
        {"Arial", "Liberation Sans"},  {"helvetica", "Liberation Sans"},   {"Times New Roman", "Liberation Serif"},
        {"Times", "Liberation Serif"}, {"Courier New", "Liberation Mono"}, {"Liberation Sans", "Liberation Sans"}};
    for (const auto &c : cases) {
        auto face = FontFace::open(c.name, 0);
        ASSERT_TRUE(face) << c.name;
        EXPECT_EQ(face->familyName(), c.family) << c.name;
        EXPECT_TRUE(face->isExactMatch()) << c.name;
    }
    auto other = FontFace::open("Zqxw Nonexistent Grotesk", 0);
    ASSERT_TRUE(other);
    EXPECT_FALSE(other->isExactMatch());
    EXPECT_FALSE(other->familyName().empty());
}

TEST(FontFaceTest, StyleBitsPickTheStyledFiles)
{
    EXPECT_NE(resolve("Arial", 0).file.find("LiberationSans-Regular"), std::string::npos);
    EXPECT_NE(resolve("Arial", fsfBold).file.find("LiberationSans-Bold."), std::string::npos);
    EXPECT_NE(resolve("Arial", fsfItalic).file.find("LiberationSans-Italic"), std::string::npos);
    EXPECT_NE(resolve("Arial", fsfBold | fsfItalic | fsfUnderline).file.find("LiberationSans-BoldItalic"),
              std::string::npos);

    auto regular = FontFace::open("Arial", 0);
    auto bold = FontFace::open("Arial", fsfBold);
    EXPECT_NE(regular.get(), bold.get());
    EXPECT_GT(bold->glyph(u'l').blackBoxWidth, regular->glyph(u'l').blackBoxWidth);
    // Underline and strike-out are drawn by the text engine; they pick the same face.
    EXPECT_EQ(FontFace::open("Arial", fsfUnderline | fsfStrikeOut).get(), regular.get());
}

TEST(FontFaceTest, LineMetricsComeFromTheWindowsAscentAndDescent)
{
    auto face = FontFace::open("Arial", 0);
    // Liberation Sans: usWinAscent 1854, usWinDescent 434 at 2048 units per em.
    EXPECT_EQ(face->ascent(), 905);
    EXPECT_EQ(face->descent(), 212);
}

TEST(FontFaceTest, LetterOutlinesHaveTheirContoursAndFreeTypeBounds)
{
    auto face = FontFace::open("Arial", 0);
    const std::string file = resolve("Arial", 0).file;
    const struct {
        char16_t code;
        std::size_t contours;
    } cases[] = {{u'O', 2}, {u'B', 3}, {u'l', 1}, {u'i', 2}, {u'8', 3}};
    for (const auto &c : cases) {
        SCOPED_TRACE(char(c.code));
        const GlyphShape g = face->glyph(c.code);
        ASSERT_TRUE(g.hasOutline);
        EXPECT_EQ(g.contours.size(), c.contours);
        for (const auto &contour : g.contours) {
            ASSERT_GE(contour.size(), 4u);
            EXPECT_EQ(contour.front(), contour.back());
        }
        const FT_BBox ref = referenceBox(file, c.code);
        EXPECT_EQ(g.originX, int(std::floor(ref.xMin / 64.0)));
        EXPECT_EQ(g.originY, int(std::ceil(ref.yMax / 64.0)));
        EXPECT_EQ(g.blackBoxWidth, int(std::ceil(ref.xMax / 64.0)) - g.originX);
        EXPECT_EQ(g.blackBoxHeight, g.originY - int(std::floor(ref.yMin / 64.0)));
        // Flattened vertices lie on or inside the curve's hull: within a unit of the box,
        // y down.
        const Bounds b = boundsOf(g);
        EXPECT_NEAR(b.minX / 65536.0, ref.xMin / 64.0, 1.0);
        EXPECT_NEAR(b.maxX / 65536.0, ref.xMax / 64.0, 1.0);
        EXPECT_NEAR(b.minY / 65536.0, -ref.yMax / 64.0, 1.0);
        EXPECT_NEAR(b.maxY / 65536.0, -ref.yMin / 64.0, 1.0);
    }
    const GlyphShape o = face->glyph(u'O');
    EXPECT_LT(boundsOf(o).minY, -600 * 65536); // the top of a capital is far above the baseline
    EXPECT_EQ(o.advance, 778);                 // 1593 units at 2048 per em
}

TEST(FontFaceTest, SpaceHasAnAdvanceAndNoInk)
{
    auto face = FontFace::open("Arial", 0);
    const GlyphShape space = face->glyph(u' ');
    EXPECT_FALSE(space.hasOutline);
    EXPECT_TRUE(space.contours.empty());
    EXPECT_EQ(space.advance, 278);
    EXPECT_EQ(space.blackBoxWidth, 0);
    EXPECT_EQ(space.blackBoxHeight, 0);
}

TEST(FontFaceTest, UnpairedSurrogatesAndUnknownCharactersGiveTheMissingGlyph)
{
    auto face = FontFace::open("Arial", 0);
    const GlyphShape missing = face->glyph(u'\uFFFF');
    const GlyphShape surrogate = face->glyph(u'\xD800');
    EXPECT_GT(missing.advance, 0);
    EXPECT_EQ(surrogate.advance, missing.advance);
    EXPECT_EQ(surrogate.contours, missing.contours);
}

TEST(FontFaceTest, FacesAreSharedWhileTheyLive)
{
    auto a = FontFace::open("Arial", 0);
    auto b = FontFace::open("ARIAL", 0);
    EXPECT_EQ(a.get(), b.get());
}

TEST(GlyphOutlineTest, QuadraticFlattening)
{
    const FixedPoint c{0, 0}, e{10 << 16, 0};
    // A control point on an end point: the control point and the end.
    std::vector<FixedPoint> out;
    flattenQuadratic(out, c, c, e);
    EXPECT_EQ(out, (std::vector<FixedPoint>{c, e}));

    // A control polygon shorter than 20 font units: one subdivision, its halves' control
    // points become the vertices.
    out.clear();
    const FixedPoint p{5 << 16, 6 << 16};
    flattenQuadratic(out, c, p, e);
    const FixedPoint m1{(5 << 16) / 2, (6 << 16) / 2}, m2{(15 << 16) / 2, (6 << 16) / 2};
    const FixedPoint m{midpoint(m1.x, m2.x), midpoint(m1.y, m2.y)};
    EXPECT_EQ(out, (std::vector<FixedPoint>{m1, m, m2, e}));

    // A long curve is split until every half is within the tolerance; it ends on e.
    out.clear();
    const FixedPoint farE{400 << 16, 0}, farP{200 << 16, 300 << 16};
    flattenQuadratic(out, c, farP, farE);
    ASSERT_GT(out.size(), 8u);
    EXPECT_EQ(out.back(), farE);
    FixedPoint prev = c;
    for (const FixedPoint &q : out) {
        EXPECT_LE(std::llabs(std::int64_t(q.x) - prev.x) + std::llabs(std::int64_t(q.y) - prev.y), kFlattenTolerance);
        prev = q;
    }
    // Integer halving truncates towards zero on both sides of the axis.
    EXPECT_EQ(midpoint(-3, 0), -1);
    EXPECT_EQ(midpoint(3, 0), 1);
}

TEST(GlyphOutlineTest, CubicFlatteningStaysWithinTheToleranceAndEndsOnTheEndPoint)
{
    std::vector<FixedPoint> out;
    const FixedPoint c{0, 0}, p1{0, 500 << 16}, p2{500 << 16, 500 << 16}, e{500 << 16, 0};
    flattenCubic(out, c, p1, p2, e);
    ASSERT_GT(out.size(), 12u);
    EXPECT_EQ(out.back(), e);
    FixedPoint prev = c;
    for (const FixedPoint &q : out) {
        EXPECT_LE(std::llabs(std::int64_t(q.x) - prev.x) + std::llabs(std::int64_t(q.y) - prev.y), kFlattenTolerance);
        EXPECT_GE(q.y, 0);
        EXPECT_LE(q.y, 375 << 16); // the curve's peak at t = 1/2
        prev = q;
    }
}

TEST(GlyphOutlineTest, ContoursCloseAndMayStartOffCurve)
{
    constexpr std::int32_t u = 1 << 16;
    const auto on = PointKind::on, conic = PointKind::conic, cubic = PointKind::cubic;
    {
        // Straight edges with a repeated point: the duplicate is skipped, the start repeated.
        const OutlinePoint square[] = {
            {{0, 0}, on}, {{5 * u, 0}, on}, {{5 * u, 0}, on}, {{5 * u, 5 * u}, on}, {{0, 5 * u}, on}};
        const auto contour = convertContour(square);
        EXPECT_EQ(contour, (std::vector<FixedPoint>{{0, 0}, {5 * u, 0}, {5 * u, 5 * u}, {0, 5 * u}, {0, 0}}));
    }
    {
        // Only off-curve points: the contour starts between the last and the first.
        const OutlinePoint ring[] = {
            {{0, 100 * u}, conic}, {{100 * u, 100 * u}, conic}, {{100 * u, 0}, conic}, {{0, 0}, conic}};
        const auto contour = convertContour(ring);
        const FixedPoint start{0, 50 * u};
        EXPECT_EQ(contour.front(), start);
        EXPECT_EQ(contour.back(), start);
        for (const FixedPoint &p : contour) {
            EXPECT_GE(p.x, 0);
            EXPECT_LE(p.x, 100 * u);
        }
    }
    {
        // Starting on an off-curve point: the walk starts at the first on-curve point and
        // the curve around the start is kept.
        const OutlinePoint bump[] = {{{50 * u, 80 * u}, conic}, {{100 * u, 0}, on}, {{0, 0}, on}};
        const auto contour = convertContour(bump);
        EXPECT_EQ(contour.front(), (FixedPoint{100 * u, 0}));
        EXPECT_EQ(contour.back(), (FixedPoint{100 * u, 0}));
        EXPECT_GT(contour.size(), 4u);
        const auto top =
            std::max_element(contour.begin(), contour.end(), [](FixedPoint a, FixedPoint b) { return a.y < b.y; });
        EXPECT_NEAR(top->y / double(u), 40.0, 1.0);
    }
    {
        const OutlinePoint cubicArc[] = {
            {{0, 0}, on}, {{0, 100 * u}, cubic}, {{100 * u, 100 * u}, cubic}, {{100 * u, 0}, on}};
        const auto contour = convertContour(cubicArc);
        EXPECT_EQ(contour.back(), (FixedPoint{0, 0}));
        EXPECT_TRUE(std::find(contour.begin(), contour.end(), FixedPoint{100 * u, 0}) != contour.end());
        EXPECT_GT(contour.size(), 6u);
    }
    std::vector<std::vector<FixedPoint>> contours{{{1, 2}, {3, -4}}};
    flipY(contours);
    EXPECT_EQ(contours[0], (std::vector<FixedPoint>{{1, -2}, {3, 4}}));
}

TEST(FontFaceTest, MissingStylesAreSynthesised)
{
    // This family ships one upright regular face only.
    const FontMatch m = resolve("DejaVu Math TeX Gyre", fsfBold | fsfItalic);
    ASSERT_TRUE(m.exact);
    auto regular = FontFace::open("DejaVu Math TeX Gyre", 0);
    auto bold = openFreeTypeFace("DejaVu Math TeX Gyre", fsfBold);
    auto italic = FontFace::open("DejaVu Math TeX Gyre", fsfItalic);
    const GlyphShape r = regular->glyph(u'l'), b = bold->glyph(u'l'), i = italic->glyph(u'l');
    EXPECT_EQ(b.advance, r.advance + 42); // emboldened by 1/24 em
    EXPECT_GT(b.blackBoxWidth, r.blackBoxWidth + 30);
    EXPECT_EQ(i.advance, r.advance);
    // The stem leans right by about a fifth of its height.
    EXPECT_GT(i.blackBoxWidth, r.blackBoxWidth + r.blackBoxHeight / 10) << r.blackBoxHeight;
    EXPECT_GT(i.originY, 0);
    EXPECT_EQ(bold->advance(u'l'), b.advance);

    // A family with a real bold face is not emboldened again.
    EXPECT_EQ(FontFace::open("Arial", fsfBold)->glyph(u'l').advance, 278);
}
