// The trimmer's pass over many resources, and the hot path of drawing: a second access
// to a picture that is already decoded, which must hand out the same pixels uncopied.
#include "model/resources/bitmap_resource.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using namespace vellora;

// A decoded form that costs nothing to make, so the pass itself is what is measured.
struct Token final : ResourceObject {
    std::uint64_t memoryBytes() const override { return 4096; }
};

// Arg 0: every resource already released (the usual pass); 1: all 10,000 decoded, so
// the pass releases 9,990 of them.
void BM_TrimmerPass(benchmark::State &state)
{
    constexpr int kResources = 10000;
    const bool decodedFirst = state.range(0) != 0;
    ResourceTrimmer trimmer; // no worker: the pass runs here
    std::vector<std::unique_ptr<Resource>> resources;
    resources.reserve(kResources);
    const std::vector<std::uint8_t> bytes(64, 7);
    for (int i = 0; i < kResources; ++i) {
        auto r = std::make_unique<Resource>(trimmer);
        r->setDecodeHandler([](Resource &, std::span<const std::uint8_t>) { return std::make_unique<Token>(); });
        r->setEncodeHandler(
            [bytes](Resource &, const ResourceObject &, std::vector<std::uint8_t> &out) { out = bytes; });
        r->setObject(std::make_unique<Token>());
        resources.push_back(std::move(r));
    }
    trimmer.workerTrim();
    for (auto _ : state) {
        if (decodedFirst) {
            state.PauseTiming();
            for (auto &r : resources) {
                ResourceLock lock(*r);
                benchmark::DoNotOptimize(r->object());
            }
            state.ResumeTiming();
        }
        trimmer.workerTrim();
    }
    state.SetItemsProcessed(state.iterations() * kResources);
}
BENCHMARK(BM_TrimmerPass)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_ResourceDecodeHot(benchmark::State &state)
{
    ResourceTrimmer trimmer;
    BitmapResource resource(trimmer);
    Bitmap32 picture(1000, 1000);
    for (int i = 0; i < picture.width() * picture.height(); ++i)
        picture.bits()[i] = 0xFF000000u | std::uint32_t(i);
    resource.setBitmapObject(std::move(picture));
    const Color32 *pixels = nullptr;
    {
        ResourceLock lock(resource);
        pixels = resource.bitmap()->bits();
    }
    for (auto _ : state) {
        ResourceLock lock(resource);
        Bitmap32 *b = resource.bitmap();
        benchmark::DoNotOptimize(b);
        if (b->bits() != pixels) {
            state.SkipWithError("the second access copied or decoded the pixels");
            break;
        }
    }
}
BENCHMARK(BM_ResourceDecodeHot);

} // namespace
