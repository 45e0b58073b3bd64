#pragma once

namespace vellora {

// Registers every kind of this layer with the shape registry, so documents holding
// them load. registerBuiltins() calls it; nothing else should need to.
void registerShapeKinds();

} // namespace vellora
