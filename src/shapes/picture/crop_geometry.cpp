/*
 * Works out crops in picture pixels and frame sizes in millimetres by plain arithmetic without
 * shared state, turning away sizes without area before it divides by them.
 */
#include "shapes/picture/crop_geometry.h"

#include "base/rounding.h"

#include <algorithm>
#include <cmath>

namespace vellora {

CropRect centeredCrop(int w, int h, float frameWidth, float frameHeight)
{
    if (w <= 0 || h <= 0)
        return {};
    if (!(frameWidth > 0) || !(frameHeight > 0) || !std::isfinite(frameWidth) || !std::isfinite(frameHeight))
        return {0, 0, w, h};
    // Pixels per millimetre as a single float: the rounding below depends on it.
    const float d = std::min(float(w) / frameWidth, float(h) / frameHeight);
    // The clamp keeps float rounding from carrying a side past the picture. A 4000 x 3000 picture
    // in a 100 x 100 mm frame has d = 30 and gives left 500, top 0, right 3500, bottom 3000.
    const std::int32_t fw = std::clamp(roundEven32Saturated(double(frameWidth * d)), 0, w);
    const std::int32_t fh = std::clamp(roundEven32Saturated(double(frameHeight * d)), 0, h);
    const std::int32_t left = (w - fw) / 2, top = (h - fh) / 2;
    return {left, top, left + fw, top + fh};
}

CropRect clampCrop(const CropRect &rect, int w, int h)
{
    CropRect r{std::max(rect.left, 0), std::max(rect.top, 0), std::min(rect.right, w), std::min(rect.bottom, h)};
    if (r.isEmpty())
        return {};
    return r;
}

bool fitFrameToPicture(int w, int h, const FrameBox &frame, FrameBox &out)
{
    const double area = double(frame.width) * double(frame.height);
    if (w <= 0 || h <= 0 || !(area > 0) || !std::isfinite(area))
        return false;
    // Pixels per millimetre at which the picture covers the old area: 400 x 100 pixels on 20 x 20
    // mm give 10, so the frame becomes 40 x 10 mm and its left edge moves by -10.
    const double c = std::sqrt(double(w) * double(h) / area);
    const double nw = w / c, nh = h / c;
    out.width = float(nw);
    out.height = float(nh);
    out.left = float(frame.left + (frame.width - nw) / 2);
    out.top = float(frame.top + (frame.height - nh) / 2);
    return true;
}

} // namespace vellora
