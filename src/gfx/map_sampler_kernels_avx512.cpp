// The 2 x 2 sampler's AVX-512 kernel. Gathering each sub-sample's pixel pairs one by one
// is what limits the narrower kernels; here the source comes in as whole 16-byte rows and
// byte permutes pick every sub-sample's pixels out of them.
#include "gfx/map_sampler_kernels.h"

#include <algorithm>
#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// GCC 12 takes the placeholder operands inside its own AVX-512 intrinsics for uninitialised
// values (a known false alarm in its headers).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
#define VELLORA_X86_KERNELS 1
#endif

namespace vellora::detail {

bool blockKernelFits(const QuadRun &run)
{
    if (run.offX.table || run.offY.table || run.width < 4 || run.height < 4 ||
        std::int64_t(run.width) * run.height > INT32_MAX)
        return false;
    // The eight sub-samples of two neighbouring pixels must span less than two source pixels
    // on each axis: then the pixel pairs they blend (a sample's column or row and the next)
    // lie within four columns and four rows. Neighbours differ by at most step + 1 units.
    auto fits = [](const std::int32_t *start, const OffsetSpread &spread) {
        const std::int64_t lo = std::min({start[0], start[1], start[2], start[3]});
        const std::int64_t hi = std::max({start[0], start[1], start[2], start[3]});
        return hi - lo + std::int64_t(spread.step >> 32) + 1 < 512;
    };
    return fits(run.startX, run.offX) && fits(run.startY, run.offY);
}

#if VELLORA_X86_KERNELS

#define VELLORA_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl,avx512dq,avx512vbmi")))

namespace {

// Blend weights as (256 - w) | w << 16 per 32-bit lane, ready for madd.
VELLORA_AVX512 inline __m512i weightPairs(__m512i pos)
{
    const __m512i w = _mm512_and_si512(pos, _mm512_set1_epi32(0xFF));
    return _mm512_or_si512(_mm512_sub_epi32(_mm512_set1_epi32(256), w), _mm512_slli_epi32(w, 16));
}

// Rows by..by+3, columns bx..bx+3 of the source, one row per 128-bit lane.
VELLORA_AVX512 inline __m512i loadBlock(const Color32 *p, int width)
{
    __m512i b = _mm512_castsi128_si512(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)));
    b = _mm512_inserti32x4(b, _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + width)), 1);
    b = _mm512_inserti32x4(b, _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 2 * width)), 2);
    return _mm512_inserti32x4(b, _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 3 * width)), 3);
}

// Asks for a block some rows ahead. Into the second-level cache: rows apart, the first
// level would have let it go again before its use.
VELLORA_AVX512 inline void prefetchBlock(const Color32 *p, std::ptrdiff_t ahead, int width)
{
    // Integer arithmetic: the hinted address may lie outside the bitmap, which a prefetch
    // tolerates but a pointer may not.
    const std::uintptr_t a = reinterpret_cast<std::uintptr_t>(p) + std::uintptr_t(ahead * 4);
    const std::uintptr_t row = std::uintptr_t(width) * 4;
    _mm_prefetch(reinterpret_cast<const char *>(a), _MM_HINT_T1);
    _mm_prefetch(reinterpret_cast<const char *>(a + row), _MM_HINT_T1);
    _mm_prefetch(reinterpret_cast<const char *>(a + 2 * row), _MM_HINT_T1);
    _mm_prefetch(reinterpret_cast<const char *>(a + 3 * row), _MM_HINT_T1);
}

// Dword p of v spread over lane p.
VELLORA_AVX512 inline __m512i spreadByPixel(__m128i v)
{
    return _mm512_permutexvar_epi32(_mm512_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3),
                                    _mm512_castsi128_si512(v));
}

