// The blur sweeps behind the shadow and the feather mask: the passes of the pixel
// toolkit's blurs run over cache-sized buffers with vector kernels, with what comes before
// and after them (alpha map, shift, colourize and merge; the feather's remap) folded in.
// Every path gives exactly what the plain passes give.
#include "effects/blur_sweeps.h"

#include "gfx/blend.h"
#include "gfx/cpu_features.h"

#include <algorithm>
#include <cstring>
#include <span>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace vellora {

// ---- Strip sweeps ---------------------------------------------------------------------------
//
// The passes of a blur along the linear array (rows joined end to end) and along the
// transposed one (columns joined end to end), both run as sweeps down the columns of a
// small buffer that stays in the cache, a vector of columns at a time with 32-bit sums.
//
// A strip buffer holds R rows of `stride` cells: column 0 and column stride - 1 are zero
// pads, columns 1..N are swept. Each swept column is one run of the joined array; a
// window reaching above row 0 takes the bottom of the column to its left, one reaching
// below row R - 1 the top of the column to its right, as the joined array has them. The
// outer swept columns lack their own outer neighbour (a pad stands in), so their far
// ends go wrong, but no further than one window per pass: with P passes of window b and
// P * b < R that never reaches the parts the inner columns read. The inner columns come
// out exactly as from whole passes over the whole array.

