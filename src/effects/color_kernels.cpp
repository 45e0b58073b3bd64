/*
 * Recolours runs of 32-bit pixels in place, either through one table per channel or by turning
 * each pixel into a weighted grey whose red and green are shifted by a depth. The two public
 * functions at the end pick a kernel per call from vectorLevel(): AVX-512 first, then AVX2 for
 * sepia alone, then the plain loops, which also finish the pixels the AVX2 kernel leaves over. The
 * kernels keep no state between calls. They must agree bit for bit, so a change to a weight, a
 * clamp or the rule for alpha 0 has to be made in each kernel of that pass.
 */
#include "effects/color_kernels.h"

#include "gfx/cpu_features.h"

#include <algorithm>
#include <array>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Set only on x86; on other processors the vector kernels drop out and the public functions go
// straight to the plain loops.
#define VELLORA_X86_KERNELS 1
// GCC 12 takes the placeholder operands inside its own AVX-512 intrinsics for uninitialised
// values (a known false alarm in its headers).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
#endif

namespace vellora {

namespace {

void mapChannelsBaseline(Color32 *p, std::int64_t n, const std::uint8_t *red, const std::uint8_t *green,
                         const std::uint8_t *blue)
{
    // Tables holding their channel already in place: a pixel costs three loads and ORs.
    std::array<std::uint32_t, 256> r, g, b;
    for (std::size_t i = 0; i < 256; ++i) {
        r[i] = std::uint32_t(red[i]) << 16;
        g[i] = std::uint32_t(green[i]) << 8;
        b[i] = blue[i];
    }
    for (std::int64_t i = 0; i < n; ++i) {
        const Color32 c = p[i];
        const Color32 out = (c & 0xFF000000u) | r[(c >> 16) & 255] | g[(c >> 8) & 255] | b[c & 255];
        // A pixel of alpha 0 keeps its hidden colour bits too, not just its alpha.
        p[i] = (c >> 24) != 0 ? out : c;
    }
}

void sepiaToneBaseline(Color32 *p, std::int64_t n, std::int32_t d)
{
    for (std::int64_t i = 0; i < n; ++i) {
        const Color32 c = p[i];
        // The weights add up to 256, so y stays within 0..255 and needs no clamp: white gives 255
        // * 256 >> 8 = 255.
        const std::int32_t y = std::int32_t((61 * ((c >> 16) & 255) + 174 * ((c >> 8) & 255) + 21 * (c & 255)) >> 8);
        // Depth may be negative, hence a clamp at both ends. With y = 100, d = 20 gives (140, 120,
        // 100) and d = -60 gives (0, 40, 100).
        const std::uint32_t r = std::uint32_t(std::clamp(y + 2 * d, 0, 255));
        const std::uint32_t g = std::uint32_t(std::clamp(y + d, 0, 255));
        const Color32 out = (c & 0xFF000000u) | (r << 16) | (g << 8) | std::uint32_t(y);
        p[i] = (c >> 24) != 0 ? out : c;
    }
}

#ifdef VELLORA_X86_KERNELS

// Enables these instructions for the marked functions alone. Such a function may run only once the
// processor is known to have them all, VBMI included, which supplies the byte permutes in
// lookup().
#define VELLORA_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl,avx512dq,avx512vbmi")))

// A 256-entry byte table held in four registers, looked up 64 bytes at a time: two
// two-register permutes cover the low and high halves, the index's top bit picks one.
struct ByteTable512 {
    __m512i q0, q1, q2, q3;
};

// Reads exactly 256 bytes from t, at any alignment.
VELLORA_AVX512 inline ByteTable512 loadByteTable(const std::uint8_t *t)
{
    return {_mm512_loadu_si512(t), _mm512_loadu_si512(t + 64), _mm512_loadu_si512(t + 128),
            _mm512_loadu_si512(t + 192)};
}

VELLORA_AVX512 inline __m512i lookup(const ByteTable512 &t, __m512i idx)
{
    // The permute looks at the low seven bits of an index byte: bit 6 picks the register, bits 0
    // to 5 the byte in it. Index 200 has low bits 72, so hi takes byte 8 of q3, which is entry 192
    // + 8 = 200, and the set top bit then selects hi.
    const __m512i lo = _mm512_permutex2var_epi8(t.q0, idx, t.q1);
    const __m512i hi = _mm512_permutex2var_epi8(t.q2, idx, t.q3);
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(idx), lo, hi);
}

VELLORA_AVX512 void mapChannelsAvx512(Color32 *p, std::int64_t n, const std::uint8_t *red, const std::uint8_t *green,
                                      const std::uint8_t *blue)
{
    // Bytes of a pixel run blue, green, red, alpha.
    constexpr __mmask64 kGreen = 0x2222222222222222ull, kRed = 0x4444444444444444ull;
    // One mask bit per byte, four per pixel; 7 is binary 0111, which leaves out alpha.
    constexpr __mmask64 kColour = 0x7777777777777777ull;
    // When one curve serves all three channels, a single lookup does the work of three.
    const bool oneTable = std::equal(red, red + 256, green) && std::equal(red, red + 256, blue);
    const ByteTable512 tb = loadByteTable(blue), tg = loadByteTable(green), tr = loadByteTable(red);
    const __m512i alpha = _mm512_set1_epi32(std::int32_t(0xFF000000u));
    for (std::int64_t i = 0; i < n; i += 16) {
        // The last block may be short: with 5 pixels left the mask is 0x1F. Lanes outside it are
        // neither read nor written, so no tail loop is needed.
        const __mmask16 in = n - i >= 16 ? __mmask16(0xFFFF) : __mmask16((1u << (n - i)) - 1);
        const __m512i c = _mm512_maskz_loadu_epi32(in, p + i);
        __m512i out;
        if (oneTable) {
            out = lookup(tb, c);
        } else {
            out = lookup(tb, c);
            out = _mm512_mask_mov_epi8(out, kGreen, lookup(tg, c));
            out = _mm512_mask_mov_epi8(out, kRed, lookup(tr, c));
        }
        // The lookup ran over the alpha bytes as well; this puts the original ones back.
        out = _mm512_mask_blend_epi8(kColour, c, out);
        const __mmask16 visible = _mm512_test_epi32_mask(c, alpha) & in;
        _mm512_mask_storeu_epi32(p + i, visible, out);
    }
}

// Sepia over 32-bit lanes: blue and red as the two 16-bit halves of one lane and green
// (beside alpha) of another, so two multiply-adds give the weighted sum exactly.
VELLORA_AVX512 void sepiaToneAvx512(Color32 *p, std::int64_t n, std::int32_t d)
{
    const __m512i lowBytes = _mm512_set1_epi32(0x00FF00FF);
    // Laid out to match br and ga below: 61 in the upper half for red, 21 in the lower for blue.
    // The upper half of wGreen is 0, which cancels the alpha lying beside green.
    const __m512i wBlueRed = _mm512_set1_epi32((61 << 16) | 21), wGreen = _mm512_set1_epi32(174);
    const __m512i alpha = _mm512_set1_epi32(std::int32_t(0xFF000000u));
    const __m512i d1 = _mm512_set1_epi32(d), d2 = _mm512_set1_epi32(2 * d);
    const __m512i zero = _mm512_setzero_si512(), top = _mm512_set1_epi32(255);
    for (std::int64_t i = 0; i < n; i += 16) {
        const __mmask16 in = n - i >= 16 ? __mmask16(0xFFFF) : __mmask16((1u << (n - i)) - 1);
        const __m512i c = _mm512_maskz_loadu_epi32(in, p + i);
        const __m512i br = _mm512_and_si512(c, lowBytes);
        const __m512i ga = _mm512_and_si512(_mm512_srli_epi32(c, 8), lowBytes);
        // The largest sum is 255 * 256 = 65280, so after the shift y fits the blue byte and can be
        // ORed in unclamped.
        const __m512i y =
            _mm512_srli_epi32(_mm512_add_epi32(_mm512_madd_epi16(br, wBlueRed), _mm512_madd_epi16(ga, wGreen)), 8);
        const __m512i r = _mm512_min_epi32(_mm512_max_epi32(_mm512_add_epi32(y, d2), zero), top);
        const __m512i g = _mm512_min_epi32(_mm512_max_epi32(_mm512_add_epi32(y, d1), zero), top);
        const __m512i out = _mm512_or_si512(_mm512_or_si512(_mm512_and_si512(c, alpha), _mm512_slli_epi32(r, 16)),
                                            _mm512_or_si512(_mm512_slli_epi32(g, 8), y));
        _mm512_mask_storeu_epi32(p + i, _mm512_test_epi32_mask(c, alpha) & in, out);
    }
}

__attribute__((target("avx2"))) void sepiaToneAvx2(Color32 *p, std::int64_t n, std::int32_t d)
{
    const __m256i lowBytes = _mm256_set1_epi32(0x00FF00FF);
    const __m256i wBlueRed = _mm256_set1_epi32((61 << 16) | 21), wGreen = _mm256_set1_epi32(174);
    const __m256i alpha = _mm256_set1_epi32(std::int32_t(0xFF000000u));
    const __m256i d1 = _mm256_set1_epi32(d), d2 = _mm256_set1_epi32(2 * d);
    const __m256i zero = _mm256_setzero_si256(), top = _mm256_set1_epi32(255);
    std::int64_t i = 0;
    // Whole blocks of eight only, as loads and stores here are unmasked: n = 21 handles 16 pixels
    // and leaves 5 for the plain loop.
    for (; i + 8 <= n; i += 8) {
        auto *q = reinterpret_cast<__m256i *>(p + i);
        const __m256i c = _mm256_loadu_si256(q);
        const __m256i br = _mm256_and_si256(c, lowBytes);
        const __m256i ga = _mm256_and_si256(_mm256_srli_epi32(c, 8), lowBytes);
        const __m256i y =
            _mm256_srli_epi32(_mm256_add_epi32(_mm256_madd_epi16(br, wBlueRed), _mm256_madd_epi16(ga, wGreen)), 8);
        const __m256i r = _mm256_min_epi32(_mm256_max_epi32(_mm256_add_epi32(y, d2), zero), top);
        const __m256i g = _mm256_min_epi32(_mm256_max_epi32(_mm256_add_epi32(y, d1), zero), top);
        const __m256i out = _mm256_or_si256(_mm256_or_si256(_mm256_and_si256(c, alpha), _mm256_slli_epi32(r, 16)),
                                            _mm256_or_si256(_mm256_slli_epi32(g, 8), y));
        // The store below writes all eight pixels, so hidden ones must be given back their
        // original value first.
        const __m256i hidden = _mm256_cmpeq_epi32(_mm256_and_si256(c, alpha), zero);
        _mm256_storeu_si256(q, _mm256_blendv_epi8(out, c, hidden));
    }
    sepiaToneBaseline(p + i, n - i, d);
}

#endif

} // namespace

void mapChannels(Color32 *p, std::int64_t n, const std::uint8_t *red, const std::uint8_t *green,
                 const std::uint8_t *blue)
{
#ifdef VELLORA_X86_KERNELS
    // Tables have no AVX2 kernel; that level uses the plain loop.
    if (vectorLevel() >= VectorLevel::Avx512)
        return mapChannelsAvx512(p, n, red, green, blue);
#endif
    mapChannelsBaseline(p, n, red, green, blue);
}

void sepiaTone(Color32 *p, std::int64_t n, std::int32_t depth)
{
    // Beyond this every level clamps alike, and twice the depth cannot overflow.
    const std::int32_t d = std::clamp<std::int32_t>(depth, -1024, 1024);
#ifdef VELLORA_X86_KERNELS
    // Tested from the highest level down, because Avx512 would pass the Avx2 test as well.
    if (vectorLevel() >= VectorLevel::Avx512)
        return sepiaToneAvx512(p, n, d);
    if (vectorLevel() >= VectorLevel::Avx2)
        return sepiaToneAvx2(p, n, d);
#endif
    sepiaToneBaseline(p, n, d);
}

} // namespace vellora
