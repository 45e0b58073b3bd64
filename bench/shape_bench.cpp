// Drawing many shapes onto a screen-sized page: the cached path (rotated shapes whose
// rasters are already made) against the direct path, and against bare MapSampler
// compositing of the same rasters, which is the floor the cached path should sit on.
#include "gfx/map_sampler.h"
#include "gfx/polygon.h"
#include "model/shape.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace vellora {
namespace {

// At 150 DPI this is a page of about 340 x 220 mm.
constexpr int kPageWidth = 2008;
constexpr int kPageHeight = 1299;
constexpr float kDpm = 5.905511811f; // 150 DPI: the screen default
// makeShapes() lays these out as 10 rows of 20. A larger number would start an eleventh row, which
// reaches past the bottom of the page.
constexpr int kShapes = 200;

class FilledBox final : public Shape {
public:
    // The corners go through drawMatrix(), so one routine serves every target: the matrix carries
    // position, scale and turn, and the box need not know whether it paints into a raster of its
    // own or onto the page.
    void paint(Bitmap32 &bitmap, const RenderInfo &) override
    {
        const AffineTransform t(drawMatrix());
        Polygon32 box;
        for (const DocPoint corner :
             {DocPoint{0, 0}, DocPoint{docWidth(), 0}, DocPoint{docWidth(), docHeight()}, DocPoint{0, docHeight()}}) {
            const DocPoint p = t.transformPoint(corner);
            box.add(toFixedPoint(p.x, p.y));
        }
        box.fill(bitmap, 0xFF2080D0);
    }
};

// Angle 0 leaves all boxes unturned, which gives the direct path. Any other value turns box i by
// angle + i, so 30 gives 30 to 229 and no two boxes share an angle.
std::vector<std::unique_ptr<Shape>> makeShapes(float angle)
{
    std::vector<std::unique_ptr<Shape>> shapes;
    const float pageW = kPageWidth / kDpm, pageH = kPageHeight / kDpm;
    for (int i = 0; i < kShapes; ++i) {
        auto s = std::make_unique<FilledBox>();
        // Columns are about 15.5 mm apart and the boxes 30 mm wide, so each overlaps its neighbour
        // by nearly half. The last column starts at about 299.5 mm and ends, unturned, at 329.5
        // mm, inside the page.
        const float left = float(i % 20) / 20 * (pageW - 30) + 5;
        const float top = float(i / 20) / 10 * (pageH - 30) + 5;
        s->setDocBounds(left, top, 30, 20, angle == 0 ? 0 : angle + float(i));
        s->setAllCurbs(0.5f);
        shapes.push_back(std::move(s));
    }
    return shapes;
}

RenderInfo screenInfo()
{
    RenderInfo info;
    // The device is dtPrinter although the resolution is the screen's. The dpm has to stay kDpm,
    // because drawAll() works out its area with it.
    info.device = dtPrinter;
    info.dpm = kDpm;
    return info;
}

void drawAll(std::vector<std::unique_ptr<Shape>> &shapes, Bitmap32 &pageBitmap)
{
    // The whole bitmap in document units, so that scaling by kDpm gives back 2008 x 1299 pixels.
    const DocRect area{0, 0, kPageWidth / kDpm, kPageHeight / kDpm};
    const RenderInfo info = screenInfo();
    for (auto &s : shapes)
        s->drawTo(pageBitmap, area, false, info);
}

void BM_DrawCachedShapes(benchmark::State &state)
{
    auto shapes = makeShapes(30);
    Bitmap32 pageBitmap(kPageWidth, kPageHeight);
    pageBitmap.clear(kWhite32);
    drawAll(shapes, pageBitmap); // makes every cache
    // The page is not cleared between passes, so nothing but the drawing of the shapes is timed.
    for (auto _ : state) {
        drawAll(shapes, pageBitmap);
        benchmark::DoNotOptimize(pageBitmap.bits());
    }
    state.SetItemsProcessed(state.iterations() * kShapes);
}
BENCHMARK(BM_DrawCachedShapes)->Unit(benchmark::kMillisecond);

void BM_DrawDirectShapes(benchmark::State &state)
{
    auto shapes = makeShapes(0);
    Bitmap32 pageBitmap(kPageWidth, kPageHeight);
    pageBitmap.clear(kWhite32);
    for (auto _ : state) {
        drawAll(shapes, pageBitmap);
        benchmark::DoNotOptimize(pageBitmap.bits());
    }
    state.SetItemsProcessed(state.iterations() * kShapes);
}
BENCHMARK(BM_DrawDirectShapes)->Unit(benchmark::kMillisecond);

// The same rasters composited with the same transforms straight through MapSampler.
void BM_MapSamplerCachedRasters(benchmark::State &state)
{
    auto shapes = makeShapes(30);
    Bitmap32 pageBitmap(kPageWidth, kPageHeight);
    pageBitmap.clear(kWhite32);
    // Has to come first: the rasters and their cacheDpm(), read below, are made by this drawing.
    drawAll(shapes, pageBitmap);
    std::vector<AffineTransform> transforms;
    for (const auto &s : shapes) {
        const DocPoint origin = s->localToCache({0, 0});
        // Takes a raster pixel to the page, step by step in the order of the calls: local origin
        // to zero, pixels to millimetres, turn, move to the shape's place, millimetres to page
        // pixels. The turn must come before the move, or the shape would swing around the page
        // corner. For shape 0, at 5 mm, the origin pixel lands at 5 x 5.9055 = 29.5.
        AffineTransform t;
        t.translate(-origin.x, -origin.y);
        t.scale(1 / s->cacheDpm(), 1 / s->cacheDpm());
        t.rotate(-double(s->docAngle()));
        t.translate(s->docLeft(), s->docTop());
        t.scale(kDpm, kDpm);
        transforms.push_back(t);
    }
    for (auto _ : state) {
        for (std::size_t i = 0; i < shapes.size(); ++i) {
            // A reference, not a copy, so that copying pixels does not add to what is meant as the
            // floor.
            const Bitmap32 &raster = *shapes[i]->cache();
            MapSampler sampler;
            sampler.setDestination(pageBitmap);
            sampler.setSource(raster);
            sampler.setTransform(transforms[i]);
            // The rectangle is the whole raster in source pixels; where it lands is decided by the
            // transform alone.
            sampler.render(0, 0, float(raster.width()), float(raster.height()));
        }
        benchmark::DoNotOptimize(pageBitmap.bits());
    }
    state.SetItemsProcessed(state.iterations() * kShapes);
}
BENCHMARK(BM_MapSamplerCachedRasters)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vellora