namespace {

struct StripGeometry {
    int rows = 0;   // R
    int swept = 0;  // N
    int stride = 0; // N + 2
};

// floor(sum / b) for 0 <= sum < 2^31: see boxPass for why the double product is exact.
[[gnu::always_inline]] inline void stripSweepBody(const std::int32_t *__restrict x, std::int32_t *__restrict y,
                                                  StripGeometry g, std::int32_t b, std::int32_t a,
                                                  std::int32_t *__restrict sum)
{
    const int R = g.rows, S = g.stride, N = g.swept;
    const std::int64_t first = std::int64_t(a) - b + 1;
    const double inv = 1.0 / double(b);
    // The cell of the joined run of column j at row r (r may lie one column length out).
    auto rowAt = [&](std::int64_t r) -> const std::int32_t * {
        if (r < 0)
            return x + (r + R) * S - 1;
        if (r >= R)
            return x + (r - R) * S + 1;
        return x + r * S;
    };
    for (int j = 1; j <= N; ++j)
        sum[j] = 0;
    for (std::int64_t r = first; r <= a; ++r) {
        const std::int32_t *src = rowAt(r);
        for (int j = 1; j <= N; ++j)
            sum[j] += src[j];
    }
    for (std::int64_t row = 0; row < R; ++row) {
        std::int32_t *__restrict out = y + row * S;
        const std::int32_t *__restrict in = rowAt(row + a + 1);
        const std::int32_t *__restrict gone = rowAt(row + first);
        for (int j = 1; j <= N; ++j) {
            out[j] = std::int32_t((double(sum[j]) + 0.5) * inv);
            sum[j] += in[j] - gone[j];
        }
    }
}

void stripSweepBaseline(const std::int32_t *x, std::int32_t *y, StripGeometry g, std::int32_t b, std::int32_t a,
                        std::int32_t *sum)
{
    stripSweepBody(x, y, g, b, a, sum);
}

#if defined(__x86_64__) || defined(__i386__)
#define VELLORA_STRIP_X86 1
__attribute__((target("avx2"))) void stripSweepAvx2(const std::int32_t *x, std::int32_t *y, StripGeometry g,
                                                    std::int32_t b, std::int32_t a, std::int32_t *sum)
{
    stripSweepBody(x, y, g, b, a, sum);
}

__attribute__((target("avx512f,avx512vl,avx512dq,avx512bw,prefer-vector-width=512"))) void
stripSweepAvx512(const std::int32_t *x, std::int32_t *y, StripGeometry g, std::int32_t b, std::int32_t a,
                 std::int32_t *sum)
{
    stripSweepBody(x, y, g, b, a, sum);
}
#endif

void stripSweep(const std::int32_t *x, std::int32_t *y, StripGeometry g, std::int32_t b, std::int32_t a,
                std::int32_t *sum)
{
#ifdef VELLORA_STRIP_X86
    const VectorLevel level = vectorLevel();
    if (level >= VectorLevel::Avx512)
        return stripSweepAvx512(x, y, g, b, a, sum);
    if (level >= VectorLevel::Avx2)
        return stripSweepAvx2(x, y, g, b, a, sum);
#endif
    stripSweepBaseline(x, y, g, b, a, sum);
}

// How far ahead the strided sweeps of the second phase ask for their rows.
constexpr int kPrefetchRows = 8;

// Asks for the cache lines of bytes [p, p + size).
inline void prefetchSpan(const void *p, std::size_t size, bool forWriting)
{
    const auto *c = static_cast<const char *>(p);
    for (std::size_t off = 0; off < size + 63; off += 64) {
        if (forWriting)
            __builtin_prefetch(c + std::min(off, size - 1), 1);
        else
            __builtin_prefetch(c + std::min(off, size - 1), 0);
    }
}

// Swept columns per strip: buffers of a few hundred kilobytes, which stay in the cache.
int sweptColumnsFor(int rows) { return rows <= 1536 ? 64 : rows <= 3072 ? 32 : 16; }

// Whether the strip sweeps give the exact passes: the far-end errors of the outer
// columns must stay clear of what the inner ones read, and the sums must fit 31 bits.
bool stripSweepsFit(int w, int h, std::int32_t b, std::size_t rowPasses, std::size_t columnPasses, std::int64_t maxCell)
{
    if (b < 1 || w < 1 || h < 1 || maxCell < 0)
        return false;
    if (std::int64_t(rowPasses) * b + 2 >= w || std::int64_t(columnPasses) * b + 2 >= h)
        return false;
    return std::int64_t(b) * std::max<std::int64_t>(maxCell, 1) < (std::int64_t(1) << 31);
}

// Runs every pass of `offsets` (window b) over the strip buffers p (input, then result)
// and q, zeroing after each pass the swept columns that lie outside the joined array.
void sweepPasses(CellBuffer &p, CellBuffer &q, StripGeometry g, std::int32_t b, std::span<const std::int32_t> offsets,
                 int firstReal, int lastReal, std::vector<std::int32_t> &sums)
{
    sums.resize(std::size_t(g.stride));
    for (std::int32_t a : offsets) {
        stripSweep(p.data(), q.data(), g, b, a, sums.data());
        p.swap(q);
        if (firstReal == 1 && lastReal == g.swept)
            continue;
        for (std::int64_t r = 0; r < g.rows; ++r) {
            std::int32_t *row = p.data() + r * g.stride;
            for (int j = 1; j < firstReal; ++j)
                row[j] = 0;
            for (int j = lastReal + 1; j <= g.swept; ++j)
                row[j] = 0;
        }
    }
}

// The working memory of the strips, one set per thread shared by every kind of sweep.
struct StripBuffers {
    CellBuffer p, q, rows;
    std::vector<std::int32_t> sums;
};

StripBuffers &stripBuffers()
{
    static thread_local StripBuffers buffers;
    return buffers;
}

// The blur of an h x w cell image in two phases of strips. Phase one runs rowOffsets
// along the rows (the linear array): strips of image rows are transposed into the
// buffer, so the array runs down its columns. Phase two runs columnOffsets down the
// columns. load(y, cells) gives the w cells of image row y; emit(y, x0, cells, n) takes
// n results of row y from column x0 on. mid holds the image between the phases: 16-bit
// cells halve that traffic when the caller knows no cell exceeds 65535 (a box pass never
// raises the largest cell).
template <class Mid, class Load, class Emit>
void stripBlur(int w, int h, std::int32_t b, std::span<const std::int32_t> rowOffsets,
               std::span<const std::int32_t> columnOffsets, Load load, Emit emit, std::vector<Mid> &mid)
{
    StripBuffers &buffers = stripBuffers();
    CellBuffer &p = buffers.p, &q = buffers.q, &rows = buffers.rows;
    std::vector<std::int32_t> &sums = buffers.sums;
    mid.resize(std::size_t(w) * std::size_t(h));

    // Phase one: swept column j is image row y0 - 1 + (j - 1); rows y0 .. y0 + K - 1 are
    // the strip's own, the two beside them only lend their ends.
    {
        StripGeometry g;
        g.rows = w;
        g.swept = sweptColumnsFor(w);
        g.stride = g.swept + 2;
        const int K = g.swept - 2;
        p.assign(std::size_t(g.rows) * std::size_t(g.stride), 0);
        q.assign(p.size(), 0);
        constexpr int kBatch = 8; // image rows transposed together
        rows.resize(std::size_t(kBatch) * std::size_t(w));
        for (int y0 = 0; y0 < h; y0 += K) {
            const int own = std::min(K, h - y0);
            const int lo = y0 - 1, hi = y0 + own; // swept image rows lo..hi
            if (own + 2 < g.swept)                // the last strip: columns past its rows hold nothing
                for (int r = 0; r < g.rows; ++r)
                    std::fill_n(p.data() + std::size_t(r) * std::size_t(g.stride) + std::size_t(own + 3),
                                g.swept - own - 2, 0);
            for (int yb = lo; yb <= hi; yb += kBatch) {
                const int count = std::min(kBatch, hi - yb + 1);
                for (int k = 0; k < count; ++k) {
                    std::int32_t *dst = rows.data() + std::size_t(k) * std::size_t(w);
                    const int y = yb + k;
                    if (y >= 0 && y < h)
                        load(y, dst);
                    else
                        std::fill_n(dst, w, 0);
                }
                const int j0 = yb - lo + 1;
                if (count == kBatch) {
                    // A fixed count: the compiler unrolls it into plain loads and stores.
                    for (int x = 0; x < w; ++x) {
                        std::int32_t *dst = p.data() + std::size_t(x) * std::size_t(g.stride) + std::size_t(j0);
                        for (int k = 0; k < kBatch; ++k)
                            dst[k] = rows[std::size_t(k) * std::size_t(w) + std::size_t(x)];
                    }
                } else {
                    for (int x = 0; x < w; ++x) {
                        std::int32_t *dst = p.data() + std::size_t(x) * std::size_t(g.stride) + std::size_t(j0);
                        for (int k = 0; k < count; ++k)
                            dst[k] = rows[std::size_t(k) * std::size_t(w) + std::size_t(x)];
                    }
                }
            }
            // Rows before the first and after the last one are not in the array: their
            // columns stay 0 through every pass.
            sweepPasses(p, q, g, b, rowOffsets, lo < 0 ? 2 : 1, hi < h ? own + 2 : own + 1, sums);
            int k0 = 0;
            for (; k0 + kBatch <= own; k0 += kBatch) {
                Mid *out = mid.data() + std::size_t(y0 + k0) * std::size_t(w);
                for (int x = 0; x < w; ++x) {
                    const std::int32_t *src = p.data() + std::size_t(x) * std::size_t(g.stride) + 2 + k0;
                    for (int k = 0; k < kBatch; ++k)
                        out[std::size_t(k) * std::size_t(w) + std::size_t(x)] = Mid(src[k]);
                }
            }
            for (int x = 0; x < w; ++x) {
                const std::int32_t *src = p.data() + std::size_t(x) * std::size_t(g.stride) + 2;
                for (int k = k0; k < own; ++k)
                    mid[std::size_t(y0 + k) * std::size_t(w) + std::size_t(x)] = Mid(src[k]);
            }
        }
    }

    // Phase two: swept column j is image column x0 - 1 + (j - 1).
    {
        StripGeometry g;
        g.rows = h;
        g.swept = sweptColumnsFor(h);
        g.stride = g.swept + 2;
        const int K = g.swept - 2;
        p.assign(std::size_t(g.rows) * std::size_t(g.stride), 0);
        q.assign(p.size(), 0);
        for (int x0 = 0; x0 < w; x0 += K) {
            const int own = std::min(K, w - x0);
            const int lo = x0 - 1, hi = x0 + own;                       // swept image columns lo..hi
            const int from = std::max(lo, 0), to = std::min(hi, w - 1); // image columns present
            const int jFrom = from - lo + 1, jTo = to - lo + 1;
            for (int y = 0; y < h; ++y) {
                std::int32_t *dst = p.data() + std::size_t(y) * std::size_t(g.stride);
                const Mid *src = mid.data() + std::size_t(y) * std::size_t(w) + std::size_t(from);
                // Rows a strip apart defeat the hardware's prefetching: ask for them ahead.
                if (y + kPrefetchRows < h)
                    prefetchSpan(src + std::size_t(kPrefetchRows) * std::size_t(w),
                                 std::size_t(to - from + 1) * sizeof(Mid), false);
                if (jFrom == 1 && jTo == g.swept) { // an inner strip: a short copy, inline
                    for (int j = 0; j < g.swept; ++j)
                        dst[1 + j] = src[j];
                    continue;
                }
                std::fill(dst + 1, dst + jFrom, 0);
                std::copy(src, src + (to - from + 1), dst + jFrom);
                std::fill(dst + jTo + 1, dst + g.swept + 1, 0);
            }
            sweepPasses(p, q, g, b, columnOffsets, jFrom, jTo, sums);
            for (int y = 0; y < h; ++y)
                emit(y, x0, p.data() + std::size_t(y) * std::size_t(g.stride) + 2, own);
        }
    }
}

} // namespace

