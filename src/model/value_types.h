#pragma once

#include "gfx/color32.h"
#include "gfx/stretch_filter.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace vellora {

// ---- Units ---------------------------------------------------------------------------------
// Lengths are millimetres in 32-bit floats; resolutions are dots per millimetre (DPM).

constexpr double kDegToRad = 0.017453292519943295769;
constexpr double kRadToDeg = 57.295779513082320877;
constexpr double kMmPerInch = 25.4;
constexpr float kDefaultRenderDpm = float(600.0 / kMmPerInch); // 600 DPI
constexpr float kDefaultScreenDpm = float(150.0 / kMmPerInch); // 150 DPI

constexpr double dpmToDpi(double dpm) { return dpm * kMmPerInch; }
constexpr double dpiToDpm(double dpi) { return dpi / kMmPerInch; }

// Angles are stored in [0, 360). In float arithmetic a tiny negative angle lands on
// exactly 360 after the floor step, so that result is folded to 0; non-finite input
// (from a damaged file) becomes 0 rather than poisoning every transform after it.
float normalizeAngle(float degrees);

// ---- Colours -------------------------------------------------------------------------------

// A colour as documents and panels hold it: 0x00BBGGRR. A top byte of 0xFF names a
// system colour by the index in its low byte; those are resolved before anything is filed.
// A type of its own, so that it never passes for a Color32 pixel (0xAARRGGBB) or the other
// way round: the layouts meet only through colorToColor32() and color32ToColor(), and the
// raw word only through colorValue() and colorFromValue() (files, undo text, tables).
enum class Color : std::uint32_t {};

constexpr std::uint32_t colorValue(Color c) { return static_cast<std::uint32_t>(c); }
constexpr Color colorFromValue(std::uint32_t value) { return static_cast<Color>(value); }

constexpr std::uint32_t kSystemColorFlag = 0xFF000000u;
constexpr int kSystemColorCount = 31;

