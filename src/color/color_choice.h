#pragma once

#include <string>
#include <vector>

namespace vellora {

// Where a change of the colour dialog's current colour came from.
enum class ColorSource { Opening, Palette, Field, BrightnessBar, HsvBoxes, RgbBoxes, HexBox, CmykBoxes };

// The groups of boxes the common colour update can refresh, as bits.
enum ColorGroup : unsigned {
    cgHsv = 1u << 0,
    cgRgb = 1u << 1,
    cgDecimal = 1u << 2,
    cgHex = 1u << 3,
    cgCmyk = 1u << 4,
    cgAll = cgHsv | cgRgb | cgDecimal | cgHex | cgCmyk,
};

// Every group except the one the change came from: a box being typed into is never
// overwritten, so the CMYK boxes keep what the user typed even though the conversion
// back would round differently.
unsigned groupsToRefresh(ColorSource source);

// A cell's selection only means something while the colour is the cell's.
bool clearsPaletteSelection(ColorSource source);

// The palette shipped as the default, shown whenever the remembered one is not available.
inline constexpr const char *kDefaultPaletteName = "HuesAndBrightnesses";

// The palette the dialog opens with: the remembered name when it is among the palettes
// found, else the default.
std::string paletteToShow(const std::vector<std::string> &names, const std::string &remembered);

// Hue 0..360, saturation and brightness 0..100 in whole numbers, as the boxes show them.
struct HsvValue {
    int h = 0, s = 0, v = 0;
    friend bool operator==(const HsvValue &, const HsvValue &) = default;
};
struct RgbValue {
    int r = 0, g = 0, b = 0;
    friend bool operator==(const RgbValue &, const RgbValue &) = default;
};
// Grey has no hue: its hue is 0. Out-of-range input is clamped; a hue of 360 is red.
HsvValue rgbToHsv(RgbValue rgb);
RgbValue hsvToRgb(HsvValue hsv);

} // namespace vellora
