// Codec speed on a 2008 × 1299 photo-like picture, and the decoder-side reduction of a
// large JPEG. HCK decoding is meant to beat PNG decoding; the scaled JPEG decode should
// be several times faster than the full one.
#include "raster/block_codec.h"
#include "raster/hck_image.h"
#include "raster/jpeg_format.h"
#include "raster/png_format.h"
#include "raster/rle_deflate.h"

#include <benchmark/benchmark.h>

#include <random>
#include <sstream>
#include <vector>

#include <zlib.h>

namespace {

using namespace vellora;

// Made on the first call and shared by the benchmarks after that. The generator has a fixed seed,
// so each run encodes and decodes the same pixels and the results can be compared.
const Bitmap32 &photo()
{
    static const Bitmap32 picture = [] {
        Bitmap32 b(2008, 1299);
        std::mt19937 rng(42);
        for (int y = 0; y < b.height(); ++y) {
            Color32 *row = b.scanLine(y);
            for (int x = 0; x < b.width(); ++x) {
                // From -4 to 4, one value for all three channels of a pixel. It breaks up the
                // smooth ramps, which would otherwise compress far better than a photograph.
                const int noise = int(rng() % 9) - 4;
                const int r = std::clamp(128 + int(100 * std::sin(x * 0.004 + y * 0.002)) + noise, 0, 255);
                const int g = std::clamp(x * 255 / 2007 + noise, 0, 255);
                // A ramp down the picture, with 30 added on every other 64 x 48 tile for hard
                // edges. The clamp is needed: the bottom row can reach 255 + 30 + 4 = 289, which
                // would not fit the channel.
                const int bl = std::clamp(y * 255 / 1298 + ((x / 64 + y / 48) % 2) * 30 + noise, 0, 255);
                row[x] = color32(std::uint32_t(r), std::uint32_t(g), std::uint32_t(bl));
            }
        }
        return b;
    }();
    return picture;
}

// Takes an rvalue so that a temporary codec can be passed directly, as in encoded(PngFormat(),
// photo()).
std::string encoded(Raster &&raster, const Bitmap32 &bitmap)
{
    std::ostringstream out;
    raster.writeStream(&out, bitmap);
    return out.str();
}

// The stream is made anew for each pass because reading uses it up; its copy of the bytes is
// inside the timing for every codec alike. The bitmap is shared by the passes. An empty maxSize
// asks for the full picture.
void decodeLoop(benchmark::State &state, Raster &raster, const std::string &bytes, MaxSize maxSize)
{
    Bitmap32 b;
    for (auto _ : state) {
        std::istringstream in(bytes);
        raster.readStream(&in, b, 0, maxSize);
        benchmark::DoNotOptimize(b.bits());
    }
    state.counters["bytes"] = double(bytes.size());
}

void BM_HckEncode(benchmark::State &state)
{
    HckImage hck;
    for (auto _ : state) {
        std::ostringstream out;
        hck.writeStream(&out, photo());
        benchmark::DoNotOptimize(out.str().size());
    }
}
BENCHMARK(BM_HckEncode)->Unit(benchmark::kMillisecond);

void BM_HckDecode(benchmark::State &state)
{
    // Static, so the picture is encoded once although the library may call this function several
    // times; the encoding stays out of the timing.
    static const std::string bytes = encoded(HckImage(), photo());
    HckImage hck;
    decodeLoop(state, hck, bytes, {});
}
BENCHMARK(BM_HckDecode)->Unit(benchmark::kMillisecond);

void BM_PngEncode(benchmark::State &state)
{
    PngFormat png;
    for (auto _ : state) {
        std::ostringstream out;
        png.writeStream(&out, photo());
        benchmark::DoNotOptimize(out.str().size());
    }
}
// By default the library reports the main thread's CPU time, which would miss work done on other
// threads, so wall time is used.
BENCHMARK(BM_PngEncode)->Unit(benchmark::kMillisecond)->UseRealTime();

// A drawn card at 600 DPI: white paper, flat bars and a band of text-like strokes, the
// long runs the run-length strategy is chosen for. Real time: the bands run side by side.
void BM_PngEncodeDrawnCard(benchmark::State &state)
{
    static const Bitmap32 card = [] {
        Bitmap32 b(2008, 1299, kWhite32);
        b.fillRect({0, 0, 2008, 180}, 0xFF1A3D6Bu);
        // Strokes 9 pixels wide, 37 apart, and of uneven height: the one at x = 120 ends at 580,
        // the next at x = 157 ends at 567. Rows below 560 therefore differ from one another.
        for (int x = 120; x < 1900; x += 37)
            b.fillRect({x, 500, x + 9, 560 + (x % 50)}, 0xFF202020u);
        b.fillRect({120, 900, 1500, 912}, 0xFFC04020u);
        return b;
    }();
    PngFormat png;
    std::size_t size = 0;
    for (auto _ : state) {
        std::ostringstream out;
        png.writeStream(&out, card);
        size = out.str().size();
        benchmark::DoNotOptimize(size);
    }
    state.counters["bytes"] = double(size);
}
BENCHMARK(BM_PngEncodeDrawnCard)->Unit(benchmark::kMillisecond)->UseRealTime();

// The run-only deflate encoder against zlib at level 9 with its run-length strategy (what
// the PNG writer used before), on the same bytes: the drawn card's rows Sub-filtered as RGB.
const std::vector<std::uint8_t> &filteredCard()
{
    static const std::vector<std::uint8_t> bytes = [] {
        Bitmap32 b(2008, 1299, kWhite32);
        b.fillRect({0, 0, 2008, 180}, 0xFF1A3D6Bu);
        for (int x = 120; x < 1900; x += 37)
            b.fillRect({x, 500, x + 9, 560 + (x % 50)}, 0xFF202020u);
        // A 700 x 500 piece of the photo is laid on the card, so the encoders also meet noisy
        // bytes with few runs.
        const Bitmap32 &p = photo();
        for (int y = 700; y < 1200; ++y)
            for (int x = 1200; x < 1900; ++x)
                b.scanLine(y)[x] = p.pixel(x, y);
        std::vector<std::uint8_t> out;
        for (int y = 0; y < b.height(); ++y) {
            // Every PNG row starts with its filter type, and 1 is Sub. The whole buffer is 1299 x
            // (1 + 2008 x 3) = 7,826,475 bytes.
            out.push_back(1);
            const Color32 *row = b.scanLine(y);
            for (int x = 0; x < b.width(); ++x)
                for (int c = 16; c >= 0; c -= 8)
                    out.push_back(std::uint8_t((row[x] >> c) - (x > 0 ? row[x - 1] >> c : 0)));
        }
        return out;
    }();
    return bytes;
}

void BM_RleDeflate(benchmark::State &state)
{
    const std::vector<std::uint8_t> &in = filteredCard();
    std::size_t size = 0;
    for (auto _ : state) {
        RleDeflater deflater;
        deflater.add(in.data(), in.size());
        deflater.finish(true);
        size = deflater.size();
        benchmark::DoNotOptimize(size);
    }
    state.counters["bytes"] = double(size);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(in.size()));
}
BENCHMARK(BM_RleDeflate)->Unit(benchmark::kMillisecond);

