/*
 * Draws a source bitmap through a transform by working backwards from the destination. render maps
 * the requested rectangle forward to find the rows and columns it can touch, then takes one row at
 * a time from scanline and combines it into the destination. scanline maps pixel centres through
 * the inverse and reads the source bilinearly, once per pixel or averaged over an n by n grid.
 * Affine rows step through shared offset tables, while other maps transform each sample.
 * setTransform has to come first, and the rows all pass through one reused line buffer.
 */
#include "shapes/map_sampler.h"

#include "core/error.h"
#include "core/rounding.h"
#include "gfx/blend.h"

#include <algorithm>
#include <cmath>

namespace vellora {

namespace {

// Bilinear sample at a 24.8 position, the same rule as Bitmap32::pixelXS, kept inline
// here because it runs several times per destination pixel.
struct BilinearSource {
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
        // The bounds are strict because the blend also reads the pixel to the right and the row
        // below: at fx = maxX - 1 the column is width - 2, so p[1] is still the last one. A source
        // one pixel wide or high has a maximum of 0 and yields only the outer colour.
        if (fx <= 0 || fy <= 0 || fx >= maxX || fy >= maxY) {
            c = outer;
        } else {
            const Color32 *p = bits + std::int64_t(fy >> 8) * width + (fx >> 8);
            // The low 8 bits are the blend weight: fx = 640 is position 2.5, so column 2 with wx =
            // 128 and iwx = 128. The weights add up to 256, so a lane reaches at most 255 * 256 =
            // 65280 and cannot carry into its neighbour.
            const std::uint32_t wx = std::uint32_t(fx) & 0xFF;
            const std::uint32_t wy = std::uint32_t(fy) & 0xFF;
            const Color32 p00 = p[0], p01 = p[1], p10 = p[width], p11 = p[width + 1];
            const std::uint32_t iwx = 256 - wx, iwy = 256 - wy;
            const std::uint32_t top_rb = (((p00 & 0x00FF00FFu) * iwx + (p01 & 0x00FF00FFu) * wx) >> 8) & 0x00FF00FFu;
            const std::uint32_t top_ag =
                ((((p00 >> 8) & 0x00FF00FFu) * iwx + ((p01 >> 8) & 0x00FF00FFu) * wx) >> 8) & 0x00FF00FFu;
            const std::uint32_t bot_rb = (((p10 & 0x00FF00FFu) * iwx + (p11 & 0x00FF00FFu) * wx) >> 8) & 0x00FF00FFu;
            const std::uint32_t bot_ag =
                ((((p10 >> 8) & 0x00FF00FFu) * iwx + ((p11 >> 8) & 0x00FF00FFu) * wx) >> 8) & 0x00FF00FFu;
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
};

inline std::int32_t toFixed8(double v) { return roundEven32Saturated(256.0 * v); }

} // namespace

void Sampler::setTransform(const Transform &transform)
{
    // Only the address is kept, so the transform must outlive its use by render. The inverse is a
    // separate copy: after changing the transform, set it again or the two disagree.
    m_forward = &transform;
    m_inverse = transform.clone();
    m_inverse->invert();
}

MapSampler::MapSampler()
{
    // Starting from one sample keeps the call below from returning early, so the offset table gets
    // filled.
    m_perAxis = 1;
    m_samples = 1;
    setOversampling(2);
}

void MapSampler::setOversampling(int n)
{
    // The upper limit is tied to the 36-entry start arrays in sampleLineSuper, which hold 6 * 6
    // sub-samples.
    if (n < 1 || n > 6)
        throw Error("Illegal oversampling value");
    if (n * n == m_samples)
        return;
    m_perAxis = n;
    m_samples = n * n;
    m_subOffsets.clear();
    if (m_samples > 1) {
        // Offsets run from the pixel centre to the centre of each grid cell; n = 2 gives -0.25 and
        // 0.25 on both axes.
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                m_subOffsets.push_back({float((i + 0.5) / n - 0.5), float((j + 0.5) / n - 0.5)});
    }
}

// Fills table[0..m] with total * i / m, cut towards zero, using only additions in the loop. The
// remainder is carried in acc, so the error never builds up and table[m] is exactly total. For
// total = 10 and m = 4, q and r are both 2 and the table is 0, 2, 5, 7, 10. The table needs m + 1
// entries.
void MapSampler::spreadOffsets(std::int32_t total, int m, std::int32_t *table)
{
    table[0] = 0;
    if (m <= 0)
        return;
    const bool negative = total < 0;
    // Widened before negating, since the magnitude of the smallest 32-bit value does not fit in 32
    // bits.
    const std::int64_t t = negative ? -std::int64_t(total) : std::int64_t(total);
    const std::int64_t q = t / m;
    const std::int64_t r = t - q * m;
    std::int64_t acc = 0;
    std::int64_t value = 0;
    for (int i = 1; i <= m; ++i) {
        value += q;
        acc += r;
        if (acc >= m) {
            ++value;
            acc -= m;
        }
        table[i] = std::int32_t(negative ? -value : value);
    }
}

// Returns false when the map is not affine or the row has a single pixel; the callers then map
// each sample themselves. An affine map moves by the same amount per pixel wherever the row
// starts, which is why one pair of tables serves shifted sub-samples too.
bool MapSampler::affineSteps(int x, int y, int count)
{
    // Offsets per pixel from one mapping of each row end; reused by every sub-sample.
    if (!m_inverse->isAffine() || count <= 1)
        return false;
    const DocPoint s = m_inverse->transformPoint({float(x + 0.5), float(y + 0.5)});
    const DocPoint e = m_inverse->transformPoint({float(x + count - 1 + 0.5), float(y + 0.5)});
    // The tables only grow, so entries from count onwards may be left over from a longer row.
    if (m_offX.size() < std::size_t(count))
        m_offX.resize(std::size_t(count));
    if (m_offY.size() < std::size_t(count))
        m_offY.resize(std::size_t(count));
    spreadOffsets(roundEven32Saturated(256.0 * (double(e.x) - double(s.x))), count - 1, m_offX.data());
    spreadOffsets(roundEven32Saturated(256.0 * (double(e.y) - double(s.y))), count - 1, m_offY.data());
    return true;
}

void MapSampler::sampleLine(int x, int y, int count, Color32 *out)
{
    const BilinearSource src(*m_source);
    if (affineSteps(x, y, count)) {
        const DocPoint s = m_inverse->transformPoint({float(x + 0.5), float(y + 0.5)});
        const std::int32_t sx = toFixed8(s.x), sy = toFixed8(s.y);
        for (int i = 0; i < count; ++i)
            out[i] = src.sample(sx + m_offX[std::size_t(i)], sy + m_offY[std::size_t(i)]);
        return;
    }
    for (int i = 0; i < count; ++i) {
        const DocPoint p = m_inverse->transformPoint({float(x + i + 0.5), float(y + 0.5)});
        out[i] = src.sample(toFixed8(p.x), toFixed8(p.y));
    }
}

// Averages m_samples bilinear reads per pixel. In the affine case just the start of each
// sub-sample is transformed, and the rest of the row adds the shared offsets to it.
void MapSampler::sampleLineSuper(int x, int y, int count, Color32 *out)
{
    const BilinearSource src(*m_source);
    const int n = m_samples;
    // Starting positions of every sub-sample for the row's first pixel.
    std::int32_t startX[36], startY[36];
    const bool affine = affineSteps(x, y, count);
    if (affine) {
        for (int k = 0; k < n; ++k) {
            const DocPoint o = m_subOffsets[std::size_t(k)];
            const DocPoint s = m_inverse->transformPoint({float(x + 0.5 + o.x), float(y + 0.5 + o.y)});
            startX[k] = toFixed8(s.x);
            startY[k] = toFixed8(s.y);
        }
    }
    const bool byFour = n == 4;
    for (int i = 0; i < count; ++i) {
        std::uint32_t sumRB = 0, sumAG = 0;
        std::uint32_t sums[4] = {0, 0, 0, 0};
        for (int k = 0; k < n; ++k) {
            std::int32_t fx, fy;
            if (affine) {
                fx = startX[k] + m_offX[std::size_t(i)];
                fy = startY[k] + m_offY[std::size_t(i)];
            } else {
                const DocPoint o = m_subOffsets[std::size_t(k)];
                const DocPoint p = m_inverse->transformPoint({float(x + i + 0.5 + o.x), float(y + 0.5 + o.y)});
                fx = toFixed8(p.x);
                fy = toFixed8(p.y);
            }
            std::uint32_t rb, ag;
            src.sample(fx, fy, rb, ag);
            if (byFour) {
                // Four 8-bit values summed fit the 16-bit lanes.
                sumRB += rb;
                sumAG += ag;
            } else {
                sums[0] += rb & 0xFFFF;
                sums[1] += rb >> 16;
                sums[2] += ag & 0xFFFF;
                sums[3] += ag >> 16;
            }
        }
        if (byFour) {
            // The shift drops the low two bits of the upper lane into the top of the lower one,
            // and the mask clears them. The average is cut, not rounded: a sum of 1019 gives 254.
            out[i] = ((sumRB >> 2) & 0x00FF00FFu) | (((sumAG >> 2) & 0x00FF00FFu) << 8);
        } else {
            const std::uint32_t b = sums[0] / std::uint32_t(n), r = sums[1] / std::uint32_t(n);
            const std::uint32_t g = sums[2] / std::uint32_t(n), a = sums[3] / std::uint32_t(n);
            out[i] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
}

// The returned pointer refers to the shared line buffer and holds good until the next call. With
// no pixels asked for, or no source or transform set, the buffer is returned as it stands.
const Color32 *MapSampler::scanline(int x, int y, int count)
{
    if (count <= 0 || !m_source || !m_inverse)
        return m_line.data();
    if (m_line.size() < std::size_t(count))
        m_line.resize(std::size_t(count));
    if (m_samples == 1)
        sampleLine(x, y, count, m_line.data());
    else
        sampleLineSuper(x, y, count, m_line.data());
    return m_line.data();
}

void MapSampler::render(float left, float top, float right, float bottom)
{
    if (!m_destination || !m_source || !m_forward || !m_inverse || m_destination->isEmpty() || m_source->isEmpty())
        return;
    if (auto affine = dynamic_cast<const AffineTransform *>(m_forward); affine && !affine->isInvertible())
        return;
    DocPoint corners[4] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    m_forward->transformPoints(corners, 4);
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const DocPoint &p : corners) {
        // NaN would slip through the min and max comparisons, and an infinite corner gives no
        // usable box.
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            return;
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    // Converting a double outside the integer range is undefined, so far-off corners are limited
    // first.
    const auto clampToInt = [](double v) { return std::int64_t(std::clamp(v, -1e9, 1e9)); };
    // The box includes both its ends: corners from 2.3 to 7.6 give columns 2 to 8. Pixels inside
    // the box but outside a turned rectangle are sampled as well.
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
    // A box wholly outside the destination ends up reversed after clipping, for example x0 = 0
    // with x1 = -5.
    if (y1 < y0 || x1 < x0)
        return;
    const int count = int(x1 - x0 + 1);
    const std::uint32_t master = m_source->masterAlpha();
    const CombineMode mode = m_source->combineMode();
    for (std::int64_t y = y0; y <= y1; ++y) {
        const Color32 *line = scanline(int(x0), int(y), count);
        // Entry 0 of the line belongs to column x0, so the destination pointer is moved by the
        // same amount.
        combineLine(line, m_destination->scanLine(int(y)) + x0, count, master, mode);
    }
}

} // namespace vellora
