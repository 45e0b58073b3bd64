/*
 * Turns a run of destination pixels into averages of four bilinear sub-samples, working in 24.8
 * fixed point. The entry point at the end picks a kernel by processor level; on x86 an
 * eight-at-a-time block kernel may take the front of the run and a narrower one finishes it. The
 * kernels here follow the same steps: add the pixel's offset to four starting positions, split
 * each into a source pixel and a weight, mix across, mix down, then average. They must truncate at
 * the same points, or the result would depend on the processor.
 */
#include "gfx/map_sampler_kernels.h"

#include "gfx/cpu_features.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Left undefined on other processors, where the preprocessor reads it as 0 and the portable kernel
// is built instead.
#define VELLORA_X86_KERNELS 1
#endif

namespace vellora::detail {

namespace {

#if !VELLORA_X86_KERNELS
// Plain arithmetic, the reference the vector kernels reproduce: horizontal mix, then
// vertical, each truncated, then the average of the four with the remainder dropped.
void quadsPortable(const QuadRun &run, int first, int last, Color32 *out)
{
    for (int i = first; i < last; ++i) {
        std::uint32_t sum[4] = {0, 0, 0, 0};
        for (int k = 0; k < 4; ++k) {
            // The bits above the low eight give the source pixel, the low eight the weight of its
            // right or lower neighbour. A start of 700 plus an offset of 100 gives 800: column 3,
            // weight 32.
            const std::int32_t fx = run.startX[k] + run.offX.at(i), fy = run.startY[k] + run.offY.at(i);
            // The row is widened before multiplying so that the product with the width is computed
            // in 64 bits.
            const Color32 *p = run.bits + std::int64_t(fy >> 8) * run.width + (fx >> 8);
            const std::uint32_t wx = std::uint32_t(fx) & 0xFF, wy = std::uint32_t(fy) & 0xFF;
            for (int c = 0; c < 4; ++c) {
                const int s = 8 * c;
                // With channel values 10 and 20 and wx = 64, (10 * 192 + 20 * 64) >> 8 is 3200 >>
                // 8 = 12; the lost half never reaches the vertical mix.
                const std::uint32_t top = (((p[0] >> s) & 0xFF) * (256 - wx) + ((p[1] >> s) & 0xFF) * wx) >> 8;
                const std::uint32_t bottom =
                    (((p[run.width] >> s) & 0xFF) * (256 - wx) + ((p[run.width + 1] >> s) & 0xFF) * wx) >> 8;
                sum[c] += (top * (256 - wy) + bottom * wy) >> 8;
            }
        }
        // Four samples of at most 255 sum to at most 1020, so each quotient fits its byte and
        // needs no mask before the shifts.
        out[i] = ((sum[3] >> 2) << 24) | ((sum[2] >> 2) << 16) | ((sum[1] >> 2) << 8) | (sum[0] >> 2);
    }
}
#endif

#if VELLORA_X86_KERNELS

// Weights of four positions as (256 - w) | w << 16 per 32-bit lane, ready for madd.
inline __m128i weightPairs(__m128i pos)
{
    // The weight is 0..255, so both halves (1..256 and 0..255) stay positive as the signed 16-bit
    // words madd expects.
    const __m128i w = _mm_and_si128(pos, _mm_set1_epi32(0xFF));
    return _mm_or_si128(_mm_sub_epi32(_mm_set1_epi32(256), w), _mm_slli_epi32(w, 16));
}

// One interior sample with SSE2; channels come back as 32-bit lanes.
inline __m128i sampleSse2(const Color32 *bits, int width, std::int32_t fx, std::int32_t fy, __m128i wxPair,
                          __m128i wyPair)
{
    const __m128i zero = _mm_setzero_si128();
    const Color32 *p = bits + std::int64_t(fy >> 8) * width + (fx >> 8);
    // Loads exactly two pixels, p[0] and p[1]. With the row below, this is why a sample needs a
    // column to its right and a row beneath it.
    const __m128i top = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(p));
    const __m128i bottom = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(p + width));
    // Channel by channel, left pixel next to right pixel: b0 b1 g0 g1 r0 r1 a0 a1.
    const __m128i topPairs = _mm_unpacklo_epi8(top, _mm_srli_si128(top, 4));
    const __m128i bottomPairs = _mm_unpacklo_epi8(bottom, _mm_srli_si128(bottom, 4));
    const __m128i both = _mm_unpacklo_epi64(topPairs, bottomPairs);
    // madd multiplies the left and right values by their weights and adds them in one step. The
    // sum is at most 255 * 256 = 65280, so the shift leaves 0..255.
    const __m128i h0 = _mm_srli_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(both, zero), wxPair), 8);
    const __m128i h1 = _mm_srli_epi32(_mm_madd_epi16(_mm_unpackhi_epi8(both, zero), wxPair), 8);
    const __m128i rows = _mm_packs_epi32(h0, h1); // t0 t1 t2 t3 b0 b1 b2 b3
    // Puts each channel's top value beside its bottom one, so the vertical mix can use the same
    // madd form.
    const __m128i columns = _mm_unpacklo_epi16(rows, _mm_srli_si128(rows, 8));
    return _mm_srli_epi32(_mm_madd_epi16(columns, wyPair), 8);
}