// Sub-sample K of four pixels (pixel p in 128-bit lane p), added to sum as 32-bit channels.
// The arithmetic is the baseline kernel's: horizontal mix, vertical mix, each truncated.
template <int K>
VELLORA_AVX512 inline __m512i addSubSample(__m512i blockA, __m512i blockB, __m512i offsets, __m512i wx, __m512i wy,
                                           __m512i sum)
{
    // Byte indices of the top pixel pair, channel by channel (b0 b1 g0 g1 r0 r1 a0 a1) in
    // the even bytes: the sample's offset in its block plus where each byte sits.
    const __m512i topBytes = _mm512_broadcast_i32x4(_mm_setr_epi8(0, 0, 4, 0, 1, 0, 5, 0, 2, 0, 6, 0, 3, 0, 7, 0));
    const __m512i bottomBytes =
        _mm512_broadcast_i32x4(_mm_setr_epi8(16, 0, 20, 0, 17, 0, 21, 0, 18, 0, 22, 0, 19, 0, 23, 0));
    const __m512i offset = _mm512_shuffle_epi8(offsets, _mm512_set1_epi8(char(4 * K)));
    const __m512i top = _mm512_add_epi8(offset, topBytes);
    const __m512i bottom = _mm512_add_epi8(offset, bottomBytes);
    // Zeroing the odd bytes widens the picked bytes to 16-bit words.
    constexpr __mmask64 evenBytes = 0x5555555555555555ull;
    const __m512i topPairs = _mm512_maskz_permutex2var_epi8(evenBytes, blockA, top, blockB);
    const __m512i bottomPairs = _mm512_maskz_permutex2var_epi8(evenBytes, blockA, bottom, blockB);
    constexpr int broadcastK = K * 0x55;
    const __m512i wxLane = _mm512_shuffle_epi32(wx, _MM_PERM_ENUM(broadcastK));
    const __m512i wyLane = _mm512_shuffle_epi32(wy, _MM_PERM_ENUM(broadcastK));
    const __m512i t = _mm512_srli_epi32(_mm512_madd_epi16(topPairs, wxLane), 8);
    // The bottom mix shifted down 8 and up 16 in one step: it is below 2^24, so its bits
    // 8..23 land in the high word.
    const __m512i b = _mm512_slli_epi32(_mm512_madd_epi16(bottomPairs, wxLane), 8);
    // Each channel as the word pair (top, bottom) for the vertical mix: t | (b & 0xFFFF0000).
    const __m512i columns = _mm512_ternarylogic_epi32(t, b, _mm512_set1_epi32(int(0xFFFF0000u)), 0xF8);
    return _mm512_add_epi32(sum, _mm512_srli_epi32(_mm512_madd_epi16(columns, wyLane), 8));
}

// Eight pixels located: their offsets, their four blocks (two pairs per four pixels), and
// where each block starts in byte-offset units.
struct Located {
    __m256i offX, offY, blockStart;
    __m512i blocks[4];
};

// Four pixels of a located eight (half 0 or 1), sampled.
VELLORA_AVX512 inline __m128i sampleFour(__m512i startX, __m512i startY, __m128i offX, __m128i offY, __m128i blockStart,
                                         __m512i blockA, __m512i blockB)
{
    const __m512i fx = _mm512_add_epi32(startX, spreadByPixel(offX));
    const __m512i fy = _mm512_add_epi32(startY, spreadByPixel(offY));
    // A sample's byte offset: 16 per block row, 4 per column, from its pixel's block.
    const __m512i offsets = _mm512_sub_epi32(_mm512_add_epi32(_mm512_slli_epi32(_mm512_srai_epi32(fy, 8), 4),
                                                              _mm512_slli_epi32(_mm512_srai_epi32(fx, 8), 2)),
                                             spreadByPixel(blockStart));
    const __m512i wx = weightPairs(fx), wy = weightPairs(fy);
    __m512i sum = addSubSample<0>(blockA, blockB, offsets, wx, wy, _mm512_setzero_si512());
    sum = addSubSample<1>(blockA, blockB, offsets, wx, wy, sum);
    sum = addSubSample<2>(blockA, blockB, offsets, wx, wy, sum);
    sum = addSubSample<3>(blockA, blockB, offsets, wx, wy, sum);
    return _mm512_cvtepi32_epi8(_mm512_srli_epi32(sum, 2));
}

