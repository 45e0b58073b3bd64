/*
 * Pins down the model's basic values and conversions: angles, resolution units, colours,
 * enumerations and render defaults. Expected values are written out as literals in the main, so a
 * changed colour table, byte order or enumerator order fails here. checkEnum() runs the same name
 * and ordinal checks on each enumeration given to it; the tests share no state.
 */
#include "model/value_types.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <type_traits>

namespace vellora {
namespace {

// The two colour layouts never pass for each other, nor for a bare number.
static_assert(!std::is_convertible_v<Color, Color32> && !std::is_convertible_v<Color32, Color>);
static_assert(!std::is_convertible_v<int, Color>);

TEST(NormalizeAngle, MapsIntoHalfOpenRange)
{
    // Results lie from 0 up to but not including 360: -720.25 gains three turns, 1080, to give
    // 359.75. Floats just below 360 are about 0.00003 apart, so -1e-7 plus 360 rounds to 360
    // itself, outside the range.
    const struct {
        float in, out;
    } cases[] = {
        {-30.0f, 330.0f},
        {725.0f, 5.0f},
        {0.0f, 0.0f},
        {360.0f, 0.0f},
        {-360.0f, 0.0f},
        {359.5f, 359.5f},
        {-720.25f, 359.75f},
        {1080.0f, 0.0f},
        // The floor formula lands on exactly 360 here; it must fold to 0.
        {-1e-7f, 0.0f},
        {-1e-30f, 0.0f},
    };
    for (const auto &c : cases)
        EXPECT_EQ(normalizeAngle(c.in), c.out) << "angle " << c.in;
}

TEST(NormalizeAngle, NonFiniteAndHugeValuesStayInRange)
{
    EXPECT_EQ(normalizeAngle(std::numeric_limits<float>::quiet_NaN()), 0.0f);
    EXPECT_EQ(normalizeAngle(std::numeric_limits<float>::infinity()), 0.0f);
    EXPECT_EQ(normalizeAngle(-std::numeric_limits<float>::infinity()), 0.0f);
    // Neighbouring floats at the largest sizes are far more than a full turn apart, so only the
    // range is checked, not a particular angle. The last two lie just past 2^24, where float stops
    // holding every whole number: 16777217 is stored as 16777216.
    for (float a : {1e30f, -1e30f, 3.4e38f, -3.4e38f, 16777217.0f, -16777219.0f}) {
        const float r = normalizeAngle(a);
        EXPECT_TRUE(r >= 0.0f && r < 360.0f) << a << " -> " << r;
    }
}

TEST(Units, ConversionConstants)
{
    // An inch is 25.4 mm, so 600 dpi gives 600 / 25.4 = 23.622 dots per mm, and 150 dpi gives
    // 5.9055.
    EXPECT_NEAR(kDefaultRenderDpm, 23.622047244f, 1e-5f);
    EXPECT_NEAR(kDefaultScreenDpm, 5.905511811f, 1e-6f);
    EXPECT_NEAR(dpmToDpi(kDefaultRenderDpm), 600.0, 1e-4);
    EXPECT_NEAR(dpmToDpi(dpiToDpm(300)), 300.0, 1e-12);
    EXPECT_NEAR(90.0 * kDegToRad, std::numbers::pi / 2, 1e-15);
    EXPECT_NEAR(kDegToRad * kRadToDeg, 1.0, 1e-15);
}

TEST(Color, SystemColoursResolveThroughTheFixedTable)
{
    // Values are laid out as 0x00BBGGRR, so 0x00C8D0D4 is red D4, green D0, blue C8.
    EXPECT_EQ(colorValue(resolveColor(systemColor(scBtnFace))), 0x00C8D0D4u);
    EXPECT_EQ(colorValue(resolveColor(systemColor(scWindow))), 0x00FFFFFFu);
    EXPECT_EQ(colorValue(resolveColor(systemColor(scHighlight))), 0x006A240Au);
    EXPECT_EQ(colorValue(resolveColor(systemColor(scInfoBk))), 0x00E1FFFFu);
    EXPECT_EQ(colorValue(resolveColor(systemColor(scMenuBar))), 0x00C8D0D4u);
    // A top byte of FF marks a system colour and the low part is its index, here 255. An index
    // without a colour resolves to 0.
    EXPECT_EQ(colorValue(resolveColor(colorFromValue(0xFF0000FFu))), 0u) << "index beyond the table";
    EXPECT_EQ(colorValue(resolveColor(systemColor(scUnassigned25))), 0u);
    // Everything without the 0xFF top byte is left alone, alpha included.
    for (std::uint32_t v : {0x00000000u, 0x000000FFu, 0x00FFFFFFu, 0x666666C0u, 0x80123456u, 0xFE000005u})
        EXPECT_EQ(colorValue(resolveColor(colorFromValue(v))), v);
}

TEST(Color, ConvertsBetweenBgrAndArgb)
{
    // The alpha defaults to FF. In the next case rgbColor() yields 0x00563412; swapping red and
    // blue and adding alpha 80 gives 0x80123456.
    EXPECT_EQ(colorToColor32(rgbColor(255, 0, 0)), 0xFFFF0000u);
    EXPECT_EQ(colorToColor32(rgbColor(0x12, 0x34, 0x56), 0x80), 0x80123456u);
    // A system colour is resolved before the swap: 0x00C8D0D4 becomes 0x00D4D0C8.
    EXPECT_EQ(colorToColor32(systemColor(scBtnFace), 0), 0x00D4D0C8u);
    EXPECT_EQ(colorValue(color32ToColor(0x80123456u)), colorValue(rgbColor(0x12, 0x34, 0x56)));
    // The way back drops the alpha, so 77 must not show in the result. The samples have a zero top
    // byte because that byte cannot survive the trip.
    for (std::uint32_t v : {0x00000000u, 0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0x00A1B2C3u})
        EXPECT_EQ(colorValue(color32ToColor(colorToColor32(colorFromValue(v), 77))), v);
}

// Every enumeration: ordinals in the listed order, names both ways, ordinals checked.
template <class E>
void checkEnum(std::initializer_list<std::pair<E, const char *>> expected)
{
    // A wrong count stops the check, so an enumerator left out of the list is noticed. ASSERT_EQ
    // leaves only this helper; the calling test goes on to its next enumeration.
    ASSERT_EQ(std::size_t(enumCount<E>()), expected.size());
    int ordinal = 0;
    for (const auto &[value, name] : expected) {
        EXPECT_EQ(int(value), ordinal) << name;
        EXPECT_EQ(toString(value), name);
        E parsed{};
        ASSERT_TRUE(fromString(name, parsed)) << name;
        EXPECT_EQ(parsed, value);
        std::string upper(name);
        for (char &c : upper)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        ASSERT_TRUE(fromString(upper, parsed)) << upper;
        EXPECT_EQ(parsed, value);
        E fromOrd{};
        ASSERT_TRUE(fromOrdinal(ordinal, fromOrd));
        EXPECT_EQ(fromOrd, value);
        ++ordinal;
    }
    // After the loop ordinal equals the count, the first value past the end: 2 for ViewStyleType,
    // whose ordinals are 0 and 1.
    E untouched = E(0);
    EXPECT_FALSE(fromOrdinal(-1, untouched));
    EXPECT_FALSE(fromOrdinal(ordinal, untouched));
    EXPECT_FALSE(fromString("", untouched));
    EXPECT_FALSE(fromString("bogus", untouched));
    EXPECT_EQ(toString(E(ordinal)), "");
}

TEST(Enumerations, NamesAndOrdinals)
{
    // Each list must follow numeric order from 0 without gaps; an enumerator inserted in the
    // middle shifts the ordinals after it and fails the check.
    checkEnum<StretchFilter>({{sfNearest, "sfNearest"},
                              {sfDraft, "sfDraft"},
                              {sfLinear, "sfLinear"},
                              {sfCosine, "sfCosine"},
                              {sfSpline, "sfSpline"},
                              {sfLanczos, "sfLanczos"},
                              {sfMitchell, "sfMitchell"}});
    checkEnum<DeviceType>({{dtScreen, "dtScreen"}, {dtPrinter, "dtPrinter"}, {dtTransparent, "dtTransparent"}});
    checkEnum<ViewStyleType>({{vsPrintLayout, "vsPrintLayout"}, {vsNormal, "vsNormal"}});
    checkEnum<HelperMethodType>({{hmNone, "hmNone"}, {hmDots, "hmDots"}, {hmGrid, "hmGrid"}, {hmPattern, "hmPattern"}});
    checkEnum<ViewerModeType>({{vmBrowse, "vmBrowse"},
                               {vmEdit, "vmEdit"},
                               {vmTextSelect, "vmTextSelect"},
                               {vmZoom, "vmZoom"},
                               {vmSlideshow, "vmSlideshow"}});
    checkEnum<MultiSelectMethodType>({{msmCtrl, "msmCtrl"}, {msmSimple, "msmSimple"}});
    checkEnum<PrintQualityType>({{pqLow, "pqLow"}, {pqMedium, "pqMedium"}, {pqHigh, "pqHigh"}, {pqDevice, "pqDevice"}});
    checkEnum<DocPerformanceType>({{dpMemoryOverSpeed, "dpMemoryOverSpeed"}, {dpSpeedOverMemory, "dpSpeedOverMemory"}});
    checkEnum<HZScrollingType>(
        {{hzsNoScroll, "hzsNoScroll"}, {hzsAlways, "hzsAlways"}, {hzsWhenMouseDown, "hzsWhenMouseDown"}});
    checkEnum<HandlePainterType>(
        {{hpStippleHandle, "hpStippleHandle"}, {hpW2K3Handle, "hpW2K3Handle"}, {hpCustomHandle, "hpCustomHandle"}});
    checkEnum<ProgressType>({{ptLoad, "ptLoad"}, {ptSave, "ptSave"}, {ptPrint, "ptPrint"}, {ptWizard, "ptWizard"}});
    checkEnum<RulerUnit>(
        {{ruCenti, "ruCenti"}, {ruMilli, "ruMilli"}, {ruInch, "ruInch"}, {ruPixel, "ruPixel"}, {ruNone, "ruNone"}});
}

TEST(RenderInfo, NaturalDefaults)
{
    // No field is set here, so the checks below see what default construction alone provides.
    const RenderInfo info;
    EXPECT_EQ(info.device, dtScreen);
    EXPECT_EQ(colorValue(info.background), 0u);
    EXPECT_EQ(info.dpm, kDefaultRenderDpm);
    EXPECT_EQ(info.filter, sfLinear);
    EXPECT_FALSE(info.freeCache);
    EXPECT_FALSE(info.exactDpm);
}

} // namespace
} // namespace vellora
