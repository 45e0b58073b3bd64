#include "gfx/resample.h"

#include "gfx/blend.h"

#include "base/row_bands.h"
#include "gfx/cpu_features.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VELLORA_X86_KERNELS 1
#endif

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <vector>

namespace vellora {

namespace {

constexpr int kWeightBits = 14;
constexpr int kWeightOne = 1 << kWeightBits;
// The horizontal pass keeps this many fraction bits so the vertical pass cannot overflow.
constexpr int kMidBits = 7;

double sinc(double x)
{
    if (x == 0)
        return 1.0;
    x *= std::numbers::pi;
    return std::sin(x) / x;
}

// Contributions of source pixels to one destination pixel along one axis.
struct Contributions {
    std::vector<int> start;   // first source index per destination pixel
    std::vector<int> count;   // taps per destination pixel
    std::vector<int> weights; // count[i] weights per pixel, fixed point, summing to kWeightOne
    int maxTaps = 0;
};

// Builds the taps mapping dstLen pixels onto the source span [srcFrom, srcFrom + srcLen),
// computed only for destination indices [visFrom, visTo). Source indices are clamped to
// [clampLo, clampHi] (edge pixels repeat).
Contributions buildContributions(StretchFilter filter, int dstLen, double srcFrom, double srcLen, int visFrom,
                                 int visTo, int clampLo, int clampHi)
{
    Contributions c;
    const int n = std::max(0, visTo - visFrom);
    c.start.resize(n);
    c.count.resize(n);
    const double scale = srcLen / dstLen; // source pixels per destination pixel
    const bool down = scale > 1.0;
    StretchFilter f = filter;
    if (f == sfDraft)
        f = down ? sfDraft : sfLinear;
    std::vector<double> tmp;
    for (int i = 0; i < n; ++i) {
        const int x = visFrom + i;
        const double centre = srcFrom + (x + 0.5) * scale; // in source pixel edges
        if (f == sfNearest) {
            int s = int(std::floor(centre));
            s = std::clamp(s, clampLo, clampHi);
            c.start[i] = s;
            c.count[i] = 1;
            c.weights.push_back(kWeightOne);
            c.maxTaps = std::max(c.maxTaps, 1);
            continue;
        }
        // Kernels are evaluated in destination units when reducing, so they widen with the
        // reduction and average every source pixel under them.
        const double stretch = down ? scale : 1.0;
        const double radius = (f == sfDraft ? 0.5 : stretchKernelRadius(f)) * stretch;
        const double pos = centre - 0.5; // source pixel index coordinate of the centre
        const int lo = int(std::floor(pos - radius)) + 1 - (f == sfDraft ? 1 : 0);
        const int hi = int(std::ceil(pos + radius)) - 1 + (f == sfDraft ? 1 : 0);
        tmp.clear();
        double sum = 0;
        for (int s = lo; s <= hi; ++s) {
            double w;
            if (f == sfDraft) {
                // Area of source pixel s inside the destination pixel's footprint.
                const double a = std::max(double(s), centre - scale / 2);
                const double b = std::min(double(s) + 1, centre + scale / 2);
                w = std::max(0.0, b - a);
            } else {
                w = stretchKernel(f, (double(s) - pos) / stretch);
            }
            tmp.push_back(w);
            sum += w;
        }
        if (sum == 0) {
            tmp.assign(1, 1.0);
            sum = 1.0;
            const int s = std::clamp(int(std::floor(centre)), clampLo, clampHi);
            c.start[i] = s;
            c.count[i] = 1;
            c.weights.push_back(kWeightOne);
            c.maxTaps = std::max(c.maxTaps, 1);
            continue;
        }
        // Fold taps that fall outside the source onto the edge pixels.
        const int first = std::clamp(lo, clampLo, clampHi);
        const int last = std::clamp(hi, clampLo, clampHi);
        std::vector<double> folded(std::size_t(last - first + 1), 0.0);
        for (int s = lo; s <= hi; ++s)
            folded[std::size_t(std::clamp(s, clampLo, clampHi) - first)] += tmp[std::size_t(s - lo)];
        int total = 0;
        int biggest = 0;
        const std::size_t base = c.weights.size();
        for (std::size_t k = 0; k < folded.size(); ++k) {
            const int w = int(std::lround(folded[k] / sum * kWeightOne));
            c.weights.push_back(w);
            total += w;
            if (std::abs(w) > std::abs(c.weights[base + std::size_t(biggest)]))
                biggest = int(k);
        }
        c.weights[base + std::size_t(biggest)] += kWeightOne - total; // exact partition of unity
        c.start[i] = first;
        c.count[i] = int(folded.size());
        c.maxTaps = std::max(c.maxTaps, c.count[i]);
    }
    return c;
}

inline std::uint32_t clampByte(std::int32_t v) { return std::uint32_t(std::clamp(v, 0, 255)); }

constexpr int kMidShift = kWeightBits - kMidBits;
constexpr int kOutShift = kWeightBits + kMidBits;

// One source row through the horizontal taps: four channels a pixel, in memory order
// (blue, green, red, alpha), kMidBits of fraction.
void reduceRow(const Color32 *srow, const Contributions &cx, const std::size_t *wOffset, int outW, std::int32_t *m,
               bool weightsFit16)
{
    constexpr std::int32_t half = 1 << (kMidShift - 1);
    int i = 0;
#if VELLORA_X86_KERNELS
    // Two taps at once: the channels of both pixels interleaved as 16-bit values and
    // multiplied by the two weights with their products summed (pmaddwd), exact in 32 bits.
    if (weightsFit16) {
        const __m128i zero = _mm_setzero_si128(), round = _mm_set1_epi32(half);
        for (; i < outW; ++i, m += 4) {
            const int *w = cx.weights.data() + wOffset[i];
            const Color32 *p = srow + cx.start[std::size_t(i)];
            const int taps = cx.count[std::size_t(i)];
            __m128i acc = zero;
            int k = 0;
            for (; k + 2 <= taps; k += 2) {
                const __m128i wide = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(p + k)), zero);
                const __m128i pairs = _mm_unpacklo_epi16(wide, _mm_srli_si128(wide, 8));
                const auto both = int((std::uint32_t(w[k + 1]) << 16) | (std::uint32_t(w[k]) & 0xFFFFu));
                acc = _mm_add_epi32(acc, _mm_madd_epi16(pairs, _mm_set1_epi32(both)));
            }
            if (k < taps) {
                const __m128i wide = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(p[k])), zero);
                const __m128i lone = _mm_unpacklo_epi16(wide, zero);
                acc = _mm_add_epi32(acc, _mm_madd_epi16(lone, _mm_set1_epi32(int(std::uint32_t(w[k]) & 0xFFFFu))));
            }
            _mm_storeu_si128(reinterpret_cast<__m128i *>(m), _mm_srai_epi32(_mm_add_epi32(acc, round), kMidShift));
        }
    }
