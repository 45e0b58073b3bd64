/*
 * Draws a bitmap through a transform by walking destination rows and sampling the source at each
 * pixel's inversely mapped position. The transform, source and destination must be set before
 * render, which maps the given source rectangle forward to find the rows and columns to visit.
 * Each row is then narrowed to the span that can meet ink, sampled into m_line and combined with
 * the destination. Under an affine transform, positions are a fixed-point start plus offsets
 * spread evenly along the row and shared by all sub-samples; otherwise every sample is mapped on
 * its own.
 */
#include "gfx/map_sampler.h"

#include "base/error.h"
#include "base/rounding.h"
#include "gfx/blend.h"
#include "gfx/map_sampler_kernels.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vellora {

namespace {

// Bilinear sample at a 24.8 position, the same rule as Bitmap32::pixelXS, kept inline
// here because it runs several times per destination pixel.
struct BilinearSource {
    // Borrowed from the bitmap, which must outlive this object and keep its pixels in place.
    const Color32 *bits;
    int width;
    std::int64_t maxX; // (width - 1) * 256
    std::int64_t maxY;
    Color32 outer;

    explicit BilinearSource(const Bitmap32 &b)
        : bits(b.bits()), width(b.width()), maxX(std::int64_t(b.width() - 1) * 256),
          maxY(std::int64_t(b.height() - 1) * 256), outer(b.outerColor())
    {
    }

    // Returns the red/blue and alpha/green lanes of the sample, 8 bits each in 16-bit lanes.
    inline void sample(std::int32_t fx, std::int32_t fy, std::uint32_t &rb, std::uint32_t &ag) const
    {
        Color32 c;
        // Strictly inside means fx >> 8 is at most width - 2, and likewise for rows, so the right
        // and lower neighbours read below exist. A bitmap one pixel wide or high has a limit of 0
        // and yields the outer colour everywhere.
        if (fx <= 0 || fy <= 0 || fx >= maxX || fy >= maxY) {
            c = outer;
        } else {
            // The row index is widened first so that the product with width cannot overflow 32
            // bits.
            const Color32 *p = bits + std::int64_t(fy >> 8) * width + (fx >> 8);
            const std::uint32_t wx = std::uint32_t(fx) & 0xFF;
            const std::uint32_t wy = std::uint32_t(fy) & 0xFF;
            const Color32 p00 = p[0], p01 = p[1], p10 = p[width], p11 = p[width + 1];
            // The two weights sum to 256, so a lane peaks at 255 * 256 = 65280 and never carries
            // into its neighbour. With wx = 64, channels 100 and 200 give (100 * 192 + 200 * 64)
            // >> 8 = 125.
            const std::uint32_t iwx = 256 - wx, iwy = 256 - wy;
            const std::uint32_t top_rb = (((p00 & 0x00FF00FFu) * iwx + (p01 & 0x00FF00FFu) * wx) >> 8) & 0x00FF00FFu;
            const std::uint32_t top_ag =
                ((((p00 >> 8) & 0x00FF00FFu) * iwx + ((p01 >> 8) & 0x00FF00FFu) * wx) >> 8) & 0x00FF00FFu;
            const std::uint32_t bot_rb = (((p10 & 0x00FF00FFu) * iwx + (p11 & 0x00FF00FFu) * wx) >> 8) & 0x00FF00FFu;
            const std::uint32_t bot_ag =
                ((((p10 >> 8) & 0x00FF00FFu) * iwx + ((p11 >> 8) & 0x00FF00FFu) * wx) >> 8) & 0x00FF00FFu;
            // The vertical step works on the already truncated horizontal results. sampleWide
            // truncates at the same two points, and changing either one alone would make their
            // pixels differ.
            rb = ((top_rb * iwy + bot_rb * wy) >> 8) & 0x00FF00FFu;
            ag = ((top_ag * iwy + bot_ag * wy) >> 8) & 0x00FF00FFu;
            return;
        }
        rb = c & 0x00FF00FFu;
        ag = (c >> 8) & 0x00FF00FFu;
    }

