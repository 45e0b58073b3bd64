/*
 * Registers EffectShape and Page as shape classes, one call for both.
 */
#include "model/effect_shape.h"
#include "model/page.h"
#include "model/shape_registry.h"

namespace vellora {

void registerModelKinds()
{
    registerShapeClass<EffectShape>();
    registerShapeClass<Page>();
}

} // namespace vellora
