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

void boxPass(const std::int32_t *x, std::int32_t *y, std::int64_t n, std::int32_t b, std::int32_t a)
{
    if (b < 1 || n < b)
        return;
    // (sum + 0.5) / b lies at least 0.5 / b away from the next integer, far beyond the
    // error of the double product, so truncating it is the exact integer division.
    const double inv = 1.0 / double(b);
    std::int64_t sum = 0;
    const std::int64_t first = std::int64_t(a) - b + 1;
    for (std::int64_t i = std::max<std::int64_t>(first, 0); i <= std::min<std::int64_t>(a, n - 1); ++i)
        sum += x[i];
    // Split so the inner loop carries no bounds tests: the head where the window's left
    // end is still before the array, the middle, and the tail where its right end is past.
    std::int64_t k = 0;
    auto step = [&](std::int64_t kk) {
        y[kk] = std::int32_t((double(sum) + 0.5) * inv);
        const std::int64_t in = kk + a + 1, out = kk + first;
        if (in >= 0 && in < n)
            sum += x[in];
        if (out >= 0 && out < n)
            sum -= x[out];
    };
    const std::int64_t midStart = std::clamp<std::int64_t>(-first, 0, n);
    const std::int64_t midEnd = std::clamp<std::int64_t>(n - a - 1, midStart, n);
    for (; k < midStart; ++k)
        step(k);
    for (; k < midEnd; ++k) {
        y[k] = std::int32_t((double(sum) + 0.5) * inv);
        sum += x[k + a + 1] - x[k + first];
    }
    for (; k < n; ++k)
        step(k);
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
    const std::int32_t c = b / 2;
    const std::int32_t d = (b & 1) ? c : std::max(c - 1, 1);
    CellBuffer t(std::size_t(n), 0);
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

void singleBoxBlur(CellBuffer &s, int w, int h, double radius)
{
    const std::int64_t n = std::int64_t(w) * h;
    std::int32_t b = windowOf(radius, n);
    if (b < 2 || n == 0)
        return;
    if ((b & 1) == 0)
        b += 1;
    const std::int32_t c = b / 2;
    CellBuffer t(std::size_t(n), 0);
    boxPass(s.data(), t.data(), n, b, c);
    transposeCells(t.data(), s.data(), w, h);
    boxPass(s.data(), t.data(), n, b, c);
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
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const std::int32_t v = cells[i];
        map[i] = v > 255 ? std::uint8_t(std::min(v, 65280) >> 8) : 0;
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
