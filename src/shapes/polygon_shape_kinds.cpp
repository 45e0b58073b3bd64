/*
 * Gives the rectangle and the triangle their corner points straight from the current size;
 * straight edges need no draw scale.
 */
#include "shapes/polygon_shape_kinds.h"

namespace vellora {

bool RectangleShape::buildContours(Contours &out, double) const
{
    const float w = docWidth(), h = docHeight();
    out = {{{0, 0}, {0, h}, {w, h}, {w, 0}}};
    return true;
}

bool TriangleShape::buildContours(Contours &out, double) const
{
    const float w = docWidth(), h = docHeight();
    out = {{{0, h}, {w, h}, {w / 2, 0}}};
    return true;
}

} // namespace vellora
