/*
 * Shrinks a picture area by averaging, for each output pixel, the block of source pixels it
 * covers, and decides when that method replaces the general stretch. splitEven divides the source
 * width and height into whole-pixel parts, one per output column and row, so each source pixel
 * counts in exactly one block.
 */
#include "raster/box_reduce.h"

#include "gfx/resample.h"

#include <algorithm>

namespace vellora {

// Divides total into count adjoining parts whose lengths differ by at most 1, for a total of 0 or
// more. The remainder is spread by an accumulator: 10 into 4 has base 2 and rest 2, giving lengths
// 2, 3, 2, 3 and starts 0, 2, 5, 7. A count of 0 or less gives no parts.
std::vector<SplitPart> splitEven(std::int32_t total, std::int32_t count)
{
    std::vector<SplitPart> parts;
    if (count <= 0)
        return parts;
    parts.resize(std::size_t(count));
    const std::int32_t base = total / count;
    const std::int32_t rest = total % count;
    std::int32_t sum = 0;
    std::int32_t start = 0;
    for (SplitPart &part : parts) {
        part.start = start;
        part.length = base;
        sum += rest;
        if (sum >= count) {
            ++part.length;
            sum -= count;
        }
        start += part.length;
    }
    return parts;
}

void boxReduce(Bitmap32 &dst, const PixelRect &dstRect, const Bitmap32 &src, const PixelRect &srcRect)
{
    // Enlarging is refused without an error. It would create parts of length 0, and the averaging
    // below would then divide by an area of 0.
    if (dstRect.isEmpty() || srcRect.isEmpty() || dstRect.width() > srcRect.width() ||
        dstRect.height() > srcRect.height())
        return;
    if (srcRect.left < 0 || srcRect.top < 0 || srcRect.right > src.width() || srcRect.bottom > src.height())
        return;
    // The split uses the full target size, before clipping, so a partly hidden target shows the
    // same pixels as a fully visible one.
    const std::vector<SplitPart> cols = splitEven(srcRect.width(), dstRect.width());
    const std::vector<SplitPart> rows = splitEven(srcRect.height(), dstRect.height());
    const std::int32_t x0 = std::max(dstRect.left, 0);
    const std::int32_t x1 = std::min(dstRect.right, dst.width());
    if (x0 >= x1)
        return;
    // Four totals per visible output column: alpha, red, green, blue. They are reused for every
    // output row and so must be cleared each time.
    std::vector<std::uint64_t> sums(std::size_t(x1 - x0) * 4);
    for (std::int32_t dy = 0; dy < dstRect.height(); ++dy) {
        const std::int32_t y = dstRect.top + dy;
        if (y < 0 || y >= dst.height())
            continue;
        std::fill(sums.begin(), sums.end(), 0);
        const SplitPart &row = rows[std::size_t(dy)];
        // Source lines are added up one after another across the whole output row, and the
        // division waits until the last one is in.
        for (std::int32_t sy = 0; sy < row.length; ++sy) {
            const Color32 *line = src.scanLine(srcRect.top + row.start + sy) + srcRect.left;
            for (std::int32_t x = x0; x < x1; ++x) {
                const SplitPart &col = cols[std::size_t(x - dstRect.left)];
                std::uint64_t *acc = &sums[std::size_t(x - x0) * 4];
                std::uint32_t a = 0, r = 0, g = 0, b = 0;
                const Color32 *p = line + col.start;
                for (std::int32_t i = 0; i < col.length; ++i) {
                    const Color32 c = p[i];
                    a += c >> 24;
                    r += (c >> 16) & 0xFF;
                    g += (c >> 8) & 0xFF;
                    b += c & 0xFF;
                }
                acc[0] += a;
                acc[1] += r;
                acc[2] += g;
                acc[3] += b;
            }
        }
        Color32 *out = dst.scanLine(y);
        for (std::int32_t x = x0; x < x1; ++x) {
            const std::uint64_t area =
                std::uint64_t(row.length) * std::uint64_t(cols[std::size_t(x - dstRect.left)].length);
            const std::uint64_t *acc = &sums[std::size_t(x - x0) * 4];
            // Channels are averaged independently and rounded down: a block of 2 by 3 pixels with
            // a channel total of 211 gives 211 / 6 = 35.
            out[x] = color32(std::uint32_t(acc[1] / area), std::uint32_t(acc[2] / area), std::uint32_t(acc[3] / area),
                             std::uint32_t(acc[0] / area));
        }
    }
}

void stretchOrReduce(Bitmap32 &dst, const PixelRect &dstRect, const Bitmap32 &src, const PixelRect &srcRect,
                     StretchFilter filter, DrawMode drawMode, CombineMode combineMode, std::uint32_t masterAlpha)
{
    // Averaging is chosen only for opaque linear drawing that enlarges in neither direction;
    // combineMode and masterAlpha play no part there. At equal size every block is one pixel,
    // which makes it a plain copy.
    if (dstRect.width() <= srcRect.width() && dstRect.height() <= srcRect.height() && filter == sfLinear &&
        drawMode == dmOpaque) {
        boxReduce(dst, dstRect, src, srcRect);
        return;
    }
    stretchTransfer(dst, dstRect, dst.boundsRect(), src, srcRect, filter, drawMode, combineMode, masterAlpha);
}

} // namespace vellora
