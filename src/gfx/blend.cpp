/*
 * Combines source colours with destination pixels in integer arithmetic by one of two rules. Blend
 * mixes the colour channels by the source alpha alone; merge first weights the destination by its
 * own alpha and then divides by the combined alpha. The line functions take a row of source pixels
 * and a master alpha, the span functions one colour and its coverage, and both reduce these to a
 * single effective alpha before applying a rule. Long merges pass through ever narrower vector
 * steps, each continuing where the one before stopped, down to single pixels. Results should not
 * depend on the path taken, so a change to the merge rule must be made in all of them.
 */
#include "gfx/blend.h"

#include "gfx/blend_wide.h"
#include "gfx/cpu_features.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vellora {

namespace {

// Exact round(x / 255) for 0 <= x <= 255 * 255 + 127.
inline std::uint32_t div255Round(std::uint32_t x)
{
    // For 128 * 255 = 32640 this gives 32768, then 32896 >> 8 = 128.
    x += 128;
    return (x + (x >> 8)) >> 8;
}

// 65536 div Ra for the merge rule; Ra = 0 never reaches the table.
constexpr std::array<std::uint32_t, 256> makeReciprocals()
{
    std::array<std::uint32_t, 256> t{};
    t[0] = 0;
    // Dividing by Ra becomes a multiplication by this entry and a shift: 255 gives 257, 192 gives
    // 341.
    for (std::uint32_t i = 1; i < 256; ++i)
        t[i] = 65536u / i;
    return t;
}
constexpr std::array<std::uint32_t, 256> kReciprocal = makeReciprocals();

inline Color32 blendWithAlpha(Color32 f, Color32 b, std::uint32_t fa)
{
    if (fa == 0)
        return b;
    // The alpha is forced because fa is passed separately and need not be the one stored in f.
    if (fa == 255)
        return f | 0xFF000000u;
    const std::uint32_t ia = 255 - fa;
    const std::uint32_t r = div255Round(redOf(f) * fa + redOf(b) * ia);
    const std::uint32_t g = div255Round(greenOf(f) * fa + greenOf(b) * ia);
    const std::uint32_t bl = div255Round(blueOf(f) * fa + blueOf(b) * ia);
    // Red, green and blue ignore the destination's alpha, which counts only here: fa = 128 over an
    // opaque pixel gives 128 + 127 = 255.
    const std::uint32_t a = fa + div255Round(alphaOf(b) * ia);
    return (a << 24) | (r << 16) | (g << 8) | bl;
}

inline std::uint32_t mergeChannel(std::uint32_t fc, std::uint32_t bc, std::uint32_t ba, std::int32_t a, std::uint32_t w)
{
    // The destination is weighted by its alpha over 256, not 255, and truncated. Opaque red 255
    // becomes 254, a step the vector code repeats.
    const std::int32_t bp = std::int32_t((bc * ba) >> 8);
    // Arithmetic shift floors the signed product, as the rule asks.
    const std::int32_t q = bp + ((std::int32_t(fc) - bp) * a >> 8);
    // q cannot be negative, because a is below 256 and takes away at most bp. For fc = 0 and bc =
    // 255 with ba = 255 and a = 128: bp is 254, q is 254 - 127 = 127, and with w = 257 the result
    // is 127.
    return (std::uint32_t(q) * w >> 8) & 0xFF;
}

inline Color32 mergeWithAlpha(Color32 f, Color32 b, std::uint32_t a)
{
    // a = Fa * M div 255, already known not to be 0 or 255 for the slow path.
    const std::uint32_t ba = alphaOf(b);
    // Nothing shows through a fully transparent destination, so its colour is dropped. This also
    // keeps ra above 0 for the table lookup.
    if (ba == 0)
        return withAlpha(f, a);
    // Two alphas of 128 give 256 - 64 = 192; the sum never passes 255, so it fits the table.
    const std::uint32_t ra = ba + a - (a * ba) / 255;
    const std::uint32_t w = kReciprocal[ra];
    const std::int32_t sa = std::int32_t(a);
    return (ra << 24) | (mergeChannel(redOf(f), redOf(b), ba, sa, w) << 16) |
           (mergeChannel(greenOf(f), greenOf(b), ba, sa, w) << 8) | mergeChannel(blueOf(f), blueOf(b), ba, sa, w);
}

} // namespace

Color32 blendPixel(Color32 f, Color32 b) { return blendWithAlpha(f, b, alphaOf(f)); }

Color32 blendPixelMaster(Color32 f, Color32 b, std::uint32_t master)
{
    // The scaled alpha is rounded here, whereas mergePixel truncates it: alpha 3 with master 128
    // gives 2 here and 1 there.
    return blendWithAlpha(f, b, div255Round(alphaOf(f) * master));
}

