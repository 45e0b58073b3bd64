// Text layout and the text sample card drawn at 600 DPI: cold (the document opened from
// its bytes, so fonts, faces, glyph images and shape rasters are all made anew) and warm
// (shape rasters valid, another page drawn in between).
#include "app/samples/text_card.h"
#include "model/document.h"
#include "model/page.h"
#include "shapes/text/text_shape.h"

#include <benchmark/benchmark.h>

namespace vellora {
namespace {

constexpr float kDpm = float(600 / 25.4);

void BM_LayoutMemo(benchmark::State &state)
{
    MemoShape memo;
    memo.setFontName("Arial");
    memo.setFontHeight(2.6f);
    memo.setAutoSize(false);
    memo.setBounds(0, 0, 40, 30);
    memo.setWordWrap(true);
    memo.setText(u"Amelia Hartwell, Senior Product Designer\r\nTel +44 117 496 0321 and mobile +44 7700 900 123\r\n"
                 u"amelia.hartwell@northwind.example\r\n14 Harbour Lane, Bristol BS1 4QA");
    for (auto _ : state) {
        memo.updateLayout();
        benchmark::DoNotOptimize(memo.spanCount());
    }
    state.counters["lines"] = memo.spanCount();
}
BENCHMARK(BM_LayoutMemo)->Unit(benchmark::kMicrosecond);

const std::vector<std::uint8_t> &cardBytes()
{
    static const std::vector<std::uint8_t> bytes = [] {
        Document doc;
        buildTextCard(doc);
        return doc.saveToBytes();
    }();
    return bytes;
}

void BM_RenderTextCard600(benchmark::State &state)
{
    for (auto _ : state) {
        Document doc;
        doc.loadFromBytes(cardBytes());
        Bitmap32 page = doc.renderPage(0, kDpm, dtPrinter);
        benchmark::DoNotOptimize(page.scanLine(0));
    }
}
BENCHMARK(BM_RenderTextCard600)->Unit(benchmark::kMillisecond);

void BM_RenderTextCard600Warm(benchmark::State &state)
{
    Document doc;
    doc.loadFromBytes(cardBytes());
    doc.setPageCount(2);
    {
        Bitmap32 first = doc.renderPage(0, kDpm, dtPrinter); // makes every shape raster once
        benchmark::DoNotOptimize(first.scanLine(0));
    }
    for (auto _ : state) {
        state.PauseTiming();
        Bitmap32 other = doc.renderPage(1, kDpm, dtPrinter);
        benchmark::DoNotOptimize(other.scanLine(0));
        state.ResumeTiming();
        Bitmap32 page = doc.renderPage(0, kDpm, dtPrinter);
        benchmark::DoNotOptimize(page.scanLine(0));
    }
}
BENCHMARK(BM_RenderTextCard600Warm)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vellora
