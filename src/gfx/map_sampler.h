#pragma once

#include "gfx/bitmap32.h"
#include "gfx/map_sampler_kernels.h"
#include "gfx/transform.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace vellora {

// Walks destination pixels and fetches the source colour behind each one through the
// inverse of a transform. Built for one draw and discarded.
class Sampler {
public:
    virtual ~Sampler() = default;

    // Keeps a reference to the forward transform (which must outlive the sampler) and an
    // inverted copy of it.
    void setTransform(const Transform &transform);
    void setDestRect(const PixelRect &rect) { m_destRect = rect; }
    const PixelRect &destRect() const { return m_destRect; }

    // count pixels of destination row y from x; valid until the next call.
    [[nodiscard]] virtual const Color32 *scanline(int x, int y, int count) = 0;
    // Draws the source region (source pixel coordinates) into the destination.
    virtual void render(float left, float top, float right, float bottom) = 0;

protected:
    const Transform *m_forward = nullptr;
    std::unique_ptr<Transform> m_inverse;
    Bitmap32 *m_destination = nullptr;
    PixelRect m_destRect;
};

// Where a raster has ink (any alpha): per row the first and last such column (last < first:
// none), and their bounds (right < left: none at all).
struct InkExtent {
    std::vector<std::int32_t> first;
    std::vector<std::int32_t> last;
    int left = 0, top = 0, right = -1, bottom = -1; // inclusive

    // Of the bitmap as it is now.
    [[nodiscard]] static InkExtent of(const Bitmap32 &bitmap);
};

// Maps a source bitmap through an affine (or any) transform with n x n bilinear
// sub-samples per pixel in 24.8 fixed point, and lays each row onto the destination with
// the source's master alpha and combine mode.
class MapSampler final : public Sampler {
public:
    MapSampler();

    void setDestination(Bitmap32 &bitmap) { m_destination = &bitmap; }
    void setSource(const Bitmap32 &bitmap) { m_source = &bitmap; }
    // The source's ink found ahead (a raster drawn many times keeps it); it must describe the
    // source as it is. Without it, each render finds it.
    void setSourceInk(const InkExtent *ink) { m_givenInk = ink; }
    // n sub-samples per axis, 1..6; anything else throws Error("Illegal oversampling value")
    // and keeps the previous setting.
    void setOversampling(int n);
    int oversampling() const { return m_perAxis; }

    [[nodiscard]] const Color32 *scanline(int x, int y, int count) override;
    void render(float left, float top, float right, float bottom) override;

    // Fills table[0..m] with the totals spread evenly: table[0] = 0, table[m] = total and
    // neighbouring steps differ by at most one unit (negative totals mirror positive ones).
    static void spreadOffsets(std::int32_t total, int m, std::int32_t *table);

private:
    // Sample pixels [first, last) of the row of count pixels starting at (x, y); positions
    // always come from the whole row, so a part is sampled exactly as in the whole.
    void sampleLine(int x, int y, int count, int first, int last, Color32 *out);
    void sampleLineSuper(int x, int y, int count, int first, int last, Color32 *out);
    // The part of a row of count pixels from x0 whose sub-samples can reach inside the
    // source; false when the whole row may (no shortcut is possible).
    [[nodiscard]] bool reachableSpan(int x0, int y, int count, int &first, int &last) const;
    // Sets the row's offset spreads; false when the row must map every position instead.
    bool affineSteps(int x, int y, int count);
    [[nodiscard]] static detail::OffsetSpread spreadFor(std::int32_t total, int m, std::vector<std::int32_t> &table);
    [[nodiscard]] std::ptrdiff_t prefetchAhead() const;

    const Bitmap32 *m_source = nullptr;
    // The destination row (pixel 0 of the sampled line) while render samples it.
    const Color32 *m_destinationRow = nullptr;
    int m_perAxis = 2;
    int m_samples = 4;
    std::vector<DocPoint> m_subOffsets;
    std::vector<Color32> m_line;
    detail::OffsetSpread m_spreadX;
    detail::OffsetSpread m_spreadY;
    // Offset tables for rows too long for the closed form.
    std::vector<std::int32_t> m_offX;
    std::vector<std::int32_t> m_offY;
    // The source's ink, given or found at the start of each render.
    const InkExtent *m_givenInk = nullptr;
    InkExtent m_foundInk;
    [[nodiscard]] const InkExtent &ink() const { return m_givenInk ? *m_givenInk : m_foundInk; }
};

} // namespace vellora
