/*
 * Holds the rules of the colour dialog that need no window: which boxes to refresh after a change,
 * which palette to open with, and how HSV and RGB convert. The functions keep no state, and both
 * conversions clamp their input and round to whole numbers, so a round trip may shift a value
 * slightly.
 */
#include "color/color_choice.h"

#include <algorithm>
#include <cmath>

namespace vellora {

unsigned groupsToRefresh(ColorSource source)
{
    switch (source) {
    case ColorSource::HsvBoxes:
        return cgAll & ~cgHsv;
    case ColorSource::RgbBoxes:
        return cgAll & ~cgRgb;
    case ColorSource::HexBox:
        return cgAll & ~cgHex;
    case ColorSource::CmykBoxes:
        return cgAll & ~cgCmyk;
    // These sources are not boxes, so there is no typed text to protect.
    case ColorSource::Opening:
    case ColorSource::Palette:
    case ColorSource::Field:
    case ColorSource::BrightnessBar:
        break;
    }
    return cgAll;
}

bool clearsPaletteSelection(ColorSource source) { return source != ColorSource::Palette; }

std::string paletteToShow(const std::vector<std::string> &names, const std::string &remembered)
{
    if (!remembered.empty() && std::find(names.begin(), names.end(), remembered) != names.end())
        return remembered;
    return kDefaultPaletteName;
}

HsvValue rgbToHsv(RgbValue rgb)
{
    const int r = std::clamp(rgb.r, 0, 255), g = std::clamp(rgb.g, 0, 255), b = std::clamp(rgb.b, 0, 255);
    const int hi = std::max({r, g, b}), lo = std::min({r, g, b});
    const int delta = hi - lo;
    double hue = 0;
    if (delta > 0) {
        // Equal maxima take the first match, so yellow counts as red and still gets 60. In the red
        // case blue above green gives a negative hue: (255, 0, 128) gives about -30, stored as
        // 330.
        if (hi == r)
            hue = 60.0 * double(g - b) / delta;
        else if (hi == g)
            hue = 60.0 * (2.0 + double(b - r) / delta);
        else
            hue = 60.0 * (4.0 + double(r - g) / delta);
        if (hue < 0)
            hue += 360;
    }
    HsvValue out;
    // Rounding can reach 360: (255, 0, 1) has hue 359.76, which the remainder turns into 0.
    out.h = int(std::lround(hue)) % 360;
    // Black would otherwise divide by zero.
    out.s = hi == 0 ? 0 : int(std::lround(100.0 * delta / hi));
    out.v = int(std::lround(100.0 * hi / 255.0));
    return out;
}

RgbValue hsvToRgb(HsvValue hsv)
{
    // The remainder is taken on whole degrees before the division, which keeps the sector within 0
    // to 5.
    const double h = std::clamp(hsv.h, 0, 360) % 360 / 60.0;
    const double s = std::clamp(hsv.s, 0, 100) / 100.0, v = std::clamp(hsv.v, 0, 100) / 100.0;
    const int sector = int(h);
    const double f = h - sector;
    // p is the lowest channel, q falls and t rises across the sector. For 30, 100, 100, f is 0.5
    // and t is 0.5, giving (255, 128, 0).
    const double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    double r = v, g = t, b = p;
    switch (sector) {
    case 1:
        r = q, g = v, b = p;
        break;
    case 2:
        r = p, g = v, b = t;
        break;
    case 3:
        r = p, g = q, b = v;
        break;
    case 4:
        r = t, g = p, b = v;
        break;
    case 5:
        r = v, g = p, b = q;
        break;
    default:
        break;
    }
    const auto byte = [](double x) { return int(std::lround(x * 255)); };
    return {byte(r), byte(g), byte(b)};
}

} // namespace vellora