    inline Color32 sample(std::int32_t fx, std::int32_t fy) const
    {
        std::uint32_t rb, ag;
        sample(fx, fy, rb, ag);
        return rb | (ag << 8);
    }

#if defined(__SSE2__)
    // The same sample as four 16-bit channels (b, g, r, a) in the low half of a register;
    // the arithmetic per channel is the scalar one exactly (horizontal, then vertical).
    inline __m128i sampleWide(std::int32_t fx, std::int32_t fy) const
    {
        const __m128i zero = _mm_setzero_si128();
        if (fx <= 0 || fy <= 0 || fx >= maxX || fy >= maxY)
            return _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(outer)), zero);
        const Color32 *p = bits + std::int64_t(fy >> 8) * width + (fx >> 8);
        // Eight bytes are exactly the two neighbouring pixels, so this reads no further than the
        // scalar version does.
        const __m128i top = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(p));
        const __m128i bottom = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(p + width));
        const __m128i quad = _mm_unpacklo_epi32(top, bottom); // p00 p10 p01 p11
        const __m128i left = _mm_unpacklo_epi8(quad, zero);   // p00, p10
        const __m128i right = _mm_unpackhi_epi8(quad, zero);  // p01, p11
        const int wx = fx & 0xFF, wy = fy & 0xFF;
        // Sums up to 65280 overflow a signed 16-bit lane but fit an unsigned one, which is why the
        // shift has to be the logical one.
        const __m128i h = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(left, _mm_set1_epi16(short(256 - wx))),
                                                       _mm_mullo_epi16(right, _mm_set1_epi16(short(wx)))),
                                         8);
        // The upper half of h holds the blend of the lower source row; moving it down lines it up
        // with the upper row's channels.
        const __m128i lower = _mm_srli_si128(h, 8);
        return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(h, _mm_set1_epi16(short(256 - wy))),
                                            _mm_mullo_epi16(lower, _mm_set1_epi16(short(wy)))),
                              8);
    }

#endif
};

inline std::int32_t toFixed8(double v) { return roundEven32Saturated(256.0 * v); }

} // namespace

void Sampler::setTransform(const Transform &transform)
{
    // The forward transform is only pointed to, so it must stay alive until rendering is done. The
    // inverse is a private copy and does not follow later changes to the original.
    m_forward = &transform;
    m_inverse = transform.clone();
    m_inverse->invert();
}

MapSampler::MapSampler()
{
    // setOversampling compares against m_samples, so it needs a value first; 1 differs from 4,
    // which makes the call below really build the offsets.
    m_perAxis = 1;
    m_samples = 1;
    setOversampling(2);
}

void MapSampler::setOversampling(int n)
{
    // The limit of 6 is tied to the 36-entry start arrays in sampleLineSuper; raising it means
    // enlarging those too.
    if (n < 1 || n > 6)
        throw Error("Illegal oversampling value");
    if (n * n == m_samples)
        return;
    m_perAxis = n;
    m_samples = n * n;
    m_subOffsets.clear();
    // Offsets are measured from the pixel centre: n = 2 gives -0.25 and 0.25 on each axis. A
    // single sample sits at the centre and needs no table.
    if (m_samples > 1) {
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                m_subOffsets.push_back({float((i + 0.5) / n - 0.5), float((j + 0.5) / n - 0.5)});
    }
}

