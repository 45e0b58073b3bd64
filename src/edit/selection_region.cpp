/*
 * Tests whether a polygon of one or more contours touches a pixel rectangle, trying contour points
 * first, then rectangle corners, then pairs of edges.
 */
#include "edit/selection_region.h"

#include <array>

namespace vellora {

namespace {

// The sign tells on which side of the line from o through a the point b lies; 0 means on it.
double cross(WindowPoint o, WindowPoint a, WindowPoint b)
{
    return double(a.x - o.x) * (b.y - o.y) - double(a.y - o.y) * (b.x - o.x);
}

bool segmentsCross(WindowPoint a, WindowPoint b, WindowPoint c, WindowPoint d)
{
    const double d1 = cross(c, d, a), d2 = cross(c, d, b), d3 = cross(a, b, c), d4 = cross(a, b, d);
    // Zero counts as the negative side, so collinear edges, with all four products 0, do not
    // cross.
    return ((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0));
}

} // namespace

bool regionMeetsRect(const ScreenPolygon &region, const PixelRect &rect)
{
    if (rect.isEmpty())
        return false;
    const float l = float(rect.left), t = float(rect.top), r = float(rect.right), b = float(rect.bottom);
    const std::array<WindowPoint, 4> corners = {WindowPoint{l, t}, WindowPoint{r, t}, WindowPoint{r, b},
                                                WindowPoint{l, b}};
    for (const auto &contour : region.contours)
        for (const WindowPoint &p : contour)
            if (p.x >= l && p.x <= r && p.y >= t && p.y <= b)
                return true;
    // A region surrounding the whole rectangle has no point inside it and no crossing edge; only
    // this test finds it.
    for (const WindowPoint &c : corners)
        if (region.contains(c))
            return true;
    for (const auto &contour : region.contours)
        for (std::size_t i = 0; i < contour.size(); ++i) {
            // The modulo joins the last point to the first, closing the contour.
            const WindowPoint a = contour[i], z = contour[(i + 1) % contour.size()];
            for (std::size_t k = 0; k < corners.size(); ++k)
                if (segmentsCross(a, z, corners[k], corners[(k + 1) % corners.size()]))
                    return true;
        }
    return false;
}

} // namespace vellora