template <bool Prefetch>
VELLORA_AVX512 int quadBlocks(const QuadRun &run, int first, int last, Color32 *out)
{
    const int w = run.width;
    const __m512i startX = _mm512_broadcast_i32x4(_mm_loadu_si128(reinterpret_cast<const __m128i *>(run.startX)));
    const __m512i startY = _mm512_broadcast_i32x4(_mm_loadu_si128(reinterpret_cast<const __m128i *>(run.startY)));
    // The per-pixel work is done eight pixels at a time, 256 bits wide.
    const __m256i minStartX = _mm256_set1_epi32(std::min({run.startX[0], run.startX[1], run.startX[2], run.startX[3]}));
    const __m256i minStartY = _mm256_set1_epi32(std::min({run.startY[0], run.startY[1], run.startY[2], run.startY[3]}));
    const __m256i lastBlockX = _mm256_set1_epi32(w - 4), lastBlockY = _mm256_set1_epi32(run.height - 4);
    // Pixels 2 and 3 of each four read the second block: index bit 6.
    const __m256i secondBlock = _mm256_setr_epi32(0, 0, 64, 64, 0, 0, 64, 64);
    // Offsets only grow away from zero along a row, so a pair's lowest is its first pixel's
    // (its second's where they fall).
    const __m256i firstOfPair =
        _mm256_broadcastsi128_si256(_mm_setr_epi8(0, 1, 2, 3, 0, 1, 2, 3, 8, 9, 10, 11, 8, 9, 10, 11));
    const __m256i secondOfPair =
        _mm256_broadcastsi128_si256(_mm_setr_epi8(4, 5, 6, 7, 4, 5, 6, 7, 12, 13, 14, 15, 12, 13, 14, 15));
    const __m256i pairLowX = run.offX.negative ? secondOfPair : firstOfPair;
    const __m256i pairLowY = run.offY.negative ? secondOfPair : firstOfPair;
    // Offsets of pixels i..i+7 as 32.32 products, advanced by eight steps per round.
    const __m512i pixels = _mm512_add_epi64(_mm512_set1_epi64(first), _mm512_setr_epi64(0, 1, 2, 3, 4, 5, 6, 7));
    __m512i accX = _mm512_mullo_epi64(pixels, _mm512_set1_epi64(std::int64_t(run.offX.step)));
    __m512i accY = _mm512_mullo_epi64(pixels, _mm512_set1_epi64(std::int64_t(run.offY.step)));
    const __m512i stepX = _mm512_set1_epi64(std::int64_t(run.offX.step * 8));
    const __m512i stepY = _mm512_set1_epi64(std::int64_t(run.offY.step * 8));
    const __m256i signX = _mm256_set1_epi32(run.offX.negative ? -1 : 1);
    const __m256i signY = _mm256_set1_epi32(run.offY.negative ? -1 : 1);
    const __m256i width = _mm256_set1_epi32(w);
    const Color32 *destination = run.destination;
    // Locates the next eight pixels and loads their blocks. Each round locates the eight
    // after its own, so their loads are under way while it computes.
    auto locateNext = [&]() VELLORA_AVX512 {
        Located l;
        l.offX = _mm256_sign_epi32(_mm512_cvtepi64_epi32(_mm512_srli_epi64(accX, 32)), signX);
        l.offY = _mm256_sign_epi32(_mm512_cvtepi64_epi32(_mm512_srli_epi64(accY, 32)), signY);
        accX = _mm512_add_epi64(accX, stepX);
        accY = _mm512_add_epi64(accY, stepY);
        // Each pair's block starts at its samples' lowest column and row, pulled in from the
        // far edges so that all four rows and columns exist.
        const __m256i blockX = _mm256_min_epi32(
            _mm256_srai_epi32(_mm256_add_epi32(_mm256_shuffle_epi8(l.offX, pairLowX), minStartX), 8), lastBlockX);
        const __m256i blockY = _mm256_min_epi32(
            _mm256_srai_epi32(_mm256_add_epi32(_mm256_shuffle_epi8(l.offY, pairLowY), minStartY), 8), lastBlockY);
        const __m256i base = _mm256_add_epi32(_mm256_mullo_epi32(blockY, width), blockX);
        l.blockStart =
            _mm256_sub_epi32(_mm256_add_epi32(_mm256_slli_epi32(blockY, 4), _mm256_slli_epi32(blockX, 2)), secondBlock);
        const __m128i low = _mm256_castsi256_si128(base), high = _mm256_extracti128_si256(base, 1);
        const Color32 *p[4] = {run.bits + _mm_cvtsi128_si32(low), run.bits + _mm_extract_epi32(low, 2),
                               run.bits + _mm_cvtsi128_si32(high), run.bits + _mm_extract_epi32(high, 2)};
        if constexpr (Prefetch) {
            prefetchBlock(p[0], run.prefetchAhead, w);
            prefetchBlock(p[2], run.prefetchAhead, w);
        }
        // The destination pixels are combined once the whole row is sampled; fetching them
        // along the way (into the second level, which the source does not sweep) spares
        // that pass the wait for memory.
        if (destination) {
            _mm_prefetch(reinterpret_cast<const char *>(destination), _MM_HINT_T1);
            destination += 8;
        }
        for (int k = 0; k < 4; ++k)
            l.blocks[k] = loadBlock(p[k], w);
        return l;
    };
    const int end = first + (last - first) / 8 * 8;
    if (end == first)
        return 0;
    Located current = locateNext();
    for (int i = first; i < end; i += 8) {
        Located next = current;
        // Only pixels of the run may be located: beyond it the blocks may lie outside.
        if (i + 8 < end)
            next = locateNext();
        const __m128i low =
            sampleFour(startX, startY, _mm256_castsi256_si128(current.offX), _mm256_castsi256_si128(current.offY),
                       _mm256_castsi256_si128(current.blockStart), current.blocks[0], current.blocks[1]);
        const __m128i high = sampleFour(
            startX, startY, _mm256_extracti128_si256(current.offX, 1), _mm256_extracti128_si256(current.offY, 1),
            _mm256_extracti128_si256(current.blockStart, 1), current.blocks[2], current.blocks[3]);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + i), _mm256_set_m128i(high, low));
        current = next;
    }
    return end - first;
}

} // namespace

int sampleQuadBlocksAvx512(const QuadRun &run, int first, int last, Color32 *out)
{
    return run.prefetchAhead != 0 ? quadBlocks<true>(run, first, last, out) : quadBlocks<false>(run, first, last, out);
}

#else

int sampleQuadBlocksAvx512(const QuadRun &, int, int, Color32 *) { return 0; }

#endif

} // namespace vellora::detail