namespace {

// Below this many steps the spread has a closed form: rounding its 32.32 step up keeps every
// floor exact while i * m < 2^32.
constexpr int kClosedFormSteps = 65536;

// |total| over m steps as a whole part and a remainder, with the sign apart.
struct StepDivision {
    bool negative;
    // The absolute total equals q * m + r with 0 <= r < m.
    std::int64_t q, r;
};

StepDivision divideSteps(std::int32_t total, int m)
{
    const bool negative = total < 0;
    // -INT32_MIN does not fit; such a total only comes from a hostile transform anyway.
    const std::int64_t t = std::min<std::int64_t>(negative ? -std::int64_t(total) : std::int64_t(total), INT32_MAX);
    return {negative, t / m, t % m};
}

detail::OffsetSpread closedFormSpread(std::int32_t total, int m)
{
    const StepDivision d = divideSteps(total, m);
    // For a total of 1 over 3 steps the fraction is 1431655766, and three of them just pass 2^32,
    // so the last step reaches 1. Rounded down, they would stop at 2^32 - 1 and the last offset
    // would be 0.
    const std::uint64_t frac = ((std::uint64_t(d.r) << 32) + std::uint64_t(m) - 1) / std::uint64_t(m);
    return {(std::uint64_t(d.q) << 32) + frac, d.negative, nullptr};
}

} // namespace

void MapSampler::spreadOffsets(std::int32_t total, int m, std::int32_t *table)
{
    // The table needs room for m + 1 entries, running from 0 to the full total; with no steps only
    // this first entry is written.
    table[0] = 0;
    if (m <= 0)
        return;
    if (m < kClosedFormSteps) {
        const detail::OffsetSpread spread = closedFormSpread(total, m);
        for (int i = 1; i <= m; ++i)
            table[i] = spread.at(i);
        return;
    }
    const auto [negative, q, r] = divideSteps(total, m);
    // acc carries the remainder and stays below m between steps, so one subtraction is enough. A
    // total of 10 over 4 steps has q = 2 and r = 2 and gives 2, 5, 7, 10.
    std::int64_t acc = 0;
    std::int64_t value = 0;
    for (int i = 1; i <= m; ++i) {
        value += q;
        acc += r;
        if (acc >= m) {
            ++value;
            acc -= m;
        }
        // The sign goes on last, so a negative total mirrors the positive one: -10 over 4 steps
        // gives -2, -5, -7, -10.
        table[i] = std::int32_t(negative ? -value : value);
    }
}

detail::OffsetSpread MapSampler::spreadFor(std::int32_t total, int m, std::vector<std::int32_t> &table)
{
    if (m < kClosedFormSteps)
        return closedFormSpread(total, m);
    table.resize(std::size_t(m) + 1);
    spreadOffsets(total, m, table.data());
    // The spread points into the vector, so it is good only until that vector is next resized. X
    // and Y therefore need a table each.
    return {0, false, table.data()};
}

bool MapSampler::affineSteps(int x, int y, int count)
{
    // Offsets per pixel from one mapping of each row end; reused by every sub-sample.
    if (!m_inverse->isAffine() || count <= 1)
        return false;
    // The ends are the centres of the first and last pixels, count - 1 steps apart. If the source
    // advances 50 pixels over a row of 101, the total is 12800 and each step is 128, half a source
    // pixel.
    const DocPoint s = m_inverse->transformPoint({float(x + 0.5), float(y + 0.5)});
    const DocPoint e = m_inverse->transformPoint({float(x + count - 1 + 0.5), float(y + 0.5)});
    m_spreadX = spreadFor(roundEven32Saturated(256.0 * (double(e.x) - double(s.x))), count - 1, m_offX);
    m_spreadY = spreadFor(roundEven32Saturated(256.0 * (double(e.y) - double(s.y))), count - 1, m_offY);
    return true;
}

std::ptrdiff_t MapSampler::prefetchAhead() const
{
    // The source under the same pixel eight destination rows on: by then it is needed, and
    // the memory has had time to arrive.
    const auto *inverse = dynamic_cast<const AffineTransform *>(m_inverse.get());
    if (!inverse)
        return 0;
    const double dx = 8.0 * inverse->matrix().m21, dy = 8.0 * inverse->matrix().m22;
    // Written as a negated test so that NaN is turned away too; the bound also keeps the rounding
    // below in range.
    if (!(std::fabs(dx) < 65536.0 && std::fabs(dy) < 65536.0))
        return 0;
    // The result is a distance in pixels from the current source position; an unscaled, unrotated
    // transform gives eight source rows, 8 * width.
    return std::ptrdiff_t(std::lround(dy)) * m_source->width() + std::lround(dx);
}

