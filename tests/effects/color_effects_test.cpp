/*
 * Pins the pixel arithmetic of the colour effects to exact values. Most tests set an effect's
 * parameters, run one pixel through apply and read it back, while a separate test sends a whole
 * raster through the hue, saturation and lightness effect. Alpha is kept in these checks, and
 * fully transparent pixels keep their colour too, except under the soft proof, which converts
 * them. The last test works on a shape and checks how autoLevels rearranges its list of effects.
 */
#include "effects/color_effects.h"

#include "effects/effect_test_util.h"
#include "model/effect_shape.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vellora {
namespace {

// Both profiles are read from the system's colour folders. The soft proof test stops at its
// hasTransform check on a machine that lacks them.
constexpr const char *kSrgb = "/usr/share/color/icc/colord/sRGB.icc";
constexpr const char *kCmyk = "/usr/share/color/icc/ghostscript/default_cmyk.icc";

// The effect writes into the bitmap it is given, so the single pixel is read back from the same
// place.
Color32 applyTo(Effect &e, Color32 pixel)
{
    Bitmap32 b(1, 1);
    b.setPixel(0, 0, pixel);
    e.apply(b, RenderInfo{});
    return b.pixel(0, 0);
}

TEST(ColorEffectsTest, RegistryListsTheTenEffectsInOrder)
{
    // The registry has to be filled before it is listed. The comparison below covers order as well
    // as content, so a new effect must be added to the list at its own position.
    registerBuiltins();
    const std::vector<std::string> expected{
        "Mask",     "Brightness/Contrast", "HSL Adjustment", "Sepia", "CMYK", "Shadow", "Frame",
        "Gradient", "AlphaToColor",        "Texture"};
    std::vector<std::string> names;
    for (const auto &n : effectNames())
        names.push_back(n.displayName);
    EXPECT_EQ(names, expected);
}

TEST(ColorEffectsTest, BrightnessContrastTable)
{
    // The rows fit (in - 127) * contrast + 127 + brightness, clamped to 0..255. With contrast 2,
    // 128 gives 1 * 2 + 127 = 129. With contrast 0 and brightness 30, 255 gives 127 + 30 = 157, so
    // brightness is added after contrast and is not scaled by it.
    struct Case {
        float brightness, contrast;
        int in, out;
    } cases[] = {
        {0, 1, 0, 0},      {0, 1, 200, 200}, {50, 1, 250, 255}, {50, 1, 0, 50},   {0, 0, 0, 127},
        {30, 0, 255, 157}, {0, 2, 0, 0},     {0, 2, 127, 127},  {0, 2, 128, 129}, {-200, 1, 100, 0},
    };
    for (const Case &c : cases) {
        BrightContrEffect e;
        e.setBrightness(c.brightness);
        e.setContrast(c.contrast);
        EXPECT_EQ(e.redTable()[std::size_t(c.in)], c.out) << c.brightness << " " << c.contrast << " at " << c.in;
        EXPECT_EQ(e.greenTable(), e.redTable());
        EXPECT_EQ(e.blueTable(), e.redTable());
    }
    BrightContrEffect e;
    e.setBrightness(50);
    // Adding 50 turns 0x0A, 0x14 and 0x1E into 0x3C, 0x46 and 0x50, and alpha stays 0x80.
    EXPECT_EQ(applyTo(e, 0x800A141Eu), 0x803C4650u);
    EXPECT_EQ(applyTo(e, 0x000A141Eu), 0x000A141Eu) << "transparent pixels keep their colour";
    // Contrast 1 differs from its file default and is always written.
    EXPECT_NE(test::effectXml(e).find("<Contrast>1</Contrast>"), std::string::npos);
}

TEST(ColorEffectsTest, HueSaturationLightness)
{
    HSLAdjustEffect e;
    e.setHue(1);
    for (Color32 c : {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFF808080u, 0xFF123456u, 0x40FEDCBAu})
        EXPECT_EQ(applyTo(e, c), c) << std::hex << c << ": hue +1 is the identity";
    // Hue counts in whole turns: 1 comes back to the same colour, and half a turn takes red to
    // cyan.
    e.setHue(0.5f);
    EXPECT_EQ(applyTo(e, 0xFFFF0000u), 0xFF00FFFFu);
    EXPECT_EQ(applyTo(e, 0x00FF0000u), 0x00FF0000u);
    // Each shift is set back to 0 before the next one is tried, so a result shows one parameter at
    // a time.
    e.setHue(0);
    e.setSaturation(-1);
    EXPECT_EQ(applyTo(e, 0xFFFF0000u), 0xFF808080u);
    e.setSaturation(0);
    e.setLightness(1);
    EXPECT_EQ(applyTo(e, 0xFF123456u), 0xFFFFFFFFu);
    // Shifts no panel offers still end.
    e.setHue(1e30f);
    e.setLightness(std::nanf(""));
    // No particular colour is meant for such input, so only the alpha is checked.
    EXPECT_EQ(applyTo(e, 0xFF123456u) >> 24, 0xFFu);
}

// Whole rows go through the remembered answers and block sweeps: flat runs of 1 to 64
// pixels under changing alpha (zero included), with stray colours, must give the colour
// function of every visible pixel and leave the transparent ones alone.
TEST(ColorEffectsTest, HslOverARasterEqualsTheColourFunctionPixelByPixel)
{
    HSLAdjustEffect e;
    e.setHue(0.3f);
    e.setSaturation(-0.4f);
    e.setLightness(0.1f);
    Bitmap32 b(301, 97);
    Color32 *p = b.bits();
    const std::int64_t n = std::int64_t(b.width()) * b.height();
    // A fixed seed gives the same raster on each run, so a reported index can be looked up again.
    std::uint32_t seed = 5;
    for (std::int64_t i = 0; i < n;) {
        seed = seed * 1664525u + 1013904223u;
        // The top six bits give 0 to 63, so a run is 1 to 64 pixels long, cut to what is left of
        // the raster.
        const std::int64_t run = std::min<std::int64_t>(1 + (seed >> 26), n - i);
        // A quarter of the runs take the colour of the pixel before them, so one colour carries on
        // across a change of alpha. The test for i > 0 keeps the first run from reading before the
        // buffer.
        const Color32 rgb = (seed % 4 == 0 && i > 0 ? p[i - 1] : seed * 2654435761u) & 0xFFFFFFu;
        const bool hidden = seed % 3 == 0;
        // The alpha shifts along with k inside a run. Its lowest bit is forced on, so a visible
        // pixel cannot end up with alpha 0 by chance.
        for (std::int64_t k = 0; k < run; ++k, ++i)
            p[i] = rgb | (hidden ? 0u : Color32((seed >> (k % 24)) | 1) << 24);
    }
    // apply overwrites the raster, so the expected values have to be computed from this copy.
    const Bitmap32 before = b;
    e.apply(b, RenderInfo{});
    for (std::int64_t i = 0; i < n; ++i) {
        const Color32 c = before.bits()[i];
        ASSERT_EQ(b.bits()[i], (c >> 24) == 0 ? c : e.colorFunction(c)) << std::hex << c << std::dec << " at " << i;
    }
}

TEST(ColorEffectsTest, Sepia)
{
    SepiaEffect e;
    EXPECT_EQ(e.depth(), 35);
    EXPECT_EQ(applyTo(e, 0xFFFF0000u), 0xFF825F3Cu); // Y = 60: (130, 95, 60)
    e.setDepth(0);
    // Depth 0 adds no tint and leaves plain grey: red becomes 60 = 0x3C in all three channels.
    EXPECT_EQ(applyTo(e, 0xFFFFFFFFu), 0xFFFFFFFFu);
    EXPECT_EQ(applyTo(e, 0x80FF0000u), 0x803C3C3Cu);
    EXPECT_EQ(applyTo(e, 0x00FF0000u), 0x00FF0000u);
    e.setDepth(-1000);
    // Red and green drop by 2000 and 1000 and clamp to 0, while blue keeps the grey level of 255.
    EXPECT_EQ(applyTo(e, 0xFFFFFFFFu), 0xFF0000FFu);
}

TEST(ColorEffectsTest, SoftProofChangesSaturatedBlueAndReportsWhyItCannot)
{
    CMYKEffect e;
    EXPECT_EQ(applyTo(e, 0xFF0000FFu), 0xFF0000FFu) << "no profiles: nothing happens";
    EXPECT_FALSE(e.stateText().empty());
    e.setSourceProfile(kSrgb);
    e.setDestinationProfile(kCmyk);
    ASSERT_TRUE(e.hasTransform());
    EXPECT_TRUE(e.stateText().empty());
    const Color32 proofed = applyTo(e, 0xFF0000FFu);
    EXPECT_NE(proofed, 0xFF0000FFu);
    // Every pixel takes part, whatever its alpha; the alpha itself is kept.
    EXPECT_EQ(applyTo(e, 0x000000FFu), proofed & 0x00FFFFFFu);

    e.setIntent("Perceptual"); // not a number: no transform
    EXPECT_FALSE(e.hasTransform());
    EXPECT_EQ(applyTo(e, 0xFF0000FFu), 0xFF0000FFu);
    EXPECT_FALSE(e.stateText().empty());

    // The intent is made valid again first, so the state text below can only be about the profile.
    e.setIntent("1");
    e.setDestinationProfile("/nonexistent/profile.icc");
    EXPECT_EQ(applyTo(e, 0xFF0000FFu), 0xFF0000FFu);
    EXPECT_EQ(e.stateText(), "profile not available");
    e.setDestinationProfile("/dev/zero"); // a device is never read
    EXPECT_EQ(applyTo(e, 0xFF0000FFu), 0xFF0000FFu);
}

TEST(ColorEffectsTest, AutoLevelsLeavesOneBrightnessContrastAtTheFront)
{
    auto shape = test::rectangle(20, 10);
    shape->setFillColor(rgbColor(100, 110, 120));
    shape->setOutlineColor(rgbColor(20, 20, 20));
    shape->setOutlineWidth(1);
    shape->addEffect(std::make_unique<SepiaEffect>());
    shape->addEffect(std::make_unique<BrightContrEffect>());
    shape->addEffect(std::make_unique<BrightContrEffect>());
    ASSERT_TRUE(autoLevels(*shape));
    // The sepia effect and one new brightness/contrast effect are left. Both old ones are gone, so
    // repeated calls do not pile them up.
    ASSERT_EQ(shape->effectCount(), 2);
    auto *bc = dynamic_cast<BrightContrEffect *>(shape->effect(0));
    ASSERT_NE(bc, nullptr);
    EXPECT_NE(dynamic_cast<SepiaEffect *>(shape->effect(1)), nullptr);
    EXPECT_GT(bc->contrast(), 1.0f);

    // One uniform level gives no contrast: the old effects go, no new one comes.
    auto flat = test::rectangle(20, 10);
    // Without the outline the shape is drawn in a single colour, which leaves no range to stretch.
    flat->setUseOutline(false);
    flat->setFillColor(rgbColor(0, 0, 0));
    flat->addEffect(std::make_unique<BrightContrEffect>());
    EXPECT_FALSE(autoLevels(*flat));
    EXPECT_EQ(flat->effectCount(), 0);
}

} // namespace
} // namespace vellora
