/*
 * Fills a bitmap with a colour gradient and, in a second effect, recolours pixels by their alpha.
 * For the gradient, setters or loadBlock() fill the fields, and apply() asks table() for 256
 * colours, which buildTable() makes from two colours, a preset, a stop list or a stored palette
 * whenever m_tableValid is false. apply() then stretches that table to rampLength() entries and
 * finds each pixel's entry from the column and row parts given by rampLayout(). Those two
 * functions must agree on the index range of every direction.
 */
#include "effects/gradient_effect.h"

#include "base/number_text.h"
#include "model/xml.h"

#include <algorithm>
#include <cmath>

namespace vellora {

// ---- Replacement ----------------------------------------------------------------------------

const Effect::Properties &ReplacementEffect::propertyTable()
{
    // Built on the first call and shared by all instances; the table of Effect is passed in as the
    // parent.
    static const Properties table(
        &Effect::propertyTable(),
        {
            prop::number<Effect, &ReplacementEffect::m_replace, &ReplacementEffect::setReplace>(PropertyType::Int,
                                                                                                "Replace", 0),
        });
    return table;
}

void ReplacementEffect::setReplace(std::uint8_t value)
{
    // Setting the same value again does not count as a change, so commonChange() runs only for a
    // new one.
    if (value == m_replace)
        return;
    m_replace = value;
    commonChange();
}

// Gives the bitmap whose pixels steer the replacement, or null when its size differs from the
// working one, so a caller may walk both with the same x and y. The result can be the working
// bitmap itself, a case apply() tests for.
const Bitmap32 *ReplacementEffect::replacementSource(const Bitmap32 &working) const
{
    const Bitmap32 &s = sourceBitmap(working);
    if (s.width() != working.width() || s.height() != working.height())
        return nullptr;
    return &s;
}

// ---- Ramps ----------------------------------------------------------------------------------

void addStop(std::vector<ColorStop> &stops, Color32 color, double position)
{
    // Expects a list already in order. The search is for a stop strictly beyond the new one, so
    // equal positions keep their order of insertion: adding 0.5 to 0, 0.5, 1 puts it after the
    // existing 0.5.
    const auto at = std::find_if(stops.begin(), stops.end(), [&](const ColorStop &s) { return s.position > position; });
    stops.insert(at, ColorStop{color, position});
}

// Blends all four channels, alpha included, each rounded by itself. In the default rounding mode
// ties go to the even number: from 0 to 255 at u = 0.5 the value 127.5 becomes 128. The clamp
// covers a u outside 0..1 but not a NaN, which the caller has to remove first.
Color32 lerpColor(Color32 a, Color32 b, double u)
{
    const long double uu = u;
    auto channel = [&](int shift) {
        const long double v = (1 - uu) * ((a >> shift) & 0xFF) + uu * ((b >> shift) & 0xFF);
        return std::uint32_t(std::clamp<long double>(std::nearbyint(v), 0, 255)) << shift;
    };
    return channel(24) | channel(16) | channel(8) | channel(0);
}

namespace {

// t = j x (1/255 as a 32-bit float), rounded to a 32-bit float.
float rampPosition(int j) { return float(j) * (1.0f / 255.0f); }

} // namespace

// Samples the stops at 256 even positions. With fewer than two stops it returns false and leaves
// out untouched, so the caller must supply another ramp.
bool interpolateStops(const std::vector<ColorStop> &stops, ColorTable &out)
{
    if (stops.size() < 2)
        return false;
    // The reciprocal of the gap between two stops. Stops at the same place, or running backwards
    // in an unsorted list, get 1 instead of a division by zero or a negative factor.
    auto factor = [](float d, float e) { return d - e > 0 ? 1.0f / (d - e) : 1.0f; };
    Color32 a = stops[0].color, c = stops[1].color;
    float e = float(stops[0].position), d = float(stops[1].position);
    float f = factor(d, e);
    // Index of the next stop to bring in; a and e hold the left stop of the current segment, c and
    // d the right one.
    std::size_t n = 2;
    for (int j = 0; j < 256; ++j) {
        const float t = rampPosition(j);
        // A loop, not a single step, because several stops can lie between two samples. With stops
        // at 0, 0.5, 0.5 and 1, sample 127 (t about 0.498) is in the first segment, while sample
        // 128 (about 0.502) skips the empty middle one, which gives a hard edge.
        while (t > d && n < stops.size()) {
            a = c;
            e = d;
            c = stops[n].color;
            d = float(stops[n].position);
            f = factor(d, e);
            ++n;
        }
        // The clamp extends the end colours outwards. With stops at 0.25 and 0.75, samples 0 to 63
        // get a negative u and so the first colour, and samples past 0.75 get the last.
        float u = (t - e) * f;
        // A NaN would pass through the clamp, so it is turned into 0, the left colour, beforehand.
        u = std::isnan(u) ? 0.0f : std::clamp(u, 0.0f, 1.0f);
        out[std::size_t(j)] = lerpColor(a, c, u);
    }
    return true;
}

// Computes the spectrum instead of interpolating stops: the 256 entries run evenly over
// wavelengths from 380 to 780, and piecewise linear ramps give red, green and blue for each.
void rainbowTable(ColorTable &out)
{
    for (int i = 0; i < 256; ++i) {
        const long double lambda = 380 + i * 400.0L / 255;
        // Ranges are chosen by the whole part of the wavelength, but the ramps use the full value,
        // so colours still change smoothly inside a range.
        const int L = int(lambda);
        long double r = 0, g = 0, b = 0;
        if (L < 440) {
            r = (440 - lambda) / 60;
            b = 1;
        } else if (L < 490) {
            g = (lambda - 440) / 50;
            b = 1;
        } else if (L < 510) {
            g = 1;
            b = (510 - lambda) / 20;
        } else if (L < 580) {
            r = (lambda - 510) / 70;
            g = 1;
        } else if (L < 645) {
            r = 1;
            g = (645 - lambda) / 65;
        } else {
            r = 1;
        }
        // Dims both ends of the spectrum, down to 0.3 at 380 and at 780.
        long double k = 1;
        if (L < 420)
            k = 0.3L + 0.7L * (lambda - 380) / 40;
        else if (L > 700)
            k = 0.3L + 0.7L * (780 - lambda) / 80;
        // Applies the dimming and then a power curve of 0.8. Entry 0 has red and blue at 1 and k =
        // 0.3; 0.3 to the power 0.8 is about 0.382, times 255 gives 97, so the entry is (97, 0,
        // 97).
        auto level = [k](long double v) {
            if (v <= 0)
                return 0u;
            return std::uint32_t(std::clamp<long double>(std::nearbyint(std::pow(v * k, 0.8L) * 255), 0, 255));
        };
        out[std::size_t(i)] = color32(level(r), level(g), level(b));
    }
}

const std::array<std::string_view, 9> &gradientDirectionNames()
{
    // The index of a name is the value kept in m_direction, and the name is what gets filed. The
    // order must therefore stay in step with the gd constants.
    static const std::array<std::string_view, 9> names{"Horizontal",     "Vertical",        "DiagonalUp",
                                                       "DiagonalDown",   "FromLeftTop",     "FromRightTop",
                                                       "FromLeftBottom", "FromRightBottom", "FromCenter"};
    return names;
}

const std::array<std::string_view, 4> &gradientFillMethodNames()
{
    // Indexed by m_fillMethod; entries 1 to 3 match the cases of the same number in buildTable().
    static const std::array<std::string_view, 4> names{"Col1 to Col2", "Col2 to Col1", "Col1-Col2-Col1",
                                                       "Col2-Col1-Col2"};
    return names;
}

const std::array<std::string_view, 24> &gradientPresetNames()
{
    // Indexed by m_preset and parallel to presetTable(). Inserting a name in the middle would
    // shift the colours of those after it, and buildTable() also relies on the count of 24 and on
    // Rainbow being number 15.
    static const std::array<std::string_view, 24> names{
        "EarlySunset", "LateSunset", "Nightfall", "Daybreak", "Horizon", "Desert",    "Ocean",    "CalmWater",
        "Fire",        "Fog",        "Moss",      "Peacock",  "Wheat",   "Parchment", "Mahogany", "Rainbow",
        "RainbowII",   "Gold",       "Gold2",     "Brass",    "Chrome",  "ChromeII",  "Silver",   "Sapphire"};
    return names;
}

namespace {

// Colour without alpha; gradientPresetStops() makes it opaque.
struct PresetStop {
    float position;
    std::uint32_t rgb;
};

const std::vector<std::vector<PresetStop>> &presetTable()
{
    // One row per preset name, in the same order. The empty row for Rainbow has to stay, or the
    // later rows would move up against their names.
    static const std::vector<std::vector<PresetStop>> table{
        {{0, 0x000082}, {0.34f, 0x7A0085}, {0.6f, 0xAA006E}, {0.87f, 0xFF0000}, {1, 0xFF7E00}},
        {{0, 0x000000}, {0.2f, 0x1A0040}, {0.45f, 0x2A0040}, {0.74f, 0x760040}, {0.82f, 0xBE3722}, {1, 0xFFBF00}},
        {{0, 0x000000}, {0.5f, 0x1016A6}, {0.7f, 0x1016A6}, {0.86f, 0x6E06D4}, {1, 0x8B3C93}},
        {{0, 0x5E9EFF}, {0.5f, 0x98C8F9}, {1, 0xFFEBFA}},
        {{0, 0xDAEAF4},
         {0.13f, 0x7690B9},
         {0.18f, 0x83A6C2},
         {0.52f, 0xFFFFFF},
         {0.58f, 0x81312E},
         {0.71f, 0xBB4F4C},
         {0.94f, 0xE9D8D2},
         {1, 0x582A20}},
        {{0, 0xFC9FC9},
         {0.13f, 0xF8B049},
         {0.19f, 0xF8B049},
         {0.63f, 0xFEE6F1},
         {0.69f, 0xC60A4B},
         {0.81f, 0xB74482},
         {1, 0xF8B049}},
        {{0, 0x03D4A8}, {0.25f, 0x1FD6DC}, {1, 0x005CBF}},
        {{0, 0xCCCCFF}, {0.17f, 0x9ACCFF}, {0.36f, 0x9966FF}, {0.59f, 0xCB9AFF}, {0.81f, 0xA4CCFF}, {1, 0xCCCCFF}},
        {{0, 0xFFF200}, {0.72f, 0xF30301}, {1, 0x4F0808}},
        {{0, 0x8488C4}, {0.53f, 0xD4DEFF}, {0.83f, 0xD4DEFF}, {1, 0x96AB94}},
        {{0, 0xDDEBCF}, {0.5f, 0xA2BC76}, {1, 0x156B13}},
        {{0, 0x3399FF},
         {0.16f, 0x00CCCC},
         {0.46f, 0x969AFE},
         {0.59f, 0x336997},
         {0.7f, 0x323DC1},
         {0.81f, 0x1170FE},
         {1, 0x006699}},
        {{0, 0xFBEAC7}, {0.16f, 0xFEE7F1}, {0.37f, 0xFAC77D}, {0.61f, 0xFBAB7F}, {0.81f, 0xFBD5A3}, {1, 0xFEE6EF}},
        {{0, 0xFFEFD1}, {0.55f, 0xF3ECD4}, {0.75f, 0xE6DEC4}, {1, 0xD1C39F}},
        {{0, 0xD6B29C}, {0.5f, 0xBE7C4C}, {0.75f, 0x924B21}, {1, 0x683113}},
        {}, // Rainbow: the spectrum
        {{0, 0xFF3399}, {0.23f, 0xFF6633}, {0.48f, 0xFFF802}, {0.8f, 0x04A396}, {1, 0x3366FF}},
        {{0, 0xE6DCAC}, {0.12f, 0xE6D688}, {0.3f, 0xC8AD4E}, {0.45f, 0xE5D688}, {0.77f, 0xC8AE50}, {1, 0xE5DBAA}},
        {{0, 0xFAE3AC},
         {0.13f, 0xBE932B},
         {0.63f, 0xFAE3AD},
         {0.67f, 0xBD922D},
         {0.69f, 0x845F18},
         {0.79f, 0x977A37},
         {1, 0xFAE3B7}},
        {{0, 0x845700},
         {0.14f, 0xFDA600},
         {0.28f, 0x845700},
         {0.42f, 0xFDA600},
         {0.58f, 0x845700},
         {0.72f, 0xFDA600},
         {0.87f, 0x845700},
         {1, 0xFDA600}},
        {{0, 0xFEFEFE},
         {0.16f, 0x262626},
         {0.18f, 0xFDFDFD},
         {0.42f, 0x656565},
         {0.54f, 0xCFCFCF},
         {0.66f, 0xCBCBCB},
         {0.76f, 0x252525},
         {0.79f, 0xFDFDFD},
         {1, 0x818181}},
        {{0, 0xCBCBCB},
         {0.13f, 0x5F5F5F},
         {0.21f, 0x5F5F5F},
         {0.61f, 0xFFFFFF},
         {0.63f, 0xEFEFEF},
         {0.69f, 0x2B2B2B},
         {1, 0xEAEAEA}},
        {{0, 0xFFFFFF}, {0.32f, 0x7E8597}, {0.47f, 0xE4E4E4}, {0.85f, 0x7E8596}, {1, 0xE4E4E4}},
        {{0, 0x000183},
         {0.14f, 0x0046FE},
         {0.28f, 0x000183},
         {0.42f, 0x0046FE},
         {0.56f, 0x000183},
         {0.7f, 0x0046FE},
         {0.84f, 0x000183},
         {1, 0x0046FE}},
    };
    return table;
}

} // namespace

std::vector<ColorStop> gradientPresetStops(int preset)
{
    std::vector<ColorStop> stops;
    // A number out of range gives an empty list, as does Rainbow, so an empty result does not by
    // itself mean an unknown preset.
    if (preset < 0 || preset >= int(presetTable().size()))
        return stops;
    for (const PresetStop &s : presetTable()[std::size_t(preset)])
        addStop(stops, 0xFF000000u | s.rgb, s.position);
    return stops;
}

// ---- Gradient -------------------------------------------------------------------------------

const Effect::Properties &GradientEffect::propertyTable()
{
    // The four unfiled entries are handled by the Ramp block instead, where saveBlock() writes
    // direction, fill method and preset as names rather than numbers.
    static const Properties table(
        &ReplacementEffect::propertyTable(),
        {
            prop::number<Effect, &GradientEffect::m_color1, &GradientEffect::setColor1>(PropertyType::Hex, "Color1", 0,
                                                                                        8),
            prop::number<Effect, &GradientEffect::m_color2, &GradientEffect::setColor2>(PropertyType::Hex, "Color2", 0,
                                                                                        8),
            prop::unfiled(prop::number<Effect, &GradientEffect::m_direction, &GradientEffect::setDirection>(
                PropertyType::Int, "Direction", 0)),
            prop::unfiled(prop::number<Effect, &GradientEffect::m_fillMethod, &GradientEffect::setFillMethod>(
                PropertyType::Int, "FillMethod", 0)),
            prop::unfiled(prop::number<Effect, &GradientEffect::m_paletteMethod, &GradientEffect::setPaletteMethod>(
                PropertyType::Int, "PaletteMethod", 0)),
            prop::unfiled(prop::number<Effect, &GradientEffect::m_preset, &GradientEffect::setPreset>(PropertyType::Int,
                                                                                                      "Preset", 0)),
            prop::block<Effect>("Ramp", &GradientEffect::saveBlock, &GradientEffect::loadBlock),
        });
    return table;
}

void GradientEffect::saveBlock(const Effect &e, XmlElement &node)
{
    const auto &g = static_cast<const GradientEffect &>(e);
    // A number without a name yields an empty text, the same as the default passed to writeString
    // below.
    auto name = [](const auto &names, std::int32_t i) {
        return i >= 0 && std::size_t(i) < names.size() ? names[std::size_t(i)] : std::string_view{};
    };
    node.writeString("Direction", name(gradientDirectionNames(), g.m_direction), "");
    node.writeString("FillMethod", name(gradientFillMethodNames(), g.m_fillMethod), "");
    node.writeInt("PaletteMethod", g.m_paletteMethod, 0);
    // Clears what an earlier save may have left in this node, since only the source that the
    // palette method uses is written afterwards. Stops or a palette held for another method are
    // not saved.
    node.removeChildren("Preset");
    node.removeChildren("ColorStops");
    node.removeChildren("Palette");
    if (g.m_paletteMethod == pmPreset)
        node.writeString("Preset", name(gradientPresetNames(), g.m_preset), "");
    if (g.m_paletteMethod == pmColorStops) {
        XmlElement stops = node.addChild("ColorStops");
        for (const ColorStop &s : g.m_stops) {
            XmlElement stop = stops.addChild("Stop");
            // Zero values are left out; loadBlock() starts colour and position at 0, so a missing
            // attribute reads back the same.
            if (s.color != 0)
                stop.setAttribute("Color", intText(std::int64_t(s.color)).view());
            if (s.position != 0)
                stop.setAttribute("Position", floatText(s.position).view());
        }
    }
    if (g.m_paletteMethod == pmPalette) {
        XmlElement palette = node.addChild("Palette");
        for (Color32 c : g.m_palette)
            palette.addChild("C").setText(std::string("$") + std::string(hexText(c, 8).view()));
    }
}

namespace {

// Turns a filed name back into its index. A missing element leaves the field as it was, like an
// unknown name.
template <std::size_t N>
void readName(const XmlElement &node, std::string_view element, const std::array<std::string_view, N> &names,
              std::int32_t &field)
{
    const XmlElement e = node.child(element);
    if (!e)
        return;
    // Names are matched exactly; an unknown one keeps the current value.
    for (std::size_t i = 0; i < N; ++i)
        if (names[i] == e.text())
            field = std::int32_t(i);
}

} // namespace

void GradientEffect::loadBlock(Effect &e, const XmlElement &node)
{
    // Fields are set directly and not through the setters, so commonChange() is not called from
    // here.
    auto &g = static_cast<GradientEffect &>(e);
    readName(node, "Direction", gradientDirectionNames(), g.m_direction);
    readName(node, "FillMethod", gradientFillMethodNames(), g.m_fillMethod);
    // A number that no case in buildTable() knows ends up as the plain two-colour ramp.
    g.m_paletteMethod = std::uint8_t(node.readInt("PaletteMethod", 0));
    readName(node, "Preset", gradientPresetNames(), g.m_preset);
    // A ColorStops element replaces the whole list, even when it is empty; without the element the
    // current stops stay.
    if (const XmlElement stops = node.child("ColorStops")) {
        g.m_stops.clear();
        for (const XmlElement stop : stops.children("Stop")) {
            std::int64_t color = 0;
            double position = 0;
            double v = 0;
            // The range takes both signed and unsigned spellings of a 32-bit colour: -1 and
            // 4294967295 both end as 0xFFFFFFFF after the conversion below. Text that fails to
            // parse or lies outside the range leaves 0.
            if (parseDouble(stop.attribute("Color"), v) && v >= -2147483648.0 && v <= 4294967295.0)
                color = std::int64_t(v);
            if (float p = 0; parseFloat(stop.attribute("Position"), p))
                position = p;
            // Stops are kept in file order: a file's list is not sorted.
            g.m_stops.push_back({Color32(std::uint32_t(color)), position});
        }
    }
    // Surplus entries are ignored, and a short list overwrites only the first part of m_palette.
    // An unreadable entry becomes 0 but still takes its place, so those after it do not shift.
    if (const XmlElement palette = node.child("Palette")) {
        std::size_t i = 0;
        for (const XmlElement c : palette.children("C")) {
            if (i >= g.m_palette.size())
                break;
            std::int32_t value = 0;
            if (!parseInt32(c.text(), value))
                value = 0;
            g.m_palette[i++] = Color32(std::uint32_t(value));
        }
    }
    // The cached table was built from the old fields; without this, table() would go on returning
    // it.
    g.m_tableValid = false;
}

void GradientEffect::buildTable()
{
    // The ramp is built here first and copied into m_table through the fill method at the end. It
    // starts as all zeros.
    ColorTable ramp{};
    auto twoColors = [&] {
        for (int i = 0; i < 256; ++i)
            ramp[std::size_t(i)] = lerpColor(m_color1, m_color2, rampPosition(i));
    };
    switch (m_paletteMethod) {
    case pmTwoColors:
        twoColors();
        break;
    case pmPreset:
        // A preset takes over m_stops, so a list set earlier is lost once a table is built with
        // this method. For Rainbow and for unknown numbers it stays empty.
        m_stops.clear();
        // Rainbow has no stops, so interpolateStops() would refuse it and leave the ramp at zero.
        if (m_preset == 15) {
            rainbowTable(ramp);
        } else if (m_preset >= 0 && m_preset < 24) {
            m_stops = gradientPresetStops(m_preset);
            interpolateStops(m_stops, ramp);
        } else {
            twoColors();
        }
        break;
    case pmColorStops:
        // Fewer than two stops define no ramp: one stop colours everything, none leaves the
        // two colours.
        if (m_stops.size() == 1)
            ramp.fill(m_stops.front().color);
        else if (!interpolateStops(m_stops, ramp))
            twoColors();
        break;
    case pmPalette:
        // A stored palette is the table as the file gave it.
        m_table = m_palette;
        // Set here because the early return skips the end of the function, and with it the fill
        // method, which does not apply to a stored palette.
        m_tableValid = true;
        return;
    default:
        twoColors();
        break;
    }
    // Picks which ramp entry each table entry copies; 0 and unknown fill methods copy straight
    // across.
    for (int i = 0; i < 256; ++i) {
        int k = i;
        switch (m_fillMethod) {
        case 1:
            k = 255 - i;
            break;
        case 2:
            // Up and back down: i = 0, 64, 127, 128, 255 read entries 0, 128, 254, 254, 0. Since
            // 255 - 2i is odd, only even entries are read here and only odd ones in case 3, where
            // the ends read 255 and the middle reads 1.
            k = 255 - std::abs(255 - 2 * i);
            break;
        case 3:
            k = std::abs(255 - 2 * i);
            break;
        default:
            break;
        }
        m_table[std::size_t(i)] = ramp[std::size_t(k)];
    }
    m_tableValid = true;
}

// Rebuilds on demand. The reference is to a member, so its contents change with the next rebuild.
const ColorTable &GradientEffect::table()
{
    if (!m_tableValid)
        buildTable();
    return m_table;
}

// Number of ramp entries a direction needs. It must exceed the largest index rampLayout() can
// produce, because apply() indexes the ramp without a check.
int GradientEffect::rampLength(std::int32_t direction, int w, int h)
{
    const int a = std::max(w, h);
    switch (direction) {
    case gdHorizontal:
        return w;
    case gdVertical:
        return h;
    case gdDiagonalUp:
    case gdDiagonalDown:
        // Column and row parts each reach at most a - 1, so their sum stays at or below 2a - 2.
        return 2 * a;
    case gdFromLeftTop:
    case gdFromRightTop:
    case gdFromLeftBottom:
    case gdFromRightBottom:
        return a;
    case gdFromCenter:
        // Distances from the middle reach at most a / 2, and one more entry is needed for distance
        // 0.
        return a / 2 + 1;
    default:
        return 1;
    }
}

namespace {

// The start positions of splitting a into n even parts: floor(i x a / n).
int splitStart(int i, int a, int n) { return n > 0 ? int(std::int64_t(i) * a / n) : 0; }

// Splits the index of a pixel into a part by column and a part by row, so a whole bitmap needs w +
// h computed values instead of w * h.
struct RampLayout {
    std::vector<int> column; // the column part of every x
    std::vector<int> row;    // the row part of every y
    bool useMax = false;     // combine by max (rings) instead of by sum
};

// Both sides are scaled to the longer one, so a bitmap that is not square still runs through the
// ramp along each side. For 200 x 100 and FromLeftTop, a is 200 and pixel (50, 60) has the parts
// 50 and 120; the larger, 120, is its index. A diagonal would add them to 170.
RampLayout rampLayout(std::int32_t direction, int w, int h)
{
    RampLayout l;
    l.column.assign(std::size_t(w), 0);
    l.row.assign(std::size_t(h), 0);
    const int a = std::max(w, h);
    auto X = [&](int x) { return splitStart(x, a, w); };
    auto Y = [&](int y) { return splitStart(y, a, h); };
    // These directions start at the right or bottom edge, so the coordinate is mirrored before
    // scaling.
    const bool rightToLeft =
        direction == gdDiagonalDown || direction == gdFromRightTop || direction == gdFromRightBottom;
    const bool bottomUp = direction == gdFromLeftBottom || direction == gdFromRightBottom;
    switch (direction) {
    case gdHorizontal:
        for (int x = 0; x < w; ++x)
            l.column[std::size_t(x)] = x;
        break;
    case gdVertical:
        for (int y = 0; y < h; ++y)
            l.row[std::size_t(y)] = y;
        break;
    case gdDiagonalUp:
    case gdDiagonalDown:
    case gdFromLeftTop:
    case gdFromRightTop:
    case gdFromLeftBottom:
    case gdFromRightBottom:
        for (int x = 0; x < w; ++x)
            l.column[std::size_t(x)] = X(rightToLeft ? w - 1 - x : x);
        for (int y = 0; y < h; ++y)
            l.row[std::size_t(y)] = Y(bottomUp ? h - 1 - y : y);
        l.useMax = direction != gdDiagonalUp && direction != gdDiagonalDown;
        break;
    case gdFromCenter:
        // Distance from the middle column: w = 5 gives 2, 1, 0, 1, 2 and w = 4 gives 2, 1, 0, 1.
        for (int x = 0; x < w; ++x)
            l.column[std::size_t(x)] = X(std::abs(x - w / 2));
        for (int y = 0; y < h; ++y)
            l.row[std::size_t(y)] = Y(std::abs(y - h / 2));
        l.useMax = true;
        break;
    // An unknown direction keeps every part at 0, which fits the single entry that rampLength()
    // allows for it.
    default:
        break;
    }
    return l;
}

} // namespace

// Index of one pixel, with x and y required to lie inside w and h. It builds the full layout on
// each call, so a loop over pixels should hold one layout as apply() does.
int GradientEffect::rampIndex(std::int32_t direction, int w, int h, int x, int y)
{
    const RampLayout l = rampLayout(direction, w, h);
    const int cx = l.column[std::size_t(x)], ry = l.row[std::size_t(y)];
    return l.useMax ? std::max(cx, ry) : cx + ry;
}

void GradientEffect::apply(Bitmap32 &bitmap, const RenderInfo &)
{
    const int w = bitmap.width(), h = bitmap.height();
    if (w <= 0 || h <= 0)
        return;
    const ColorTable &t = table();
    const Bitmap32 *source = replacementSource(bitmap);
    if (!source)
        return;
    // An unknown direction is passed on as -1, which gives a ramp of one entry and parts of 0: the
    // whole area takes m_color1.
    const bool known = m_direction >= gdHorizontal && m_direction <= gdFromCenter;
    const int n = rampLength(known ? m_direction : -1, w, h);
    std::vector<Color32> ramp(std::size_t(std::max(n, 1)));
    if (!known) {
        ramp[0] = m_color1;
    } else {
        // Spreads the 256 colours over n entries so that the first and last are hit exactly: n = 3
        // reads entries 0, 128 (from 127.5) and 255. The test for n > 1 avoids dividing by zero
        // for a ramp of one entry.
        for (int i = 0; i < n; ++i)
            ramp[std::size_t(i)] = n > 1 ? t[std::size_t(std::nearbyint(double(i) * 255.0 / double(n - 1)))] : t[0];
    }
    const RampLayout l = rampLayout(known ? m_direction : -1, w, h);
    const bool inPlace = source == &bitmap;
    for (int y = 0; y < h; ++y) {
        Color32 *wp = bitmap.scanLine(y);
        const Color32 *sp = source->scanLine(y);
        const int ry = l.row[std::size_t(y)];
        for (int x = 0; x < w; ++x) {
            const int cx = l.column[std::size_t(x)];
            const Color32 c = ramp[std::size_t(l.useMax ? std::max(cx, ry) : cx + ry)];
            // Read before anything is written, as wp and sp are the same row when working in
            // place.
            const Color32 s = sp[x];
            // The new alpha is the product of both: a ramp alpha of 128 on a pixel alpha of 200
            // gives 25600 / 255 = 100. Pixels of alpha 0 are not written at all.
            if (inPlace && m_replace == rcAlpha) {
                // The usual case: every visible pixel takes the ramp colour.
                if ((s >> 24) != 0)
                    wp[x] = withAlpha(c, alphaOf(c) * (s >> 24) / 255);
                continue;
            }
            // Other modes, and a separate source bitmap, need the source pixel, the current pixel
            // and the ramp colour together.
            wp[x] = replacePixel(s, wp[x], c, m_replace);
        }
    }
}

// Stamps out setters of the same shape as setReplace(): an equal value returns early, a new one is
// stored and reported through commonChange(). Type has to match the setter's declaration in the
// class.
#define VELLORA_GRADIENT_SETTER(Name, Field, Type)                                                                     \
    void GradientEffect::Name(Type value)                                                                              \
    {                                                                                                                  \
        if (value == Field)                                                                                            \
            return;                                                                                                    \
        Field = value;                                                                                                 \
        commonChange();                                                                                                \
    }
VELLORA_GRADIENT_SETTER(setColor1, m_color1, Color32)
VELLORA_GRADIENT_SETTER(setColor2, m_color2, Color32)
VELLORA_GRADIENT_SETTER(setDirection, m_direction, std::int32_t)
VELLORA_GRADIENT_SETTER(setFillMethod, m_fillMethod, std::int32_t)
VELLORA_GRADIENT_SETTER(setPaletteMethod, m_paletteMethod, std::uint8_t)
VELLORA_GRADIENT_SETTER(setPreset, m_preset, std::int32_t)
#undef VELLORA_GRADIENT_SETTER

void GradientEffect::setStops(std::vector<ColorStop> stops)
{
    // The comparison includes the order of the stops. The list is kept in the caller's order and
    // not sorted here, and interpolateStops() walks it as it stands.
    if (stops == m_stops)
        return;
    m_stops = std::move(stops);
    commonChange();
}

void GradientEffect::setStoredPalette(const ColorTable &palette)
{
    // The palette colours the gradient only while the palette method is pmPalette; with another
    // method it is merely kept.
    if (palette == m_palette)
        return;
    m_palette = palette;
    commonChange();
}

// ---- Alpha to colour ------------------------------------------------------------------------

void AlphaToColorEffect::apply(Bitmap32 &bitmap, const RenderInfo &)
{
    // Treats the bitmap as one unbroken run of width * height pixels. A height below zero counts
    // as 0, so the loop does nothing.
    Color32 *p = bitmap.bits();
    const std::int64_t n = std::int64_t(bitmap.width()) * std::max(bitmap.height(), 0);
    // The result depends on alpha alone, so 256 mixes worked out in advance cover all pixels.
    std::array<Color32, 256> table{};
    for (std::uint32_t a = 0; a < 256; ++a)
        table[a] = mixPixel(m_color1, m_color2, a);
    // Replaces the whole pixel, its old colour and alpha included; pixels of alpha 0 are written
    // too, with entry 0.
    for (std::int64_t i = 0; i < n; ++i)
        p[i] = table[p[i] >> 24];
}

} // namespace vellora
