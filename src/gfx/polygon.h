#pragma once

#include "gfx/bitmap32.h"

#include <cstdint>
#include <vector>

namespace vellora {

// 16.16 fixed-point pixel position: the form every outline takes on its way to the rasteriser.
struct FixedPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend constexpr bool operator==(const FixedPoint &, const FixedPoint &) = default;
};

constexpr std::int32_t kFixedOne = 65536;

// Converts a float pixel position to 16.16, saturating instead of overflowing.
[[nodiscard]] FixedPoint toFixedPoint(double x, double y);
[[nodiscard]] constexpr double fixedToDouble(std::int32_t v) { return double(v) / kFixedOne; }

// pfAlternate is the even-odd rule, pfWinding the non-zero rule.
enum PolyFillMode : std::uint8_t { pfAlternate, pfWinding };

// A set of contours in 16.16 pixel coordinates, filled with exact-area antialiasing.
// Any number of points and contours is handled: coverage comes from a scanline cell
// rasteriser with no outline size limit, clipped to the target bitmap.
class Polygon32 {
public:
    bool isClosed() const { return m_closed; }
    void setClosed(bool closed) { m_closed = closed; }
    bool isAntialiased() const { return m_antialiased; }
    void setAntialiased(bool on) { m_antialiased = on; }
    PolyFillMode fillMode() const { return m_fillMode; }
    void setFillMode(PolyFillMode mode) { m_fillMode = mode; }

    // Appends to the current contour; newLine starts another one.
    void add(FixedPoint p);
    void newLine();
    void clear();
    const std::vector<std::vector<FixedPoint>> &contours() const { return m_contours; }
    std::vector<std::vector<FixedPoint>> &contours() { return m_contours; }
    [[nodiscard]] std::size_t pointCount() const;
    bool isEmpty() const { return pointCount() == 0; }

    // Fills the contours with the colour, laid on with the bitmap's combine mode.
    void fill(Bitmap32 &bitmap, Color32 color) const;
    // Writes the coverage (0..255) of the pixels the contours touch into a width x height
    // byte map (row-major); other bytes are left alone. On a cleared map that is the alpha
    // fill gives an opaque colour on a transparent bitmap, without the bitmap.
    void fillCoverage(std::uint8_t *map, int width, int height) const;
    // Draws every contour's edges as one-pixel antialiased lines.
    void drawEdge(Bitmap32 &bitmap, Color32 color) const;
    // The same with colours from the bitmap's stipple pattern; a closed contour of a single
    // point draws one stippled pixel.
    void drawEdgeStippled(Bitmap32 &bitmap) const;

    // The outline of the contours: growing it yields the band around every edge (both
    // sides, closed contours joined round), filled with the non-zero rule.
    [[nodiscard]] Polygon32 outline() const;
    // Offsets the contours by delta (16.16 pixels): a closed polygon grows outwards for a
    // positive delta; an outline becomes the band of width 2 * delta. Edge sharpness 0..1
    // decides how far a sharp corner may reach out before it is cut off.
    [[nodiscard]] Polygon32 grow(std::int32_t delta, float edgeSharpness = 0.0f) const;

private:
    std::vector<std::vector<FixedPoint>> m_contours;
    bool m_closed = true;
    bool m_antialiased = true;
    bool m_isOutline = false;
    PolyFillMode m_fillMode = pfAlternate;
};

} // namespace vellora
