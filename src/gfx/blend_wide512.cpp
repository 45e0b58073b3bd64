// The merge rule sixteen pixels at a time with AVX-512: the AVX2 kernel's steps on wider
// registers, with the reciprocal 65536 div Ra computed instead of looked up.
#include "gfx/blend_wide.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// GCC 12 takes the placeholder operands inside its own AVX-512 intrinsics for uninitialised
// values (a known false alarm in its headers).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif

#define VELLORA_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl,avx512dq")))

namespace vellora::detail {

namespace {

// floor(x / 255), exact for 0 <= x <= 65534.
VELLORA_AVX512 inline __m512i div255(__m512i x)
{
    return _mm512_srli_epi32(_mm512_add_epi32(_mm512_add_epi32(x, _mm512_set1_epi32(1)), _mm512_srli_epi32(x, 8)), 8);
}

// 65536 div r for 1 <= r <= 255. The float quotient is within half a unit in the last place
// (at most 2^-9 here) of the true one, whose fraction stays at least 1/255 from a whole
// number unless it is one, so truncating it gives the integer quotient exactly.
VELLORA_AVX512 inline __m512i reciprocal(__m512i r)
{
    return _mm512_cvttps_epi32(_mm512_div_ps(_mm512_set1_ps(65536.0f), _mm512_cvtepi32_ps(r)));
}

// The rule over sixteen opaque destination pixels. With Ba = 255 the result alpha is 255
// and W is 257, and (Q * 257) >> 8 is Q for every Q below 256, so each channel is
// Bp + floor((F - Bp) * A / 256) with Bp = (B * 255) >> 8.
VELLORA_AVX512 inline __m512i mergeOverOpaque(__m512i f, __m512i b, __m512i master)
{
    const __m512i byte = _mm512_set1_epi32(0xFF);
    const __m512i fa = _mm512_srli_epi32(f, 24);
    const __m512i a = div255(_mm512_madd_epi16(fa, master));
    __m512i result = _mm512_set1_epi32(int(0xFF000000u));
    for (int shift = 0; shift < 24; shift += 8) {
        const __m512i fc = _mm512_and_si512(_mm512_srli_epi32(f, unsigned(shift)), byte);
        const __m512i bc = _mm512_and_si512(_mm512_srli_epi32(b, unsigned(shift)), byte);
        // (B * 255) >> 8 is B - 1, or 0 for B = 0.
        const __m512i bp = _mm512_sub_epi32(bc, _mm512_min_epi32(bc, _mm512_set1_epi32(1)));
        const __m512i q = _mm512_add_epi32(bp, _mm512_srai_epi32(_mm512_madd_epi16(_mm512_sub_epi32(fc, bp), a), 8));
        result = _mm512_or_si512(result, _mm512_slli_epi32(q, unsigned(shift)));
    }
    // The shortcuts that can apply over an opaque pixel: A = 255 takes the source (so does
    // an opaque source at master 255), a transparent source leaves the pixel, and so does an
    // opaque one at master 0.
    result = _mm512_mask_blend_epi32(_mm512_cmpeq_epi32_mask(a, _mm512_set1_epi32(255)), result, f);
    result = _mm512_mask_blend_epi32(_mm512_cmpeq_epi32_mask(fa, _mm512_setzero_si512()), result, b);
    const __mmask16 opaqueAtZero =
        _mm512_cmpeq_epi32_mask(fa, _mm512_set1_epi32(255)) & _mm512_cmpeq_epi32_mask(master, _mm512_setzero_si512());
    return _mm512_mask_blend_epi32(opaqueAtZero, result, b);
}

template <bool Solid>
VELLORA_AVX512 int mergeBlocks512(const Color32 *src, Color32 *dst, int count, std::uint32_t master)
{
    const int blocks = count / 16 * 16;
    const __m512i m = _mm512_set1_epi32(int(master));
    const __m512i byte = _mm512_set1_epi32(0xFF);
    const __m512i opaque = _mm512_set1_epi32(255);
    const __m512i alphaBits = _mm512_set1_epi32(int(0xFF000000u));
    const __m512i rgbMask = _mm512_set1_epi32(0x00FFFFFF);
    for (int i = 0; i < blocks; i += 16) {
        const __m512i f = Solid ? _mm512_set1_epi32(int(*src)) : _mm512_loadu_si512(src + i);
        // Sixteen transparent pixels leave the destination as it is.
        if (_mm512_test_epi32_mask(f, alphaBits) == 0)
            continue;
        const __m512i b = _mm512_loadu_si512(dst + i);
        if (_mm512_cmpeq_epi32_mask(_mm512_and_si512(b, alphaBits), alphaBits) == 0xFFFF) {
            _mm512_storeu_si512(dst + i, mergeOverOpaque(f, b, m));
            continue;
        }
        const __m512i fa = _mm512_srli_epi32(f, 24);
        const __m512i ba = _mm512_srli_epi32(b, 24);
        // Products of 8-bit values, and of a signed 9-bit one with an 8-bit one, come from one
        // 16-bit multiply-add: the high words hold zero or the sign, multiplied by zero.
        const __m512i a = div255(_mm512_madd_epi16(fa, m));
        const __m512i ra = _mm512_sub_epi32(_mm512_add_epi32(ba, a), div255(_mm512_madd_epi16(a, ba)));
        const __m512i w = reciprocal(_mm512_max_epi32(ra, _mm512_set1_epi32(1)));
        __m512i result = _mm512_slli_epi32(ra, 24);
        for (int shift = 0; shift < 24; shift += 8) {
            const __m512i fc = _mm512_and_si512(_mm512_srli_epi32(f, unsigned(shift)), byte);
            const __m512i bc = _mm512_and_si512(_mm512_srli_epi32(b, unsigned(shift)), byte);
            const __m512i bp = _mm512_srli_epi32(_mm512_madd_epi16(bc, ba), 8);
            // The arithmetic shift floors the signed product, as the rule asks.
            const __m512i q =
                _mm512_add_epi32(bp, _mm512_srai_epi32(_mm512_madd_epi16(_mm512_sub_epi32(fc, bp), a), 8));
            const __m512i c = _mm512_and_si512(_mm512_srli_epi32(_mm512_mullo_epi32(q, w), 8), byte);
            result = _mm512_or_si512(result, _mm512_slli_epi32(c, unsigned(shift)));
        }
        // The rule's shortcuts, in its order of precedence (later selections win).
        const __m512i fWithA = _mm512_or_si512(_mm512_and_si512(f, rgbMask), _mm512_slli_epi32(a, 24));
        result = _mm512_mask_blend_epi32(_mm512_cmpeq_epi32_mask(ba, _mm512_setzero_si512()), result, fWithA);
        result = _mm512_mask_blend_epi32(_mm512_cmpeq_epi32_mask(a, opaque), result, f);
        result = _mm512_mask_blend_epi32(_mm512_cmpeq_epi32_mask(fa, _mm512_setzero_si512()), result, b);
        if (master == 255)
            result = _mm512_mask_blend_epi32(_mm512_cmpeq_epi32_mask(fa, opaque), result, f);
        else if (master == 0)
            result = _mm512_mask_blend_epi32(_mm512_cmpeq_epi32_mask(fa, opaque), result, b);
        _mm512_storeu_si512(dst + i, result);
    }
    return blocks;
}

} // namespace

VELLORA_AVX512 int mergeBlocksAvx512(const Color32 *src, Color32 *dst, int count, std::uint32_t master)
{
    return mergeBlocks512<false>(src, dst, count, master);
}

VELLORA_AVX512 int mergeColorBlocksAvx512(Color32 color, Color32 *dst, int count)
{
    return mergeBlocks512<true>(&color, dst, count, 255);
}

} // namespace vellora::detail

#else

namespace vellora::detail {
int mergeBlocksAvx512(const Color32 *, Color32 *, int, std::uint32_t) { return 0; }
int mergeColorBlocksAvx512(Color32, Color32 *, int) { return 0; }
} // namespace vellora::detail

#endif
