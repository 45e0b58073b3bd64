/*
 * Manages a packed block of 32-bit pixels, its own or borrowed, and draws on it and from it.
 * Pixels are reached through m_bits; m_storage is set only when the block belongs to the bitmap,
 * and allocate and the moves change the two together. Drawing clips to the bounds first, then
 * leaves the colour arithmetic to the combine functions. fillRectT and the lines obey the combine
 * mode of the bitmap drawn on, while drawTo obeys the modes and master alpha of the bitmap drawn
 * from. Stippled lines also advance the stipple counter, which is kept from one line to the next.
 */
#include "gfx/bitmap32.h"

#include "base/error.h"
#include "gfx/blend.h"
#include "gfx/resample.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include <sys/mman.h>

namespace vellora {

Bitmap32::Bitmap32(int width, int height) { setSize(width, height); }

Bitmap32::Bitmap32(int width, int height, Color32 fill)
{
    // allocate leaves the pixels unwritten, so the clear has to follow it.
    allocate(width, height);
    clear(fill);
}

Bitmap32::Bitmap32(const Bitmap32 &other)
    : m_masterAlpha(other.m_masterAlpha), m_outerColor(other.m_outerColor), m_combineMode(other.m_combineMode),
      m_drawMode(other.m_drawMode), m_stretchFilter(other.m_stretchFilter), m_stipple(other.m_stipple),
      m_stippleStep(other.m_stippleStep), m_stippleCounter(other.m_stippleCounter)
{
    // The copy gets memory of its own even when other is a view, so it may outlive the memory that
    // view refers to.
    allocate(other.m_width, other.m_height);
    if (m_bits)
        std::memcpy(m_bits, other.m_bits, sizeof(Color32) * std::size_t(m_width) * std::size_t(m_height));
}

Bitmap32 &Bitmap32::operator=(const Bitmap32 &other)
{
    if (this != &other) {
        // The copy is complete before anything here changes: if its allocation throws, the old
        // pixels and settings remain, and other may even be a view of this bitmap's own memory.
        Bitmap32 copy(other);
        *this = std::move(copy);
    }
    return *this;
}

Bitmap32::Bitmap32(Bitmap32 &&other) noexcept { *this = std::move(other); }

Bitmap32 &Bitmap32::operator=(Bitmap32 &&other) noexcept
{
    if (this == &other)
        return *this;
    // Moving the owner does not move the pixels, so the pointer taken over next still fits. A view
    // has no storage, and only its borrowed pointer passes on.
    m_storage = std::move(other.m_storage);
    // Pointer and size are emptied together, which leaves other a valid empty bitmap that can be
    // resized and used again.
    m_bits = std::exchange(other.m_bits, nullptr);
    m_width = std::exchange(other.m_width, 0);
    m_height = std::exchange(other.m_height, 0);
    m_masterAlpha = other.m_masterAlpha;
    m_outerColor = other.m_outerColor;
    m_combineMode = other.m_combineMode;
    m_drawMode = other.m_drawMode;
    m_stretchFilter = other.m_stretchFilter;
    m_stipple = std::move(other.m_stipple);
    m_stippleStep = other.m_stippleStep;
    m_stippleCounter = other.m_stippleCounter;
    return *this;
}

Bitmap32 Bitmap32::view(Color32 *bits, int width, int height)
{
    if (width < 0 || height < 0 || (width > 0 && height > 0 && !bits))
        throw Error("Invalid bitmap view");
    Bitmap32 b;
    // One zero dimension makes both zero, so 10 by 0 becomes 0 by 0 and a null m_bits goes with an
    // empty size. m_storage stays null, so the destructor frees nothing.
    b.m_bits = (width > 0 && height > 0) ? bits : nullptr;
    b.m_width = b.m_bits ? width : 0;
    b.m_height = b.m_bits ? height : 0;
    return b;
}

namespace {

// Page and effect rasters at print resolutions are tens of megabytes. Backed by huge pages
// they are faulted in a few hundred times fewer, which on a virtual machine is most of
// the cost of drawing into fresh memory. From half a huge page up (a view's page, a shape
// cached at 600 dpi) the rounding costs at most as much memory again.
constexpr std::size_t kHugePage = std::size_t(2) << 20;
constexpr std::size_t kHugePageFrom = kHugePage / 2;

Color32 *allocatePixels(std::size_t count)
{
    const std::size_t bytes = count * sizeof(Color32);
    void *p = nullptr;
    if (bytes >= kHugePageFrom) {
        // aligned_alloc wants a multiple of the alignment: 1000 by 1000 pixels are 4,000,000 bytes
        // and take two huge pages, 4,194,304 bytes.
        const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
        p = std::aligned_alloc(kHugePage, rounded);
        if (p)
            madvise(p, rounded, MADV_HUGEPAGE); // advice only: a refusal changes nothing
    } else {
        p = std::malloc(bytes);
    }
    // allocate returns early for empty sizes, so count is at least 1 and null here means that
    // memory ran out.
    if (!p)
        throw std::bad_alloc();
    return static_cast<Color32 *>(p);
}

} // namespace

// free releases blocks from both malloc and aligned_alloc, so the deleter need not know which
// branch made the block.
void Bitmap32::PixelFree::operator()(Color32 *pixels) const noexcept { std::free(pixels); }

void Bitmap32::allocate(int width, int height)
{
    // The product is taken in 64 bits because 65536 by 65536 would not fit in 32. Checking before
    // the release below leaves the bitmap as it was when a size is refused.
    if (width < 0 || height < 0 || std::int64_t(width) * height > kMaxPixels)
        throw Error("Bitmap size out of range");
    // The old block goes before the new one is requested, so the two never take memory at once. If
    // the request throws, the bitmap is left consistently empty.
    m_storage.reset();
    m_bits = nullptr;
    m_width = m_height = 0;
    if (width == 0 || height == 0)
        return;
    m_storage.reset(allocatePixels(std::size_t(width) * std::size_t(height)));
    m_bits = m_storage.get();
    m_width = width;
    m_height = height;
}

void Bitmap32::setSize(int width, int height)
{
    setSizeUncleared(width, height);
    // Needed even when the size did not change, since the block is then kept with its old pixels.
    clear(kTransparent32);
}

void Bitmap32::setSizeUncleared(int width, int height)
{
    // A view is given memory of its own even at the same size, and its pixels are not carried
    // over.
    if (width != m_width || height != m_height || !ownsMemory())
        allocate(width, height);
}

Color32 Bitmap32::pixelS(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return m_outerColor;
    return pixel(x, y);
}

void Bitmap32::setPixelS(int x, int y, Color32 c)
{
    if (x >= 0 && y >= 0 && x < m_width && y < m_height)
        setPixel(x, y, c);
}

void Bitmap32::combinePixelS(int x, int y, Color32 c)
{
    if (x >= 0 && y >= 0 && x < m_width && y < m_height) {
        Color32 &p = scanLine(y)[x];
        p = combinePixel(c, p, 255, m_combineMode);
    }
}

void Bitmap32::combinePixelCoverS(int x, int y, Color32 c, std::uint32_t cover)
{
    // A span of one pixel shares the coverage scaling of longer fills; cover 0 leaves the pixel
    // alone.
    if (x >= 0 && y >= 0 && x < m_width && y < m_height)
        combineSolidSpan(c, cover, scanLine(y) + x, 1, m_combineMode);
}

void Bitmap32::clear(Color32 c)
{
    if (m_bits)
        std::fill_n(m_bits, std::size_t(m_width) * std::size_t(m_height), c);
}

void Bitmap32::fillRect(const PixelRect &r, Color32 c)
{
    const PixelRect clip = r.intersected(boundsRect());
    if (clip.isEmpty())
        return;
    for (int y = clip.top; y < clip.bottom; ++y)
        std::fill_n(scanLine(y) + clip.left, clip.width(), c);
}

void Bitmap32::fillRectT(const PixelRect &r, Color32 c)
{
    const PixelRect clip = r.intersected(boundsRect());
    if (clip.isEmpty())
        return;
    // Cover 255 leaves the colour's own alpha as the only weight.
    for (int y = clip.top; y < clip.bottom; ++y)
        combineSolidSpan(c, 255, scanLine(y) + clip.left, clip.width(), m_combineMode);
}

Color32 Bitmap32::pixelXS(std::int32_t fx, std::int32_t fy) const
{
    // Strict bounds: a position on the first or last row or column is treated as outside.
    if (fx <= 0 || fy <= 0 || std::int64_t(fx) >= std::int64_t(m_width - 1) * 256 ||
        std::int64_t(fy) >= std::int64_t(m_height - 1) * 256)
        return m_outerColor;
    // The test above keeps x at or below m_width - 2 and y at or below m_height - 2, so the right
    // and lower neighbours exist. In a bitmap 4 wide, fx stays below 768; 384 gives column 1 and
    // weight 128, halfway to column 2.
    const int x = fx >> 8;
    const int y = fy >> 8;
    const std::uint32_t wx = std::uint32_t(fx) & 0xFF;
    const std::uint32_t wy = std::uint32_t(fy) & 0xFF;
    const Color32 *row = scanLine(y) + x;
    const Color32 *next = row + m_width;
    // Two channels at a time in 16-bit lanes.
    auto lerp = [](Color32 a, Color32 b, std::uint32_t w) -> Color32 {
        // The weights add up to 256, so a lane reaches at most 255 * 256 = 65280 and cannot carry
        // into its neighbour.
        const std::uint32_t rb = ((a & 0x00FF00FFu) * (256 - w) + (b & 0x00FF00FFu) * w) >> 8;
        const std::uint32_t ag = (((a >> 8) & 0x00FF00FFu) * (256 - w) + ((b >> 8) & 0x00FF00FFu) * w) >> 8;
        return (rb & 0x00FF00FFu) | ((ag & 0x00FF00FFu) << 8);
    };
    return lerp(lerp(row[0], row[1], wx), lerp(next[0], next[1], wx), wy);
}

void Bitmap32::setStipple(std::vector<Color32> pattern)
{
    m_stipple = std::move(pattern);
    m_stippleCounter = 0;
}

Color32 Bitmap32::nextStippleColor()
{
    const int n = int(m_stipple.size());
    if (n == 0)
        return kTransparent32;
    float counter = std::fmod(m_stippleCounter, float(n));
    // fmod keeps the sign of the counter, so a negative one is moved up by one pattern length.
    if (counter < 0)
        counter += float(n);
    // Adding n to a tiny negative counter can round to exactly n. The last entry is then taken
    // with a fraction of 255, which yields the first entry, just as a counter of 0 would.
    const int i = std::min(int(counter), n - 1);
    const std::uint32_t frac = std::uint32_t((counter - float(i)) * 255.0f + 0.5f);
    // The last entry runs into the first: with 4 entries and a counter of 3.5, entry 0 gets weight
    // 128 and entry 3 gets 127.
    const Color32 c = mixPixel(m_stipple[(i + 1) % n], m_stipple[i], std::min<std::uint32_t>(frac, 255));
    // Storing the wrapped value keeps the counter small, so a float does not lose its fraction
    // over long lines.
    m_stippleCounter = counter + m_stippleStep;
    return c;
}

void Bitmap32::drawTo(Bitmap32 &dst, int x, int y) const
{
    if (isEmpty() || dst.isEmpty())
        return;
    const PixelRect target = PixelRect{x, y, x + m_width, y + m_height}.intersected(dst.boundsRect());
    if (target.isEmpty())
        return;
    for (int row = target.top; row < target.bottom; ++row) {
        // Subtracting the offset turns clipped destination coordinates back into source ones: at x
        // = -3 the first column read is 3.
        const Color32 *s = scanLine(row - y) + (target.left - x);
        Color32 *d = dst.scanLine(row) + target.left;
        if (m_drawMode == dmOpaque)
            std::memcpy(d, s, sizeof(Color32) * std::size_t(target.width()));
        else
            combineLine(s, d, target.width(), m_masterAlpha, m_combineMode);
    }
}

void Bitmap32::drawTo(Bitmap32 &dst, const PixelRect &dstRect, const PixelRect &srcRect) const
{
    if (dstRect.width() == srcRect.width() && dstRect.height() == srcRect.height()) {
        // Same size: a plain block transfer of the clipped source area.
        const PixelRect src = srcRect.intersected(boundsRect());
        if (src.isEmpty())
            return;
        // The offset comes from the unclipped rectangles, so cutting the source does not shift the
        // picture. A source from -5 to 5 drawn to 100 to 110 has offset 105, and source column 0
        // lands on column 105.
        const int ox = dstRect.left - srcRect.left;
        const int oy = dstRect.top - srcRect.top;
        const PixelRect target =
            PixelRect{src.left + ox, src.top + oy, src.right + ox, src.bottom + oy}.intersected(dst.boundsRect());
        for (int row = target.top; row < target.bottom; ++row) {
            const Color32 *s = scanLine(row - oy) + (target.left - ox);
            Color32 *d = dst.scanLine(row) + target.left;
            if (m_drawMode == dmOpaque)
                std::memcpy(d, s, sizeof(Color32) * std::size_t(target.width()));
            else
                combineLine(s, d, target.width(), m_masterAlpha, m_combineMode);
        }
        return;
    }
    stretchTransfer(dst, dstRect, dst.boundsRect(), *this, srcRect, m_stretchFilter, m_drawMode, m_combineMode,
                    m_masterAlpha);
}

namespace {

// Wu's antialiased line: along the major axis every step lights the two pixels that
// straddle the exact line, weighted by distance. The colour comes from a callback so the
// plain and stippled lines share the walk; skip(n) tells the callback that n steps lay
// outside the bitmap, so a stipple keeps its phase when a line is clipped.
template <typename ColorAt, typename Skip>
void wuLine(Bitmap32 &bmp, float x1, float y1, float x2, float y2, bool skipLast, ColorAt colorAt, Skip skip)
{
    if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2) || bmp.isEmpty())
        return;
    // Pixel centres sit at +0.5; shift so integer coordinates address centres.
    const double ax = double(x1) - 0.5, ay = double(y1) - 0.5;
    const double dx = double(x2) - double(x1), dy = double(y2) - double(y1);
    const bool steep = std::fabs(dy) > std::fabs(dx);
    const double major = steep ? std::fabs(dy) : std::fabs(dx);
    std::int64_t steps = std::llround(major);
    // Both ends count, so a length of 10 lights 11 steps, or 10 with skipLast. A line that rounds
    // to length 0 still gets one step.
    if (!skipLast || steps == 0)
        ++steps;
    const double sx = major > 0 ? dx / major : 0.0;
    const double sy = major > 0 ? dy / major : 0.0;
    // Only the steps whose position lies within a pixel of the bitmap can light anything.
    double lo = 0, hi = double(steps - 1);
    // Solves p + s * i for the steps i at which this axis stays in range and narrows lo and hi to
    // them; a negative s swaps the two limits.
    auto clipAxis = [&](double p, double s, double maxp) {
        const double minp = -2.0;
        if (s == 0) {
            // This coordinate never changes, so the line is either rejected whole, as hi falls
            // below lo, or not limited by this axis.
            if (p < minp || p > maxp)
                hi = -1;
            return;
        }
        double t0 = (minp - p) / s, t1 = (maxp - p) / s;
        if (t0 > t1)
            std::swap(t0, t1);
        lo = std::max(lo, t0);
        hi = std::min(hi, t1);
    };
    clipAxis(ax, sx, double(bmp.width()) + 1.0);
    clipAxis(ay, sy, double(bmp.height()) + 1.0);
    if (hi < lo)
        return;
    // Rounding outwards keeps steps that are partly in range. The clipping bounds the walk for
    // lines reaching far outside and keeps the positions small enough to convert to int.
    const std::int64_t first = std::max<std::int64_t>(0, std::int64_t(std::floor(lo)));
    const std::int64_t last = std::min<std::int64_t>(steps - 1, std::int64_t(std::ceil(hi)));
    // Must run before the first colorAt, which would otherwise start with the colour of the line's
    // hidden start.
    skip(first);
    for (std::int64_t i = first; i <= last; ++i) {
        const double px = ax + sx * double(i);
        const double py = ay + sy * double(i);
        // Fetched once for both pixels, so a stipple advances once per step along the major axis.
        const Color32 c = colorAt();
        if (steep) {
            const double fx = std::floor(px);
            const std::uint32_t w = std::uint32_t((px - fx) * 255.0 + 0.5);
            const int ix = int(fx);
            const int iy = int(std::lround(py));
            bmp.combinePixelCoverS(ix, iy, c, 255 - w);
            bmp.combinePixelCoverS(ix + 1, iy, c, w);
        } else {
            const double fy = std::floor(py);
            // The two covers add up to 255: at py = 2.25, row 2 gets 191 and row 3 gets 64. On an
            // exact centre the second cover is 0 and changes nothing.
            const std::uint32_t w = std::uint32_t((py - fy) * 255.0 + 0.5);
            const int ix = int(std::lround(px));
            const int iy = int(fy);
            bmp.combinePixelCoverS(ix, iy, c, 255 - w);
            bmp.combinePixelCoverS(ix, iy + 1, c, w);
        }
    }
}

} // namespace

void Bitmap32::lineFS(float x1, float y1, float x2, float y2, Color32 c, bool skipLast)
{
    wuLine(
        *this, x1, y1, x2, y2, skipLast, [c] { return c; }, [](std::int64_t) {});
}

void Bitmap32::lineFSP(float x1, float y1, float x2, float y2, bool skipLast)
{
    wuLine(
        *this, x1, y1, x2, y2, skipLast, [this] { return nextStippleColor(); },
        [this](std::int64_t n) {
            // An empty pattern would make fmod divide by zero and leave NaN in the counter. With 4
            // entries, step 0.5 and counter 1, skipping 10 steps gives 6, wrapped to 2.
            if (n > 0 && !m_stipple.empty())
                m_stippleCounter =
                    float(std::fmod(double(m_stippleCounter) + double(n) * m_stippleStep, double(m_stipple.size())));
        });
}

} // namespace vellora