#else
    (void)weightsFit16;
#endif
    for (; i < outW; ++i, m += 4) {
        const int *w = cx.weights.data() + wOffset[i];
        const Color32 *p = srow + cx.start[std::size_t(i)];
        std::int32_t a = 0, r = 0, g = 0, b = 0;
        const int taps = cx.count[std::size_t(i)];
        for (int k = 0; k < taps; ++k) {
            const Color32 c = p[k];
            const std::int32_t wk = w[k];
            a += std::int32_t(c >> 24) * wk;
            r += std::int32_t((c >> 16) & 0xFF) * wk;
            g += std::int32_t((c >> 8) & 0xFF) * wk;
            b += std::int32_t(c & 0xFF) * wk;
        }
        m[0] = (b + half) >> kMidShift;
        m[1] = (g + half) >> kMidShift;
        m[2] = (r + half) >> kMidShift;
        m[3] = (a + half) >> kMidShift;
    }
}

// The vertical taps over whole rows of n values; written plainly so the compiler makes
// vector code of it, once for the baseline and once for AVX2 (32-bit multiplies).
[[gnu::always_inline]] inline void sumRowsPlain(std::int32_t *sum, const std::int32_t *const *rows, const int *w,
                                                int taps, std::size_t n)
{
    const std::int32_t w0 = w[0];
    const std::int32_t *m0 = rows[0];
    for (std::size_t j = 0; j < n; ++j)
        sum[j] = m0[j] * w0;
    for (int k = 1; k < taps; ++k) {
        const std::int32_t wk = w[k];
        const std::int32_t *m = rows[k];
        for (std::size_t j = 0; j < n; ++j)
            sum[j] += m[j] * wk;
    }
}