Color32 mergePixel(Color32 f, Color32 b, std::uint32_t master)
{
    const std::uint32_t fa = alphaOf(f);
    if (fa == 255) {
        if (master == 255)
            return f;
        if (master == 0)
            return b;
    }
    if (fa == 0)
        return b;
    const std::uint32_t a = fa * master / 255;
    if (a == 255)
        return f;
    return mergeWithAlpha(f, b, a);
}

Color32 combinePixel(Color32 f, Color32 b, std::uint32_t master, CombineMode mode)
{
    // Every mode other than cmMerge is treated as blend.
    return mode == cmMerge ? mergePixel(f, b, master) : blendPixelMaster(f, b, master);
}

void blendLine(const Color32 *src, Color32 *dst, int count)
{
    for (int i = 0; i < count; ++i)
        dst[i] = blendPixel(src[i], dst[i]);
}

void blendLineMaster(const Color32 *src, Color32 *dst, int count, std::uint32_t master)
{
    // A master of 255 leaves each alpha as it is, so the scaling can be skipped with the same
    // result.
    if (master == 255) {
        blendLine(src, dst, count);
        return;
    }
    for (int i = 0; i < count; ++i)
        dst[i] = blendPixelMaster(src[i], dst[i], master);
}

#if defined(__SSE2__)
namespace {

// The general merge path for two pixels at once, channel arithmetic in 16-bit lanes; every
// step is the scalar rule's integer step, so results are bit-identical.
inline std::uint64_t mergeGeneralPair(std::uint64_t f2, std::uint64_t b2, std::uint32_t a0, std::uint32_t a1,
                                      std::uint32_t ba0, std::uint32_t ba1, std::uint32_t ra0, std::uint32_t ra1)
{
    const __m128i zero = _mm_setzero_si128();
    // Widens eight bytes to 16-bit lanes, the first pixel in the lower four. _mm_set_epi16 lists
    // the highest lane first, which is why the second pixel's values lead below.
    const __m128i f = _mm_unpacklo_epi8(_mm_cvtsi64_si128(std::int64_t(f2)), zero);
    const __m128i b = _mm_unpacklo_epi8(_mm_cvtsi64_si128(std::int64_t(b2)), zero);
    const std::uint32_t w0 = kReciprocal[ra0], w1 = kReciprocal[ra1];
    const __m128i ba =
        _mm_set_epi16(short(ba1), short(ba1), short(ba1), short(ba1), short(ba0), short(ba0), short(ba0), short(ba0));
    const __m128i a =
        _mm_set_epi16(short(a1), short(a1), short(a1), short(a1), short(a0), short(a0), short(a0), short(a0));
    const __m128i wh = _mm_set_epi16(short(w1 >> 8), short(w1 >> 8), short(w1 >> 8), short(w1 >> 8), short(w0 >> 8),
                                     short(w0 >> 8), short(w0 >> 8), short(w0 >> 8));
    const __m128i wl = _mm_set_epi16(short(w1 & 0xFF), short(w1 & 0xFF), short(w1 & 0xFF), short(w1 & 0xFF),
                                     short(w0 & 0xFF), short(w0 & 0xFF), short(w0 & 0xFF), short(w0 & 0xFF));
    // 255 * 255 still fits an unsigned 16-bit lane, so the shift has to be the logical one.
    const __m128i bp = _mm_srli_epi16(_mm_mullo_epi16(b, ba), 8);
    const __m128i d = _mm_sub_epi16(f, bp);
    // floor(d * A / 256) for the signed product: bits 8..23 of the 32-bit product.
    const __m128i t = _mm_or_si128(_mm_srli_epi16(_mm_mullo_epi16(d, a), 8), _mm_slli_epi16(_mm_mulhi_epi16(d, a), 8));
    const __m128i q = _mm_add_epi16(bp, t);
    // (Q * W) >> 8 with W split into its high and low bytes so every product fits 16 bits.
    const __m128i r = _mm_add_epi16(_mm_mullo_epi16(q, wh), _mm_srli_epi16(_mm_mullo_epi16(q, wl), 8));
    const __m128i packed = _mm_packus_epi16(_mm_and_si128(r, _mm_set1_epi16(0xFF)), zero);
    // The alpha lanes went through the colour arithmetic and hold nothing useful, so they are
    // cleared and replaced by ra0 and ra1.
    const std::uint64_t rgb = std::uint64_t(_mm_cvtsi128_si64(packed)) & 0x00FFFFFF00FFFFFFull;
    return rgb | (std::uint64_t(ra0) << 24) | (std::uint64_t(ra1) << 56);
}

} // namespace
#endif

