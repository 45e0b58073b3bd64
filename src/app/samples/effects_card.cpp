#include "app/samples/effects_card.h"

#include "app/samples/polygon_card.h"
#include "app/samples/texture_generator.h"
#include "effects/color_effects.h"
#include "effects/gradient_effect.h"
#include "effects/mask_effect.h"
#include "effects/shadow_frame_effects.h"
#include "effects/texture_effect.h"
#include "model/document.h"
#include "model/page.h"
#include "model/resources/bitmap_resource.h"
#include "shapes/group_shape.h"
#include "shapes/polygon_shape_kinds.h"
#include "shapes/text/text_shape.h"

namespace vellora {

namespace {

template <class T>
T &place(Document &doc, const char *name, float left, float top, float width, float height, Color fill)
{
    auto owned = std::make_unique<T>();
    T &s = *owned;
    s.setName(name);
    s.setDocBounds(left, top, width, height, 0);
    s.setFillColor(fill);
    s.setUseOutline(false);
    doc.addShape(std::move(owned));
    return s;
}

template <class E>
E &add(EffectShape &shape)
{
    auto owned = std::make_unique<E>();
    E &e = *owned;
    shape.addEffect(std::move(owned));
    return e;
}

// A texture of our collection, embedded in the document under its own name.
void useTexture(TextureEffect &t, const char *name, float dpi)
{
    const Bitmap32 tile = makeTexture(name);
    t.texture().setBitmapNamed(&tile, std::string(name) + ".jpg");
    t.setRenderDpm(dpi / 25.4f);
}

} // namespace

void buildEffectsCard(Document &doc)
{
    doc.setDefaultPageWidth(kEffectsCardWidth);
    doc.setDefaultPageHeight(kEffectsCardHeight);
    doc.setPageCount(1);
    Page &page = *doc.page(0);
    page.setName("Front");
    doc.setCurrentPageIndex(0);
    doc.setFontEmbedding(true);

    // The background: a diagonal ramp through the "Daybreak" preset, softened by an HSL shift.
    auto &back =
        place<RectangleShape>(doc, "tlo", 0, 0, kEffectsCardWidth, kEffectsCardHeight, rgbColor(255, 255, 255));
    auto &ramp = add<GradientEffect>(back);
    ramp.setDirection(gdDiagonalDown);
    ramp.setPaletteMethod(pmPreset);
    ramp.setPreset(3);
    auto &calm = add<HSLAdjustEffect>(back);
    calm.setSaturation(-0.25f);
    calm.setLightness(0.05f);

    // A linen band along the bottom.
    auto &band = place<RectangleShape>(doc, "band", 0, 42, kEffectsCardWidth, 13, rgbColor(255, 255, 255));
    useTexture(add<TextureEffect>(band), "linen", 300);
    auto &bandEdge = add<MaskEffect>(band);
    auto *fade = static_cast<BitmapMask *>(bandEdge.addMaskOfClass("TdtpBitmapMask", true));
    Bitmap32 ramp8(8, 1);
    for (int x = 0; x < 8; ++x)
        ramp8.setPixel(x, 0,
                       color32(std::uint32_t(255 - x * 20), std::uint32_t(255 - x * 20), std::uint32_t(255 - x * 20)));
    fade->picture().setBitmapNamed(&ramp8, "fade.png");
    fade->setOutsideIsTransparent(true);

    // The logo with a shadow under it.
    GroupShape &logo = addPolygonLogo(doc, 6, 5);
    add<ShadowEffect>(logo).setBlur(0.6f);

    // The "photo": a marble-textured, sepia-toned picture in a rounded white frame.
    auto &photo = place<RectangleShape>(doc, "photo", 55, 7, 22, 16, rgbColor(255, 255, 255));
    useTexture(add<TextureEffect>(photo), "marble", 600);
    auto &tone = add<SepiaEffect>(photo);
    tone.setDepth(28);
    auto &frame = add<FrameEffect>(photo);
    frame.setFrameSpacing(1.2f);
    frame.setFrameWidth(0.35f);
    frame.setFrameRadius(1);
    frame.setFrameColor(rgbColor(90, 70, 50));
    add<ShadowEffect>(photo).setIntensity(0.45f);

    // An ellipse cut into a star whose edge is then feathered: the masks.
    auto &glow = place<EllipseShape>(doc, "glow", 33, 5, 17, 17, rgbColor(250, 170, 40));
    auto &soft = add<MaskEffect>(glow);
    static_cast<PolygonMask *>(soft.addMaskOfClass("TdtpPolygonMask", true))->setShapeKind(pmsStar);
    static_cast<FeatherMask *>(soft.addMaskOfClass("TdtpFeatherMask", true))->setFeather(0.04f);
    add<BrightContrEffect>(glow).setContrast(1.3f);

    // A saturated blue swatch, soft-proofed for print, beside its unproofed twin.
    auto &plain = place<RoundRectShape>(doc, "blue", 6, 31, 10, 8, rgbColor(0, 40, 255));
    plain.setCornerWidth(1.5f);
    plain.setCornerHeight(1.5f);
    auto &proofed = place<RoundRectShape>(doc, "blue proof", 18, 31, 10, 8, rgbColor(0, 40, 255));
    proofed.setCornerWidth(1.5f);
    proofed.setCornerHeight(1.5f);
    auto &proof = add<CMYKEffect>(proofed);
    proof.setSourceProfile(kEffectsCardRgbProfile);
    proof.setDestinationProfile(kEffectsCardCmykProfile);
    proof.setIntent("1");

    // A stamp: the alpha of a star as black on white, framed thinly.
    auto &stampStar = place<StarShape>(doc, "stamp", 31, 30, 9, 9, rgbColor(200, 0, 0));
    add<AlphaToColorEffect>(stampStar);
    auto &stampMask = add<MaskEffect>(stampStar);
    stampMask.addMaskOfClass("TdtpPolygonMask", true); // the ellipse keeps the square round

    // The name, lifted by a shadow.
    auto text = std::make_unique<TextShape>();
    TextShape &name = *text;
    name.setName("name");
    name.setBounds(44, 29, 10, 10);
    doc.addShape(std::move(text));
    name.setFontName("Arial");
    name.setFontStyle(1);
    name.setFontHeight(4.6f);
    name.setFontColor(rgbColor(30, 40, 70));
    name.setText(u"Mira Okafor");
    auto &lift = add<ShadowEffect>(name);
    lift.setDeltaX(0.25f);
    lift.setDeltaY(0.25f);
    lift.setIntensity(0.5f);
}

} // namespace vellora