void MapSampler::sampleLine(int x, int y, int count, int first, int last, Color32 *out)
{
    const BilinearSource src(*m_source);
    // The offsets span the whole row of count pixels, not just first to last, so narrowing the
    // span does not move any sample. Results land at out[i], counted from x.
    if (affineSteps(x, y, count)) {
        const DocPoint s = m_inverse->transformPoint({float(x + 0.5), float(y + 0.5)});
        const std::int32_t sx = toFixed8(s.x), sy = toFixed8(s.y);
        for (int i = first; i < last; ++i)
            out[i] = src.sample(sx + m_spreadX.at(i), sy + m_spreadY.at(i));
        return;
    }
    for (int i = first; i < last; ++i) {
        const DocPoint p = m_inverse->transformPoint({float(x + i + 0.5), float(y + 0.5)});
        out[i] = src.sample(toFixed8(p.x), toFixed8(p.y));
    }
}

void MapSampler::sampleLineSuper(int x, int y, int count, int first, int last, Color32 *out)
{
    const BilinearSource src(*m_source);
    const int n = m_samples;
    // Starting positions of every sub-sample for the row's first pixel.
    std::int32_t startX[36], startY[36];
    const bool affine = affineSteps(x, y, count);
    if (affine) {
        for (int k = 0; k < n; ++k) {
            const DocPoint o = m_subOffsets[std::size_t(k)];
            // Each sub-sample's start is mapped and rounded separately; an affine map moves them
            // all by the same amount per pixel, so the row's offsets then serve every one.
            const DocPoint s = m_inverse->transformPoint({float(x + 0.5 + o.x), float(y + 0.5 + o.y)});
            startX[k] = toFixed8(s.x);
            startY[k] = toFixed8(s.y);
        }
    }
    const detail::OffsetSpread &offX = m_spreadX;
    const detail::OffsetSpread &offY = m_spreadY;
    auto position = [&](int i, int k, std::int32_t &fx, std::int32_t &fy) {
        if (affine) {
            fx = startX[k] + offX.at(i);
            fy = startY[k] + offY.at(i);
        } else {
            const DocPoint o = m_subOffsets[std::size_t(k)];
            const DocPoint p = m_inverse->transformPoint({float(x + i + 0.5 + o.x), float(y + 0.5 + o.y)});
            fx = toFixed8(p.x);
            fy = toFixed8(p.y);
        }
    };
#if defined(__SSE2__)
    if (affine && n == 4) {
        // The hot case: 2 x 2 sub-samples. Runs of pixels whose sub-samples all lie strictly
        // inside go to the vector kernels; the rest check each sample against the edges.
        const __m128i zero = _mm_setzero_si128();
        // With the extremes of the four starts, one comparison per edge tells whether all four
        // sub-samples are inside.
        const std::int32_t minSX = std::min({startX[0], startX[1], startX[2], startX[3]});
        const std::int32_t maxSX = std::max({startX[0], startX[1], startX[2], startX[3]});
        const std::int32_t minSY = std::min({startY[0], startY[1], startY[2], startY[3]});
        const std::int32_t maxSY = std::max({startY[0], startY[1], startY[2], startY[3]});
        auto interior = [&](int i) {
            // 64-bit sums keep positions far outside the source from overflowing.
            const std::int64_t ox = offX.at(i), oy = offY.at(i);
            return ox + minSX > 0 && ox + maxSX < src.maxX && oy + minSY > 0 && oy + maxSY < src.maxY;
        };
        auto edgePixel = [&](int i) {
            const std::int32_t ox = offX.at(i), oy = offY.at(i);
            // Four channels add up to at most 1020, which fits 16 bits, and the shift by 2
            // truncates just as the division in the general loop does.
            __m128i sum = src.sampleWide(startX[0] + ox, startY[0] + oy);
            sum = _mm_add_epi16(sum, src.sampleWide(startX[1] + ox, startY[1] + oy));
            sum = _mm_add_epi16(sum, src.sampleWide(startX[2] + ox, startY[2] + oy));
            sum = _mm_add_epi16(sum, src.sampleWide(startX[3] + ox, startY[3] + oy));
            out[i] = Color32(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_srli_epi16(sum, 2), zero)));
        };
        // Both offset tables are monotonic, so the interior pixels form one run; find its
        // ends from the row's ends instead of testing every pixel.
        int runFrom = first, runTo = last;
        // The two loops close in from both ends. With pixels 0 to 9 and interior 3 to 7, the first
        // draws 0 to 2, the second 9 and 8, and the kernels get 3 up to 8. If nothing is interior,
        // the first loop draws the whole span and the second does nothing.
        while (runFrom < runTo && !interior(runFrom))
            edgePixel(runFrom++);
        while (runTo > runFrom && !interior(runTo - 1))
            edgePixel(--runTo);
        // Offset to the first interior pixel; null when no destination row was set, as a plain
        // sampling call has none.
        const Color32 *destination = m_destinationRow ? m_destinationRow + runFrom : nullptr;
        const detail::QuadRun run{src.bits, src.width, m_source->height(), startX,     startY,
                                  offX,     offY,      prefetchAhead(),    destination};
        if (runFrom < runTo)
            detail::sampleInteriorQuads(run, runFrom, runTo, out);
        return;
    }
