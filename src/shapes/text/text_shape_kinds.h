#pragma once

namespace vellora {

// Registers the text kinds (and the polygon kinds a placeholder is made of) with the
// shape registry, so documents holding them load.
void registerTextShapes();

} // namespace vellora