void quadsSse2(const QuadRun &run, int first, int last, Color32 *out)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i startX = _mm_loadu_si128(reinterpret_cast<const __m128i *>(run.startX));
    const __m128i startY = _mm_loadu_si128(reinterpret_cast<const __m128i *>(run.startY));
    for (int i = first; i < last; ++i) {
        const std::int32_t ox = run.offX.at(i), oy = run.offY.at(i);
        const __m128i wx = weightPairs(_mm_add_epi32(startX, _mm_set1_epi32(ox)));
        const __m128i wy = weightPairs(_mm_add_epi32(startY, _mm_set1_epi32(oy)));
        const Color32 *b = run.bits;
        const int w = run.width;
        // The shuffle constants 0x00, 0x55, 0xAA and 0xFF copy lane 0, 1, 2 or 3 to all lanes,
        // giving the four channels their own sub-sample's weights.
        __m128i sum = sampleSse2(b, w, run.startX[0] + ox, run.startY[0] + oy, _mm_shuffle_epi32(wx, 0x00),
                                 _mm_shuffle_epi32(wy, 0x00));
        sum = _mm_add_epi32(sum, sampleSse2(b, w, run.startX[1] + ox, run.startY[1] + oy, _mm_shuffle_epi32(wx, 0x55),
                                            _mm_shuffle_epi32(wy, 0x55)));
        sum = _mm_add_epi32(sum, sampleSse2(b, w, run.startX[2] + ox, run.startY[2] + oy, _mm_shuffle_epi32(wx, 0xAA),
                                            _mm_shuffle_epi32(wy, 0xAA)));
        sum = _mm_add_epi32(sum, sampleSse2(b, w, run.startX[3] + ox, run.startY[3] + oy, _mm_shuffle_epi32(wx, 0xFF),
                                            _mm_shuffle_epi32(wy, 0xFF)));
        const __m128i avg = _mm_srli_epi32(sum, 2);
        // The averages are at most 255, so neither saturating pack changes them; the four channels
        // end up in the low 32 bits.
        out[i] = Color32(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(avg, zero), zero)));
    }
}

