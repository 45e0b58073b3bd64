// The photo sample card printed at 600 DPI from its file, cold: the document is opened
// and every picture decoded inside the timing (the photograph only at the reduced scale
// its frame needs). And the whole clip-art contact sheet played at 600 DPI.
#include "app/clipart_library.h"
#include "model/document.h"
#include "model/vlx_file.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace vellora;

const std::string kResources = VELLORA_RESOURCES_DIR;
constexpr float kDpm600 = float(600 / 25.4);

void BM_RenderPhotoCard600(benchmark::State &state)
{
    for (auto _ : state) {
        Document doc;
        loadVlxFile(doc, kResources + "/samples/photo-card.vlx");
        doc.loadPage(*doc.page(0));
        Bitmap32 page = doc.renderPage(0, kDpm600, dtPrinter);
        benchmark::DoNotOptimize(page.bits());
    }
}
BENCHMARK(BM_RenderPhotoCard600)->Unit(benchmark::kMillisecond);

void BM_PlayClipart600(benchmark::State &state)
{
    const std::vector<std::string> files = clipartFiles(kResources + "/cliparts");
    std::int64_t pieces = 0;
    for (auto _ : state) {
        Bitmap32 sheet = renderClipartSheet(files, kDpm600);
        benchmark::DoNotOptimize(sheet.bits());
        pieces += std::int64_t(files.size());
    }
    state.SetItemsProcessed(pieces);
}
BENCHMARK(BM_PlayClipart600)->Unit(benchmark::kMillisecond);

} // namespace