#endif
    for (int i = first; i < last; ++i) {
        std::uint32_t sums[4] = {0, 0, 0, 0};
        for (int k = 0; k < n; ++k) {
            std::int32_t fx, fy;
            position(i, k, fx, fy);
            std::uint32_t rb, ag;
            src.sample(fx, fy, rb, ag);
            sums[0] += rb & 0xFFFF;
            sums[1] += rb >> 16;
            sums[2] += ag & 0xFFFF;
            sums[3] += ag >> 16;
        }
        // Division truncates, and alpha is averaged like the other channels, without weighting
        // colours by it. Even 36 samples add up to only 9180 per channel.
        const std::uint32_t b = sums[0] / std::uint32_t(n), r = sums[1] / std::uint32_t(n);
        const std::uint32_t g = sums[2] / std::uint32_t(n), a = sums[3] / std::uint32_t(n);
        out[i] = (a << 24) | (r << 16) | (g << 8) | b;
    }
}

const Color32 *MapSampler::scanline(int x, int y, int count)
{
    // With nothing to sample the caller gets the buffer as it stands, with no new pixels in it.
    if (count <= 0 || !m_source || !m_inverse)
        return m_line.data();
    if (m_line.size() < std::size_t(count))
        m_line.resize(std::size_t(count));
    if (m_samples == 1)
        sampleLine(x, y, count, 0, count, m_line.data());
    else
        sampleLineSuper(x, y, count, 0, count, m_line.data());
    // The pointer leads into the shared line buffer, so its contents last only until the next
    // scanline or render.
    return m_line.data();
}

