// Every effect on a 600 DPI card raster (2126 x 1299, the cached raster of a 90 x 55 mm
// shape), next to a plain copy of the same raster in the same run: the goals are ratios to
// BM_MemcpyCard600. The shadow runs with two blur radii to show its cost does not depend on
// the radius. BM_RenderEffectsCard600 opens and draws the effects sample card cold.
// BM_EffectMaskBitmap redraws an unchanged mask, BM_EffectMaskBitmapChanged one whose
// settings changed since its last draw.
#include "app/builtins.h"
#include "app/samples/effects_card.h"
#include "app/samples/polygon_card.h"
#include "app/samples/texture_generator.h"
#include "effects/color_effects.h"
#include "effects/gradient_effect.h"
#include "effects/mask_effect.h"
#include "effects/shadow_frame_effects.h"
#include "effects/texture_effect.h"
#include "model/document.h"
#include "model/resources/bitmap_resource.h"
#include "model/vlx_file.h"
#include "shapes/polygon_shape_kinds.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <functional>
#include <memory>

namespace {

using namespace vellora;

constexpr int kW = 2126;
constexpr int kH = 1299;
constexpr float kDpm = 23.622047f;

// The polygon sample card drawn at 600 DPI into the middle of the raster, with a
// transparent border and a soft-edged disc, as a shape's cached raster looks.
const Bitmap32 &cardRaster()
{
    static const Bitmap32 raster = [] {
        registerBuiltins();
        Document doc;
        buildPolygonCard(doc);
        const Bitmap32 page = doc.renderPage(0, kDpm, dtPrinter);
        Bitmap32 r(kW, kH);
        r.clear(0);
        const int ox = (kW - page.width()) / 2;
        for (int y = 0; y < std::min(kH, page.height()); ++y)
            std::memcpy(r.scanLine(y) + ox, page.scanLine(y), std::size_t(std::min(page.width(), kW - ox)) * 4);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < 200; ++x) {
                const double d = std::hypot(x - 100.0, y - 650.0);
                if (d < 100)
                    r.setPixel(x, y, color32(200, 40, 40, std::uint32_t(std::min(255.0, (100 - d) * 8))));
            }
        return r;
    }();
    return raster;
}

// A 90 x 55 mm rectangle whose cached raster is the card raster.
std::unique_ptr<RectangleShape> cardShape()
{
    registerBuiltins();
    auto s = std::make_unique<RectangleShape>();
    s->setSize(90, 55);
    s->setDrawMatrix({kDpm, 0, 0, kDpm, 0, 0});
    return s;
}

void runEffect(benchmark::State &state, Effect &effect)
{
    Bitmap32 work = cardRaster();
    RenderInfo info;
    info.dpm = kDpm;
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(work.bits(), cardRaster().bits(), std::size_t(kW) * kH * 4);
        state.ResumeTiming();
        effect.apply(work, info);
        benchmark::DoNotOptimize(work.bits());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * kW * kH * 4);
}

template <class E>
void runOnShape(benchmark::State &state, const std::function<void(E &)> &configure)
{
    auto shape = cardShape();
    auto owned = std::make_unique<E>();
    E &e = *owned;
    shape->addEffect(std::move(owned));
    configure(e);
    shape->setDrawMatrix({kDpm, 0, 0, kDpm, 0, 0});
    runEffect(state, e);
}

void BM_MemcpyCard600(benchmark::State &state)
{
    Bitmap32 work(kW, kH);
    const Bitmap32 &src = cardRaster();
    for (auto _ : state) {
        std::memcpy(work.bits(), src.bits(), std::size_t(kW) * kH * 4);
        benchmark::DoNotOptimize(work.bits());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * kW * kH * 4);
}
BENCHMARK(BM_MemcpyCard600)->Unit(benchmark::kMillisecond);

void BM_EffectBrightContr(benchmark::State &state)
{
    runOnShape<BrightContrEffect>(state, [](BrightContrEffect &e) {
        e.setBrightness(20);
        e.setContrast(1.3f);
    });
}
BENCHMARK(BM_EffectBrightContr)->Unit(benchmark::kMillisecond);

void BM_EffectHSLAdjust(benchmark::State &state)
{
    runOnShape<HSLAdjustEffect>(state, [](HSLAdjustEffect &e) {
        e.setHue(0.1f);
        e.setSaturation(-0.2f);
    });
}
BENCHMARK(BM_EffectHSLAdjust)->Unit(benchmark::kMillisecond);

void BM_EffectSepia(benchmark::State &state)
{
    runOnShape<SepiaEffect>(state, [](SepiaEffect &) {});
}
BENCHMARK(BM_EffectSepia)->Unit(benchmark::kMillisecond);

void BM_EffectCMYK(benchmark::State &state)
{
    runOnShape<CMYKEffect>(state, [](CMYKEffect &e) {
        e.setSourceProfile(kEffectsCardRgbProfile);
        e.setDestinationProfile(kEffectsCardCmykProfile);
        e.setIntent("1");
    });
}
BENCHMARK(BM_EffectCMYK)->Unit(benchmark::kMillisecond);

