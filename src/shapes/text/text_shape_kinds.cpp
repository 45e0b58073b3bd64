/*
 * Registers the text shape classes, after the polygon kinds they can be built from, with the
 * shared shape registry.
 */
#include "shapes/text/text_shape_kinds.h"

#include "core/shape_registry.h"
#include "shapes/polygon_shape_kinds.h"
#include "shapes/text/polygon_memo.h"
#include "shapes/text/text_shape.h"

namespace vellora {

void registerTextShapes()
{
    registerPolygonShapes();
    registerShapeClass<TextShape>();
    registerShapeClass<MemoShape>();
    registerShapeClass<PolygonMemo>();
}

} // namespace vellora
