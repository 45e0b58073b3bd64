// The bent-text sample card drawn at 600 DPI with cold caches (the document opened from its
// bytes, so fonts, glyph outlines, bent polygons and shape rasters are all made anew), and
// the layout of one curved text: building its glyph polygon and bending it onto the arc.
#include "app/samples/bent_card.h"
#include "model/document.h"
#include "model/page.h"
#include "shapes/text/polygon_text.h"

#include <benchmark/benchmark.h>

namespace vellora {
namespace {

constexpr float kDpm = float(600 / 25.4);

const std::vector<std::uint8_t> &cardBytes()
{
    static const std::vector<std::uint8_t> bytes = [] {
        Document doc;
        buildBentCard(doc);
        return doc.saveToBytes();
    }();
    return bytes;
}

void BM_RenderBentTextCard600(benchmark::State &state)
{
    for (auto _ : state) {
        Document doc;
        doc.loadFromBytes(cardBytes());
        Bitmap32 page = doc.renderPage(0, kDpm, dtPrinter);
        benchmark::DoNotOptimize(page.scanLine(0));
    }
}
BENCHMARK(BM_RenderBentTextCard600)->Unit(benchmark::kMillisecond);

void BM_LayoutCurvedText(benchmark::State &state)
{
    Document doc;
    auto owned = std::make_unique<CurvedText>();
    CurvedText &text = *owned;
    doc.addShape(std::move(owned));
    text.setFontName("Arial");
    text.setFontHeight(3);
    text.setText(u"NORTHWIND STUDIO \u00b7 BRISTOL");
    text.setCurveAngle(80);
    text.setTransformMethod(std::uint8_t(state.range(0)));
    for (auto _ : state) {
        text.buildPolygon();
        benchmark::DoNotOptimize(text.polygon().pointCount());
    }
    state.counters["points"] = double(text.polygon().pointCount());
}
BENCHMARK(BM_LayoutCurvedText)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace vellora