void sumRowsBaseline(std::int32_t *sum, const std::int32_t *const *rows, const int *w, int taps, std::size_t n)
{
    sumRowsPlain(sum, rows, w, taps, n);
}

#if VELLORA_X86_KERNELS
__attribute__((target("avx2"))) void sumRowsAvx2(std::int32_t *sum, const std::int32_t *const *rows, const int *w,
                                                 int taps, std::size_t n)
{
    sumRowsPlain(sum, rows, w, taps, n);
}
#endif

// Rounds the sums of a row to bytes, clamped, as pixels.
void packRow(const std::int32_t *sum, int outW, Color32 *line)
{
    constexpr std::int32_t half = 1 << (kOutShift - 1);
    int i = 0;
#if VELLORA_X86_KERNELS
    // Saturating packs clamp exactly as clampByte: the shifted sums are far inside 16 bits.
    const __m128i round = _mm_set1_epi32(half);
    auto at = [&](int k) {
        return _mm_srai_epi32(_mm_add_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(sum + k)), round),
                              kOutShift);
    };
    for (; i + 4 <= outW; i += 4) {
        const std::size_t k = std::size_t(i) * 4;
        const __m128i lo = _mm_packs_epi32(at(int(k)), at(int(k + 4)));
        const __m128i hi = _mm_packs_epi32(at(int(k + 8)), at(int(k + 12)));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(line + i), _mm_packus_epi16(lo, hi));
    }
#endif
    for (; i < outW; ++i) {
        const std::int32_t *a = sum + std::size_t(i) * 4;
        line[i] = (clampByte((a[3] + half) >> kOutShift) << 24) | (clampByte((a[2] + half) >> kOutShift) << 16) |
                  (clampByte((a[1] + half) >> kOutShift) << 8) | clampByte((a[0] + half) >> kOutShift);
    }
}

} // namespace

double stretchKernelRadius(StretchFilter filter)
{
    switch (filter) {
    case sfNearest:
    case sfDraft:
        return 0.5;
    case sfLinear:
    case sfCosine:
        return 1.0;
    case sfSpline:
    case sfMitchell:
        return 2.0;
    case sfLanczos:
        return 3.0;
    }
    return 1.0;
}

double stretchKernel(StretchFilter filter, double x)
{
    x = std::fabs(x);
    switch (filter) {
    case sfNearest:
    case sfDraft:
        return x < 0.5 ? 1.0 : 0.0;
    case sfLinear:
        return x < 1.0 ? 1.0 - x : 0.0;
    case sfCosine:
        return x < 1.0 ? (std::cos(std::numbers::pi * x) + 1.0) / 2.0 : 0.0;
    case sfSpline:
        if (x < 1.0)
            return 2.0 / 3.0 - x * x + 0.5 * x * x * x;
        if (x < 2.0) {
            const double t = 2.0 - x;
            return t * t * t / 6.0;
        }
        return 0.0;
    case sfLanczos:
        return x < 3.0 ? sinc(x) * sinc(x / 3.0) : 0.0;
    case sfMitchell: {
        constexpr double B = 1.0 / 3.0, C = 1.0 / 3.0;
        if (x < 1.0)
            return ((12 - 9 * B - 6 * C) * x * x * x + (-18 + 12 * B + 6 * C) * x * x + (6 - 2 * B)) / 6.0;
        if (x < 2.0)
            return ((-B - 6 * C) * x * x * x + (6 * B + 30 * C) * x * x + (-12 * B - 48 * C) * x + (8 * B + 24 * C)) /
                   6.0;
        return 0.0;
    }
    }
    return 0.0;
}