// The same with AVX2: the four sub-samples' pixel pairs arrive by two gathers and are mixed
// two samples per register.
__attribute__((target("avx2"))) void quadsAvx2(const QuadRun &run, int first, int last, Color32 *out)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m128i startX = _mm_loadu_si128(reinterpret_cast<const __m128i *>(run.startX));
    const __m128i startY = _mm_loadu_si128(reinterpret_cast<const __m128i *>(run.startY));
    const __m128i width = _mm_set1_epi32(run.width);
    // Read as 64-bit items, so one gathered element brings a pixel and its right neighbour. The
    // gathers scale by 4 bytes, so indices still count single pixels.
    const long long *top = reinterpret_cast<const long long *>(run.bits);
    // Starting one row down lets the same index fetch the lower pair.
    const long long *bottom = reinterpret_cast<const long long *>(run.bits + run.width);
    // Within each 64-bit pair: b0 b1 g0 g1 r0 r1 a0 a1.
    const __m256i pairBytes = _mm256_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15, 0, 4, 1, 5, 2, 6,
                                               3, 7, 8, 12, 9, 13, 10, 14, 11, 15);
    // t0..t3 b0..b3 (16-bit) -> t0 b0 t1 b1 t2 b2 t3 b3.
    const __m256i rowWords = _mm256_setr_epi8(0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15, 0, 1, 8, 9, 2, 3,
                                              10, 11, 4, 5, 12, 13, 6, 7, 14, 15);
    const __m256i evenSamples = _mm256_setr_epi32(0, 0, 0, 0, 2, 2, 2, 2);
    const __m256i oddSamples = _mm256_setr_epi32(1, 1, 1, 1, 3, 3, 3, 3);
    for (int i = first; i < last; ++i) {
        const __m128i fx = _mm_add_epi32(startX, _mm_set1_epi32(run.offX.at(i)));
        const __m128i fy = _mm_add_epi32(startY, _mm_set1_epi32(run.offY.at(i)));
        const __m128i index = _mm_add_epi32(_mm_mullo_epi32(_mm_srai_epi32(fy, 8), width), _mm_srai_epi32(fx, 8));
        const __m256i t = _mm256_shuffle_epi8(_mm256_i32gather_epi64(top, index, 4), pairBytes);
        const __m256i b = _mm256_shuffle_epi8(_mm256_i32gather_epi64(bottom, index, 4), pairBytes);
        // The cast leaves the upper half undefined, which is harmless because the permutes below
        // select only lanes 0 to 3.
        const __m256i wx = _mm256_castsi128_si256(weightPairs(fx));
        const __m256i wy = _mm256_castsi128_si256(weightPairs(fy));
        const __m256i wxEven = _mm256_permutevar8x32_epi32(wx, evenSamples);
        const __m256i wxOdd = _mm256_permutevar8x32_epi32(wx, oddSamples);
        // Samples 0 and 2 sit in the low halves of the two lanes, 1 and 3 in the high halves.
        const __m256i tEven = _mm256_srli_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi8(t, zero), wxEven), 8);
        const __m256i bEven = _mm256_srli_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi8(b, zero), wxEven), 8);
        const __m256i tOdd = _mm256_srli_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi8(t, zero), wxOdd), 8);
        const __m256i bOdd = _mm256_srli_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi8(b, zero), wxOdd), 8);
        // The pack works within each 128-bit lane, so a sample's top and bottom rows stay together
        // and rowWords can interleave them.
        const __m256i vEven = _mm256_shuffle_epi8(_mm256_packs_epi32(tEven, bEven), rowWords);
        const __m256i vOdd = _mm256_shuffle_epi8(_mm256_packs_epi32(tOdd, bOdd), rowWords);
        const __m256i sEven =
            _mm256_srli_epi32(_mm256_madd_epi16(vEven, _mm256_permutevar8x32_epi32(wy, evenSamples)), 8);
        const __m256i sOdd = _mm256_srli_epi32(_mm256_madd_epi16(vOdd, _mm256_permutevar8x32_epi32(wy, oddSamples)), 8);
        const __m256i pairSum = _mm256_add_epi32(sEven, sOdd);
        // Adding the two halves folds samples 0 + 1 and 2 + 3 into one total per channel.
        const __m128i sum = _mm_add_epi32(_mm256_castsi256_si128(pairSum), _mm256_extracti128_si256(pairSum, 1));
        const __m128i avg = _mm_srli_epi32(sum, 2);
        out[i] = Color32(
            _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(avg, _mm_setzero_si128()), _mm_setzero_si128())));
    }
}

#endif

} // namespace

void sampleInteriorQuads(const QuadRun &run, int first, int last, Color32 *out)
{
#if VELLORA_X86_KERNELS
    const VectorLevel level = vectorLevel();
    // The block kernel does whole groups of eight and returns their count. For pixels 3 to 29
    // (last = 30) it does 24, first becomes 27, and the AVX2 kernel does the last three.
    if (level == VectorLevel::Avx512 && blockKernelFits(run))
        first += sampleQuadBlocksAvx512(run, first, last, out);
    // Also taken at the AVX-512 level, for the remainder or for a whole run that does not fit the
    // block kernel.
    if (level >= VectorLevel::Avx2)
        quadsAvx2(run, first, last, out);
    else
        quadsSse2(run, first, last, out);
#else
    quadsPortable(run, first, last, out);
#endif
}

} // namespace vellora::detail
