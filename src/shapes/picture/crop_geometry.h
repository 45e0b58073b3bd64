#pragma once

#include <cstdint>

namespace vellora {

// An area of a picture in its pixels; right and bottom are exclusive. A right of 0 means
// no area was chosen yet.
struct CropRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    std::int32_t width() const { return right - left; }
    std::int32_t height() const { return bottom - top; }
    bool isEmpty() const { return right <= left || bottom <= top; }
    friend constexpr bool operator==(const CropRect &, const CropRect &) = default;
};

// The largest area with the frame's aspect (frameWidth x frameHeight mm) centred in a
// picture of w x h pixels. A frame without area takes the whole picture.
[[nodiscard]] CropRect centeredCrop(int w, int h, float frameWidth, float frameHeight);

// The rectangle intersected with the picture's bounds (empty when they do not meet).
[[nodiscard]] CropRect clampCrop(const CropRect &rect, int w, int h);

// A frame reshaped to a picture's aspect keeping its area and its centre.
struct FrameBox {
    float left = 0;
    float top = 0;
    float width = 0;
    float height = 0;
};

// The frame (left, top, width x height mm) given the aspect of a w x h picture with the
// same area, centred where the frame was. False when the frame or the picture has no area
// (the frame stays as it is).
[[nodiscard]] bool fitFrameToPicture(int w, int h, const FrameBox &frame, FrameBox &out);

// A picture's pixels at 150 DPI, the size a picture takes when it is placed as it is.
inline constexpr double kPlacedPixelsPerMm = 5.9055118110236220473;

} // namespace vellora
