// The CMYK export of a card at 600 DPI (2126 × 1200): the in-process separation (colour
// transform and CMYK JPEG encoding row by row) beside the external converter, which also
// pays for the temporary RGB JPEG and a process start. And the picture export of the same
// page as PNG and JPEG.
#include "print/cmyk_export.h"
#include "print/image_export.h"

#include <vector>

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <unistd.h>

namespace {

using namespace vellora;

// A card: flat page colour, a coloured band, a gradient panel (a photo) and text-like stripes.
const Bitmap32 &card()
{
    static const Bitmap32 picture = [] {
        Bitmap32 b(2126, 1200);
        for (int y = 0; y < b.height(); ++y) {
            Color32 *row = b.scanLine(y);
            for (int x = 0; x < b.width(); ++x) {
                Color32 c = 0xFFFFFFFFu;
                if (y < 180)
                    c = 0xFF1F4E8Cu;
                else if (x > 1400 && y > 300 && y < 1000)
                    c = color32(std::uint32_t(x * 255 / 2125), std::uint32_t(y * 255 / 1199),
                                std::uint32_t(128 + 100 * std::sin(x * 0.01)));
                else if (y > 400 && y < 900 && x > 120 && x < 1200 && (y / 12) % 4 == 0 && (x / 9) % 5 != 0)
                    c = 0xFF202020u;
                row[x] = c;
            }
        }
        return b;
    }();
    return picture;
}

std::string outputPath(const char *name)
{
    return (std::filesystem::temp_directory_path() /
            (std::string("vellora-bench-") + std::to_string(::getpid()) + name))
        .string();
}

void cmykExport(benchmark::State &state, CmykConverter converter)
{
    CmykExportJob job;
    job.conversion.rgbProfile = "/usr/share/color/icc/colord/sRGB.icc";
    job.conversion.cmykProfile = "/usr/share/color/icc/ghostscript/default_cmyk.icc";
    job.conversion.quality = 90;
    job.converter = converter;
    job.outputFile = outputPath("-cmyk.jpg");
    job.tempFolder = std::filesystem::temp_directory_path();
    if (converter == CmykConverter::External && findCmykConverter().empty()) {
        state.SkipWithError("jpgicc is not installed");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(exportCmykJpeg(card(), job));
    std::filesystem::remove(job.outputFile);
    state.SetItemsProcessed(state.iterations() * std::int64_t(card().width()) * card().height());
}

void BM_CmykExportInProcess(benchmark::State &state) { cmykExport(state, CmykConverter::InProcess); }
BENCHMARK(BM_CmykExportInProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CmykExportJpgicc(benchmark::State &state) { cmykExport(state, CmykConverter::External); }
BENCHMARK(BM_CmykExportJpgicc)->Unit(benchmark::kMillisecond)->UseRealTime();

// The colour transform alone over the card's rows: with the shortcut for runs of one colour,
// and pixel by pixel through the library as the reference.
void BM_CmykSeparate(benchmark::State &state, bool runs)
{
    CmykConversion c;
    c.rgbProfile = "/usr/share/color/icc/colord/sRGB.icc";
    c.cmykProfile = "/usr/share/color/icc/ghostscript/default_cmyk.icc";
    const CmykSeparator separator(c);
    std::vector<std::uint8_t> row(std::size_t(card().width()) * 4);
    for (auto _ : state)
        for (int y = 0; y < card().height(); ++y) {
            if (runs)
                separator.separate(card().scanLine(y), row.data(), card().width());
            else
                separator.separateEach(card().scanLine(y), row.data(), card().width());
            benchmark::DoNotOptimize(row.data());
        }
    state.SetItemsProcessed(state.iterations() * std::int64_t(card().width()) * card().height());
}
BENCHMARK_CAPTURE(BM_CmykSeparate, runs, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CmykSeparate, pixelByPixel, false)->Unit(benchmark::kMillisecond);

void BM_ExportImage(benchmark::State &state, const char *extension)
{
    const std::string file = outputPath(extension);
    for (auto _ : state)
        writeExportImage(file, card());
    std::filesystem::remove(file);
    state.SetItemsProcessed(state.iterations() * std::int64_t(card().width()) * card().height());
}
BENCHMARK_CAPTURE(BM_ExportImage, jpeg, ".jpg")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ExportImage, png, ".png")->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
