#include "fonts/glyph_outline.h"

#include <cstdlib>

namespace vellora::glyph_outline {
namespace {

std::int64_t manhattan(FixedPoint a, FixedPoint b)
{
    return std::llabs(std::int64_t(a.x) - b.x) + std::llabs(std::int64_t(a.y) - b.y);
}

// Integer halving always shrinks the halves, so the recursion ends on its own; the
// depth cap only guards against a control polygon of absurd length.
constexpr int kMaxDepth = 40;

void flattenQuadraticAt(std::vector<FixedPoint> &out, FixedPoint c, FixedPoint p, FixedPoint e, int depth)
{
    if (p == c || p == e) {
        out.push_back(p);
        out.push_back(e);
        return;
    }
    const FixedPoint m1 = midpoint(c, p);
    const FixedPoint m2 = midpoint(p, e);
    const FixedPoint m = midpoint(m1, m2);
    if (depth < kMaxDepth && manhattan(c, m1) + manhattan(m1, m) > kFlattenTolerance) {
        flattenQuadraticAt(out, c, m1, m, depth + 1);
    } else {
        out.push_back(m1);
        out.push_back(m);
    }
    if (depth < kMaxDepth && manhattan(m, m2) + manhattan(m2, e) > kFlattenTolerance) {
        flattenQuadraticAt(out, m, m2, e, depth + 1);
    } else {
        out.push_back(m2);
        out.push_back(e);
    }
}

void flattenCubicHalf(std::vector<FixedPoint> &out, FixedPoint c, FixedPoint p1, FixedPoint p2, FixedPoint e,
                      int depth);

// Splits at t = 1/2 and treats each half like the quadratic halves: split again while its
// control polygon is long, else its control points become vertices.
void flattenCubicAt(std::vector<FixedPoint> &out, FixedPoint c, FixedPoint p1, FixedPoint p2, FixedPoint e, int depth)
{
    if (c == p1 && p1 == p2 && p2 == e) {
        out.push_back(e);
        return;
    }
    const FixedPoint l1 = midpoint(c, p1);
    const FixedPoint h = midpoint(p1, p2);
    const FixedPoint r2 = midpoint(p2, e);
    const FixedPoint l2 = midpoint(l1, h);
    const FixedPoint r1 = midpoint(h, r2);
    const FixedPoint m = midpoint(l2, r1);
    flattenCubicHalf(out, c, l1, l2, m, depth);
    flattenCubicHalf(out, m, r1, r2, e, depth);
}

void flattenCubicHalf(std::vector<FixedPoint> &out, FixedPoint c, FixedPoint p1, FixedPoint p2, FixedPoint e, int depth)
{
    if (depth < kMaxDepth && manhattan(c, p1) + manhattan(p1, p2) + manhattan(p2, e) > kFlattenTolerance) {
        flattenCubicAt(out, c, p1, p2, e, depth + 1);
    } else {
        out.push_back(p1);
        out.push_back(p2);
        out.push_back(e);
    }
}

} // namespace

void flattenQuadratic(std::vector<FixedPoint> &out, FixedPoint c, FixedPoint p, FixedPoint e)
{
    flattenQuadraticAt(out, c, p, e, 0);
}

void flattenCubic(std::vector<FixedPoint> &out, FixedPoint c, FixedPoint p1, FixedPoint p2, FixedPoint e)
{
    flattenCubicAt(out, c, p1, p2, e, 0);
}

std::vector<FixedPoint> convertContour(std::span<const OutlinePoint> points)
{
    std::vector<FixedPoint> out;
    const std::size_t n = points.size();
    if (n == 0)
        return out;

    // Walk the contour from an on-curve point; a contour of off-curve points only starts
    // at the on-curve point implied between its last and first points.
    std::size_t first = n;
    for (std::size_t i = 0; i < n; ++i) {
        if (points[i].kind == PointKind::on) {
            first = i;
            break;
        }
    }
    FixedPoint start;
    std::size_t begin = 0; // index (into the rotated walk) of the first point after the start
    std::size_t count = n; // points walked after the start
    if (first < n) {
        start = points[first].p;
        begin = first + 1;
        count = n - 1;
    } else {
        if (points[0].kind != PointKind::conic || points[n - 1].kind != PointKind::conic)
            return out; // a cubic control point cannot start a contour
        start = midpoint(points[n - 1].p, points[0].p);
        begin = 0;
        count = n;
    }
    auto at = [&](std::size_t k) -> const OutlinePoint & { return points[(begin + k) % n]; };
    // The point after the walked ones is the start again, closing the contour.
    auto pointOrStart = [&](std::size_t k) { return k < count ? at(k).p : start; };

    out.push_back(start);
    FixedPoint current = start;
    std::size_t k = 0;
    while (k < count) {
        const OutlinePoint &pt = at(k);
        if (pt.kind == PointKind::on) {
            if (pt.p != out.back())
                out.push_back(pt.p);
            current = pt.p;
            ++k;
        } else if (pt.kind == PointKind::cubic && k + 1 < count && at(k + 1).kind == PointKind::cubic) {
            const FixedPoint e = pointOrStart(k + 2);
            flattenCubic(out, current, pt.p, at(k + 1).p, e);
            current = e;
            k += 3;
        } else {
            // A run of off-curve points (a lone cubic one is read as quadratic): each is a
            // control point, ending halfway to the next one, the last at the on-curve point.
            std::size_t end = k;
            while (end < count && at(end).kind != PointKind::on)
                ++end;
            for (std::size_t j = k; j < end; ++j) {
                const FixedPoint p = at(j).p;
                const FixedPoint e = j + 1 < end ? midpoint(p, at(j + 1).p) : pointOrStart(end);
                flattenQuadratic(out, current, p, e);
                current = e;
            }
            k = end + 1;
        }
    }
    if (out.back() != start)
        out.push_back(start);
    return out;
}

void flipY(std::vector<std::vector<FixedPoint>> &contours)
{
    for (auto &contour : contours)
        for (auto &p : contour)
            p.y = -p.y;
}

} // namespace vellora::glyph_outline
