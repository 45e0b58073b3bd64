/*
 * Turns a 32-bit bitmap into palette indices. It first tries to list the colours exactly, and
 * gives that up at the 257th. Then it counts pixels in a histogram of 5 bits per channel, cuts the
 * occupied colour space into boxes, and takes each box's mean as a palette entry. A last pass maps
 * the pixels to their nearest entries while spreading the rounding error. The palette must be
 * complete before that pass, because its lookups are cached.
 */
#include "raster/palette_quantizer.h"

#include <algorithm>
#include <unordered_map>

namespace vellora {

namespace {

constexpr int kBins = 32 * 32 * 32;

// Drops the low three bits of each channel and packs the rest as r, g, b. For 200, 100, 50 the
// parts are 25, 12 and 6, giving 25 * 1024 + 12 * 32 + 6 = 25990.
int binOf(std::uint32_t r, std::uint32_t g, std::uint32_t b)
{
    return int(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
}

struct Box {
    int lo[3];
    int hi[3]; // inclusive, in 5-bit units
    std::uint64_t count = 0;
};

// The sums keep the full 8-bit values, so a palette colour can be finer than the 5-bit grid that
// the boxes are cut on.
struct Histogram {
    std::vector<std::uint32_t> count = std::vector<std::uint32_t>(kBins, 0);
    std::vector<std::uint64_t> sum = std::vector<std::uint64_t>(std::size_t(kBins) * 3, 0);
};

// Recounts the box and pulls its sides in to the occupied bins. After this the first and last
// slice on each axis hold pixels, which split relies on to get two non-empty halves. A box without
// pixels keeps its sides and a count of 0.
void shrink(Box &box, const Histogram &h)
{
    int lo[3] = {31, 31, 31}, hi[3] = {0, 0, 0};
    box.count = 0;
    for (int r = box.lo[0]; r <= box.hi[0]; ++r)
        for (int g = box.lo[1]; g <= box.hi[1]; ++g)
            for (int b = box.lo[2]; b <= box.hi[2]; ++b) {
                const std::uint32_t c = h.count[std::size_t((r << 10) | (g << 5) | b)];
                if (!c)
                    continue;
                box.count += c;
                const int v[3] = {r, g, b};
                for (int k = 0; k < 3; ++k) {
                    lo[k] = std::min(lo[k], v[k]);
                    hi[k] = std::max(hi[k], v[k]);
                }
            }
    if (box.count)
        for (int k = 0; k < 3; ++k) {
            box.lo[k] = lo[k];
            box.hi[k] = hi[k];
        }
}

// Splits the box at the median of its longest side; false when it cannot be split.
bool split(Box &box, Box &other, const Histogram &h)
{
    int axis = 0;
    for (int k = 1; k < 3; ++k)
        if (box.hi[k] - box.lo[k] > box.hi[axis] - box.lo[axis])
            axis = k;
    // The longest side is one bin wide, so the box is a single bin and cannot be divided further.
    if (box.hi[axis] == box.lo[axis])
        return false;
    std::vector<std::uint64_t> slice(32, 0);
    for (int r = box.lo[0]; r <= box.hi[0]; ++r)
        for (int g = box.lo[1]; g <= box.hi[1]; ++g)
            for (int b = box.lo[2]; b <= box.hi[2]; ++b) {
                const int v[3] = {r, g, b};
                slice[std::size_t(v[axis])] += h.count[std::size_t((r << 10) | (g << 5) | b)];
            }
    std::uint64_t acc = 0;
    int cut = box.lo[axis];
    // Stops before hi, so the other half keeps at least the last slice. With slices of 5, 1, 1, 3
    // pixels the cut falls after the first, giving 5 and 5; with 1, 1, 1, 7 half is not reached
    // and the cut falls just before the last.
    for (int v = box.lo[axis]; v < box.hi[axis]; ++v) {
        acc += slice[std::size_t(v)];
        cut = v;
        if (acc * 2 >= box.count)
            break;
    }
    other = box;
    box.hi[axis] = cut;
    other.lo[axis] = cut + 1;
    shrink(box, h);
    shrink(other, h);
    return true;
}

Color32 meanOf(const Box &box, const Histogram &h)
{
    std::uint64_t s[3] = {0, 0, 0}, n = 0;
    for (int r = box.lo[0]; r <= box.hi[0]; ++r)
        for (int g = box.lo[1]; g <= box.hi[1]; ++g)
            for (int b = box.lo[2]; b <= box.hi[2]; ++b) {
                const std::size_t bin = std::size_t((r << 10) | (g << 5) | b);
                n += h.count[bin];
                for (int k = 0; k < 3; ++k)
                    s[k] += h.sum[bin * 3 + std::size_t(k)];
            }
    if (!n)
        return kBlack32;
    // Adding n / 2 rounds to nearest: a sum of 5 over 2 pixels gives 3, not 2.
    return color32(std::uint32_t((s[0] + n / 2) / n), std::uint32_t((s[1] + n / 2) / n),
                   std::uint32_t((s[2] + n / 2) / n));
}

// Returns false at the 257th distinct colour. By then out is partly filled, which does no harm
// because the caller rewrites every index. If no pixel reaches the threshold, it succeeds with
// colorCount 0.
bool exactPalette(const Bitmap32 &bitmap, std::uint32_t threshold, PalettePicture &out)
{
    std::unordered_map<Color32, std::uint8_t> index;
    const std::size_t n = std::size_t(bitmap.width()) * std::size_t(bitmap.height());
    const Color32 *px = bitmap.bits();
    out.indices.assign(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        if (alphaOf(px[i]) < threshold)
            continue;
        // Alpha is forced to opaque so that pixels differing only in alpha share one entry.
        const Color32 rgb = px[i] | 0xFF000000u;
        auto it = index.find(rgb);
        if (it == index.end()) {
            // Tested before inserting, so the new index is at most 255 and fits its byte.
            if (index.size() == 256)
                return false;
            it = index.emplace(rgb, std::uint8_t(index.size())).first;
            out.palette[it->second] = rgb;
        }
        out.indices[i] = it->second;
    }
    out.colorCount = int(index.size());
    return true;
}

} // namespace

PalettePicture quantizeToPalette(const Bitmap32 &bitmap, std::uint32_t alphaThreshold)
{
    PalettePicture out;
    out.palette.fill(kBlack32);
    if (bitmap.isEmpty() || exactPalette(bitmap, alphaThreshold, out))
        return out;

    const int w = bitmap.width(), h = bitmap.height();
    Histogram hist;
    for (int y = 0; y < h; ++y) {
        const Color32 *row = bitmap.scanLine(y);
        for (int x = 0; x < w; ++x) {
            const Color32 c = row[x];
            if (alphaOf(c) < alphaThreshold)
                continue;
            const std::size_t bin = std::size_t(binOf(redOf(c), greenOf(c), blueOf(c)));
            ++hist.count[bin];
            hist.sum[bin * 3] += redOf(c);
            hist.sum[bin * 3 + 1] += greenOf(c);
            hist.sum[bin * 3 + 2] += blueOf(c);
        }
    }
    std::vector<Box> boxes(1);
    boxes[0] = Box{{0, 0, 0}, {31, 31, 31}, 0};
    shrink(boxes[0], hist);
    // May end below 256 boxes although the picture has more colours, since colours within one bin
    // are not separated: pixels in 40 bins give at most 40 entries.
    while (boxes.size() < 256) {
        // Split the most populous box that still can be split.
        std::vector<std::size_t> order(boxes.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::sort(order.begin(), order.end(),
                  [&](std::size_t a, std::size_t b) { return boxes[a].count > boxes[b].count; });
        bool splitOne = false;
        for (std::size_t i : order) {
            Box other;
            // The new half goes into a local first, because push_back may move the vector that
            // boxes[i] refers to.
            if (boxes[i].count > 1 && split(boxes[i], other, hist)) {
                boxes.push_back(other);
                splitOne = true;
                break;
            }
        }
        if (!splitOne)
            break;
    }
    out.colorCount = int(boxes.size());
    for (std::size_t i = 0; i < boxes.size(); ++i)
        out.palette[i] = meanOf(boxes[i], hist);

    // Nearest palette entry per 5-bit cell, found on first use.
    std::vector<std::int16_t> nearest(kBins, -1);
    // The first colour looked up in a cell decides the entry for all later ones in that cell. This
    // limits the full searches to one per cell. The marker -1 is free because real indices run
    // from 0 to 255.
    auto lookup = [&](int r, int g, int b) {
        const std::size_t bin = std::size_t(binOf(std::uint32_t(r), std::uint32_t(g), std::uint32_t(b)));
        if (nearest[bin] < 0) {
            int best = 0;
            std::int64_t bestDist = INT64_MAX;
            for (int k = 0; k < out.colorCount; ++k) {
                const Color32 p = out.palette[std::size_t(k)];
                const std::int64_t dr = r - int(redOf(p)), dg = g - int(greenOf(p)), db = b - int(blueOf(p));
                // Squared distance with green weighted most and blue least, roughly as the eye
                // responds. On a tie the lower index wins.
                const std::int64_t d = dr * dr * 3 + dg * dg * 4 + db * db * 2;
                if (d < bestDist) {
                    bestDist = d;
                    best = k;
                }
            }
            nearest[bin] = std::int16_t(best);
        }
        return std::uint8_t(nearest[bin]);
    };

    // Floyd–Steinberg: errors in sixteenths, this row and the next.
    std::vector<int> errThis(std::size_t(w + 2) * 3, 0), errNext(std::size_t(w + 2) * 3, 0);
    for (int y = 0; y < h; ++y) {
        const Color32 *row = bitmap.scanLine(y);
        std::uint8_t *dst = out.indices.data() + std::size_t(y) * std::size_t(w);
        std::fill(errNext.begin(), errNext.end(), 0);
        for (int x = 0; x < w; ++x) {
            const Color32 c = row[x];
            // A transparent pixel neither uses nor passes on error, so whatever was spread to it
            // is dropped.
            if (alphaOf(c) < alphaThreshold) {
                dst[x] = 0;
                continue;
            }
            int v[3] = {int(redOf(c)), int(greenOf(c)), int(blueOf(c))};
            int *e = &errThis[std::size_t(x + 1) * 3];
            // Clamping keeps the value within the range binOf expects and discards error that no
            // colour could express.
            for (int k = 0; k < 3; ++k)
                v[k] = std::clamp(v[k] + e[k] / 16, 0, 255);
            const std::uint8_t idx = lookup(v[0], v[1], v[2]);
            dst[x] = idx;
            const Color32 p = out.palette[idx];
            const int got[3] = {int(redOf(p)), int(greenOf(p)), int(blueOf(p))};
            for (int k = 0; k < 3; ++k) {
                const int d = v[k] - got[k];
                // The weights 7, 3, 5 and 1 add up to 16, so the whole error is handed on. A
                // difference of 16 adds 7 to the right neighbour, and 3, 5 and 1 to the pixels
                // below left, below and below right once divided by 16.
                errThis[std::size_t(x + 2) * 3 + std::size_t(k)] += d * 7;
                errNext[std::size_t(x) * 3 + std::size_t(k)] += d * 3;
                errNext[std::size_t(x + 1) * 3 + std::size_t(k)] += d * 5;
                errNext[std::size_t(x + 2) * 3 + std::size_t(k)] += d;
            }
        }
        // The errors gathered for the next row become current; the old row's array is cleared at
        // the top of the loop.
        std::swap(errThis, errNext);
    }
    return out;
}

} // namespace vellora
