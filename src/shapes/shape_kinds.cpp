/*
 * Fills the shape registry with the concrete shape classes of this layer, from polygons and groups
 * through texts and pictures to lines and codes. The one function makes a template call per class,
 * so the includes have to supply the full class definitions and not just forward declarations.
 */
#include "shapes/shape_kinds.h"

#include "model/shape_registry.h"
#include "shapes/code/code_shape.h"
#include "shapes/group_shape.h"
#include "shapes/lines/freehand_shape.h"
#include "shapes/lines/line_shape.h"
#include "shapes/picture/bitmap_shape.h"
#include "shapes/picture/crop_bitmap.h"
#include "shapes/picture/exposed_metafile.h"
#include "shapes/polygon_shape_kinds.h"
#include "shapes/text/polygon_memo.h"
#include "shapes/text/polygon_text.h"
#include "shapes/text/projective_text.h"
#include "shapes/text/text_shape.h"

namespace vellora {

void registerShapeKinds()
{
    // The type is the sole argument, so a new kind of this layer needs its own line here and its
    // header above.
    registerShapeClass<PolygonShape>();
    registerShapeClass<RectangleShape>();
    registerShapeClass<TriangleShape>();
    registerShapeClass<EllipseShape>();
    registerShapeClass<RoundRectShape>();
    registerShapeClass<StarShape>();
    registerShapeClass<GroupShape>();
    registerShapeClass<TextShape>();
    registerShapeClass<MemoShape>();
    registerShapeClass<PolygonMemo>();
    registerShapeClass<BitmapShape>();
    registerShapeClass<SnapBitmap>();
    registerShapeClass<CropBitmap>();
    registerShapeClass<ExposedMetafile>();
    registerShapeClass<PolygonText>();
    registerShapeClass<CurvedText>();
    registerShapeClass<WavyText>();
    registerShapeClass<ProjectiveText>();
    registerShapeClass<LineShape>();
    registerShapeClass<FreehandShape>();
    registerShapeClass<CodeShape>();
}

} // namespace vellora
