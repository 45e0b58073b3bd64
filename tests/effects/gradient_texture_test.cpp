/*
 * Runs the gradient, alpha-to-colour and texture effects on small bitmaps and compares the pixels
 * with values worked out by hand. The gradient and alpha tests need just a bitmap and a default
 * RenderInfo, and the gradient ones also read the colour table directly. The texture test goes
 * through a shape instead: the shape owns the effect, and boxRaster must run before apply because
 * it also sets the shape's draw matrix.
 */
#include "effects/gradient_effect.h"
#include "effects/texture_effect.h"

#include "effects/effect_test_util.h"
#include "model/resources/bitmap_resource.h"

#include <gtest/gtest.h>

namespace vellora {
namespace {

Bitmap32 opaque(int w, int h, Color32 c)
{
    Bitmap32 b(w, h);
    b.clear(c);
    return b;
}

TEST(GradientEffectTest, NewGradientRunsWhiteToBlackAndKeepsEdgeAlpha)
{
    GradientEffect g;
    Bitmap32 b = opaque(16, 4, 0xFF0000FFu);
    // The ramp runs left to right, so column 5 has one colour; the half-transparent pixel must
    // take that colour and keep its own alpha of 0x80.
    b.setPixel(5, 2, 0x800000FFu);
    g.apply(b, RenderInfo{});
    EXPECT_EQ(b.pixel(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(b.pixel(15, 3), 0xFF000000u);
    EXPECT_EQ(b.pixel(5, 2) >> 24, 0x80u);
    EXPECT_EQ(b.pixel(5, 2) & 0xFFFFFF, b.pixel(5, 0) & 0xFFFFFF);

    g.setReplace(rcAny);
    Bitmap32 any = opaque(16, 4, 0xFF0000FFu);
    any.setPixel(5, 2, 0x800000FFu);
    g.apply(any, RenderInfo{});
    EXPECT_EQ(any.pixel(5, 2) >> 24, 0xFFu) << "\"Any\" makes soft edges opaque";

    g.setReplace(rcRed);
    Bitmap32 blue = opaque(16, 4, 0xFF0000FFu);
    g.apply(blue, RenderInfo{});
    EXPECT_EQ(blue.pixel(7, 1), 0xFF0000FFu) << "red 0 decides nothing";
}

TEST(GradientEffectTest, FillMethodsPresetsAndRamps)
{
    GradientEffect g;
    // Entry 127 lies 2 x 127 / 255 = 254/255 of the way to black and entry 128 mirrors it, so the
    // turning point stops one step short of pure black.
    g.setFillMethod(2); // Col1-Col2-Col1
    const ColorTable t = g.table();
    EXPECT_EQ(t[0], 0xFFFFFFFFu);
    EXPECT_EQ(t[255], 0xFFFFFFFFu);
    EXPECT_EQ(t[127], t[128]);
    EXPECT_EQ(t[127], lerpColor(0xFFFFFFFFu, 0xFF000000u, 254.0f * (1.0f / 255.0f)));
    EXPECT_NE(t[127], 0xFF000000u);

    g.setFillMethod(0);
    g.setPaletteMethod(pmPreset);
    g.setPreset(15); // Rainbow
    EXPECT_EQ(g.table()[0], 0xFF610061u);
    EXPECT_EQ(g.table()[255], 0xFF610000u);
    g.setPreset(8); // Fire
    EXPECT_EQ(g.table()[0], 0xFFFFF200u);
    EXPECT_EQ(g.table()[255], 0xFF4F0808u);
    EXPECT_EQ(g.stops().size(), 3u) << "building a preset leaves its stops";

    EXPECT_EQ(GradientEffect::rampLength(gdFromCenter, 101, 51), 51);
    EXPECT_EQ(GradientEffect::rampIndex(gdFromCenter, 101, 51, 50, 25), 0);
    // The diagonal ramp for 10 x 4 has 20 entries, not 10 + 4; with gdFromRightBottom the last
    // pixel, (9, 3), is where the ramp starts.
    EXPECT_EQ(GradientEffect::rampLength(gdDiagonalUp, 10, 4), 20);
    EXPECT_EQ(GradientEffect::rampIndex(gdFromRightBottom, 10, 4, 9, 3), 0);
    // A ramp of one entry takes table entry 0, whatever the direction.
    GradientEffect one;
    Bitmap32 dot = opaque(1, 1, 0xFF123456u);
    one.setDirection(gdFromCenter);
    one.apply(dot, RenderInfo{});
    EXPECT_EQ(dot.pixel(0, 0), 0xFFFFFFFFu);
}

TEST(GradientEffectTest, FilingKeepsStopsInFileOrderAndIgnoresUnknownNames)
{
    registerBuiltins();
    GradientEffect g;
    g.setPaletteMethod(pmColorStops);
    // The positions 0.75, 0 and 0.25 are unsorted, so the comparison after loading fails if saving
    // or loading sorts them.
    g.setStops({{0xFF00FF00u, 0.75}, {0xFFFF0000u, 0}, {0x800000FFu, 0.25}});
    g.setDirection(gdVertical);
    const std::string xml = test::effectXml(g);
    EXPECT_NE(xml.find("<Replace>3</Replace>"), std::string::npos);
    EXPECT_NE(xml.find("<Direction>Vertical</Direction>"), std::string::npos);
    EXPECT_NE(xml.find("<FillMethod>Col1 to Col2</FillMethod>"), std::string::npos);

    XmlDocument doc = XmlDocument::parse(xml);
    auto loaded = createEffect("TdtpGradientEffect");
    loaded->loadFromXml(doc.root());
    auto &h = static_cast<GradientEffect &>(*loaded);
    EXPECT_EQ(h.stops(), g.stops());
    EXPECT_EQ(h.direction(), gdVertical);

    // Loaded into the object that already holds gdVertical, so a kept direction can be told from
    // the left-to-right default. The junk palette entry is not dropped: it fills slot 1 with 0.
    XmlDocument odd = XmlDocument::parse("<Effect><ClassName>TdtpGradientEffect</ClassName>"
                                         "<Direction>Sideways</Direction><FillMethod>Col2 to Col1</FillMethod>"
                                         "<PaletteMethod>3</PaletteMethod><Palette><C>$FF112233</C><C>junk</C>"
                                         "</Palette></Effect>");
    h.loadFromXml(odd.root());
    EXPECT_EQ(h.direction(), gdVertical) << "an unknown direction keeps the current one";
    EXPECT_EQ(h.fillMethod(), 1);
    EXPECT_EQ(h.table()[0], 0xFF112233u);
    EXPECT_EQ(h.table()[1], 0u);
}

TEST(AlphaToColorEffectTest, OpaqueBecomesBlackAndTransparentWhite)
{
    // Grey is 255 minus alpha and the result is opaque, so 0x80 = 128 gives 127; the colour under
    // the alpha plays no part.
    AlphaToColorEffect e;
    Bitmap32 b(3, 1);
    b.setPixel(0, 0, 0xFF123456u);
    b.setPixel(1, 0, 0x00123456u);
    b.setPixel(2, 0, 0x80123456u);
    e.apply(b, RenderInfo{});
    EXPECT_EQ(b.pixel(0, 0), 0xFF000000u);
    EXPECT_EQ(b.pixel(1, 0), 0xFFFFFFFFu);
    EXPECT_EQ(b.pixel(2, 0) >> 24, 0xFFu);
    EXPECT_NEAR(double(redOf(b.pixel(2, 0))), 127, 1);
}

// A 150 x 150 picture whose every pixel differs from its neighbours.
Bitmap32 picture150()
{
    // Red equals the column and green the row, both below 150 so neither wraps; the stretched
    // check reads red to learn which picture column was sampled.
    Bitmap32 p(150, 150);
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 150; ++x)
            p.setPixel(x, y, color32(std::uint32_t(x), std::uint32_t(y), std::uint32_t((x * 7 + y * 3) & 255)));
    return p;
}

TEST(TextureEffectTest, TiledTextureRepeatsEveryTileAtItsResolution)
{
    auto shape = test::rectangle(60, 30);
    auto owned = std::make_unique<TextureEffect>();
    // The reference stays usable after the move because the shape then owns the effect; it must
    // not be used once the shape is gone.
    TextureEffect &t = *owned;
    shape->addEffect(std::move(owned));
    Bitmap32 pic = picture150();
    t.texture().setBitmap(&pic);
    auto r = test::boxRaster(*shape, test::kDpm600, 0);
    t.apply(r.bitmap, r.info);
    // The box is round(60 x 23.622) = 1417 by 709 pixels, enough for the farthest probes at x =
    // 333 + 600 and y = 40 + 600.
    ASSERT_GE(r.bitmap.width(), 1300);
    for (int x : {0, 17, 333})
        for (int y : {0, 5, 40}) {
            EXPECT_EQ(r.bitmap.pixel(x, y), r.bitmap.pixel(x + 600, y)) << x << "," << y;
            EXPECT_EQ(r.bitmap.pixel(x, y), r.bitmap.pixel(x, y + 600)) << x << "," << y;
        }
    // A repeat of 300 would also satisfy the checks above; this one rules it out.
    EXPECT_NE(r.bitmap.pixel(0, 0), r.bitmap.pixel(300, 0));

    // A resolution of 0 (the file default) gives no tile: nothing changes.
    t.setRenderDpm(0);
    auto plain = test::boxRaster(*shape, test::kDpm600, 0);
    const Bitmap32 before = plain.bitmap;
    t.apply(plain.bitmap, plain.info);
    EXPECT_EQ(0, std::memcmp(before.bits(), plain.bitmap.bits(), std::size_t(before.width() * before.height() * 4)));

    // Stretched, one copy covers exactly the box.
    t.setTiled(false);
    // The render dpm is still 0, so stretching does not depend on it. The 150 picture columns fall
    // on 120 pixels, 1.25 each, so pixel 119 samples near column 149 and its red exceeds 140.
    auto stretched = test::boxRaster(*shape, 2, 0);
    t.apply(stretched.bitmap, stretched.info);
    EXPECT_EQ(stretched.bitmap.width(), 120);
    EXPECT_LT(redOf(stretched.bitmap.pixel(0, 30)), 4u);
    EXPECT_GT(redOf(stretched.bitmap.pixel(119, 30)), 140u);
}

} // namespace
} // namespace vellora
