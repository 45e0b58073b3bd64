/*
 * Calls the two registration templates once for each concrete class, effects first and masks after
 * them. The sequence of the effect calls is significant, so a new effect belongs at its intended
 * place in the list; Mask is the one class registered with false.
 */
#include "effects/effect_kinds.h"

#include "effects/color_effects.h"
#include "effects/gradient_effect.h"
#include "effects/mask_effect.h"
#include "effects/shadow_frame_effects.h"
#include "effects/texture_effect.h"

namespace vellora {

void registerEffectKinds()
{
    registerEffectClass<MaskEffect>(true);
    registerEffectClass<BrightContrEffect>(true);
    registerEffectClass<HSLAdjustEffect>(true);
    registerEffectClass<SepiaEffect>(true);
    registerEffectClass<CMYKEffect>(true);
    registerEffectClass<ShadowEffect>(true);
    registerEffectClass<FrameEffect>(true);
    registerEffectClass<GradientEffect>(true);
    registerEffectClass<AlphaToColorEffect>(true);
    registerEffectClass<TextureEffect>(true);

    registerMaskClass<Mask>(false);
    registerMaskClass<FeatherMask>(true);
    registerMaskClass<BitmapMask>(true);
    registerMaskClass<PolygonMask>(true);
}

} // namespace vellora