InkExtent InkExtent::of(const Bitmap32 &bitmap)
{
    // With a transparent outer colour, a destination pixel whose sub-samples all land away
    // from ink samples alpha 0, and laying alpha 0 on a pixel leaves it as it was.
    const int w = bitmap.width(), h = bitmap.height();
    InkExtent ink;
    // A row without ink keeps first = 0 and last = -1; readers recognise it by last being less
    // than first.
    ink.first.assign(std::size_t(h), 0);
    ink.last.assign(std::size_t(h), -1);
    // Left and top start beyond the far edges so that the first inked row pulls them in.
    ink.left = w;
    ink.top = h;
    for (int y = 0; y < h; ++y) {
        const Color32 *row = bitmap.scanLine(y);
        int a = 0;
        while (a < w && (row[a] >> 24) == 0)
            ++a;
        if (a == w)
            continue;
        int b = w - 1;
        // No bounds check is needed: the pixel at a has ink, so the scan stops there at the
        // latest.
        while ((row[b] >> 24) == 0)
            --b;
        ink.first[std::size_t(y)] = a;
        ink.last[std::size_t(y)] = b;
        ink.left = std::min(ink.left, a);
        ink.top = std::min(ink.top, y);
        ink.right = std::max(ink.right, b);
        ink.bottom = y;
    }
    return ink;
}

bool MapSampler::reachableSpan(int x0, int y, int count, int &first, int &last) const
{
    // Pixels whose every sub-sample lands away from the source's ink take alpha 0 (the
    // outer colour or transparent pixels), which changes nothing, so rendering skips them.
    const auto *inverse = dynamic_cast<const AffineTransform *>(m_inverse.get());
    // False means no span could be worked out and the whole row must be drawn. An outer colour
    // with alpha would paint pixels beyond the ink, so nothing could be skipped.
    if (!inverse || alphaOf(m_source->outerColor()) != 0)
        return false;
    const InkExtent &ink = this->ink();
    if (ink.right < ink.left) {
        // True with an empty span tells the caller to skip the row.
        first = last = 0;
        return true;
    }
    const AffineTransform::Matrix &m = inverse->matrix();
    // Sub-samples lie within half a destination pixel of the centre; add rounding slack.
    const double margin = 2.0 + (std::fabs(m.m11) + std::fabs(m.m21) + std::fabs(m.m12) + std::fabs(m.m22));
    const double cy = y + 0.5;
    double lo = 0, hi = count - 1;
    auto limit = [&](double base, double step, double minPos, double maxPos) {
        // base + step * i must stay within [minPos - margin, maxPos + margin].
        const double a = minPos - margin - base, b = maxPos + margin - base;
        // The source coordinate does not change along the row, so this axis either rules out every
        // pixel or none.
        if (step == 0) {
            if (a > 0 || b < 0)
                hi = -1;
            return;
        }
        // A negative step, as in a mirrored image, yields the ends in reverse. For base 0.5, step
        // 1, margin 4 and ink from 20 to 29 the ends are 15.5 and 32.5, which widen to pixels 14
        // to 34.
        double t0 = a / step, t1 = b / step;
        if (t0 > t1)
            std::swap(t0, t1);
        lo = std::max(lo, std::floor(t0) - 1);
        hi = std::min(hi, std::ceil(t1) + 1);
    };
    const double cx = x0 + 0.5;
    double inkLeft = ink.left, inkRight = ink.right;
    if (m.m12 == 0) {
        // The row meets only a few source rows: their own ink bounds the span.
        const double sy = m.m22 * cy + m.dy;
        // Clamping to the inked rows also keeps r a valid index into the per-row arrays.
        const std::int64_t r0 = std::max<std::int64_t>(ink.top, std::int64_t(std::floor(sy - margin)));
        const std::int64_t r1 = std::min<std::int64_t>(ink.bottom, std::int64_t(std::ceil(sy + margin)));
        // The bounds start crossed, so if none of these rows has ink, b stays below a.
        int a = ink.right + 1, b = ink.left - 1;
        for (std::int64_t r = r0; r <= r1; ++r)
            if (ink.last[std::size_t(r)] >= ink.first[std::size_t(r)]) {
                a = std::min(a, ink.first[std::size_t(r)]);
                b = std::max(b, ink.last[std::size_t(r)]);
            }
        if (b < a) {
            first = last = 0;
            return true;
        }
        inkLeft = a;
        inkRight = b;
    }
    // Both limits cut the same lo and hi, leaving the pixels that pass on the x axis and on the y
    // axis.
    limit(m.m11 * cx + m.m21 * cy + m.dx, m.m11, inkLeft, inkRight);
    limit(m.m12 * cx + m.m22 * cy + m.dy, m.m12, ink.top, ink.bottom);
    if (!(hi >= lo)) {
        first = last = 0;
        return true;
    }
    // lo and hi are inclusive and already held within 0 to count - 1; the caller gets a half-open
    // range.
    first = int(lo);
    last = int(hi) + 1;
    return true;
}