namespace {

// The image between the phases of a blur whose cells fit 16 bits.
std::vector<std::uint16_t> &scratchHalfCells()
{
    static thread_local std::vector<std::uint16_t> cells;
    return cells;
}

// The largest cell of the buffer, for the bound on the sums of a window.
std::int32_t largestCell(const CellBuffer &s)
{
    std::int32_t m = 0;
    for (std::int32_t v : s)
        m = std::max(m, v);
    return m;
}

} // namespace

bool sweptBoxBlur(CellBuffer &s, int w, int h, std::int32_t b, std::span<const std::int32_t> rowOffsets,
                  std::span<const std::int32_t> columnOffsets)
{
    // Cells never exceed kMaxCell, so small windows need no look at the buffer.
    if (!stripSweepsFit(w, h, b, rowOffsets.size(), columnOffsets.size(), b < 128 ? kMaxCell : largestCell(s)))
        return false;
    std::int32_t *cells = s.data();
    stripBlur(
        w, h, b, rowOffsets, columnOffsets,
        [cells, w](int y, std::int32_t *dst) {
            std::memcpy(dst, cells + std::int64_t(y) * w, std::size_t(w) * sizeof(std::int32_t));
        },
        [cells, w](int y, int x0, const std::int32_t *out, int count) {
            std::memcpy(cells + std::int64_t(y) * w + x0, out, std::size_t(count) * sizeof(std::int32_t));
        },
        scratchCells(0));
    return true;
}

