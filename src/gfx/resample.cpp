#include "gfx/resample.h"

#include "gfx/blend.h"

#include "base/row_bands.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace vellora {

namespace {

constexpr int kWeightBits = 14;
constexpr int kWeightOne = 1 << kWeightBits;
// The horizontal pass keeps this many fraction bits so the vertical pass cannot overflow.
constexpr int kMidBits = 7;

double sinc(double x)
{
    if (x == 0)
        return 1.0;
    x *= std::numbers::pi;
    return std::sin(x) / x;
}

// Contributions of source pixels to one destination pixel along one axis.
struct Contributions {
    std::vector<int> start;   // first source index per destination pixel
    std::vector<int> count;   // taps per destination pixel
    std::vector<int> weights; // count[i] weights per pixel, fixed point, summing to kWeightOne
    int maxTaps = 0;
};

// Builds the taps mapping dstLen pixels onto the source span [srcFrom, srcFrom + srcLen),
// computed only for destination indices [visFrom, visTo). Source indices are clamped to
// [clampLo, clampHi] (edge pixels repeat).
Contributions buildContributions(StretchFilter filter, int dstLen, double srcFrom, double srcLen, int visFrom,
                                 int visTo, int clampLo, int clampHi)
{
    Contributions c;
    const int n = std::max(0, visTo - visFrom);
    c.start.resize(n);
    c.count.resize(n);
    const double scale = srcLen / dstLen; // source pixels per destination pixel
    const bool down = scale > 1.0;
    StretchFilter f = filter;
    if (f == sfDraft)
        f = down ? sfDraft : sfLinear;
    std::vector<double> tmp;
    for (int i = 0; i < n; ++i) {
        const int x = visFrom + i;
        const double centre = srcFrom + (x + 0.5) * scale; // in source pixel edges
        if (f == sfNearest) {
            int s = int(std::floor(centre));
            s = std::clamp(s, clampLo, clampHi);
            c.start[i] = s;
            c.count[i] = 1;
            c.weights.push_back(kWeightOne);
            c.maxTaps = std::max(c.maxTaps, 1);
            continue;
        }
        // Kernels are evaluated in destination units when reducing, so they widen with the
        // reduction and average every source pixel under them.
        const double stretch = down ? scale : 1.0;
        const double radius = (f == sfDraft ? 0.5 : stretchKernelRadius(f)) * stretch;
        const double pos = centre - 0.5; // source pixel index coordinate of the centre
        const int lo = int(std::floor(pos - radius)) + 1 - (f == sfDraft ? 1 : 0);
        const int hi = int(std::ceil(pos + radius)) - 1 + (f == sfDraft ? 1 : 0);
        tmp.clear();
        double sum = 0;
        for (int s = lo; s <= hi; ++s) {
            double w;
            if (f == sfDraft) {
                // Area of source pixel s inside the destination pixel's footprint.
                const double a = std::max(double(s), centre - scale / 2);
                const double b = std::min(double(s) + 1, centre + scale / 2);
                w = std::max(0.0, b - a);
            } else {
                w = stretchKernel(f, (double(s) - pos) / stretch);
            }
            tmp.push_back(w);
            sum += w;
        }
        if (sum == 0) {
            tmp.assign(1, 1.0);
            sum = 1.0;
            const int s = std::clamp(int(std::floor(centre)), clampLo, clampHi);
            c.start[i] = s;
            c.count[i] = 1;
            c.weights.push_back(kWeightOne);
            c.maxTaps = std::max(c.maxTaps, 1);
            continue;
        }
        // Fold taps that fall outside the source onto the edge pixels.
        const int first = std::clamp(lo, clampLo, clampHi);
        const int last = std::clamp(hi, clampLo, clampHi);
        std::vector<double> folded(std::size_t(last - first + 1), 0.0);
        for (int s = lo; s <= hi; ++s)
            folded[std::size_t(std::clamp(s, clampLo, clampHi) - first)] += tmp[std::size_t(s - lo)];
        int total = 0;
        int biggest = 0;
        const std::size_t base = c.weights.size();
        for (std::size_t k = 0; k < folded.size(); ++k) {
            const int w = int(std::lround(folded[k] / sum * kWeightOne));
            c.weights.push_back(w);
            total += w;
            if (std::abs(w) > std::abs(c.weights[base + std::size_t(biggest)]))
                biggest = int(k);
        }
        c.weights[base + std::size_t(biggest)] += kWeightOne - total; // exact partition of unity
        c.start[i] = first;
        c.count[i] = int(folded.size());
        c.maxTaps = std::max(c.maxTaps, c.count[i]);
    }
    return c;
}

inline std::uint32_t clampByte(std::int32_t v) { return std::uint32_t(std::clamp(v, 0, 255)); }

} // namespace

