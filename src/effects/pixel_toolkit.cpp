#include "effects/pixel_toolkit.h"

#include "base/rounding.h"
#include "effects/blur_sweeps.h"
#include "gfx/blend.h"
#include "gfx/cpu_features.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <initializer_list>

namespace vellora {

std::array<std::int32_t, 256> alphaCellTable(float factor)
{
    std::array<std::int32_t, 256> table{};
    const double f = std::isnan(factor) ? 0.0 : double(factor);
    for (int a = 0; a < 256; ++a) {
        const double v = std::clamp(double(a) * 256.0 * f, 0.0, double(kMaxCell));
        table[std::size_t(a)] = roundEven32Saturated(v);
    }
    return table;
}

void alphaMap(const Bitmap32 &src, CellBuffer &cells, float factor)
{
    const std::size_t n = std::size_t(src.width()) * std::size_t(std::max(src.height(), 0));
    cells.resize(n);
    const std::array<std::int32_t, 256> table = alphaCellTable(factor);
    const Color32 *p = src.bits();
    for (std::size_t i = 0; i < n; ++i)
        cells[i] = table[p[i] >> 24];
}

void linearShift(CellBuffer &cells, std::int64_t s)
{
    const auto n = std::int64_t(cells.size());
    if (s == 0 || n == 0)
        return;
    if (s >= n || -s >= n) {
        std::fill(cells.begin(), cells.end(), 0);
        return;
    }
    if (s > 0) {
        std::memmove(cells.data() + s, cells.data(), std::size_t(n - s) * sizeof(std::int32_t));
        std::fill(cells.begin(), cells.begin() + s, 0);
    } else {
        const std::int64_t m = -s;
        std::memmove(cells.data(), cells.data() + m, std::size_t(n - m) * sizeof(std::int32_t));
        std::fill(cells.end() - m, cells.end(), 0);
    }
}

namespace {

std::int64_t windowSum(const std::int32_t *x, std::int64_t n, std::int64_t lo, std::int64_t hi)
{
    std::int64_t sum = 0;
    for (std::int64_t i = std::max<std::int64_t>(lo, 0); i <= std::min(hi, n - 1); ++i)
        sum += x[i];
    return sum;
}

} // namespace

void boxPass(const std::int32_t *x, std::int32_t *y, std::int64_t n, std::int32_t b, std::int32_t a)
{
    if (b < 1 || n < b)
        return;
    // (sum + 0.5) / b lies at least 0.5 / b away from the next integer, far beyond the
    // error of the double product, so truncating it is the exact integer division.
    const double inv = 1.0 / double(b);
    auto quotient = [inv](std::int64_t sum) { return std::int32_t((double(sum) + 0.5) * inv); };
    const std::int64_t first = std::int64_t(a) - b + 1;
    // Where the window lies wholly inside the array no bounds test is needed.
    const std::int64_t midStart = std::clamp<std::int64_t>(-first, 0, n);
    const std::int64_t midEnd = std::clamp<std::int64_t>(n - a - 1, midStart, n);
    auto checkedRun = [&](std::int64_t from, std::int64_t to) {
        std::int64_t sum = windowSum(x, n, from + first, from + a);
        for (std::int64_t k = from; k < to; ++k) {
            y[k] = quotient(sum);
            const std::int64_t in = k + a + 1, out = k + first;
            if (in >= 0 && in < n)
                sum += x[in];
            if (out >= 0 && out < n)
                sum -= x[out];
        }
    };
    checkedRun(0, midStart);
    // A running sum is one long dependency chain. The middle is cut into segments, each
    // started from its own window sum, and stepped together: independent chains the
    // processor overlaps. The sums are exact integers, so the result is the same.
    constexpr int kSegments = 8;
    const std::int64_t len = (midEnd - midStart) / kSegments;
    if (len > 0) {
        std::int64_t sums[kSegments];
        for (int s = 0; s < kSegments; ++s) {
            const std::int64_t k0 = midStart + s * len;
            sums[s] = windowSum(x, n, k0 + first, k0 + a);
        }
        for (std::int64_t k = 0; k < len; ++k)
            for (int s = 0; s < kSegments; ++s) {
                const std::int64_t kk = midStart + s * len + k;
                y[kk] = quotient(sums[s]);
                sums[s] += std::int64_t(x[kk + a + 1]) - x[kk + first];
            }
    }
    checkedRun(midStart + kSegments * len, n);
}

void boxPassColumns(const std::int32_t *x, std::int32_t *y, int w, int h, std::int32_t b, std::int32_t a)
{
    const std::int64_t first = std::int64_t(a) - b + 1;
    if (b < 1 || std::int64_t(w) * h < b || b > h || a < 0 || a >= h || -first >= h) {
        // Outside what the row sweep covers: the transposed linear pass itself.
        CellBuffer &t = scratchCells(2);
        t.resize(std::size_t(w) * std::size_t(h));
        CellBuffer u(t.size());
        transposeCells(x, t.data(), w, h);
        boxPass(t.data(), u.data(), std::int64_t(w) * h, b, a);
        transposeCells(u.data(), y, h, w);
        return;
    }
    const double inv = 1.0 / double(b);
    // Column x of the transposed array is joined to column x + 1: a window reaching above
    // row 0 takes the bottom of the column to the left, one reaching below the last row
    // the top of the column to the right. Sums are whole numbers well inside a double's
    // exact range, so stepping them as doubles is exact and vectorises.
    auto cell = [&](std::int64_t row, int col) -> double {
        if (row < 0) {
            row += h;
            --col;
        } else if (row >= h) {
            row -= h;
            ++col;
        }
        return col >= 0 && col < w ? double(x[row * w + col]) : 0.0;
    };
    static thread_local std::vector<double> sumsBuffer;
    sumsBuffer.assign(std::size_t(w), 0.0);
    double *sums = sumsBuffer.data();
    for (int col = 0; col < w; ++col)
        for (std::int64_t r = first; r <= a; ++r)
            sums[col] += cell(r, col);
    for (int row = 0; row < h; ++row) {
        std::int32_t *out = y + std::int64_t(row) * w;
        for (int col = 0; col < w; ++col)
            out[col] = std::int32_t((sums[col] + 0.5) * inv);
        const std::int64_t in = std::int64_t(row) + a + 1, gone = std::int64_t(row) + first;
        if (in < h) {
            const std::int32_t *src = x + in * w;
            for (int col = 0; col < w; ++col)
                sums[col] += double(src[col]);
        } else {
            const std::int32_t *src = x + (in - h) * w;
            for (int col = 0; col + 1 < w; ++col)
                sums[col] += double(src[col + 1]);
        }
        if (gone >= 0) {
            const std::int32_t *src = x + gone * w;
            for (int col = 0; col < w; ++col)
                sums[col] -= double(src[col]);
        } else {
            const std::int32_t *src = x + (gone + h) * w;
            for (int col = 1; col < w; ++col)
                sums[col] -= double(src[col - 1]);
        }
    }
}

void transposeCells(const std::int32_t *src, std::int32_t *dst, int w, int h)
{
    // Tiles keep both the rows read and the rows written in the cache.
    constexpr int kTile = 32;
    for (int y0 = 0; y0 < h; y0 += kTile) {
        const int y1 = std::min(h, y0 + kTile);
        for (int x0 = 0; x0 < w; x0 += kTile) {
            const int x1 = std::min(w, x0 + kTile);
            for (int y = y0; y < y1; ++y) {
                const std::int32_t *row = src + std::int64_t(y) * w;
                for (int x = x0; x < x1; ++x)
                    dst[std::int64_t(x) * h + y] = row[x];
            }
        }
    }
}

// The window for a radius, or 0 when there is nothing to blur.
std::int32_t blurWindow(double radius, std::int64_t n)
{
    if (!(radius >= 1.5)) // NaN and small radii alike
        return 0;
    const double r = std::min(radius, double(n) + 2);
    return roundEven32Saturated(r);
}

namespace {

// Several passes along the linear array in one sweep over memory: strips of the array,
// each with a halo of one window per pass on either side, run every pass in a small
// buffer that stays in the cache. Errors from the buffer's cut edges reach at most one
// window per pass inwards, so the strip's own cells come out exactly as from whole passes.
void fusedRowPasses(const std::int32_t *x, std::int32_t *y, std::int64_t n, std::int32_t b,
                    std::initializer_list<std::int32_t> offsets)
{
    const std::int64_t halo = std::int64_t(offsets.size()) * b;
    const std::int64_t strip = std::max<std::int64_t>(16384, 4 * halo);
    static thread_local CellBuffer p, q;
    p.resize(std::size_t(std::min(n, strip + 2 * halo)));
    q.resize(p.size());
    for (std::int64_t k0 = 0; k0 < n; k0 += strip) {
        const std::int64_t k1 = std::min(n, k0 + strip);
        const std::int64_t lo = std::max<std::int64_t>(0, k0 - halo), hi = std::min(n, k1 + halo);
        const std::int64_t m = hi - lo;
        std::memcpy(p.data(), x + lo, std::size_t(m) * sizeof(std::int32_t));
        for (std::int32_t a : offsets) {
            boxPass(p.data(), q.data(), m, b, a);
            p.swap(q);
        }
        std::memcpy(y + k0, p.data() + (k0 - lo), std::size_t(k1 - k0) * sizeof(std::int32_t));
    }
}

// One column pass over an m-row buffer in its own layout, cells beyond it counting 0. The
// body is compiled once for the baseline and once for AVX2 (4 doubles a step); both give
// the same exact integers.
[[gnu::always_inline]] inline void columnSweepBody(const std::int32_t *x, std::int32_t *y, int w, std::int64_t m,
                                                   std::int32_t b, std::int32_t a, double *sum)
{
    const std::int64_t first = std::int64_t(a) - b + 1;
    const double inv = 1.0 / double(b);
    for (int col = 0; col < w; ++col)
        sum[col] = 0.0;
    for (std::int64_t r = std::max<std::int64_t>(first, 0); r <= std::min<std::int64_t>(a, m - 1); ++r)
        for (int col = 0; col < w; ++col)
            sum[col] += double(x[r * w + col]);
    for (std::int64_t row = 0; row < m; ++row) {
        std::int32_t *out = y + row * w;
        for (int col = 0; col < w; ++col)
            out[col] = std::int32_t((sum[col] + 0.5) * inv);
        if (const std::int64_t in = row + a + 1; in < m) {
            const std::int32_t *src = x + in * w;
            for (int col = 0; col < w; ++col)
                sum[col] += double(src[col]);
        }
        if (const std::int64_t gone = row + first; gone >= 0) {
            const std::int32_t *src = x + gone * w;
            for (int col = 0; col < w; ++col)
                sum[col] -= double(src[col]);
        }
    }
}

void columnSweepBaseline(const std::int32_t *x, std::int32_t *y, int w, std::int64_t m, std::int32_t b, std::int32_t a,
                         double *sum)
{
    columnSweepBody(x, y, w, m, b, a, sum);
}

__attribute__((target("avx2"))) void columnSweepAvx2(const std::int32_t *x, std::int32_t *y, int w, std::int64_t m,
                                                     std::int32_t b, std::int32_t a, double *sum)
{
    columnSweepBody(x, y, w, m, b, a, sum);
}

void columnSweep(const std::int32_t *x, std::int32_t *y, int w, std::int64_t m, std::int32_t b, std::int32_t a,
                 std::vector<double> &sums)
{
    sums.resize(std::size_t(w));
    if (vectorLevel() >= VectorLevel::Avx2)
        columnSweepAvx2(x, y, w, m, b, a, sums.data());
    else
        columnSweepBaseline(x, y, w, m, b, a, sums.data());
}

// The passes along the columns (as the transposed linear array, columns joined end to end)
// in bands of rows with halos, the same way. Halo rows above the first row hold the
// bottom of the column to the left and those below the last row the top of the column to
// the right: what the joined array has there.
void fusedColumnPasses(const std::int32_t *x, std::int32_t *y, int w, int h, std::int32_t b,
                       std::initializer_list<std::int32_t> offsets)
{
    const std::int64_t halo = std::int64_t(offsets.size()) * b;
    if (halo >= h) {
        // Windows longer than a column: pass by pass over the joined array.
        CellBuffer t(x, x + std::int64_t(w) * h), u(t.size());
        for (std::int32_t a : offsets) {
            boxPassColumns(t.data(), u.data(), w, h, b, a);
            t.swap(u);
        }
        std::memcpy(y, t.data(), t.size() * sizeof(std::int32_t));
        return;
    }
    const std::int64_t band = std::max<std::int64_t>(64, 6 * halo);
    static thread_local CellBuffer p, q;
    static thread_local std::vector<double> sums;
    p.resize(std::size_t((std::min<std::int64_t>(h, band) + 2 * halo) * w));
    q.resize(p.size());
    for (std::int64_t r0 = 0; r0 < h; r0 += band) {
        const std::int64_t r1 = std::min<std::int64_t>(h, r0 + band);
        const std::int64_t m = (r1 - r0) + 2 * halo;
        for (std::int64_t i = 0; i < m; ++i) {
            const std::int64_t g = r0 - halo + i;
            std::int32_t *dst = p.data() + i * w;
            if (g >= 0 && g < h) {
                std::memcpy(dst, x + g * w, std::size_t(w) * sizeof(std::int32_t));
            } else if (g < 0) {
                dst[0] = 0;
                std::memcpy(dst + 1, x + (g + h) * w, std::size_t(w - 1) * sizeof(std::int32_t));
            } else {
                std::memcpy(dst, x + (g - h) * w + 1, std::size_t(w - 1) * sizeof(std::int32_t));
                dst[w - 1] = 0;
            }
        }
        for (std::int32_t a : offsets) {
            columnSweep(p.data(), q.data(), w, m, b, a, sums);
            p.swap(q);
            // Before the first cell and after the last one the joined array has nothing,
            // in every pass: those halo cells stay 0.
            for (std::int64_t i = 0; i < m; ++i) {
                const std::int64_t g = r0 - halo + i;
                if (g < 0)
                    p[std::size_t(i * w)] = 0;
                else if (g >= h)
                    p[std::size_t(i * w + w - 1)] = 0;
            }
        }
        std::memcpy(y + r0 * w, p.data() + halo * w, std::size_t((r1 - r0) * w) * sizeof(std::int32_t));
    }
}

} // namespace

void boxBlur(CellBuffer &s, int w, int h, double radius)
{
    const std::int64_t n = std::int64_t(w) * h;
    std::int32_t b = blurWindow(radius, n);
    if (b < 2 || n == 0)
        return;
    if (b == 2)
        b = 3;
    if (n < b)
        return; // every pass would leave its target as it is
    const std::int32_t c = b / 2;
    const std::int32_t d = (b & 1) ? c : std::max(c - 1, 1);
    const std::int32_t rowOffsets[] = {c, d, c, d}, columnOffsets[] = {d, c, d, c};
    if (sweptBoxBlur(s, w, h, b, rowOffsets, columnOffsets))
        return;
    CellBuffer &t = scratchCells(0);
    t.resize(std::size_t(n));
    fusedRowPasses(s.data(), t.data(), n, b, {c, d, c, d});
    fusedColumnPasses(t.data(), s.data(), w, h, b, {d, c, d, c});
}

void singleBoxBlur(CellBuffer &s, int w, int h, double radius)
{
    const std::int64_t n = std::int64_t(w) * h;
    std::int32_t b = blurWindow(radius, n);
    if (b < 2 || n == 0)
        return;
    if ((b & 1) == 0)
        b += 1;
    if (n < b)
        return;
    const std::int32_t c = b / 2;
    const std::int32_t offsets[] = {c};
    if (sweptBoxBlur(s, w, h, b, offsets, offsets))
        return;
    CellBuffer &t = scratchCells(0);
    t.resize(std::size_t(n));
    boxPass(s.data(), t.data(), n, b, c);
    fusedColumnPasses(t.data(), s.data(), w, h, b, {c});
}

// The blur as whole passes over whole buffers, transposing for the columns: the plain
// form the fused sweeps must match.
void boxBlurReference(CellBuffer &s, int w, int h, double radius)
{
    const std::int64_t n = std::int64_t(w) * h;
    std::int32_t b = blurWindow(radius, n);
    if (b < 2 || n == 0)
        return;
    if (b == 2)
        b = 3;
    if (n < b)
        return;
    const std::int32_t c = b / 2;
    const std::int32_t d = (b & 1) ? c : std::max(c - 1, 1);
    CellBuffer t(static_cast<std::size_t>(n));
    for (int i = 0; i < 2; ++i) {
        boxPass(s.data(), t.data(), n, b, c);
        boxPass(t.data(), s.data(), n, b, d);
    }
    transposeCells(s.data(), t.data(), w, h);
    for (int i = 0; i < 2; ++i) {
        boxPass(t.data(), s.data(), n, b, d);
        boxPass(s.data(), t.data(), n, b, c);
    }
    transposeCells(t.data(), s.data(), h, w);
}

void colorize(const CellBuffer &cells, Bitmap32 &dst, Color32 rgb)
{
    rgb &= 0x00FFFFFFu;
    Color32 *p = dst.bits();
    const std::size_t n = std::min(cells.size(), std::size_t(dst.width()) * std::size_t(std::max(dst.height(), 0)));
    for (std::size_t i = 0; i < n; ++i) {
        const std::int32_t v = cells[i];
        p[i] = v > 255 ? (std::uint32_t(std::min(v, 65280) >> 8) << 24) | rgb : 0u;
    }
}

void cellsToAlpha(const CellBuffer &cells, std::vector<std::uint8_t> &map)
{
    map.resize(cells.size());
    // Cells of 0..255 shift to 0 anyway, so one clamp serves both rules and vectorises. Plain
    // pointers: a byte store may alias the vectors' own pointers, which would stop that.
    const std::int32_t *c = cells.data();
    std::uint8_t *out = map.data();
    const std::size_t n = cells.size();
    for (std::size_t i = 0; i < n; ++i)
        out[i] = std::uint8_t(std::clamp(c[i], 0, 65280) >> 8);
}

CellBuffer &scratchCells(int which)
{
    static thread_local CellBuffer buffers[3];
    return buffers[std::clamp(which, 0, 2)];
}

std::vector<std::uint8_t> &scratchBytes(int which)
{
    static thread_local std::vector<std::uint8_t> buffers[3];
    return buffers[std::clamp(which, 0, 2)];
}

Bitmap32 &scratchBitmap(int which, int width, int height)
{
    static thread_local Bitmap32 bitmaps[2];
    Bitmap32 &b = bitmaps[std::clamp(which, 0, 1)];
    b.setSize(width, height);
    b.setCombineMode(cmBlend);
    return b;
}

void mergeOverColorized(Bitmap32 &w, const CellBuffer &cells, Color32 rgb)
{
    const int width = w.width();
    if (w.isEmpty() || cells.size() != std::size_t(width) * std::size_t(w.height()))
        return;
    rgb &= 0x00FFFFFFu;
    std::vector<Color32> row(static_cast<std::size_t>(width));
    for (int y = 0; y < w.height(); ++y) {
        const std::int32_t *c = cells.data() + std::size_t(y) * std::size_t(width);
        for (int x = 0; x < width; ++x) {
            const std::int32_t v = c[x];
            row[std::size_t(x)] = v > 255 ? (std::uint32_t(std::min(v, 65280) >> 8) << 24) | rgb : 0u;
        }
        Color32 *line = w.scanLine(y);
        mergeLine(line, row.data(), width);
        std::memcpy(line, row.data(), std::size_t(width) * sizeof(Color32));
    }
}

void mergeOverBack(Bitmap32 &w, Bitmap32 &back)
{
    if (w.isEmpty() || back.width() != w.width() || back.height() != w.height())
        return;
    const int count = w.width();
    for (int y = 0; y < w.height(); ++y) {
        mergeLine(w.scanLine(y), back.scanLine(y), count);
        std::memcpy(w.scanLine(y), back.scanLine(y), std::size_t(count) * sizeof(Color32));
    }
}

} // namespace vellora