void BM_ZlibRleDeflate(benchmark::State &state)
{
    const std::vector<std::uint8_t> &in = filteredCard();
    // Room for the worst case, so that a single deflate call with Z_FINISH can take the whole
    // input.
    std::vector<std::uint8_t> out(compressBound(uLong(in.size())));
    std::size_t size = 0;
    for (auto _ : state) {
        z_stream z{};
        // Negative window bits give raw deflate data, without the zlib header and checksum. The
        // set-up and the matching deflateEnd are timed in each pass, as the other encoder is also
        // made anew each time.
        deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_RLE);
        z.next_in = const_cast<Bytef *>(in.data());
        z.avail_in = uInt(in.size());
        z.next_out = out.data();
        z.avail_out = uInt(out.size());
        deflate(&z, Z_FINISH);
        size = z.total_out;
        deflateEnd(&z);
        benchmark::DoNotOptimize(size);
    }
    state.counters["bytes"] = double(size);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(in.size()));
}
BENCHMARK(BM_ZlibRleDeflate)->Unit(benchmark::kMillisecond);

void BM_PngDecode(benchmark::State &state)
{
    static const std::string bytes = encoded(PngFormat(), photo());
    PngFormat png;
    decodeLoop(state, png, bytes, {});
}
BENCHMARK(BM_PngDecode)->Unit(benchmark::kMillisecond);

// The photo tiled over 8000 x 6000 pixels, encoded once and used by both JPEG benchmarks, so they
// decode the same bytes. Only the encoded form is kept; the 192 MB bitmap is freed when the lambda
// returns.
const std::string &bigJpeg()
{
    static const std::string bytes = [] {
        Bitmap32 big(8000, 6000);
        const Bitmap32 &p = photo();
        for (int y = 0; y < 6000; ++y)
            for (int x = 0; x < 8000; ++x)
                big.scanLine(y)[x] = p.pixel(x % p.width(), y % p.height());
        return encoded(JpegFormat(), big);
    }();
    return bytes;
}

void BM_JpegDecodeFull(benchmark::State &state)
{
    JpegFormat jpeg;
    decodeLoop(state, jpeg, bigJpeg(), {});
}
BENCHMARK(BM_JpegDecodeFull)->Unit(benchmark::kMillisecond);

void BM_JpegDecodeMax1000(benchmark::State &state)
{
    JpegFormat jpeg;
    // The same bytes with a limit of 1000 x 1000. An eighth of 8000 x 6000 is 1000 x 750, which
    // fits it.
    decodeLoop(state, jpeg, bigJpeg(), {1000, 1000});
}
BENCHMARK(BM_JpegDecodeMax1000)->Unit(benchmark::kMillisecond);

void BM_ExpandBlock(benchmark::State &state)
{
    const Bitmap32 &p = photo();
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(p.bits());
    const std::size_t size = std::size_t(p.width()) * std::size_t(p.height()) * 4;
    static const std::vector<std::uint8_t> block = compressBlock(bytes, size);
    for (auto _ : state)
        benchmark::DoNotOptimize(expandBlock(block.data(), block.size(), size).data());
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(size));
}
BENCHMARK(BM_ExpandBlock)->Unit(benchmark::kMillisecond);

} // namespace