void BM_EffectGradient(benchmark::State &state)
{
    runOnShape<GradientEffect>(state, [](GradientEffect &e) {
        e.setDirection(gdFromCenter);
        e.setPaletteMethod(pmPreset);
        e.setPreset(0);
    });
}
BENCHMARK(BM_EffectGradient)->Unit(benchmark::kMillisecond);

void BM_EffectTexture(benchmark::State &state)
{
    runOnShape<TextureEffect>(state, [](TextureEffect &e) {
        const Bitmap32 tile = makeTexture("linen");
        e.texture().setBitmapNamed(&tile, "linen.png");
        e.setRenderDpm(float(kTextureDpi / 25.4));
    });
}
BENCHMARK(BM_EffectTexture)->Unit(benchmark::kMillisecond);

void BM_EffectAlphaToColor(benchmark::State &state)
{
    runOnShape<AlphaToColorEffect>(state, [](AlphaToColorEffect &) {});
}
BENCHMARK(BM_EffectAlphaToColor)->Unit(benchmark::kMillisecond);

// Arg: the blur in hundredths of a millimetre (0.4 mm is 9 pixels, 5 mm is 118).
void BM_EffectShadow(benchmark::State &state)
{
    runOnShape<ShadowEffect>(state, [&](ShadowEffect &e) { e.setBlur(float(state.range(0)) / 100); });
}
BENCHMARK(BM_EffectShadow)->Arg(40)->Arg(500)->Unit(benchmark::kMillisecond);

void BM_EffectFrame(benchmark::State &state)
{
    runOnShape<FrameEffect>(state, [](FrameEffect &e) { e.setFrameRadius(3); });
}
BENCHMARK(BM_EffectFrame)->Unit(benchmark::kMillisecond);

void BM_EffectMaskFeather(benchmark::State &state)
{
    runOnShape<MaskEffect>(state, [](MaskEffect &e) { e.addMaskOfClass("TdtpFeatherMask", true); });
}
BENCHMARK(BM_EffectMaskFeather)->Unit(benchmark::kMillisecond);

void BM_EffectMaskPolygon(benchmark::State &state)
{
    runOnShape<MaskEffect>(state, [](MaskEffect &e) { e.addMaskOfClass("TdtpPolygonMask", true); });
}
BENCHMARK(BM_EffectMaskPolygon)->Unit(benchmark::kMillisecond);

void BM_EffectMaskBitmap(benchmark::State &state)
{
    runOnShape<MaskEffect>(state, [](MaskEffect &e) {
        auto *m = static_cast<BitmapMask *>(e.addMaskOfClass("TdtpBitmapMask", true));
        Bitmap32 grey(64, 64);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                grey.setPixel(x, y, color32(std::uint32_t(x * 4), std::uint32_t(x * 4), std::uint32_t(x * 4)));
        m->picture().setBitmapNamed(&grey, "ramp.png");
    });
}
BENCHMARK(BM_EffectMaskBitmap)->Unit(benchmark::kMillisecond);

// The bitmap mask redrawn after each change of its settings: the picture is scaled again
// every time instead of the last map being reused.
void BM_EffectMaskBitmapChanged(benchmark::State &state)
{
    auto shape = cardShape();
    auto owned = std::make_unique<MaskEffect>();
    MaskEffect &e = *owned;
    shape->addEffect(std::move(owned));
    auto *m = static_cast<BitmapMask *>(e.addMaskOfClass("TdtpBitmapMask", true));
    Bitmap32 grey(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            grey.setPixel(x, y, color32(std::uint32_t(x * 4), std::uint32_t(x * 4), std::uint32_t(x * 4)));
    m->picture().setBitmapNamed(&grey, "ramp.png");
    shape->setDrawMatrix({kDpm, 0, 0, kDpm, 0, 0});
    Bitmap32 work = cardRaster();
    RenderInfo info;
    info.dpm = kDpm;
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(work.bits(), cardRaster().bits(), std::size_t(kW) * kH * 4);
        m->setOutsideIsTransparent(!m->outsideIsTransparent());
        state.ResumeTiming();
        e.apply(work, info);
        benchmark::DoNotOptimize(work.bits());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * kW * kH * 4);
}
BENCHMARK(BM_EffectMaskBitmapChanged)->Unit(benchmark::kMillisecond);

void BM_EffectAutoLevels(benchmark::State &state)
{
    auto shape = cardShape();
    shape->setFillColor(rgbColor(90, 120, 160));
    for (auto _ : state)
        benchmark::DoNotOptimize(autoLevels(*shape));
}
BENCHMARK(BM_EffectAutoLevels)->Unit(benchmark::kMillisecond);

// Opening the sample file and drawing its page at 600 DPI, nothing cached.
void BM_RenderEffectsCard600(benchmark::State &state)
{
    registerBuiltins();
    const std::string path = std::string(VELLORA_RESOURCES_DIR) + "/samples/effects-card.vlx";
    for (auto _ : state) {
        Document doc;
        loadVlxFile(doc, path);
        const Bitmap32 page = doc.renderPage(0, kDpm, dtPrinter);
        benchmark::DoNotOptimize(page.bits());
    }
}
BENCHMARK(BM_RenderEffectsCard600)->Unit(benchmark::kMillisecond);

} // namespace
