/*
 * Checks effects outside their pixel arithmetic: saving and loading, the values a file may leave
 * out, undo records, and drawing with absurd parameters. One helper creates the registered effects
 * and moves most of them away from their defaults, and both the round trip and the drawing test
 * start from its result. Saved effects are compared as XML text, which needs no comparison code
 * per kind. In the undo test, setters on an effect attached to a shape send records to a fake
 * document, and the shape then plays them back.
 */
#include "effects/color_effects.h"
#include "effects/gradient_effect.h"
#include "effects/mask_effect.h"
#include "effects/shadow_frame_effects.h"
#include "effects/texture_effect.h"

#include "effects/effect_test_util.h"
#include "model/resources/bitmap_resource.h"
#include "support/shape_test_host.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace vellora {
namespace {

// Every registered effect, configured away from its defaults.
std::vector<std::unique_ptr<Effect>> configuredEffects()
{
    // createEffect works from the registry, so the built-in effects are registered first.
    registerBuiltins();
    std::vector<std::unique_ptr<Effect>> out;
    for (const auto &n : effectNames())
        out.push_back(createEffect(n.className));
    for (auto &e : out) {
        // Set on all of them, including AlphaToColor, which has no branch below and differs from a
        // new effect only in this.
        e->setSource(-1);
        if (auto *b = dynamic_cast<BrightContrEffect *>(e.get())) {
            // This value and the contrast and hue settings below are exact in binary, so turning
            // them into text and back cannot round them.
            b->setBrightness(-12.5f);
            b->setContrast(1.75f);
        } else if (auto *h = dynamic_cast<HSLAdjustEffect *>(e.get())) {
            h->setHue(0.25f);
            h->setSaturation(-0.5f);
            h->setLightness(0.125f);
        } else if (auto *s = dynamic_cast<SepiaEffect *>(e.get())) {
            // Zero rather than the starting value of 35, to show that a depth of 0 is not mistaken
            // for a missing one on loading.
            s->setDepth(0);
        } else if (auto *c = dynamic_cast<CMYKEffect *>(e.get())) {
            c->setSourceProfile("/usr/share/color/icc/colord/sRGB.icc");
            c->setDestinationProfile("/usr/share/color/icc/ghostscript/default_cmyk.icc");
            c->setIntent("2");
            c->setBlackPointCompensation(true);
        } else if (auto *sh = dynamic_cast<ShadowEffect *>(e.get())) {
            sh->setDeltaX(-1.5f);
            sh->setBlur(2);
            sh->setColor(rgbColor(10, 20, 30));
        } else if (auto *f = dynamic_cast<FrameEffect *>(e.get())) {
            f->setFillAlpha(0);
            f->setFrameRadius(1.5f);
            f->setFrameColor(rgbColor(200, 0, 0));
        } else if (auto *g = dynamic_cast<GradientEffect *>(e.get())) {
            g->setDirection(gdFromCenter);
            g->setFillMethod(3);
            // The preset number goes with this palette method. Color1 is set as well, with half
            // alpha, so its alpha byte has to survive the file too.
            g->setPaletteMethod(pmPreset);
            g->setPreset(20);
            g->setColor1(0x80FF0000u);
        } else if (auto *t = dynamic_cast<TextureEffect *>(e.get())) {
            t->setOffsetX(2.5f);
            t->setTiled(false);
            t->setReplace(rcAny);
            // A small picture is enough to send embedded image data through the file. The name
            // given with it selects the format.
            Bitmap32 pic(3, 2);
            pic.clear(0xFF336699u);
            t->texture().setBitmapNamed(&pic, ".png");
        } else if (auto *m = dynamic_cast<MaskEffect *>(e.get())) {
            // addMaskOfClass returns a general mask pointer, so each cast here depends on the
            // class name in the same call. Changing one means changing the other.
            static_cast<FeatherMask *>(m->addMaskOfClass("TdtpFeatherMask", true))->setFeather(0.05f);
            auto *b = static_cast<BitmapMask *>(m->addMaskOfClass("TdtpBitmapMask", false));
            b->setOutsideIsTransparent(true);
            b->setRotation(mrRotate90);
            Bitmap32 pic(2, 2);
            pic.clear(0xFF808080u);
            b->picture().setBitmapNamed(&pic, ".png");
            auto *p = static_cast<PolygonMask *>(m->addMaskOfClass("TdtpPolygonMask", true));
            p->setShapeKind(pmsStar);
            p->setFlipAlphaChannel(true);
            p->setOperation(moExclusion);
        }
    }
    return out;
}

// The effect is saved, created again from the class name found in the file, loaded, updated and
// saved a second time. A value lost or altered on the way makes the two texts differ. A new effect
// kind joins this test through the registry, but needs a branch in configuredEffects to be tried
// with unusual values.
TEST(EffectFilingTest, EveryEffectSurvivesSaveAndLoad)
{
    for (const auto &e : configuredEffects()) {
        const std::string first = test::effectXml(*e);
        XmlDocument doc = XmlDocument::parse(first);
        const std::string name = doc.root().readString("ClassName", "");
        EXPECT_EQ(name, e->className());
        auto copy = createEffect(name);
        copy->loadFromXml(doc.root());
        copy->update();
        EXPECT_EQ(test::effectXml(*copy), first) << name;
        // Checked on the object as well, because the text comparison only covers what the save
        // writes.
        EXPECT_EQ(copy->source(), -1) << name;
    }
}

// A file leaves out a value that equals its file default, and that default can differ from what a
// new effect starts with. The values listed here must therefore be written even for an untouched
// effect, or loading would turn a contrast of 1 into 0.
TEST(EffectFilingTest, FileDefaultsThatDifferFromNewValues)
{
    registerBuiltins();
    struct Case {
        const char *className;
        std::vector<const char *> written;
    } cases[] = {
        {"TdtpBrightContrEffect", {"<Contrast>1</Contrast>"}},
        {"TdtpSepiaEffect", {"<Depth>35</Depth>"}},
        {"TdtpCMYKEffect", {"<intentprofile>0</intentprofile>"}},
        {"TdtpGradientEffect", {"<Replace>3</Replace>", "<Color1>$FFFFFFFF</Color1>", "<Color2>$FF000000</Color2>"}},
        {"TdtpTextureEffect", {"<Replace>3</Replace>", "<RenderDpm>5.90551</RenderDpm>", "<Tiled>True</Tiled>"}},
        {"TdtpShadowEffect", {"<DeltaX>0.4</DeltaX>", "<Intensity>0.7</Intensity>", "<Blur>0.4</Blur>"}},
        {"TdtpFrameEffect",
         {"<FillAlpha>255</FillAlpha>", "<FillColor>$00FFFFFF</FillColor>", "<FrameSpacing>2</FrameSpacing>"}},
    };
    for (const Case &c : cases) {
        const std::string xml = test::effectXml(*createEffect(c.className));
        // A missing entry reads as disabled, so an enabled effect has to say so in the file.
        EXPECT_NE(xml.find("<Enabled>True</Enabled>"), std::string::npos) << c.className;
        for (const char *w : c.written)
            EXPECT_NE(xml.find(w), std::string::npos) << c.className << " lacks " << w << " in " << xml;
    }
    // A missing "Contrast" reads as 0 and a missing "Enabled" as disabled.
    XmlDocument doc = XmlDocument::parse("<Effect><ClassName>TdtpBrightContrEffect</ClassName></Effect>");
    // The new effect starts enabled with contrast 1. Loading replaces both with the file defaults,
    // so a missing element does not keep the value the object had.
    auto e = createEffect("TdtpBrightContrEffect");
    e->loadFromXml(doc.root());
    EXPECT_EQ(static_cast<BrightContrEffect &>(*e).contrast(), 0.0f);
    EXPECT_FALSE(e->isEnabled());
}

TEST(EffectFilingTest, ShadowChangesAreUndoneThroughTheirRecords)
{
    // Declared before the shape, so it is destroyed after it and the shape's document pointer
    // stays valid throughout.
    test::FakeDocument doc;
    auto shape = test::rectangle(20, 10);
    // The document is attached before the setters run, since their undo records go to it.
    shape->setDocument(&doc);
    auto owned = std::make_unique<ShadowEffect>();
    ShadowEffect &s = *owned;
    shape->addEffect(std::move(owned));
    const float before = shape->effectiveMargins().right;
    // Drops anything recorded while the effect was being added, so the count below covers just the
    // two setters.
    doc.undo.clear();
    s.setBlur(1.25f);
    s.setColor(rgbColor(255, 0, 0));
    // The right margin grows by 1.5 for each unit of blur: from 0.4 to 1.25 that is 1.5 * 0.85 =
    // 1.275.
    EXPECT_NEAR(shape->effectiveMargins().right - before, 1.5f * (1.25f - 0.4f), 1e-5);
    ASSERT_EQ(doc.undo.size(), 2u);
    // The number before the dot is the effect's position in the shape, and the value kept is the
    // one from before the change.
    EXPECT_EQ(doc.undo[0].propertyName, "0.Blur");
    EXPECT_EQ(doc.undo[0].value, "0.400000005960464"); // the float as 15 significant digits
    EXPECT_EQ(doc.undo[1].propertyName, "0.Color");
    EXPECT_EQ(doc.undo[1].value, "0");
    // Played back newest first, as an undo would do. Afterwards the margin must also be back where
    // it was, not just the two properties.
    for (int i = 1; i >= 0; --i)
        EXPECT_TRUE(shape->applyCommand(doc.undo[std::size_t(i)]));
    EXPECT_FLOAT_EQ(s.blur(), 0.4f);
    EXPECT_EQ(s.color(), rgbColor(0, 0, 0));
    EXPECT_FLOAT_EQ(shape->effectiveMargins().right, before);
    // Effects whose setters record nothing leave no records.
    doc.undo.clear();
    auto frame = std::make_unique<FrameEffect>();
    FrameEffect &f = *frame;
    shape->addEffect(std::move(frame));
    // Cleared again after addEffect, so only a record made by setFrameWidth could show up.
    doc.undo.clear();
    f.setFrameWidth(3);
    EXPECT_TRUE(doc.undo.empty());
}

// Parameters no panel offers, set on a shape drawn through the whole pass: the draw ends,
// and nothing is painted where nothing can be meant.
TEST(EffectFilingTest, HostileParametersDrawWithoutCrashOrHang)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each function is called with each kind of effect and acts only on the kinds it recognises by
    // cast. An effect it does not touch is drawn as configured.
    const std::vector<std::function<void(Effect &)>> spoilers{
        [&](Effect &e) {
            if (auto *s = dynamic_cast<ShadowEffect *>(&e)) {
                s->setBlur(1e6f);
                s->setDeltaX(nan);
            }
        },
        [&](Effect &e) {
            // A second round for the shadow: a negative blur instead of a huge one, which would
            // pull the margins inwards.
            if (auto *s = dynamic_cast<ShadowEffect *>(&e))
                s->setBlur(-4);
            if (auto *f = dynamic_cast<FrameEffect *>(&e)) {
                f->setFrameWidth(-3);
                f->setFrameSpacing(-50);
                f->setFrameRadius(nan);
            }
            if (auto *t = dynamic_cast<TextureEffect *>(&e))
                t->setRenderDpm(1e-30f);
            if (auto *g = dynamic_cast<GradientEffect *>(&e)) {
                // Neither number is meant to name a listed direction or palette method, so the
                // drawing code has to cope with a choice it does not know.
                g->setDirection(-7);
                g->setPaletteMethod(9);
            }
        },
        [&](Effect &e) {
            if (auto *f = dynamic_cast<FrameEffect *>(&e))
                f->setFrameSpacing(1e7f);
            if (auto *t = dynamic_cast<TextureEffect *>(&e)) {
                t->setOffsetX(-1e9f);
                t->setRenderDpm(nan);
            }
            // Only a mask with a placement can take these values. The cast gives null for another
            // kind, and the mask effect is then drawn as it is.
            if (auto *m = dynamic_cast<MaskEffect *>(&e))
                if (auto *p = dynamic_cast<PositionMask *>(m->mask(1)))
                    p->setPlacement(-1e9f, nan, 1e9f, 3);
            if (auto *h = dynamic_cast<HSLAdjustEffect *>(&e))
                h->setHue(-1e38f);
        },
    };
    // The effects are built afresh for each function, because every pass of the inner loop hands
    // its effect over to a shape.
    for (const auto &spoil : spoilers)
        for (auto &e : configuredEffects()) {
            auto shape = test::rectangle(30, 20);
            // The reference is taken before the move and stays usable while the shape owns the
            // effect.
            Effect &ref = *e;
            ref.setEnabled(true);
            shape->addEffect(std::move(e));
            // The parameters are spoiled after the effect has joined the shape, so the setters
            // also run their notices to a live owner.
            spoil(ref);
            // All masks are switched on, so that none of them is left out of the draw.
            if (auto *m = dynamic_cast<MaskEffect *>(&ref))
                for (int i = 0; i < m->maskCount(); ++i)
                    m->mask(i)->setEnabled(true);
            // 30 by 20 document units at 4 dots per unit make exactly 120 by 80 pixels.
            Bitmap32 out(120, 80);
            RenderInfo info;
            info.dpm = 4;
            shape->drawTo(out, {0, 0, 30, 20}, true, info);
            const Margins m = shape->effectiveMargins();
            // One sum is enough for four margins: a NaN or an infinity in one of them makes the
            // total non-finite, and opposite infinities add up to NaN.
            EXPECT_TRUE(std::isfinite(m.left + m.top + m.right + m.bottom)) << ref.className();
            // A raster too large to be meant is not made at all.
            if (const Bitmap32 *cache = shape->cache()) {
                // The product is taken in 64 bits so that it cannot overflow before the
                // comparison. The limit of 2^28 pixels equals 16384 by 16384, or 1 GiB at four
                // bytes each.
                EXPECT_LE(std::int64_t(cache->width()) * cache->height(), std::int64_t(1) << 28) << ref.className();
            }
        }
}

} // namespace
} // namespace vellora
