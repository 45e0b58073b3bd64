#pragma once

#include "base/geometry.h"

#include <array>
#include <vector>

namespace vellora {

// Room around a shape's rectangle, in millimetres.
struct Margins {
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;
    friend constexpr bool operator==(const Margins &, const Margins &) = default;
};

// A region in window pixels made of closed contours under the even-odd rule: the screen
// form of a shape's rectangle (rotated or not) or of its outline.
struct ScreenPolygon {
    std::vector<std::vector<WindowPoint>> contours;

    ScreenPolygon() = default;
    explicit ScreenPolygon(const std::array<WindowPoint, 4> &corners) : contours{{corners.begin(), corners.end()}} {}
    explicit ScreenPolygon(std::vector<std::vector<WindowPoint>> c) : contours(std::move(c)) {}

    bool contains(WindowPoint p) const;
    // The bounding box of every point; empty at the origin when there are none.
    WindowRect bounds() const;
};

// How a child follows its group along one axis when the group's size goes from
// oldSize to newSize.
struct AnchorAxis {
    bool prop = false;     // the centre scales
    bool sizeProp = false; // the size scales
    bool nearLock = false; // the near edge keeps its coordinate
    bool farLock = false;  // the far edge follows the group's far edge (empty groups only)
};

// Returns the child's new position and size on that axis.
void anchorAlongAxis(const AnchorAxis &axis, float oldSize, float newSize, float position, float size,
                     float &newPosition, float &newExtent);

} // namespace vellora
