#pragma once

#include "gfx/blend.h"
#include "model/effect.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace vellora {

// The channel that decides how strongly a new colour replaces a pixel.
enum ReplaceChannel : std::uint8_t { rcRed = 0, rcGreen = 1, rcBlue = 2, rcAlpha = 3, rcAny = 4 };

// How strongly (a) and how opaquely (v) a new colour replaces the pixel s.
struct ReplaceWeights {
    std::uint32_t a = 0;
    std::uint32_t v = 0;
};

[[nodiscard]] inline ReplaceWeights replaceWeights(Color32 s, std::uint8_t channel)
{
    const std::uint32_t alpha = alphaOf(s);
    switch (channel) {
    case rcRed:
        return {alpha, redOf(s)};
    case rcGreen:
        return {alpha, greenOf(s)};
    case rcBlue:
        return {alpha, blueOf(s)};
    case rcAlpha:
        return {alpha, alpha != 0 ? 255u : 0u};
    case rcAny:
        return {alpha != 0 ? 255u : 0u, alpha != 0 ? 255u : 0u};
    default:
        return {};
    }
}

// The replacement rule: the working pixel w takes the colour c as far as the source pixel
// s says, keeping s's transparency scaled by c's alpha.
[[nodiscard]] inline Color32 replacePixel(Color32 s, Color32 w, Color32 c, std::uint8_t channel)
{
    const ReplaceWeights k = replaceWeights(s, channel);
    if (k.a == 0 || k.v == 0)
        return w;
    const std::uint32_t alpha = alphaOf(c) * k.a / 255;
    if (k.v == 255)
        return withAlpha(c, alpha);
    return withAlpha(mergePixel(c, w, k.v), alpha);
}

// The base of the effects that lay new colours into the shape's silhouette.
class ReplacementEffect : public Effect {
public:
    std::string_view className() const override { return "TdtpReplacementEffect"; }
    const Properties &properties() const override { return propertyTable(); }
    static const Properties &propertyTable();

    std::uint8_t replace() const { return m_replace; }
    void setReplace(std::uint8_t value);

    // The bitmap the rule reads: the source chosen by Source, or null when it does not
    // match the working bitmap's size.
    const Bitmap32 *replacementSource(const Bitmap32 &working) const;

protected:
    std::uint8_t m_replace = rcAlpha;
};

struct ColorStop {
    Color32 color = 0;
    double position = 0;
    friend bool operator==(const ColorStop &, const ColorStop &) = default;
};

// Inserts before the first stop of a greater position, so equal positions keep the order
// in which they were added.
void addStop(std::vector<ColorStop> &stops, Color32 color, double position);

using ColorTable = std::array<Color32, 256>;

// Per channel round((1 - u) a + u b), ties to even.
[[nodiscard]] Color32 lerpColor(Color32 a, Color32 b, double u);
// The ramp through the stops; false (table untouched) for fewer than two stops.
bool interpolateStops(const std::vector<ColorStop> &stops, ColorTable &out);
// The "Rainbow" spectrum.
void rainbowTable(ColorTable &out);

enum GradientDirection : std::int32_t {
    gdHorizontal,
    gdVertical,
    gdDiagonalUp,
    gdDiagonalDown,
    gdFromLeftTop,
    gdFromRightTop,
    gdFromLeftBottom,
    gdFromRightBottom,
    gdFromCenter,
};
enum PaletteMethod : std::uint8_t { pmTwoColors = 0, pmPreset = 1, pmColorStops = 2, pmPalette = 3 };

// The names as files and panels have them.
const std::array<std::string_view, 9> &gradientDirectionNames();
const std::array<std::string_view, 4> &gradientFillMethodNames();
const std::array<std::string_view, 24> &gradientPresetNames();
// The stops of a preset; empty for "Rainbow" and unknown indexes.
std::vector<ColorStop> gradientPresetStops(int preset);

// A colour ramp laid over the shape in one of nine directions.
class GradientEffect final : public ReplacementEffect {
public:
    std::string_view className() const override { return "TdtpGradientEffect"; }
    const Properties &properties() const override { return propertyTable(); }
    static const Properties &propertyTable();
    void apply(Bitmap32 &bitmap, const RenderInfo &info) override;
    void update() override { m_tableValid = false; }

    Color32 color1() const { return m_color1; }
    void setColor1(Color32 value);
    Color32 color2() const { return m_color2; }
    void setColor2(Color32 value);
    std::int32_t direction() const { return m_direction; }
    void setDirection(std::int32_t value);
    std::int32_t fillMethod() const { return m_fillMethod; }
    void setFillMethod(std::int32_t value);
    std::uint8_t paletteMethod() const { return m_paletteMethod; }
    void setPaletteMethod(std::uint8_t value);
    std::int32_t preset() const { return m_preset; }
    void setPreset(std::int32_t value);
    const std::vector<ColorStop> &stops() const { return m_stops; }
    void setStops(std::vector<ColorStop> stops);
    const ColorTable &storedPalette() const { return m_palette; }
    void setStoredPalette(const ColorTable &palette);

    // The colour table, rebuilt first when a change made it stale.
    const ColorTable &table();
    // The ramp length and the index of every pixel for a w x h bitmap (tests, benchmarks).
    static int rampLength(std::int32_t direction, int w, int h);
    static int rampIndex(std::int32_t direction, int w, int h, int x, int y);

private:
    void buildTable();
    static void saveBlock(const Effect &e, XmlElement &node);
    static void loadBlock(Effect &e, const XmlElement &node);

    Color32 m_color1 = kWhite32;
    Color32 m_color2 = kBlack32;
    std::int32_t m_direction = gdHorizontal;
    std::int32_t m_fillMethod = 0;
    bool m_tableValid = false;
    ColorTable m_table{};
    std::uint8_t m_paletteMethod = pmTwoColors;
    std::int32_t m_preset = 0;
    std::vector<ColorStop> m_stops;
    ColorTable m_palette{}; // method 3: the entries as the file gave them
};

// The shape's transparency as an opaque black (opaque) to white (transparent) picture.
class AlphaToColorEffect final : public Effect {
public:
    std::string_view className() const override { return "TdtpAlphaToColorEffect"; }
    void apply(Bitmap32 &bitmap, const RenderInfo &info) override;

    Color32 color1() const { return m_color1; }
    Color32 color2() const { return m_color2; }

private:
    Color32 m_color1 = kBlack32;
    Color32 m_color2 = kWhite32;
};

} // namespace vellora