constexpr bool isSystemColor(Color c) { return (colorValue(c) & 0xFF000000u) == kSystemColorFlag; }
constexpr Color systemColor(int index) { return colorFromValue(kSystemColorFlag | std::uint32_t(index & 0xFF)); }
constexpr Color rgbColor(std::uint32_t r, std::uint32_t g, std::uint32_t b)
{
    return colorFromValue((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
// The channels of a colour (the Color32 overloads read the pixel layout).
constexpr std::uint32_t redOf(Color c) { return colorValue(c) & 0xFF; }
constexpr std::uint32_t greenOf(Color c) { return (colorValue(c) >> 8) & 0xFF; }
constexpr std::uint32_t blueOf(Color c) { return (colorValue(c) >> 16) & 0xFF; }

// System colour indices (the low byte of a system colour).
enum SystemColorIndex : std::uint8_t {
    scScrollBar,
    scBackground,
    scActiveCaption,
    scInactiveCaption,
    scMenu,
    scWindow,
    scWindowFrame,
    scMenuText,
    scWindowText,
    scCaptionText,
    scActiveBorder,
    scInactiveBorder,
    scAppWorkSpace,
    scHighlight,
    scHighlightText,
    scBtnFace,
    scBtnShadow,
    scGrayText,
    scBtnText,
    scInactiveCaptionText,
    scBtnHighlight,
    sc3DDkShadow,
    sc3DLight,
    scInfoText,
    scInfoBk,
    scUnassigned25,
    scHotLight,
    scGradientActiveCaption,
    scGradientInactiveCaption,
    scMenuHighlight,
    scMenuBar
};

// The fixed RGB (0x00BBGGRR) of every system colour index. The values are the classic
// grey desktop scheme, so a document looks the same on every machine whatever its
// theme. Index 25 has no meaning and resolves to black, like any index beyond the table.
inline constexpr std::array<Color, kSystemColorCount> kSystemColorTable = {
    rgbColor(212, 208, 200), // scScrollBar
    rgbColor(58, 110, 165),  // scBackground (desktop)
    rgbColor(10, 36, 106),   // scActiveCaption
    rgbColor(128, 128, 128), // scInactiveCaption
    rgbColor(212, 208, 200), // scMenu
    rgbColor(255, 255, 255), // scWindow
    rgbColor(0, 0, 0),       // scWindowFrame
    rgbColor(0, 0, 0),       // scMenuText
    rgbColor(0, 0, 0),       // scWindowText
    rgbColor(255, 255, 255), // scCaptionText
    rgbColor(212, 208, 200), // scActiveBorder
    rgbColor(212, 208, 200), // scInactiveBorder
    rgbColor(128, 128, 128), // scAppWorkSpace
    rgbColor(10, 36, 106),   // scHighlight
    rgbColor(255, 255, 255), // scHighlightText
    rgbColor(212, 208, 200), // scBtnFace
    rgbColor(128, 128, 128), // scBtnShadow
    rgbColor(128, 128, 128), // scGrayText
    rgbColor(0, 0, 0),       // scBtnText
    rgbColor(212, 208, 200), // scInactiveCaptionText
    rgbColor(255, 255, 255), // scBtnHighlight
    rgbColor(64, 64, 64),    // sc3DDkShadow
    rgbColor(212, 208, 200), // sc3DLight
    rgbColor(0, 0, 0),       // scInfoText
    rgbColor(255, 255, 225), // scInfoBk
    rgbColor(0, 0, 0),       // scUnassigned25
    rgbColor(0, 0, 128),     // scHotLight
    rgbColor(166, 202, 240), // scGradientActiveCaption
    rgbColor(192, 192, 192), // scGradientInactiveCaption
    rgbColor(10, 36, 106),   // scMenuHighlight
    rgbColor(212, 208, 200), // scMenuBar
};

// Replaces a system colour by its fixed RGB; every other value is returned unchanged
// (including values whose top byte holds an alpha, such as 0x666666C0).
constexpr Color resolveColor(Color c)
{
    if (!isSystemColor(c))
        return c;
    const auto index = colorValue(c) & 0xFF;
    return index < kSystemColorTable.size() ? kSystemColorTable[index] : rgbColor(0, 0, 0);
}

// Color (resolved) → ARGB pixel with the given alpha, and back (alpha dropped).
Color32 colorToColor32(Color c, std::uint8_t alpha = 255);
constexpr Color color32ToColor(Color32 p) { return rgbColor(p >> 16, p >> 8, p); }

// ---- Enumerations (ordinal order is the file order) ---------------------------------------

enum DeviceType : std::uint8_t { dtScreen, dtPrinter, dtTransparent };
enum ViewStyleType : std::uint8_t { vsPrintLayout, vsNormal };
enum HelperMethodType : std::uint8_t { hmNone, hmDots, hmGrid, hmPattern };
enum ViewerModeType : std::uint8_t { vmBrowse, vmEdit, vmTextSelect, vmZoom, vmSlideshow };
enum MultiSelectMethodType : std::uint8_t { msmCtrl, msmSimple };
enum PrintQualityType : std::uint8_t { pqLow, pqMedium, pqHigh, pqDevice };
enum DocPerformanceType : std::uint8_t { dpMemoryOverSpeed, dpSpeedOverMemory };
enum HZScrollingType : std::uint8_t { hzsNoScroll, hzsAlways, hzsWhenMouseDown };
enum HandlePainterType : std::uint8_t { hpStippleHandle, hpW2K3Handle, hpCustomHandle };
enum ProgressType : std::uint8_t { ptLoad, ptSave, ptPrint, ptWizard };
enum RulerUnit : std::uint8_t { ruCenti, ruMilli, ruInch, ruPixel, ruNone };

// Value names of each enumeration, indexed by ordinal.
template <class E>
struct EnumNames;

#define VELLORA_ENUM_NAMES(E, ...)                                                                                     \
    template <>                                                                                                        \
    struct EnumNames<E> {                                                                                              \
        static constexpr auto names = std::to_array<std::string_view>({__VA_ARGS__});                                  \
    }

VELLORA_ENUM_NAMES(StretchFilter, "sfNearest", "sfDraft", "sfLinear", "sfCosine", "sfSpline", "sfLanczos",
                   "sfMitchell");
VELLORA_ENUM_NAMES(DeviceType, "dtScreen", "dtPrinter", "dtTransparent");
VELLORA_ENUM_NAMES(ViewStyleType, "vsPrintLayout", "vsNormal");
VELLORA_ENUM_NAMES(HelperMethodType, "hmNone", "hmDots", "hmGrid", "hmPattern");
VELLORA_ENUM_NAMES(ViewerModeType, "vmBrowse", "vmEdit", "vmTextSelect", "vmZoom", "vmSlideshow");
VELLORA_ENUM_NAMES(MultiSelectMethodType, "msmCtrl", "msmSimple");
VELLORA_ENUM_NAMES(PrintQualityType, "pqLow", "pqMedium", "pqHigh", "pqDevice");
VELLORA_ENUM_NAMES(DocPerformanceType, "dpMemoryOverSpeed", "dpSpeedOverMemory");
VELLORA_ENUM_NAMES(HZScrollingType, "hzsNoScroll", "hzsAlways", "hzsWhenMouseDown");
VELLORA_ENUM_NAMES(HandlePainterType, "hpStippleHandle", "hpW2K3Handle", "hpCustomHandle");
VELLORA_ENUM_NAMES(ProgressType, "ptLoad", "ptSave", "ptPrint", "ptWizard");
VELLORA_ENUM_NAMES(RulerUnit, "ruCenti", "ruMilli", "ruInch", "ruPixel", "ruNone");
#undef VELLORA_ENUM_NAMES

template <class E>
concept NamedEnum = requires
{
    EnumNames<E>::names;
};

template <NamedEnum E>
constexpr int enumCount()
{
    return int(EnumNames<E>::names.size());
}

// Files hold enumerations as ordinals; an ordinal outside the type is refused.
template <NamedEnum E>
constexpr bool fromOrdinal(long long ordinal, E &out)
{
    if (ordinal < 0 || ordinal >= enumCount<E>())
        return false;
    out = E(ordinal);
    return true;
}

template <NamedEnum E>
constexpr std::string_view toString(E value)
{
    const auto index = std::size_t(value);
    return index < EnumNames<E>::names.size() ? EnumNames<E>::names[index] : std::string_view{};
}

// Case-insensitive, so command lines may write "SFLANCZOS" or "sflanczos".
bool equalsIgnoreAsciiCase(std::string_view a, std::string_view b);

template <NamedEnum E>
bool fromString(std::string_view text, E &out)
{
    const auto &names = EnumNames<E>::names;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (equalsIgnoreAsciiCase(text, names[i])) {
            out = E(i);
            return true;
        }
    }
    return false;
}

// ---- The rendering request ----------------------------------------------------------------

struct RenderInfo {
    DeviceType device = dtScreen;
    Color background{};            // handed along; the core itself does not read it
    float dpm = kDefaultRenderDpm; // resolution of the requested output
    StretchFilter filter = sfLinear;
    bool freeCache = false; // discard the shape's cached raster after the draw
    bool exactDpm = false;  // never reuse a cache made at a higher resolution

    bool operator==(const RenderInfo &) const = default;
};

} // namespace vellora