void mergeLine(const Color32 *src, Color32 *dst, int count, std::uint32_t master)
{
    int i = 0;
    const VectorLevel level = vectorLevel();
    // The block functions return how many pixels they finished, and that count is where the next
    // step begins.
    if (level == VectorLevel::Avx512)
        i = detail::mergeBlocksAvx512(src, dst, count, master);
    if (level >= VectorLevel::Avx2)
        i += detail::mergeBlocksAvx2(src + i, dst + i, count - i, master);
#if defined(__SSE2__)
    // Pixels that need the full rule go two at a time; the shortcuts stay scalar.
    auto general = [master](Color32 f, Color32 b, std::uint32_t &a, std::uint32_t &ba, std::uint32_t &ra) {
        const std::uint32_t fa = alphaOf(f);
        if (fa == 0 || (fa == 255 && (master == 255 || master == 0)))
            return false;
        a = fa * master / 255;
        ba = alphaOf(b);
        if (a == 255 || ba == 0)
            return false;
        ra = ba + a - (a * ba) / 255;
        return true;
    };
    for (; i + 1 < count; i += 2) {
        std::uint32_t a0, ba0, ra0, a1, ba1, ra1;
        const bool g0 = general(src[i], dst[i], a0, ba0, ra0);
        const bool g1 = general(src[i + 1], dst[i + 1], a1, ba1, ra1);
        if (g0 && g1) {
            std::uint64_t f2, b2;
            std::memcpy(&f2, src + i, 8);
            std::memcpy(&b2, dst + i, 8);
            const std::uint64_t r = mergeGeneralPair(f2, b2, a0, a1, ba0, ba1, ra0, ra1);
            std::memcpy(dst + i, &r, 8);
        } else {
            // One shortcut pixel sends the whole pair through the scalar rule; the pixels are
            // independent, so the result is the same.
            dst[i] = mergePixel(src[i], dst[i], master);
            dst[i + 1] = mergePixel(src[i + 1], dst[i + 1], master);
        }
    }
#endif
    for (; i < count; ++i)
        dst[i] = mergePixel(src[i], dst[i], master);
}

void combineLine(const Color32 *src, Color32 *dst, int count, std::uint32_t master, CombineMode mode)
{
    if (mode == cmMerge)
        mergeLine(src, dst, count, master);
    else
        blendLineMaster(src, dst, count, master);
}

void combineSolidSpan(Color32 color, std::uint32_t cover, Color32 *dst, int count, CombineMode mode)
{
    if (count <= 0 || cover == 0)
        return;
    const std::uint32_t ca = alphaOf(color);
    if (cover == 255 && ca == 255) {
        std::fill_n(dst, count, color);
        return;
    }
    // Coverage scales the colour's alpha; the rule then runs with that alpha.
    const std::uint32_t a = cover == 255 ? ca : div255Round(ca * cover);
    if (a == 0)
        return;
    // The wide functions receive only this colour, so the scaled alpha has to be stored in it.
    const Color32 f = withAlpha(color, a);
    if (mode == cmMerge) {
        if (a == 255) {
            std::fill_n(dst, count, f);
            return;
        }
        int wide = 0;
        const VectorLevel level = vectorLevel();
        if (level == VectorLevel::Avx512)
            wide = detail::mergeColorBlocksAvx512(f, dst, count);
        if (level >= VectorLevel::Avx2)
            wide += detail::mergeColorBlocksAvx2(f, dst + wide, count - wide);
        for (int i = wide; i < count; ++i)
            dst[i] = mergeWithAlpha(f, dst[i], a);
    } else {
        for (int i = 0; i < count; ++i)
            dst[i] = blendWithAlpha(f, dst[i], a);
    }
}

void combineSpan(Color32 color, const std::uint8_t *covers, Color32 *dst, int count, CombineMode mode)
{
    // Null covers stand for full coverage along the whole span.
    if (!covers) {
        combineSolidSpan(color, 255, dst, count, mode);
        return;
    }
    const std::uint32_t ca = alphaOf(color);
    for (int i = 0; i < count; ++i) {
        const std::uint32_t a = div255Round(ca * covers[i]);
        if (a == 0)
            continue;
        if (a == 255) {
            // The product reaches 255 only when the colour is opaque and the cover full, so the
            // colour can be stored as it is.
            dst[i] = color;
            continue;
        }
        // The colour still carries its unscaled alpha; both rules take the strength from a
        // instead.
        dst[i] = mode == cmMerge ? mergeWithAlpha(color, dst[i], a) : blendWithAlpha(color, dst[i], a);
    }
}

Color32 mixPixel(Color32 a, Color32 b, std::uint32_t weight)
{
    // weight is the share of a and must not exceed 255, or iw would wrap round. 255 returns a
    // exactly and 0 returns b; alpha is mixed like a colour, so 200 and 100 at weight 128 give
    // 150.
    const std::uint32_t iw = 255 - weight;
    return (div255Round(alphaOf(a) * weight + alphaOf(b) * iw) << 24) |
           (div255Round(redOf(a) * weight + redOf(b) * iw) << 16) |
           (div255Round(greenOf(a) * weight + greenOf(b) * iw) << 8) | div255Round(blueOf(a) * weight + blueOf(b) * iw);
}

} // namespace vellora