namespace {

inline Color32 colorizedCell(std::int32_t v, Color32 rgb)
{
    return v > 255 ? (std::uint32_t(std::min(v, 65280) >> 8) << 24) | rgb : 0u;
}

// Rows of results leaving the blur, compiled for the baseline and for AVX2 alike.
[[gnu::always_inline]] inline void colorizeRowBody(const std::int32_t *__restrict cells, Color32 *__restrict out, int n,
                                                   Color32 rgb)
{
    for (int i = 0; i < n; ++i)
        out[i] = colorizedCell(cells[i], rgb);
}

[[gnu::always_inline]] inline void featherRowBody(const std::int32_t *__restrict cells, std::uint8_t *__restrict out,
                                                  int n)
{
    for (int i = 0; i < n; ++i) {
        const std::int32_t level = std::clamp(cells[i], 0, 65280) >> 8;
        out[i] = std::uint8_t(std::max(0, 2 * level - 255));
    }
}

void colorizeRowBaseline(const std::int32_t *cells, Color32 *out, int n, Color32 rgb)
{
    colorizeRowBody(cells, out, n, rgb);
}
void featherRowBaseline(const std::int32_t *cells, std::uint8_t *out, int n) { featherRowBody(cells, out, n); }

#ifdef VELLORA_STRIP_X86
__attribute__((target("avx2"))) void colorizeRowAvx2(const std::int32_t *cells, Color32 *out, int n, Color32 rgb)
{
    colorizeRowBody(cells, out, n, rgb);
}
// The levels of eight cells: max(0, 2 (clamp(v, 0, 65280) >> 8) - 255).
__attribute__((target("avx2"))) inline __m256i featherLevels8(const std::int32_t *c)
{
    const __m256i top = _mm256_set1_epi32(65280), zero = _mm256_setzero_si256(), half = _mm256_set1_epi32(255);
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(c));
    const __m256i level = _mm256_srai_epi32(_mm256_min_epi32(_mm256_max_epi32(v, zero), top), 8);
    return _mm256_max_epi32(_mm256_sub_epi32(_mm256_add_epi32(level, level), half), zero);
}

