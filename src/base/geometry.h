#pragma once

#include <algorithm>

namespace vellora {

// A point in document millimetres (or raster pixels where a caller says so).
struct DocPoint {
    float x = 0;
    float y = 0;
    friend constexpr bool operator==(const DocPoint &, const DocPoint &) = default;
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
