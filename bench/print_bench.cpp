// Sheet output: a card banded onto a 600 DPI canvas, the quarter turn every turned band
// takes, and an A4 sheet of ten cards composed at 600 DPI from one card raster.
#include "model/document.h"
#include "model/page.h"
#include "print/band_output.h"
#include "print/sheet_layout.h"
#include "print/sheet_render.h"
#include "shapes/polygon_shape_kinds.h"

#include <benchmark/benchmark.h>

namespace {

using namespace vellora;

// 600 / 25.4, pixels per millimetre. The 85 x 55 mm card becomes 2007.9 x 1299.2 pixels, hence the
// 2008 x 1299 target below.
constexpr float k600 = 23.622047f;

void makeCard(Document &doc)
{
    doc.setDefaultPageWidth(85);
    doc.setDefaultPageHeight(55);
    doc.setPageCount(1);
    doc.setCurrentPageIndex(0);
    for (int i = 0; i < 6; ++i) {
        auto r = std::make_unique<EllipseShape>();
        // Each ellipse is 20 mm wide but only 12 mm further right than the last, so neighbours
        // overlap. The sixth starts at 65 mm and ends exactly on the 85 mm page edge; a seventh
        // would run over it.
        r->setBounds(5.0f + 12 * i, 5.0f + 5 * i, 20, 14);
        r->setFillColor(rgbColor(40 * i, 90, 200 - 30 * i));
        doc.addShape(std::move(r));
    }
}

void BM_BandedCardAt600Dpi(benchmark::State &state)
{
    Document doc;
    makeCard(doc);
    Bitmap32 target(2008, 1299);
    print::BitmapCanvas canvas(target);
    print::PageOutput output(doc);
    // The benchmark argument switches this option: 0 is off, 1 is on, with everything else the
    // same.
    output.optimizedPrinting = state.range(0) != 0;
    for (auto _ : state) {
        output.printBanded(*doc.page(0), canvas, {{0, 0, 2008, 1299}, k600, 0, false, false});
        benchmark::DoNotOptimize(target.bits());
    }
    // Items are pixels here, so the reported rate is pixels per second.
    state.SetItemsProcessed(state.iterations() * 2008 * 1299);
}
BENCHMARK(BM_BandedCardAt600Dpi)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_RotateLeftBand(benchmark::State &state)
{
    Bitmap32 band(1063, 1200);
    band.clear(0xFF336699);
    for (auto _ : state) {
        // The turned band is a new bitmap of 1200 x 1063 pixels, sides swapped, and making it
        // belongs to the measured cost.
        Bitmap32 turned = print::rotateLeft(band);
        benchmark::DoNotOptimize(turned.bits());
    }
    state.SetItemsProcessed(state.iterations() * 1063 * 1200);
}
BENCHMARK(BM_RotateLeftBand)->Unit(benchmark::kMillisecond);

void BM_ComposeA4SheetAt600Dpi(benchmark::State &state)
{
    Document card;
    makeCard(card);
    Document sheets;
    sheets.setPageCount(1);
    PaperLayout layout;
    layout.paper = "A4";
    layout.marginLeft = 20 * 36000;
    layout.marginTop = 11 * 36000;
    print::SheetOptions options;
    options.cutMarks = true;
    print::buildSheet(card, *sheets.page(0), layout, options);
    // Layout and capture happen once before the loop; the timing holds only the composing of the
    // sheet from this picture.
    const print::SheetPicture picture = print::captureSheet(*sheets.page(0), k600);
    for (auto _ : state) {
        Bitmap32 sheet = print::composeSheet(picture);
        benchmark::DoNotOptimize(sheet.bits());
    }
    // A4 is 210 x 297 mm, which at 23.622 pixels per millimetre rounds to 4961 x 7016 pixels.
    state.SetItemsProcessed(state.iterations() * 4961 * 7016);
}
BENCHMARK(BM_ComposeA4SheetAt600Dpi)->Unit(benchmark::kMillisecond);

} // namespace