double stretchKernelRadius(StretchFilter filter)
{
    switch (filter) {
    case sfNearest:
    case sfDraft:
        return 0.5;
    case sfLinear:
    case sfCosine:
        return 1.0;
    case sfSpline:
    case sfMitchell:
        return 2.0;
    case sfLanczos:
        return 3.0;
    }
    return 1.0;
}

double stretchKernel(StretchFilter filter, double x)
{
    x = std::fabs(x);
    switch (filter) {
    case sfNearest:
    case sfDraft:
        return x < 0.5 ? 1.0 : 0.0;
    case sfLinear:
        return x < 1.0 ? 1.0 - x : 0.0;
    case sfCosine:
        return x < 1.0 ? (std::cos(std::numbers::pi * x) + 1.0) / 2.0 : 0.0;
    case sfSpline:
        if (x < 1.0)
            return 2.0 / 3.0 - x * x + 0.5 * x * x * x;
        if (x < 2.0) {
            const double t = 2.0 - x;
            return t * t * t / 6.0;
        }
        return 0.0;
    case sfLanczos:
        return x < 3.0 ? sinc(x) * sinc(x / 3.0) : 0.0;
    case sfMitchell: {
        constexpr double B = 1.0 / 3.0, C = 1.0 / 3.0;
        if (x < 1.0)
            return ((12 - 9 * B - 6 * C) * x * x * x + (-18 + 12 * B + 6 * C) * x * x + (6 - 2 * B)) / 6.0;
        if (x < 2.0)
            return ((-B - 6 * C) * x * x * x + (6 * B + 30 * C) * x * x + (-12 * B - 48 * C) * x + (8 * B + 24 * C)) /
                   6.0;
        return 0.0;
    }
    }
    return 0.0;
}