void stretchTransfer(Bitmap32 &dst, const PixelRect &dstRect, const PixelRect &dstClip, const Bitmap32 &src,
                     const PixelRect &srcRect, StretchFilter filter, DrawMode drawMode, CombineMode combineMode,
                     std::uint32_t masterAlpha)
{
    if (dstRect.isEmpty() || srcRect.isEmpty() || src.isEmpty() || dst.isEmpty())
        return;
    const PixelRect vis = dstRect.intersected(dstClip).intersected(dst.boundsRect());
    if (vis.isEmpty())
        return;
    const PixelRect srcClamp = srcRect.intersected(src.boundsRect());
    if (srcClamp.isEmpty())
        return;

    const int dstW = dstRect.width();
    const int dstH = dstRect.height();
    const Contributions cx = buildContributions(filter, dstW, srcRect.left, srcRect.width(), vis.left - dstRect.left,
                                                vis.right - dstRect.left, srcClamp.left, srcClamp.right - 1);
    const Contributions cy = buildContributions(filter, dstH, srcRect.top, srcRect.height(), vis.top - dstRect.top,
                                                vis.bottom - dstRect.top, srcClamp.top, srcClamp.bottom - 1);
    const int outW = vis.width();
    const int outH = vis.height();

    // Horizontal pass: a source row reduced to the visible destination columns, four
    // channels of signed fixed point per pixel.
    std::vector<std::size_t> wOffset(static_cast<std::size_t>(outW));
    {
        std::size_t off = 0;
        for (int i = 0; i < outW; ++i) {
            wOffset[std::size_t(i)] = off;
            off += std::size_t(cx.count[std::size_t(i)]);
        }
    }
    const std::size_t midRow = std::size_t(outW) * 4;
    const bool weightsFit16 =
        std::all_of(cx.weights.begin(), cx.weights.end(), [](int w) { return w >= INT16_MIN && w <= INT16_MAX; });
    auto horizontal = [&](int sourceRow, std::int32_t *m) {
        reduceRow(src.scanLine(sourceRow), cx, wOffset.data(), outW, m, weightsFit16);
    };
#if VELLORA_X86_KERNELS
    const auto sumRows = vectorLevel() >= VectorLevel::Avx2 ? sumRowsAvx2 : sumRowsBaseline;
#else
    const auto sumRows = sumRowsBaseline;
#endif

    // Vertical pass into one output row, then onto the destination. The source rows reduced
    // by the horizontal pass are kept in a ring of as many rows as the most taps, each row
    // in slot row % ring: the rows of one output row are consecutive, so they never share a
    // slot. The taps are summed a whole row at a time, which the compiler turns into vector
    // code; integer sums are the same in any order.
    std::vector<std::size_t> yOffset(static_cast<std::size_t>(outH) + 1, 0);
    for (int j = 0; j < outH; ++j)
        yOffset[std::size_t(j) + 1] = yOffset[std::size_t(j)] + std::size_t(cy.count[std::size_t(j)]);
    const int ring = std::max(1, cy.maxTaps);
    auto rowsOf = [&](int fromRow, int toRow) {
        std::unique_ptr<std::int32_t[]> mid(new std::int32_t[std::size_t(ring) * midRow]);
        std::vector<int> slotRow(std::size_t(ring), INT_MIN);
        std::vector<Color32> line(static_cast<std::size_t>(outW));
        std::vector<std::int32_t> acc(midRow);
        std::vector<const std::int32_t *> rows(static_cast<std::size_t>(ring));
        for (int j = fromRow; j < toRow; ++j) {
            const int taps = cy.count[std::size_t(j)];
            const int first = cy.start[std::size_t(j)];
            const int *w = cy.weights.data() + yOffset[std::size_t(j)];
            auto midRowOf = [&](int k) {
                const int row = first + k;
                const auto slot = std::size_t(row % ring);
                std::int32_t *m = mid.get() + slot * midRow;
                if (slotRow[slot] != row) {
                    horizontal(row, m);
                    slotRow[slot] = row;
                }
                return m;
            };
            for (int k = 0; k < taps; ++k)
                rows[std::size_t(k)] = midRowOf(k);
            sumRows(acc.data(), rows.data(), w, taps, midRow);
            packRow(acc.data(), outW, line.data());
            Color32 *d = dst.scanLine(vis.top + j) + vis.left;
            if (drawMode == dmOpaque)
                std::memcpy(d, line.data(), sizeof(Color32) * std::size_t(outW));
            else
                combineLine(line.data(), d, outW, masterAlpha, combineMode);
        }
    };
    // Output rows depend on nothing but the source: big pictures are cut into bands of rows
    // done side by side, which changes no pixel.
    const std::int64_t sourceRows = std::int64_t(srcClamp.height()) * outH / std::max(1, dstH) + 1;
    const std::int64_t work = std::int64_t(outW) * (std::int64_t(outH) * cy.maxTaps + sourceRows * cx.maxTaps);
    forEachRowBand(outH, work / 2, rowsOf);
}

} // namespace vellora