void MapSampler::render(float left, float top, float right, float bottom)
{
    if (!m_destination || !m_source || !m_forward || !m_inverse || m_destination->isEmpty() || m_source->isEmpty())
        return;
    // A singular matrix has no inverse to sample through, so nothing is drawn.
    if (auto affine = dynamic_cast<const AffineTransform *>(m_forward); affine && !affine->isInvertible())
        return;
    DocPoint corners[4] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    // All four corners are mapped, since under rotation or skew any of them may become an extreme.
    m_forward->transformPoints(corners, 4);
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const DocPoint &p : corners) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            return;
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    // Converting a double beyond the integer range is undefined, so huge coordinates are clamped
    // first; non-finite ones have already returned above.
    const auto clampToInt = [](double v) { return std::int64_t(std::clamp(v, -1e9, 1e9)); };
    std::int64_t x0 = clampToInt(std::floor(minX));
    std::int64_t x1 = clampToInt(std::ceil(maxX));
    std::int64_t y0 = clampToInt(std::floor(minY));
    std::int64_t y1 = clampToInt(std::ceil(maxY));
    if (x0 <= 0)
        x0 = 0;
    if (y0 <= 0)
        y0 = 0;
    x1 = std::min<std::int64_t>(x1, m_destination->width() - 1);
    y1 = std::min<std::int64_t>(y1, m_destination->height() - 1);
    if (y1 < y0 || x1 < x0)
        return;
    // Both ends are inclusive: x from 3.2 to 7.5 becomes columns 3 to 8, a count of 6.
    const int count = int(x1 - x0 + 1);
    const std::uint32_t master = m_source->masterAlpha();
    const CombineMode mode = m_source->combineMode();
    if (m_line.size() < std::size_t(count))
        m_line.resize(std::size_t(count));
    // These are the conditions under which reachableSpan consults the ink, so the extent is
    // settled here once, before the first row asks for it.
    if (alphaOf(m_source->outerColor()) == 0 && dynamic_cast<const AffineTransform *>(m_inverse.get())) {
        // Ink found ahead for another raster (of another height) is not this one's.
        if (m_givenInk && m_givenInk->first.size() != std::size_t(m_source->height()))
            m_givenInk = nullptr;
        if (!m_givenInk)
            m_foundInk = InkExtent::of(*m_source);
        if (ink().right < ink().left)
            return; // nothing but transparency to lay down
    }
    for (std::int64_t y = y0; y <= y1; ++y) {
        int first = 0, last = count;
        if (!reachableSpan(int(x0), int(y), count, first, last)) {
            first = 0;
            last = count;
        }
        if (last <= first)
            continue;
        // target starts at column x0, as m_line does, so one index serves both.
        Color32 *target = m_destination->scanLine(int(y)) + x0;
        if (m_samples == 1) {
            sampleLine(int(x0), int(y), count, first, last, m_line.data());
        } else {
            m_destinationRow = target;
            sampleLineSuper(int(x0), int(y), count, first, last, m_line.data());
            // Cleared at once so that a later scanline call does not hand this row to the kernels.
            m_destinationRow = nullptr;
        }
        // Only the sampled span is combined; the rest of m_line may still hold pixels from earlier
        // rows.
        combineLine(m_line.data() + first, target + first, last - first, master, mode);
    }
}

} // namespace vellora