__attribute__((target("avx2"))) void featherRowAvx2(const std::int32_t *cells, std::uint8_t *out, int n)
{
    // Sixteen cells a step, narrowed to bytes by two saturating packs (every level is
    // already 0..255, so they only reorder).
    if (n < 16)
        return featherRowBody(cells, out, n);
    // The last step overlaps the one before it rather than leaving a scalar tail: it
    // rewrites some bytes with the same values.
    for (int step = 0; step < n; step += 16) {
        const int i = std::min(step, n - 16);
        const __m256i words = _mm256_permute4x64_epi64(
            _mm256_packus_epi32(featherLevels8(cells + i), featherLevels8(cells + i + 8)), 0xD8);
        const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(words, words), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), _mm256_castsi256_si128(bytes));
    }
}
#endif

void colorizeRow(const std::int32_t *cells, Color32 *out, int n, Color32 rgb)
{
#ifdef VELLORA_STRIP_X86
    if (vectorLevel() >= VectorLevel::Avx2)
        return colorizeRowAvx2(cells, out, n, rgb);
#endif
    colorizeRowBaseline(cells, out, n, rgb);
}

void featherRow(const std::int32_t *cells, std::uint8_t *out, int n)
{
#ifdef VELLORA_STRIP_X86
    if (vectorLevel() >= VectorLevel::Avx2)
        return featherRowAvx2(cells, out, n);
#endif
    featherRowBaseline(cells, out, n);
}

} // namespace

void castShadow(Bitmap32 &bitmap, float intensity, std::int64_t shift, double radius, Color32 rgb)
{
    const int w = bitmap.width(), h = bitmap.height();
    if (w <= 0 || h <= 0)
        return;
    rgb &= 0x00FFFFFFu;
    const std::int64_t n = std::int64_t(w) * h;
    const std::array<std::int32_t, 256> table = alphaCellTable(intensity);
    std::int32_t b = blurWindow(radius, n);
    if (b == 2)
        b = 3;
    const bool blurs = b >= 2 && n >= b;
    const bool shifted = shift > -n && shift < n; // a longer shift leaves nothing
    if (blurs && shifted && stripSweepsFit(w, h, b, 4, 4, table[255])) {
        // Alpha map and shift are read straight from the bitmap into the first phase, and
        // the results are colourized and merged as they leave the last: the cells pass
        // through memory once, between the two phases.
        const std::int32_t c = b / 2;
        const std::int32_t d = (b & 1) ? c : std::max(c - 1, 1);
        const std::int32_t rowOffsets[] = {c, d, c, d}, columnOffsets[] = {d, c, d, c};
        const Color32 *px = bitmap.bits();
        Color32 *out = bitmap.bits();
        const auto load = [&](int y, std::int32_t *dst) {
            const std::int64_t base = std::int64_t(y) * w - shift; // source of the row's first cell
            const int from = int(std::clamp<std::int64_t>(-base, 0, w));
            const int to = int(std::clamp<std::int64_t>(n - base, from, w));
            std::fill(dst, dst + from, 0);
            const Color32 *src = px + base;
            for (int x = from; x < to; ++x)
                dst[x] = table[src[x] >> 24];
            std::fill(dst + to, dst + w, 0);
        };
        const auto emit = [&](int y, int x0, const std::int32_t *cells, int count) {
            Color32 *line = out + std::int64_t(y) * w + x0;
            if (y + kPrefetchRows < h)
                prefetchSpan(line + std::int64_t(kPrefetchRows) * w, std::size_t(count) * sizeof(Color32), true);
            // An opaque pixel merged over anything stays as it is: the inside of a shape
            // needs neither the colourized cells nor a write.
            Color32 opaque = 0xFF000000u;
            for (int i = 0; i < count; ++i)
                opaque &= line[i];
            if (opaque == 0xFF000000u)
                return;
            Color32 back[64]; // a strip holds at most 62 own columns
            colorizeRow(cells, back, count, rgb);
            mergeLine(line, back, count);
            std::memcpy(line, back, std::size_t(count) * sizeof(Color32));
        };
        if (table[255] <= 0xFFFF)
            stripBlur(w, h, b, rowOffsets, columnOffsets, load, emit, scratchHalfCells());
        else
            stripBlur(w, h, b, rowOffsets, columnOffsets, load, emit, scratchCells(1));
        return;
    }
    CellBuffer &cells = scratchCells(1);
    alphaMap(bitmap, cells, intensity);
    linearShift(cells, shift);
    boxBlur(cells, w, h, radius);
    mergeOverColorized(bitmap, cells, rgb);
}

