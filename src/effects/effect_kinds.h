#pragma once

namespace vellora {

// Registers the concrete effects in the order the effect list offers them, and the
// mask kinds. Called once by registerBuiltins().
void registerEffectKinds();

} // namespace vellora
