/*
 * Runs the built-in registrations once per process; concurrent callers wait until the first pass
 * has finished, so none sees half-filled registries.
 */
#include "app/builtins.h"

#include "effects/effect_kinds.h"
#include "model/shape_registry.h"
#include "raster/raster_registry.h"
#include "shapes/shape_kinds.h"

#include <mutex>

namespace vellora {

void registerBuiltins()
{
    static std::once_flag once;
    std::call_once(once, [] {
        registerStandardRasterFormats(RasterRegistry::global());
        registerModelKinds();
        registerShapeKinds();
        registerEffectKinds();
    });
}

} // namespace vellora
