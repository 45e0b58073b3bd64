#include "gfx/polygon.h"

#include "base/rounding.h"
#include "gfx/agg_rasterizer.h"
#include "gfx/blend.h"

#include <agg_conv_contour.h>
#include <agg_conv_stroke.h>
#include <agg_path_storage.h>
#include <agg_scanline_p.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <memory>

namespace vellora {

namespace {

// Enough cell blocks for outlines far beyond any card (each block holds 4096 cells).
constexpr unsigned kCellBlockLimit = 8192;
// A fill expected to need more cells than this gets a rasteriser of its own, so the
// cached one never holds on to a huge cell store.
constexpr double kCachedCellBudget = 1 << 18;
// How many rows ahead a fill asks for the pixels its edges will blend.
constexpr int kPrefetchRows = 2;

using Rasterizer = agg::rasterizer_scanline_aa<agg::rasterizer_sl_clip_dbl>;

void setCoverageTable(Rasterizer &ras, bool antialiased);

// Building a rasteriser allocates and faults in its cell store, and filling its coverage
// table takes 256 roundings; fills are frequent and mostly small, so each thread keeps one,
// resets it, and refills the table only when the fill switches between smooth and hard.
Rasterizer &cachedRasterizer(bool antialiased)
{
    thread_local std::unique_ptr<Rasterizer> ras;
    thread_local bool tableAntialiased = false;
    if (!ras) {
        ras = std::make_unique<Rasterizer>(kCellBlockLimit);
        setCoverageTable(*ras, antialiased);
        tableAntialiased = antialiased;
    } else if (tableAntialiased != antialiased) {
        setCoverageTable(*ras, antialiased);
        tableAntialiased = antialiased;
    }
    ras->reset();
    ras->reset_clipping();
    return *ras;
}

// Cells a rasteriser makes are about the pixels the edges cross.
double estimatedCells(const std::vector<std::vector<FixedPoint>> &contours)
{
    double cells = 0;
    for (const auto &c : contours)
        for (std::size_t i = 0; i < c.size(); ++i) {
            const FixedPoint a = c[i], b = c[(i + 1) % c.size()];
            cells += std::fabs(fixedToDouble(b.x) - fixedToDouble(a.x)) +
                     std::fabs(fixedToDouble(b.y) - fixedToDouble(a.y)) + 1;
        }
    return cells;
}

// Long opaque runs are the bulk of a fill: the C library's wide-character fill uses the
// widest stores the processor has (wchar_t is 32 bits here).
inline void fillRun(Color32 *dst, int count, Color32 color)
{
    static_assert(sizeof(wchar_t) == sizeof(Color32));
    if (count >= 64)
        std::wmemset(reinterpret_cast<wchar_t *>(dst), wchar_t(color), std::size_t(count));
    else
        std::fill_n(dst, count, color);
}

// Contours with fewer points than this enclose no area.
bool fillable(const std::vector<FixedPoint> &c) { return c.size() >= 3; }

agg::path_storage toPath(const std::vector<std::vector<FixedPoint>> &contours, bool closed)
{
    agg::path_storage path;
    for (const auto &c : contours) {
        if (c.empty())
            continue;
        path.move_to(fixedToDouble(c[0].x), fixedToDouble(c[0].y));
        for (std::size_t i = 1; i < c.size(); ++i)
            path.line_to(fixedToDouble(c[i].x), fixedToDouble(c[i].y));
        if (closed)
            path.close_polygon();
    }
    return path;
}

template <typename VertexSource>
Polygon32 collect(VertexSource &source)
{
    Polygon32 result;
    result.setFillMode(pfWinding);
    std::vector<FixedPoint> current;
    auto flush = [&] {
        if (current.size() >= 2) {
            auto &out = result.contours();
            if (!out.empty() && out.back().empty())
                out.back() = std::move(current);
            else
                out.push_back(std::move(current));
        }
        current.clear();
    };
    source.rewind(0);
    double x = 0, y = 0;
    unsigned cmd;
    while (!agg::is_stop(cmd = source.vertex(&x, &y))) {
        if (agg::is_move_to(cmd)) {
            flush();
            current.push_back(toFixedPoint(x, y));
        } else if (agg::is_vertex(cmd)) {
            current.push_back(toFixedPoint(x, y));
        } else if (agg::is_end_poly(cmd)) {
            flush();
        }
    }
    flush();
    return result;
}

// The rasteriser measures coverage in 256ths (a full pixel reads 256, clamped to 255);
// this maps it onto 0..255 so partial pixels carry no +0.4% bias and full ones stay 255.
struct CoverageTo255 {
    double operator()(double x) const
    {
        const double cover = x * 255.0;
        if (cover >= 254.5)
            return 1.0;
        return std::round(cover * 255.0 / 256.0) / 255.0;
    }
};

void setCoverageTable(Rasterizer &ras, bool antialiased)
{
    if (antialiased)
        ras.gamma(CoverageTo255());
    else
        ras.gamma(agg::gamma_threshold(0.5));
}

double miterLimitFor(float edgeSharpness)
{
    const double s = std::clamp(double(edgeSharpness), 0.0, 0.99);
    return 1.0 / (1.0 - s) + 0.01;
}

} // namespace

FixedPoint toFixedPoint(double x, double y)
{
    return {roundEven32Saturated(x * kFixedOne), roundEven32Saturated(y * kFixedOne)};
}

void Polygon32::add(FixedPoint p)
{
    if (m_contours.empty())
        m_contours.emplace_back();
    m_contours.back().push_back(p);
}

void Polygon32::newLine()
{
    if (m_contours.empty() || !m_contours.back().empty())
        m_contours.emplace_back();
}

void Polygon32::clear() { m_contours.clear(); }

std::size_t Polygon32::pointCount() const
{
    std::size_t n = 0;
    for (const auto &c : m_contours)
        n += c.size();
    return n;
}

void Polygon32::fill(Bitmap32 &bitmap, Color32 color) const
{
    if (bitmap.isEmpty() || alphaOf(color) == 0)
        return;
    std::unique_ptr<Rasterizer> own;
    if (estimatedCells(m_contours) > kCachedCellBudget)
        own = std::make_unique<Rasterizer>(kCellBlockLimit);
    Rasterizer &ras = own ? *own : cachedRasterizer(m_antialiased);
    ras.clip_box(0, 0, bitmap.width(), bitmap.height());
    ras.filling_rule(m_fillMode == pfWinding ? agg::fill_non_zero : agg::fill_even_odd);
    if (own)
        setCoverageTable(ras, m_antialiased);
    bool any = false;
    for (const auto &c : m_contours) {
        if (!fillable(c))
            continue;
        any = true;
        ras.move_to_d(fixedToDouble(c[0].x), fixedToDouble(c[0].y));
        for (std::size_t i = 1; i < c.size(); ++i)
            ras.line_to_d(fixedToDouble(c[i].x), fixedToDouble(c[i].y));
        ras.close_polygon();
    }
    if (!any || !ras.rewind_scanlines())
        return;
    agg::scanline_p8 sl;
    sl.reset(ras.min_x(), ras.max_x());
    const CombineMode mode = bitmap.combineMode();
    const bool opaqueBlend = mode == cmBlend && alphaOf(color) == 255;
    const int width = bitmap.width();
    while (ras.sweep_scanline(sl)) {
        const int y = sl.y();
        if (y < 0 || y >= bitmap.height())
            continue;
        Color32 *row = bitmap.scanLine(y);
        // A row's edges lie close to where the row above had them: asking now for the pixels
        // under this row's spans a few rows down hides the wait when those rows blend them.
        const Color32 *rowBelow = y + kPrefetchRows < bitmap.height() ? bitmap.scanLine(y + kPrefetchRows) : nullptr;
        auto span = sl.begin();
        for (unsigned n = sl.num_spans(); n > 0; --n, ++span) {
            int x = span->x;
            int len = span->len;
            if (rowBelow && x >= 0 && x < width)
                __builtin_prefetch(rowBelow + x, 1);
            if (len < 0) {
                len = -len;
                const int from = std::max(x, 0);
                const int to = std::min(x + len, width);
                if (to > from) {
                    if (*span->covers == 255 && alphaOf(color) == 255)
                        fillRun(row + from, to - from, color);
                    else
                        combineSolidSpan(color, *span->covers, row + from, to - from, mode);
                }
            } else {
                const int from = std::max(x, 0);
                const int to = std::min(x + len, width);
                if (to <= from)
                    continue;
                if (opaqueBlend) {
                    // Edge cells: short runs, so the rule is inlined here. Full coverage gives
                    // the colour itself, so no branch on it is needed (these covers are hard
                    // to guess).
                    const std::uint8_t *covers = span->covers + (from - x);
                    for (int i = from; i < to; ++i)
                        row[i] = blendOpaqueCovered(color, row[i], covers[i - from]);
                } else {
                    combineSpan(color, span->covers + (from - x), row + from, to - from, mode);
                }
            }
        }
    }
}

void Polygon32::fillCoverage(std::uint8_t *map, int width, int height) const
{
    if (!map || width <= 0 || height <= 0)
        return;
    std::unique_ptr<Rasterizer> own;
    if (estimatedCells(m_contours) > kCachedCellBudget)
        own = std::make_unique<Rasterizer>(kCellBlockLimit);
    Rasterizer &ras = own ? *own : cachedRasterizer(m_antialiased);
    ras.clip_box(0, 0, width, height);
    ras.filling_rule(m_fillMode == pfWinding ? agg::fill_non_zero : agg::fill_even_odd);
    if (own)
        setCoverageTable(ras, m_antialiased);
    bool any = false;
    for (const auto &c : m_contours) {
        if (!fillable(c))
            continue;
        any = true;
        ras.move_to_d(fixedToDouble(c[0].x), fixedToDouble(c[0].y));
        for (std::size_t i = 1; i < c.size(); ++i)
            ras.line_to_d(fixedToDouble(c[i].x), fixedToDouble(c[i].y));
        ras.close_polygon();
    }
    if (!any || !ras.rewind_scanlines())
        return;
    agg::scanline_p8 sl;
    sl.reset(ras.min_x(), ras.max_x());
    while (ras.sweep_scanline(sl)) {
        const int y = sl.y();
        if (y < 0 || y >= height)
            continue;
        std::uint8_t *row = map + std::int64_t(y) * width;
        auto span = sl.begin();
        for (unsigned n = sl.num_spans(); n > 0; --n, ++span) {
            const int x = span->x;
            const int len = span->len < 0 ? -span->len : span->len;
            const int from = std::max(x, 0);
            const int to = std::min(x + len, width);
            if (to <= from)
                continue;
            if (span->len < 0)
                std::memset(row + from, *span->covers, std::size_t(to - from));
            else
                std::memcpy(row + from, span->covers + (from - x), std::size_t(to - from));
        }
    }
}

void Polygon32::drawEdge(Bitmap32 &bitmap, Color32 color) const
{
    for (const auto &c : m_contours) {
        if (c.size() == 1) {
            if (m_closed)
                bitmap.combinePixelS(c[0].x >> 16, c[0].y >> 16, color);
            continue;
        }
        const std::size_t segments = m_closed ? c.size() : c.size() - 1;
        for (std::size_t i = 0; i < segments; ++i) {
            const FixedPoint a = c[i];
            const FixedPoint b = c[(i + 1) % c.size()];
            bitmap.lineFS(float(fixedToDouble(a.x)), float(fixedToDouble(a.y)), float(fixedToDouble(b.x)),
                          float(fixedToDouble(b.y)), color, m_closed || i + 1 < segments);
        }
    }
}

void Polygon32::drawEdgeStippled(Bitmap32 &bitmap) const
{
    for (const auto &c : m_contours) {
        if (c.size() == 1) {
            if (m_closed)
                bitmap.combinePixelS(c[0].x >> 16, c[0].y >> 16, bitmap.nextStippleColor());
            continue;
        }
        const std::size_t segments = m_closed ? c.size() : c.size() - 1;
        for (std::size_t i = 0; i < segments; ++i) {
            const FixedPoint a = c[i];
            const FixedPoint b = c[(i + 1) % c.size()];
            bitmap.lineFSP(float(fixedToDouble(a.x)), float(fixedToDouble(a.y)), float(fixedToDouble(b.x)),
                           float(fixedToDouble(b.y)), m_closed || i + 1 < segments);
        }
    }
}

Polygon32 Polygon32::outline() const
{
    Polygon32 result = *this;
    result.m_isOutline = true;
    result.m_fillMode = pfWinding;
    return result;
}

Polygon32 Polygon32::grow(std::int32_t delta, float edgeSharpness) const
{
    const double d = fixedToDouble(delta);
    Polygon32 result;
    if (m_isOutline) {
        if (d <= 0)
            return result;
        agg::path_storage path = toPath(m_contours, m_closed);
        agg::conv_stroke<agg::path_storage> stroke(path);
        stroke.width(2.0 * d);
        stroke.line_join(agg::miter_join);
        stroke.line_cap(agg::butt_cap);
        stroke.miter_limit(miterLimitFor(edgeSharpness));
        result = collect(stroke);
    } else {
        agg::path_storage path = toPath(m_contours, true);
        agg::conv_contour<agg::path_storage> contour(path);
        contour.width(2.0 * d); // the contour generator offsets by half its width
        contour.line_join(agg::miter_join);
        contour.miter_limit(miterLimitFor(edgeSharpness));
        contour.auto_detect_orientation(true);
        result = collect(contour);
    }
    result.m_antialiased = m_antialiased;
    result.m_closed = true;
    return result;
}

} // namespace vellora
