#pragma once

#include <algorithm>

namespace vellora {

// A point in document millimetres (or raster pixels where a caller says so).
struct DocPoint {
    float x = 0;
    float y = 0;
    friend constexpr bool operator==(const DocPoint &, const DocPoint &) = default;
};

// A point in window pixels, where the view shows the document. Deliberately not a DocPoint:
// the two only meet through a view's docToScreen()/screenToDoc() or the explicit
// one-to-one mapping below, so a millimetre value cannot slip in as a pixel unnoticed.
struct WindowPoint {
    float x = 0;
    float y = 0;
    friend constexpr bool operator==(const WindowPoint &, const WindowPoint &) = default;
};

// The mapping used where there is no view at all (a shape outside any document): one
// pixel per millimetre, no offset.
constexpr WindowPoint windowPointOneToOne(DocPoint p) { return {p.x, p.y}; }
constexpr DocPoint docPointOneToOne(WindowPoint p) { return {p.x, p.y}; }

// A float rectangle in window pixels; right and bottom are the far edges.
struct WindowRect {
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;
    friend constexpr bool operator==(const WindowRect &, const WindowRect &) = default;
};

// A float rectangle in document millimetres; right and bottom are the far edges.
struct DocRect {
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;

    constexpr float width() const { return right - left; }
    constexpr float height() const { return bottom - top; }
    constexpr bool isEmpty() const { return !(right > left) || !(bottom > top); }
    // Union takes the smaller left/top and the larger right/bottom.
    [[nodiscard]] constexpr DocRect united(const DocRect &o) const
    {
        return {std::min(left, o.left), std::min(top, o.top), std::max(right, o.right), std::max(bottom, o.bottom)};
    }
    [[nodiscard]] constexpr DocRect intersected(const DocRect &o) const
    {
        return {std::max(left, o.left), std::max(top, o.top), std::min(right, o.right), std::min(bottom, o.bottom)};
    }
    [[nodiscard]] constexpr bool intersects(const DocRect &o) const { return !intersected(o).isEmpty(); }
    friend constexpr bool operator==(const DocRect &, const DocRect &) = default;
};

} // namespace vellora