void stretchTransfer(Bitmap32 &dst, const PixelRect &dstRect, const PixelRect &dstClip, const Bitmap32 &src,
                     const PixelRect &srcRect, StretchFilter filter, DrawMode drawMode, CombineMode combineMode,
                     std::uint32_t masterAlpha)
{
    if (dstRect.isEmpty() || srcRect.isEmpty() || src.isEmpty() || dst.isEmpty())
        return;
    const PixelRect vis = dstRect.intersected(dstClip).intersected(dst.boundsRect());
    if (vis.isEmpty())
        return;
    const PixelRect srcClamp = srcRect.intersected(src.boundsRect());
    if (srcClamp.isEmpty())
        return;

    const int dstW = dstRect.width();
    const int dstH = dstRect.height();
    const Contributions cx = buildContributions(filter, dstW, srcRect.left, srcRect.width(), vis.left - dstRect.left,
                                                vis.right - dstRect.left, srcClamp.left, srcClamp.right - 1);
    const Contributions cy = buildContributions(filter, dstH, srcRect.top, srcRect.height(), vis.top - dstRect.top,
                                                vis.bottom - dstRect.top, srcClamp.top, srcClamp.bottom - 1);
    const int outW = vis.width();
    const int outH = vis.height();

    // Source rows the vertical pass needs.
    int rowLo = srcClamp.bottom, rowHi = srcClamp.top - 1;
    for (int j = 0; j < outH; ++j) {
        rowLo = std::min(rowLo, cy.start[j]);
        rowHi = std::max(rowHi, cy.start[j] + cy.count[j] - 1);
    }
    const int rows = rowHi - rowLo + 1;

    // Horizontal pass: every needed source row reduced to the visible destination columns,
    // four channels of signed fixed point per pixel.
    std::vector<std::int32_t> mid(std::size_t(rows) * std::size_t(outW) * 4);
    std::vector<std::size_t> wOffset(static_cast<std::size_t>(outW));
    {
        std::size_t off = 0;
        for (int i = 0; i < outW; ++i) {
            wOffset[std::size_t(i)] = off;
            off += std::size_t(cx.count[std::size_t(i)]);
        }
    }
    auto horizontal = [&](int fromRow, int toRow) {
        for (int r = fromRow; r < toRow; ++r) {
            const Color32 *srow = src.scanLine(rowLo + r);
            std::int32_t *m = mid.data() + std::size_t(r) * std::size_t(outW) * 4;
            for (int i = 0; i < outW; ++i) {
                const int *w = cx.weights.data() + wOffset[std::size_t(i)];
                const Color32 *p = srow + cx.start[std::size_t(i)];
                std::int32_t a = 0, rr = 0, g = 0, b = 0;
                const int taps = cx.count[std::size_t(i)];
                for (int k = 0; k < taps; ++k) {
                    const Color32 c = p[k];
                    const std::int32_t wk = w[k];
                    a += std::int32_t(c >> 24) * wk;
                    rr += std::int32_t((c >> 16) & 0xFF) * wk;
                    g += std::int32_t((c >> 8) & 0xFF) * wk;
                    b += std::int32_t(c & 0xFF) * wk;
                }
                constexpr int shift = kWeightBits - kMidBits;
                constexpr std::int32_t half = 1 << (shift - 1);
                m[0] = (a + half) >> shift;
                m[1] = (rr + half) >> shift;
                m[2] = (g + half) >> shift;
                m[3] = (b + half) >> shift;
                m += 4;
            }
        }
    };
    // Both passes work on rows alone: big pictures are cut into bands of rows done side by
    // side, which changes no pixel.
    forEachRowBand(rows, std::int64_t(rows) * outW * cx.maxTaps / 2, horizontal);

    // Vertical pass into one output row, then onto the destination.
    std::vector<std::size_t> yOffset(static_cast<std::size_t>(outH) + 1, 0);
    for (int j = 0; j < outH; ++j)
        yOffset[std::size_t(j) + 1] = yOffset[std::size_t(j)] + std::size_t(cy.count[std::size_t(j)]);
    auto vertical = [&](int fromRow, int toRow) {
        std::vector<Color32> line(static_cast<std::size_t>(outW));
        for (int j = fromRow; j < toRow; ++j) {
            const int taps = cy.count[std::size_t(j)];
            const int *w = cy.weights.data() + yOffset[std::size_t(j)];
            const std::int32_t *base =
                mid.data() + std::size_t(cy.start[std::size_t(j)] - rowLo) * std::size_t(outW) * 4;
            for (int i = 0; i < outW; ++i) {
                std::int32_t acc[4] = {0, 0, 0, 0};
                const std::int32_t *m = base + std::size_t(i) * 4;
                for (int k = 0; k < taps; ++k) {
                    const std::int32_t wk = w[k];
                    acc[0] += m[0] * wk;
                    acc[1] += m[1] * wk;
                    acc[2] += m[2] * wk;
                    acc[3] += m[3] * wk;
                    m += std::size_t(outW) * 4;
                }
                constexpr int shift = kWeightBits + kMidBits;
                constexpr std::int32_t half = 1 << (shift - 1);
                line[std::size_t(i)] = (clampByte((acc[0] + half) >> shift) << 24) |
                                       (clampByte((acc[1] + half) >> shift) << 16) |
                                       (clampByte((acc[2] + half) >> shift) << 8) | clampByte((acc[3] + half) >> shift);
            }
            Color32 *d = dst.scanLine(vis.top + j) + vis.left;
            if (drawMode == dmOpaque)
                std::memcpy(d, line.data(), sizeof(Color32) * std::size_t(outW));
            else
                combineLine(line.data(), d, outW, masterAlpha, combineMode);
        }
    };
    forEachRowBand(outH, std::int64_t(outH) * outW * cy.maxTaps / 2, vertical);
}

} // namespace vellora
