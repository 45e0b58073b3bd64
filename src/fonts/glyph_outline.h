#pragma once

// Internal: turns font outlines (on-curve points, quadratic and cubic control points) into
// the flattened polygon contours the glyph cache keeps. No FreeType types here, so the
// conversion can be exercised on hand-made outlines.

#include "gfx/polygon.h"

#include <cstdint>
#include <span>
#include <vector>

namespace vellora::glyph_outline {

// A curve half whose control polygon is longer than this (Manhattan, 16.16 units, i.e.
// 20 font units) is split again.
constexpr std::int64_t kFlattenTolerance = 0x140000;

enum class PointKind : std::uint8_t { on, conic, cubic };

struct OutlinePoint {
    FixedPoint p; // 16.16 font units, y up
    PointKind kind = PointKind::on;
};

// Halving of a + b, truncating towards zero like the integer division it stands for.
[[nodiscard]] constexpr std::int32_t midpoint(std::int32_t a, std::int32_t b)
{
    return std::int32_t((std::int64_t(a) + b) / 2);
}
[[nodiscard]] constexpr FixedPoint midpoint(FixedPoint a, FixedPoint b)
{
    return {midpoint(a.x, b.x), midpoint(a.y, b.y)};
}

// Appends the points of the quadratic segment from c (not added) over control p to e.
void flattenQuadratic(std::vector<FixedPoint> &out, FixedPoint c, FixedPoint p, FixedPoint e);
// Appends the points of the cubic segment from c (not added) over p1, p2 to e.
void flattenCubic(std::vector<FixedPoint> &out, FixedPoint c, FixedPoint p1, FixedPoint p2, FixedPoint e);

// One closed contour of an outline (y up) as a polygon contour: starts at an on-curve
// point (or the implied one between two off-curve points), flattens its curves, ends on
// its start point. Y stays up; the caller negates it afterwards.
[[nodiscard]] std::vector<FixedPoint> convertContour(std::span<const OutlinePoint> points);

// Negates every y (font y-up to polygon y-down).
void flipY(std::vector<std::vector<FixedPoint>> &contours);

} // namespace vellora::glyph_outline
