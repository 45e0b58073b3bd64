/*
 * Merges rows of translucent pixels eight at a time with AVX2, matching the scalar merge rule bit
 * for bit. Both entry points run one template, which works out the general formula for all eight
 * lanes and then overwrites the lanes where one of the rule's shortcuts applies. They return the
 * number of pixels handled, so the caller has to finish the tail. On other processors they return
 * 0 and the whole row falls to the caller.
 */
#include "gfx/blend_wide.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#include <array>

namespace vellora::detail {

namespace {

// 65536 div Ra, as in the scalar rule; entry 0 is never used by a merged pixel.
const std::array<std::int32_t, 256> &reciprocals()
{
    static const std::array<std::int32_t, 256> table = [] {
        std::array<std::int32_t, 256> t{};
        // Entries reach 65536 (Ra = 1), so they need more than 16 bits; Ra = 255 gives 257.
        for (int i = 1; i < 256; ++i)
            t[std::size_t(i)] = 65536 / i;
        return t;
    }();
    return table;
}

// floor(x / 255), exact for 0 <= x <= 65534.
__attribute__((target("avx2"))) inline __m256i div255(__m256i x)
{
    // For example 254 gives 255 >> 8 = 0, 255 gives 256 >> 8 = 1, and 255 * 255 gives 65280 >> 8 =
    // 255.
    return _mm256_srli_epi32(_mm256_add_epi32(_mm256_add_epi32(x, _mm256_set1_epi32(1)), _mm256_srli_epi32(x, 8)), 8);
}

} // namespace

// Shared by the line and the solid-colour kernels: Solid reads one colour for every pixel.
template <bool Solid>
__attribute__((target("avx2"))) inline int mergeBlocks(const Color32 *src, Color32 *dst, int count,
                                                       std::uint32_t master)
{
    const int blocks = count / 8 * 8;
    const int *table = reciprocals().data();
    const __m256i m = _mm256_set1_epi32(int(master));
    const __m256i byte = _mm256_set1_epi32(0xFF);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i opaque = _mm256_set1_epi32(255);
    const __m256i rgbMask = _mm256_set1_epi32(0x00FFFFFF);
    for (int i = 0; i < blocks; i += 8) {
        // In the solid case src points at a single colour, so src + i must not be read.
        const __m256i f =
            Solid ? _mm256_set1_epi32(int(*src)) : _mm256_loadu_si256(reinterpret_cast<const __m256i *>(src + i));
        // Shape rasters are mostly transparent around the shape: eight such pixels leave the
        // destination as it is.
        if (_mm256_testz_si256(f, _mm256_set1_epi32(int(0xFF000000u))))
            continue;
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(dst + i));
        const __m256i fa = _mm256_srli_epi32(f, 24);
        const __m256i ba = _mm256_srli_epi32(b, 24);
        const __m256i a = div255(_mm256_mullo_epi32(fa, m));
        const __m256i ra = _mm256_sub_epi32(_mm256_add_epi32(ba, a), div255(_mm256_mullo_epi32(a, ba)));
        // Ra is 0 only where A and Ba both are; the clamp to 1 is harmless there, as the Ba = 0
        // selection below replaces the lane.
        const __m256i w = _mm256_i32gather_epi32(table, _mm256_max_epi32(ra, _mm256_set1_epi32(1)), 4);
        __m256i result = _mm256_slli_epi32(ra, 24);
        for (int shift = 0; shift < 24; shift += 8) {
            const __m256i fc = _mm256_and_si256(_mm256_srli_epi32(f, shift), byte);
            const __m256i bc = _mm256_and_si256(_mm256_srli_epi32(b, shift), byte);
            const __m256i bp = _mm256_srli_epi32(_mm256_mullo_epi32(bc, ba), 8);
            // The arithmetic shift floors the signed product, as the rule asks.
            const __m256i q =
                _mm256_add_epi32(bp, _mm256_srai_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(fc, bp), a), 8));
            // With Fc = 200, Bc = 100 and A = Ba = 128: Bp = 50, Q = 125, Ra = 192, W = 341, and c
            // = 42625 >> 8 = 166.
            const __m256i c = _mm256_and_si256(_mm256_srli_epi32(_mm256_mullo_epi32(q, w), 8), byte);
            result = _mm256_or_si256(result, _mm256_slli_epi32(c, shift));
        }
        // The rule's shortcuts, in its order of precedence (later selections win).
        const __m256i faZero = _mm256_cmpeq_epi32(fa, zero);
        const __m256i faFull = _mm256_cmpeq_epi32(fa, opaque);
        const __m256i aFull = _mm256_cmpeq_epi32(a, opaque);
        const __m256i baZero = _mm256_cmpeq_epi32(ba, zero);
        const __m256i fWithA = _mm256_or_si256(_mm256_and_si256(f, rgbMask), _mm256_slli_epi32(a, 24));
        result = _mm256_blendv_epi8(result, fWithA, baZero);
        result = _mm256_blendv_epi8(result, f, aFull);
        // This must follow the Ba = 0 selection: where both pixels are transparent, the
        // destination keeps its own hidden colour instead of taking F's.
        result = _mm256_blendv_epi8(result, b, faZero);
        // At master 0 an opaque source has A = 0, and the general formula would return B slightly
        // changed by rounding, so b is put back as it was.
        if (master == 255)
            result = _mm256_blendv_epi8(result, f, faFull);
        else if (master == 0)
            result = _mm256_blendv_epi8(result, b, faFull);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(dst + i), result);
    }
    return blocks;
}

__attribute__((target("avx2"))) int mergeBlocksAvx2(const Color32 *src, Color32 *dst, int count, std::uint32_t master)
{
    return mergeBlocks<false>(src, dst, count, master);
}

__attribute__((target("avx2"))) int mergeColorBlocksAvx2(Color32 color, Color32 *dst, int count)
{
    return mergeBlocks<true>(&color, dst, count, 255);
}

} // namespace vellora::detail

#else

namespace vellora::detail {
int mergeBlocksAvx2(const Color32 *, Color32 *, int, std::uint32_t) { return 0; }
int mergeColorBlocksAvx2(Color32, Color32 *, int) { return 0; }
} // namespace vellora::detail

#endif
