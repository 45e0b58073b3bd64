#include "effects/pixel_toolkit.h"

#include "base/rounding.h"
#include "gfx/blend.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace vellora {

void alphaMap(const Bitmap32 &src, CellBuffer &cells, float factor)
{
    const std::size_t n = std::size_t(src.width()) * std::size_t(std::max(src.height(), 0));
    cells.resize(n);
    std::array<std::int32_t, 256> table{};
    const double f = std::isnan(factor) ? 0.0 : double(factor);
    for (int a = 0; a < 256; ++a) {
        const double v = std::clamp(double(a) * 256.0 * f, 0.0, double(kMaxCell));
        table[std::size_t(a)] = roundEven32Saturated(v);
    }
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

namespace {

// The window for a radius, or 0 when there is nothing to blur.
std::int32_t windowOf(double radius, std::int64_t n)
{
    if (!(radius >= 1.5)) // NaN and small radii alike
        return 0;
    const double r = std::min(radius, double(n) + 2);
    return roundEven32Saturated(r);
}

} // namespace

void boxBlur(CellBuffer &s, int w, int h, double radius)
{
    const std::int64_t n = std::int64_t(w) * h;
    std::int32_t b = windowOf(radius, n);
    if (b < 2 || n == 0)
        return;
    if (b == 2)
        b = 3;
    if (n < b)
        return; // every pass would leave its target as it is
    const std::int32_t c = b / 2;
    const std::int32_t d = (b & 1) ? c : std::max(c - 1, 1);
    CellBuffer &t = scratchCells(0);
    t.resize(std::size_t(n));
    for (int i = 0; i < 2; ++i) {
        boxPass(s.data(), t.data(), n, b, c);
        boxPass(t.data(), s.data(), n, b, d);
    }
    // The columns as the transposed linear array, swept a row at a time.
    for (int i = 0; i < 2; ++i) {
        boxPassColumns(s.data(), t.data(), w, h, b, d);
        boxPassColumns(t.data(), s.data(), w, h, b, c);
    }
}

void singleBoxBlur(CellBuffer &s, int w, int h, double radius)
{
    const std::int64_t n = std::int64_t(w) * h;
    std::int32_t b = windowOf(radius, n);
    if (b < 2 || n == 0)
        return;
    if ((b & 1) == 0)
        b += 1;
    if (n < b)
        return;
    const std::int32_t c = b / 2;
    CellBuffer &t = scratchCells(0);
    t.resize(std::size_t(n));
    boxPass(s.data(), t.data(), n, b, c);
    boxPassColumns(t.data(), s.data(), w, h, b, c);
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
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const std::int32_t v = cells[i];
        map[i] = v > 255 ? std::uint8_t(std::min(v, 65280) >> 8) : 0;
    }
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
