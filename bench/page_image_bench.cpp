// Export as Image: the text card drawn over white at the chosen resolution and written as
// a JPEG at the quality the width gives, the whole command without its dialog.
#include "app/builtins.h"
#include "model/document.h"
#include "model/vlx_file.h"
#include "print/image_export.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

namespace {

using namespace vellora;

void BM_ExportTextCard(benchmark::State &state)
{
    registerBuiltins();
    Document doc;
    loadVlxFile(doc, std::string(VELLORA_RESOURCES_DIR) + "/samples/text-card.vlx");
    const int dpi = int(state.range(0));
    const std::string out =
        (std::filesystem::temp_directory_path() / ("vellora-export-" + std::to_string(::getpid()) + ".jpg")).string();
    for (auto _ : state) {
        const Bitmap32 image = renderPageForExport(doc, 0, dpi);
        writeExportImage(out, image, dpi);
    }
    std::filesystem::remove(out);
}
BENCHMARK(BM_ExportTextCard)->Arg(300)->Arg(600)->Arg(1200)->Unit(benchmark::kMillisecond);

} // namespace
