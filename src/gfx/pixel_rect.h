/*
 * Clips half-open rectangles: intersected returns the overlap without normalising it, and isEmpty
 * then tells whether any pixels remain.
 */
#pragma once

#include <algorithm>
#include <cstdint>

namespace vellora {

// Integer pixel rectangle; right and bottom are exclusive.
struct PixelRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    constexpr std::int32_t width() const { return right - left; }
    constexpr std::int32_t height() const { return bottom - top; }
    // Compares with <= rather than == so that inverted rectangles count as empty too.
    constexpr bool isEmpty() const { return right <= left || bottom <= top; }
    [[nodiscard]] constexpr bool contains(std::int32_t x, std::int32_t y) const
    {
        return x >= left && x < right && y >= top && y < bottom;
    }
    [[nodiscard]] constexpr PixelRect intersected(const PixelRect &o) const
    {
        // Disjoint inputs come out inverted: left/right 0, 4 against 6, 9 gives left 6, right 4,
        // so width() is -2.
        return {std::max(left, o.left), std::max(top, o.top), std::min(right, o.right), std::min(bottom, o.bottom)};
    }
    friend constexpr bool operator==(const PixelRect &, const PixelRect &) = default;
};

} // namespace vellora
