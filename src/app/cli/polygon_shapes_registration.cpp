// Documents the CLI reads may hold polygon shapes and groups: their classes must be
// known before the first file is opened.
#include "shapes/polygon_shape_kinds.h"

namespace {

const bool registered = [] {
    vellora::registerPolygonShapes();
    return true;
}();

} // namespace
