// Outline text with a warm glyph cache: what a text shape pays per line once every
// character has been seen.
#include "fonts/font_manager.h"
#include "fonts/font_renderer.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace vellora;

const std::u16string kLine = u"Jane Example, +1 555 0100 1234"; // 30 characters

// The members are initialised in the order they are declared, so the manager must stay above the
// font that is acquired from it.
struct WarmFont {
    FontManager manager;
    Font *font = manager.acquireFont("Liberation Sans", 0, nullptr);
    // Asking for each character's glyph once here keeps the first-time glyph work out of the timed
    // loops.
    WarmFont()
    {
        for (char16_t c : kLine)
            font->glyph(c);
    }
};

void BM_RenderTextLine(benchmark::State &state)
{
    WarmFont warm;
    FontRenderer renderer(*warm.font);
    renderer.size = 4.2; // millimetres
    // The benchmark's argument goes straight into the segment length, so the two runs differ in
    // that setting alone.
    renderer.segmentLength = state.range(0);
    std::vector<GlyphPlacement> placements;
    renderer.placements = &placements;
    Polygon32 polygon;
    for (auto _ : state) {
        // Emptied on each pass, so the point count reported after the loop is that of one line.
        polygon.clear();
        // At this scale the 4.2 mm size comes to about 99 pixels.
        renderer.renderText(kLine, polygon, 5, 10, 23.622); // 600 DPI pixels per millimetre
        benchmark::DoNotOptimize(polygon.contours().data());
    }
    state.counters["points"] = double(polygon.pointCount());
}
BENCHMARK(BM_RenderTextLine)->Arg(0)->Arg(1);

void BM_MeasureText(benchmark::State &state)
{
    WarmFont warm;
    FontRenderer renderer(*warm.font);
    renderer.size = 4.2;
    renderer.trim = true;
    renderer.characterSpacing = 0.02;
    double width = 0, height = 0;
    for (auto _ : state) {
        renderer.measureText(kLine, width, height);
        benchmark::DoNotOptimize(width);
    }
}
BENCHMARK(BM_MeasureText);

} // namespace
