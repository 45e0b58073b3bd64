#include "fonts/font_face.h"
#include "fonts/pixel_font.h"

#include <benchmark/benchmark.h>

using namespace vellora;

// One 30-character card line at about 12 mm of character height at 300 DPI, glyph images
// already cached: the cost of laying coverage into the raster.
static void BM_PixelFontDrawLine(benchmark::State &state)
{
    PixelFont font;
    font.setFont("Arial", 0, -140);
    const std::u16string line = u"Dr. Jane Example, Art Director";
    const TextExtent e = font.extent(line);
    Bitmap32 target(e.cx + 20, e.cy + 20);
    const PixelRect box{10, 10, 10 + e.cx, 10 + e.cy};
    font.draw(target, box, line, 0xFFFFFF);
    for (auto _ : state) {
        target.clear();
        font.draw(target, box, line, 0xFFFFFF);
        benchmark::DoNotOptimize(target.bits());
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(line.size()));
}
BENCHMARK(BM_PixelFontDrawLine);

// Metrics and flattened outlines of 60 letters, made afresh each time as a font cache
// does on a miss.
static void BM_FaceGlyphOutline(benchmark::State &state)
{
    auto face = FontFace::open("Times New Roman", 0);
    const std::u16string letters = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz&@0123456";
    for (auto _ : state) {
        for (char16_t c : letters) {
            GlyphShape g = face->glyph(c);
            benchmark::DoNotOptimize(g.contours.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(letters.size()));
}
BENCHMARK(BM_FaceGlyphOutline);
