// Documents the CLI reads may hold text shapes: their classes must be known before the
// first file is opened.
#include "shapes/text/text_shape_kinds.h"

namespace {

const bool registered = [] {
    vellora::registerTextShapes();
    return true;
}();

} // namespace