// ---- The feather's single passes ------------------------------------------------------------
//
// One pass per direction needs no strips: the pass along the linear array runs on prefix
// sums over chunks of it, and the pass down the columns steps one row of per-column sums
// over the image, reading whole rows as they lie in memory.

namespace {

constexpr std::int64_t kPrefixChunk = 4096;

// y[k] = floor((x[k + a - b + 1] + ... + x[k + a]) / b) for k in [k0, k1), x[i] = alpha[i] << 8
// inside the n cells and 0 outside. prefix holds k1 - k0 + b + 1 sums.
[[gnu::always_inline]] inline void prefixPassBody(const std::uint8_t *__restrict alpha, std::int64_t n, std::int64_t k0,
                                                  std::int64_t k1, std::int32_t b, std::int32_t a,
                                                  std::uint32_t *__restrict prefix, std::uint16_t *__restrict y)
{
    const std::int64_t base = k0 + a - b + 1; // the first cell of the first window
    const std::int64_t count = k1 - k0 + b;
    const std::int64_t from = std::clamp<std::int64_t>(-base, 0, count);
    const std::int64_t to = std::clamp<std::int64_t>(n - base, from, count);
    // Sums wrap modulo 2^32; a window's difference is exact because it is below 2^31.
    std::uint32_t sum = 0;
    prefix[0] = 0;
    for (std::int64_t t = 0; t < from; ++t)
        prefix[t + 1] = 0;
    for (std::int64_t t = from; t < to; ++t) {
        sum += std::uint32_t(alpha[base + t]) << 8;
        prefix[t + 1] = sum;
    }
    for (std::int64_t t = to; t < count; ++t)
        prefix[t + 1] = sum;
    const double inv = 1.0 / double(b);
    const std::int64_t m = k1 - k0;
    for (std::int64_t i = 0; i < m; ++i)
        y[i] = std::uint16_t((double(std::int32_t(prefix[i + b] - prefix[i])) + 0.5) * inv);
}

// One row of the column pass: out = floor(sum / b), then the sums step to the next row.
[[gnu::always_inline]] inline void columnStepBody(std::int32_t *__restrict sum, std::int32_t *__restrict out,
                                                  const std::uint16_t *__restrict in,
                                                  const std::uint16_t *__restrict gone, int w, double inv)
{
    for (int col = 0; col < w; ++col) {
        out[col] = std::int32_t((double(sum[col]) + 0.5) * inv);
        sum[col] += std::int32_t(in[col]) - std::int32_t(gone[col]);
    }
}

void prefixPassBaseline(const std::uint8_t *alpha, std::int64_t n, std::int64_t k0, std::int64_t k1, std::int32_t b,
                        std::int32_t a, std::uint32_t *prefix, std::uint16_t *y)
{
    prefixPassBody(alpha, n, k0, k1, b, a, prefix, y);
}
void columnStepBaseline(std::int32_t *sum, std::int32_t *out, const std::uint16_t *in, const std::uint16_t *gone, int w,
                        double inv)
{
    columnStepBody(sum, out, in, gone, w, inv);
}

#ifdef VELLORA_STRIP_X86
__attribute__((target("avx2"))) void prefixPassAvx2(const std::uint8_t *alpha, std::int64_t n, std::int64_t k0,
                                                    std::int64_t k1, std::int32_t b, std::int32_t a,
                                                    std::uint32_t *prefix, std::uint16_t *y)
{
    prefixPassBody(alpha, n, k0, k1, b, a, prefix, y);
}
__attribute__((target("avx2"))) void columnStepAvx2(std::int32_t *sum, std::int32_t *out, const std::uint16_t *in,
                                                    const std::uint16_t *gone, int w, double inv)
{
    columnStepBody(sum, out, in, gone, w, inv);
}
__attribute__((target("avx512f,avx512vl,avx512dq,avx512bw,prefer-vector-width=512"))) void
columnStepAvx512(std::int32_t *sum, std::int32_t *out, const std::uint16_t *in, const std::uint16_t *gone, int w,
                 double inv)
{
    columnStepBody(sum, out, in, gone, w, inv);
}
#endif

void prefixPass(const std::uint8_t *alpha, std::int64_t n, std::int64_t k0, std::int64_t k1, std::int32_t b,
                std::int32_t a, std::uint32_t *prefix, std::uint16_t *y)
{
#ifdef VELLORA_STRIP_X86
    if (vectorLevel() >= VectorLevel::Avx2)
        return prefixPassAvx2(alpha, n, k0, k1, b, a, prefix, y);
#endif
    prefixPassBaseline(alpha, n, k0, k1, b, a, prefix, y);
}

void columnStep(std::int32_t *sum, std::int32_t *out, const std::uint16_t *in, const std::uint16_t *gone, int w,
                double inv)
{
#ifdef VELLORA_STRIP_X86
    if (vectorLevel() >= VectorLevel::Avx512)
        return columnStepAvx512(sum, out, in, gone, w, inv);
    if (vectorLevel() >= VectorLevel::Avx2)
        return columnStepAvx2(sum, out, in, gone, w, inv);
#endif
    columnStepBaseline(sum, out, in, gone, w, inv);
}

// The feather's blur and remap when b is odd, 3 <= b < h and its sums fit 31 bits.
void featherPasses(const std::uint8_t *alpha, int w, int h, std::int32_t b, std::uint8_t *map)
{
    const std::int64_t n = std::int64_t(w) * h;
    const std::int32_t a = b / 2;
    std::vector<std::uint16_t> &mid = scratchHalfCells();
    mid.resize(std::size_t(n));
    static thread_local std::vector<std::uint32_t> prefix;
    prefix.resize(std::size_t(kPrefixChunk + b + 1));
    for (std::int64_t k0 = 0; k0 < n; k0 += kPrefixChunk) {
        const std::int64_t k1 = std::min(n, k0 + kPrefixChunk);
        prefixPass(alpha, n, k0, k1, b, a, prefix.data(), mid.data() + k0);
    }

    // Down the columns, joined end to end: a window above row 0 reads the bottom of the
    // column to the left, one below the last row the top of the column to the right.
    const std::uint16_t *x = mid.data();
    const std::int64_t first = std::int64_t(a) - b + 1;
    auto rowIn = [&](std::int64_t r) { return r < h ? x + r * w : x + (r - h) * w + 1; };
    auto rowGone = [&](std::int64_t r) { return r >= 0 ? x + r * w : x + (r + h) * w - 1; };
    static thread_local std::vector<std::int32_t> sums, out;
    sums.assign(std::size_t(w), 0);
    out.resize(std::size_t(w));
    for (std::int64_t r = first; r <= a; ++r) {
        if (r < 0) {
            const std::uint16_t *src = rowGone(r);
            for (int col = 1; col < w; ++col)
                sums[std::size_t(col)] += src[col];
        } else {
            const std::uint16_t *src = rowIn(r);
            for (int col = 0; col < w; ++col)
                sums[std::size_t(col)] += src[col];
        }
    }
    const double inv = 1.0 / double(b);
    for (std::int64_t row = 0; row < h; ++row) {
        const std::int64_t in = row + a + 1, gone = row + first;
        const std::uint16_t *inRow = rowIn(in), *goneRow = rowGone(gone);
        columnStep(sums.data(), out.data(), inRow, goneRow, w, inv);
        // The shifted rows lend the last column the next row's first cell and the first
        // column the row before's last one: past the array's ends those are 0.
        if (in >= h)
            sums[std::size_t(w - 1)] -= inRow[w - 1];
        if (gone < 0)
            sums[0] += goneRow[0];
        featherRow(out.data(), map + row * w, w);
    }
}

} // namespace

void featherMap(const std::uint8_t *alpha, int w, int h, double radius, std::uint8_t *map)
{
    const std::int64_t n = std::int64_t(w) * std::max(h, 0);
    if (w <= 0 || h <= 0)
        return;
    std::int32_t b = blurWindow(radius, n);
    if ((b & 1) == 0)
        b += 1;
    if (b >= 3 && n >= b && b < h && std::int64_t(b) * 65280 < (std::int64_t(1) << 31)) {
        featherPasses(alpha, w, h, b, map);
        return;
    }
    CellBuffer &cells = scratchCells(1);
    cells.resize(std::size_t(n));
    for (std::int64_t i = 0; i < n; ++i)
        cells[std::size_t(i)] = std::int32_t(alpha[i]) << 8;
    singleBoxBlur(cells, w, h, radius);
    featherRow(cells.data(), map, int(n));
}

} // namespace vellora
