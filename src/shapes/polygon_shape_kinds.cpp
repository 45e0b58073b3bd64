#include "shapes/polygon_shape_kinds.h"

#include "core/shape_registry.h"
#include "shapes/group_shape.h"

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

void registerPolygonShapes()
{
    registerShapeClass<PolygonShape>();
    registerShapeClass<RectangleShape>();
    registerShapeClass<TriangleShape>();
    registerShapeClass<EllipseShape>();
    registerShapeClass<RoundRectShape>();
    registerShapeClass<StarShape>();
    registerShapeClass<GroupShape>();
}

} // namespace vellora
