/*
 * Tests points against polygons in window pixels, finds their bounding box, and works out one axis
 * of a child's place when its group is resized.
 */
#include "model/shape_geometry.h"

#include <algorithm>

namespace vellora {

bool ScreenPolygon::contains(WindowPoint p) const
{
    bool inside = false;
    for (const std::vector<WindowPoint> &points : contours) {
        for (std::size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
            const WindowPoint a = points[i], b = points[j];
            // The half-open test gives a shared vertex to one side of the ray and skips horizontal
            // edges, whose b.y - a.y would be a zero divisor.
            if ((a.y > p.y) != (b.y > p.y)) {
                const double x = double(b.x - a.x) * double(p.y - a.y) / double(b.y - a.y) + a.x;
                if (double(p.x) < x)
                    inside = !inside;
            }
        }
    }
    return inside;
}

WindowRect ScreenPolygon::bounds() const
{
    bool first = true;
    WindowRect r{};
    for (const std::vector<WindowPoint> &points : contours)
        for (const WindowPoint &p : points) {
            // The first point replaces the zero rectangle, which would otherwise pull the box to
            // the origin.
            if (first) {
                r = {p.x, p.y, p.x, p.y};
                first = false;
            }
            r.left = std::min(r.left, p.x);
            r.top = std::min(r.top, p.y);
            r.right = std::max(r.right, p.x);
            r.bottom = std::max(r.bottom, p.y);
        }
    return r;
}

void anchorAlongAxis(const AnchorAxis &axis, float oldSize, float newSize, float position, float size,
                     float &newPosition, float &newExtent)
{
    if (oldSize == 0) {
        newPosition = (axis.prop || axis.nearLock) ? 0 : position;
        newExtent = (axis.sizeProp || axis.farLock) ? newSize : size;
        return;
    }
    const float k = newSize / oldSize;
    newExtent = axis.sizeProp ? size * k : size;
    // With prop alone, a child at 10 of size 20 in a group going from 100 to 200 has its centre
    // move from 20 to 40, so it lands at 30.
    if (axis.prop)
        newPosition = (position + size / 2) * k - newExtent / 2;
    else if (axis.nearLock)
        newPosition = position;
    else
        newPosition = position + size - newExtent;
}

} // namespace vellora
