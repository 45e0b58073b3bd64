#pragma once

#include "gfx/color32.h"
#include "gfx/pixel_rect.h"
#include "gfx/stretch_filter.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace vellora {

// The 32-bit ARGB raster every shape, effect and page draws into. Rows run top-down
// without padding. Besides its pixels it carries the state the drawing primitives read:
// master alpha, outer colour (what sampling outside the bitmap yields), the combine mode
// used by fills and lines drawn onto it, the draw mode and filter used when it is itself
// transferred onto another bitmap, and a stipple pattern for dashed lines.
class Bitmap32 {
public:
    // Bitmaps larger than this many pixels are refused: every size here may come from a file.
    static constexpr std::int64_t kMaxPixels = std::int64_t(1) << 28;

    Bitmap32() = default;
    Bitmap32(int width, int height);
    // Filled with one colour: a page is drawn on its paper colour, written once.
    Bitmap32(int width, int height, Color32 fill);
    Bitmap32(const Bitmap32 &other);
    Bitmap32 &operator=(const Bitmap32 &other);
    Bitmap32(Bitmap32 &&other) noexcept;
    Bitmap32 &operator=(Bitmap32 &&other) noexcept;
    ~Bitmap32() = default;

    // A bitmap over memory it does not own (width * height pixels, rows packed); the
    // memory must outlive it. Resizing a view detaches it into memory of its own.
    [[nodiscard]] static Bitmap32 view(Color32 *bits, int width, int height);

    // Resizes and clears to transparent black; throws Error for negative sizes or sizes
    // beyond kMaxPixels.
    void setSize(int width, int height);
    // Resizes leaving the pixels undefined, for a caller that writes every one of them next.
    void setSizeUncleared(int width, int height);
    int width() const { return m_width; }
    int height() const { return m_height; }
    bool isEmpty() const { return m_width <= 0 || m_height <= 0; }
    PixelRect boundsRect() const { return {0, 0, m_width, m_height}; }
    bool ownsMemory() const { return m_bits == nullptr || m_bits == m_storage.get(); }

    Color32 *bits() { return m_bits; }
    const Color32 *bits() const { return m_bits; }
    Color32 *scanLine(int y) { return m_bits + std::int64_t(y) * m_width; }
    const Color32 *scanLine(int y) const { return m_bits + std::int64_t(y) * m_width; }

    Color32 pixel(int x, int y) const { return scanLine(y)[x]; }
    void setPixel(int x, int y, Color32 c) { scanLine(y)[x] = c; }
    // Checked reads and writes: outside the bitmap a read yields the outer colour and a
    // write does nothing.
    [[nodiscard]] Color32 pixelS(int x, int y) const;
    void setPixelS(int x, int y, Color32 c);
    // Lays c over the pixel with this bitmap's combine mode (checked).
    void combinePixelS(int x, int y, Color32 c);
    // Lays c over the pixel weighted by coverage (0..255) (checked).
    void combinePixelCoverS(int x, int y, Color32 c, std::uint32_t cover);

    void clear(Color32 c = kTransparent32);
    // Sets every pixel of the rectangle (clipped) to c.
    void fillRect(const PixelRect &r, Color32 c);
    // Lays c over every pixel of the rectangle (clipped) with the combine mode.
    void fillRectT(const PixelRect &r, Color32 c);

    // Bilinear sample at a 24.8 fixed-point position; positions on or beyond the outer
    // row or column yield the outer colour, so edges fade into it.
    [[nodiscard]] Color32 pixelXS(std::int32_t fx, std::int32_t fy) const;

    std::uint8_t masterAlpha() const { return m_masterAlpha; }
    void setMasterAlpha(std::uint8_t a) { m_masterAlpha = a; }
    Color32 outerColor() const { return m_outerColor; }
    void setOuterColor(Color32 c) { m_outerColor = c; }
    CombineMode combineMode() const { return m_combineMode; }
    void setCombineMode(CombineMode m) { m_combineMode = m; }
    DrawMode drawMode() const { return m_drawMode; }
    void setDrawMode(DrawMode m) { m_drawMode = m; }
    StretchFilter stretchFilter() const { return m_stretchFilter; }
    void setStretchFilter(StretchFilter f) { m_stretchFilter = f; }

    // Stipple: lines drawn with the stippled primitives take their colour from the
    // pattern, interpolated at the counter, which advances by the step per pixel.
    void setStipple(std::vector<Color32> pattern);
    const std::vector<Color32> &stipplePattern() const { return m_stipple; }
    float stippleStep() const { return m_stippleStep; }
    void setStippleStep(float step) { m_stippleStep = step; }
    float stippleCounter() const { return m_stippleCounter; }
    void setStippleCounter(float counter) { m_stippleCounter = counter; }
    // The colour at the counter; advances the counter by the step.
    [[nodiscard]] Color32 nextStippleColor();

    // Transfers the whole bitmap onto dst with its top-left at (x, y), clipped, using
    // this bitmap's draw mode, combine mode and master alpha.
    void drawTo(Bitmap32 &dst, int x, int y) const;
    // Transfers srcRect of this bitmap onto dstRect of dst, stretched with this bitmap's
    // filter when the sizes differ.
    void drawTo(Bitmap32 &dst, const PixelRect &dstRect, const PixelRect &srcRect) const;
    void drawTo(Bitmap32 &dst, const PixelRect &dstRect) const { drawTo(dst, dstRect, boundsRect()); }

    // Antialiased one-pixel lines in float pixel coordinates (pixel centres at +0.5),
    // combined with this bitmap's combine mode. skipLast leaves the end pixel out so
    // polylines do not touch their joints twice.
    void lineFS(float x1, float y1, float x2, float y2, Color32 c, bool skipLast = false);
    // The same with colours from the stipple pattern.
    void lineFSP(float x1, float y1, float x2, float y2, bool skipLast = false);

private:
    void allocate(int width, int height);

    struct PixelFree {
        void operator()(Color32 *pixels) const noexcept;
    };
    std::unique_ptr<Color32[], PixelFree> m_storage;
    Color32 *m_bits = nullptr;
    int m_width = 0;
    int m_height = 0;
    std::uint8_t m_masterAlpha = 255;
    Color32 m_outerColor = 0;
    CombineMode m_combineMode = cmBlend;
    DrawMode m_drawMode = dmOpaque;
    StretchFilter m_stretchFilter = sfNearest;
    std::vector<Color32> m_stipple;
    float m_stippleStep = 1.0f;
    float m_stippleCounter = 0.0f;
};

} // namespace vellora
