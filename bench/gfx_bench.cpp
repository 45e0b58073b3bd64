// Raster pack figures on a card-sized bitmap: 85 x 55 mm at 600 DPI.
#include "gfx/bitmap32.h"
#include "gfx/map_sampler.h"
#include "gfx/polygon.h"
#include "gfx/resample.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

using namespace vellora;

namespace {

// 85 mm × 600 / 25.4 = 2007.9 and 55 mm × 600 / 25.4 = 1299.2, both rounded to whole pixels.
constexpr int kW = 2008;
constexpr int kH = 1299;

// A 24-point star centred on the bitmap, its tips near the edges.
std::vector<std::pair<double, double>> starPoints()
{
    std::vector<std::pair<double, double>> pts;
    const double cx = kW / 2.0, cy = kH / 2.0;
    const double outer = kH * 0.49, inner = kH * 0.40;
    // 48 steps of 7.5 degrees make the full circle, with even points on the outer radius and odd
    // ones on the inner. The x offset is stretched by kW / kH, about 1.55, so the rightmost tip
    // lies near x = 1988 of 2008 and the lowest near y = 1286 of 1299.
    for (int i = 0; i < 48; ++i) {
        const double a = std::numbers::pi * i / 24;
        const double r = (i % 2 == 0) ? outer : inner;
        pts.push_back({cx + r * std::cos(a) * (double(kW) / kH), cy + r * std::sin(a)});
    }
    return pts;
}

Polygon32 star()
{
    Polygon32 p;
    for (auto [x, y] : starPoints())
        p.add(toFixedPoint(x, y));
    return p;
}

Bitmap32 photoLike(int w, int h)
{
    Bitmap32 b(w, h);
    // The channels vary with the position so that the picture has no large flat areas. The second
    // one needs no mask at this size: y * 255 / h stays below 255 and x >> 3 reaches at most 250,
    // so their XOR fits in eight bits.
    for (int y = 0; y < h; ++y) {
        Color32 *row = b.scanLine(y);
        for (int x = 0; x < w; ++x)
            row[x] = color32((x * 255 / w + y / 7) & 0xFF, (y * 255 / h) ^ (x >> 3), (x * y >> 9) & 0xFF, 255);
    }
    return b;
}

void BM_Memset(benchmark::State &state)
{
    std::vector<Color32> buf(std::size_t(kW) * kH);
    for (auto _ : state) {
        std::memset(buf.data(), 0x7F, buf.size() * sizeof(Color32));
        benchmark::DoNotOptimize(buf.data());
        // Makes the compiler assume the buffer is read, so the repeated identical writes cannot be
        // dropped.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Memset);

void BM_Memcpy(benchmark::State &state)
{
    std::vector<Color32> a(std::size_t(kW) * kH, 0x12345678), b(a.size());
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size() * sizeof(Color32));
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Memcpy);

void BM_FillStarOpaque(benchmark::State &state)
{
    Bitmap32 b(kW, kH);
    const Polygon32 p = star();
    for (auto _ : state) {
        p.fill(b, 0xFF3366CC);
        benchmark::DoNotOptimize(b.bits());
    }
}
BENCHMARK(BM_FillStarOpaque);

void BM_FillStarTranslucent(benchmark::State &state)
{
    Bitmap32 b(kW, kH);
    b.setCombineMode(cmMerge);
    const Polygon32 p = star();
    for (auto _ : state) {
        // The background is reset outside the timing, since otherwise each pass would merge its
        // half-transparent star onto the previous one.
        state.PauseTiming();
        b.clear(0x80FFFFFF);
        state.ResumeTiming();
        p.fill(b, 0x803366CC);
        benchmark::DoNotOptimize(b.bits());
    }
}
BENCHMARK(BM_FillStarTranslucent);

void BM_CairoFillStarOpaque(benchmark::State &state)
{
    cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kW, kH);
    cairo_t *cr = cairo_create(surface);
    const auto pts = starPoints();
    for (auto _ : state) {
        // cairo_fill consumes the path, so it is built anew on each pass and its building is part
        // of the measured time, whereas the polygon benchmarks above build theirs once before the
        // loop.
        cairo_new_path(cr);
        cairo_move_to(cr, pts[0].first, pts[0].second);
        for (std::size_t i = 1; i < pts.size(); ++i)
            cairo_line_to(cr, pts[i].first, pts[i].second);
        cairo_close_path(cr);
        // The same colour as 0xFF3366CC above: 0x33 / 255 = 0.2, 0x66 / 255 = 0.4 and 0xCC / 255 =
        // 0.8.
        cairo_set_source_rgba(cr, 0.2, 0.4, 0.8, 1.0);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        cairo_fill(cr);
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_CairoFillStarOpaque);

void BM_MapSamplerRotate30(benchmark::State &state)
{
    Bitmap32 src = photoLike(kW, kH);
    // The source pixels are opaque, so it is this master alpha, 200 of 255, that makes the drawing
    // translucent.
    src.setMasterAlpha(200);
    src.setCombineMode(cmMerge);
    Bitmap32 dst(kW, kH);
    dst.clear(0xFFFFFFFF);
    AffineTransform t;
    t.rotate(30, kW / 2.0, kH / 2.0);
    for (auto _ : state) {
        // The sampler is made and set up inside the loop, so its preparation counts along with the
        // drawing.
        MapSampler s;
        s.setDestination(dst);
        s.setDestRect(dst.boundsRect());
        s.setSource(src);
        s.setTransform(t);
        s.render(0, 0, kW, kH);
        benchmark::DoNotOptimize(dst.bits());
    }
}
BENCHMARK(BM_MapSamplerRotate30);

void BM_StretchDown4Lanczos(benchmark::State &state)
{
    const Bitmap32 src = photoLike(kW, kH);
    // Integer division gives 502 × 324, so the height shrinks by slightly more than four (1299 /
    // 324 = 4.009).
    Bitmap32 dst(kW / 4, kH / 4);
    for (auto _ : state) {
        stretchTransfer(dst, dst.boundsRect(), dst.boundsRect(), src, src.boundsRect(), sfLanczos, dmOpaque, cmBlend,
                        255);
        benchmark::DoNotOptimize(dst.bits());
    }
}
BENCHMARK(BM_StretchDown4Lanczos);

} // namespace
