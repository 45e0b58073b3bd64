/*
 * Drives the colour dialog's rules as plain functions, with no window. The source of a change
 * decides which groups of boxes are rewritten and whether the palette selection is dropped, the
 * palette name falls back to a default, and RGB and HSV convert both ways in whole numbers.
 */
#include "color/color_choice.h"

#include <gtest/gtest.h>

namespace vellora {
namespace {

TEST(ColorChoice, EachSourceLeavesOnlyItsOwnGroupAlone)
{
    const struct Case {
        ColorSource source;
        unsigned kept; // the group not refreshed
        bool clearsSelection;
    } cases[] = {
        {ColorSource::Opening, 0, true},      {ColorSource::Palette, 0, false},
        {ColorSource::Field, 0, true},        {ColorSource::BrightnessBar, 0, true},
        {ColorSource::HsvBoxes, cgHsv, true}, {ColorSource::RgbBoxes, cgRgb, true},
        {ColorSource::HexBox, cgHex, true},   {ColorSource::CmykBoxes, cgCmyk, true},
    };
    for (const Case &c : cases) {
        // Groups are bit flags, so a kept value of 0 expects all of cgAll, and HsvBoxes expects
        // cgAll without the cgHsv bit.
        const unsigned groups = groupsToRefresh(c.source);
        EXPECT_EQ(groups, cgAll & ~c.kept) << int(c.source);
        EXPECT_TRUE(groups & cgDecimal) << "no box edits the decimal value";
        EXPECT_EQ(clearsPaletteSelection(c.source), c.clearsSelection) << int(c.source);
    }
}

TEST(ColorChoice, PaletteShownIsTheRememberedOneOrTheDefault)
{
    const std::vector<std::string> names = {"Pastels", "WebSafe", "HuesAndBrightnesses"};
    EXPECT_EQ(paletteToShow(names, "WebSafe"), "WebSafe");
    EXPECT_EQ(paletteToShow(names, ""), "HuesAndBrightnesses");
    EXPECT_EQ(paletteToShow(names, "Gone"), "HuesAndBrightnesses");
    EXPECT_EQ(paletteToShow(names, "websafe"), "HuesAndBrightnesses") << "names are file names: case counts";
    // With no palettes at all the default is still named; its missing file shows white.
    EXPECT_EQ(paletteToShow({}, "WebSafe"), "HuesAndBrightnesses");
}

TEST(ColorChoice, HsvOfTheBoxes)
{
    const struct Case {
        RgbValue rgb;
        HsvValue hsv;
    } cases[] = {
        {{255, 0, 0}, {0, 100, 100}},    {{0, 255, 0}, {120, 100, 100}},   {{0, 0, 255}, {240, 100, 100}},
        {{255, 255, 0}, {60, 100, 100}}, {{255, 0, 255}, {300, 100, 100}}, {{0, 0, 0}, {0, 0, 0}},
        {{255, 255, 255}, {0, 0, 100}},  {{128, 128, 128}, {0, 0, 50}},    {{255, 128, 0}, {30, 100, 100}},
        {{51, 102, 153}, {210, 67, 60}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(rgbToHsv(c.rgb), c.hsv) << c.rgb.r << "," << c.rgb.g << "," << c.rgb.b;
    // Exact corners come back exactly; 360 is red again; out of range is clamped.
    for (const Case &c : cases) {
        // Rounded percentages lose detail: {51, 102, 153} has saturation 102/153, or 66.7, stored
        // as 67, so it need not come back exactly and is left out here.
        if (c.hsv.s == 100 || c.hsv.s == 0) {
            EXPECT_EQ(hsvToRgb(c.hsv), c.rgb) << c.hsv.h << "," << c.hsv.s << "," << c.hsv.v;
        }
    }
    EXPECT_EQ(hsvToRgb({360, 100, 100}), (RgbValue{255, 0, 0}));
    // Each part is clamped by itself: -5 becomes 0, and 150 and 200 become 100, which is pure red.
    EXPECT_EQ(hsvToRgb({-5, 150, 200}), (RgbValue{255, 0, 0}));
    // Every colour the boxes can show lands within a step of itself.
    for (int r = 0; r < 256; r += 15)
        for (int g = 0; g < 256; g += 15)
            for (int b = 0; b < 256; b += 15) {
                // The loops sample 18 values per channel, 5832 colours in all. One percent is
                // about 2.55 of 255, so rounding in hue, saturation and value can add up to a few
                // steps, hence the tolerance of 4.
                const RgbValue back = hsvToRgb(rgbToHsv({r, g, b}));
                EXPECT_NEAR(back.r, r, 4);
                EXPECT_NEAR(back.g, g, 4);
                EXPECT_NEAR(back.b, b, 4);
            }
}

} // namespace
} // namespace vellora
