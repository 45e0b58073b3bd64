/*
 * Recolours bitmaps pixel by pixel in three ways: byte lookup tables, functions of one colour, and
 * whole rows sent through a colour profile transform. Setters only store a value and call
 * commonChange(). For brightness/contrast, HSL and the soft-proof, update() turns the stored
 * values into a table, shifts or a transform, and apply() works from that result, so update() has
 * to run before new values show. Alpha is kept by the colour functions. The last part works the
 * other way round: it measures a rendered shape and derives brightness and contrast by solving the
 * table formula backwards.
 */
#include "effects/color_effects.h"

#include "base/number_text.h"
#include "base/rounding.h"
#include "effects/color_kernels.h"
#include "model/effect_shape.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vellora {

// ---- Lookup tables --------------------------------------------------------------------------

ColorLUTEffect::ColorLUTEffect()
{
    // Identity tables, so applying the effect before a subclass fills them changes no colour.
    for (int i = 0; i < 256; ++i)
        m_red[std::size_t(i)] = m_green[std::size_t(i)] = m_blue[std::size_t(i)] = std::uint8_t(i);
}

void ColorLUTEffect::apply(Bitmap32 &bitmap, const RenderInfo &)
{
    // The product is taken in 64 bits, and a negative height counts as no rows.
    mapChannels(bitmap.bits(), std::int64_t(bitmap.width()) * std::max(bitmap.height(), 0), m_red.data(),
                m_green.data(), m_blue.data());
}

const Effect::Properties &BrightContrEffect::propertyTable()
{
    // Built once, on the first call, and chained to the base table so that the inherited
    // properties stay reachable.
    static const Properties table(
        &Effect::propertyTable(),
        {
            prop::number<Effect, &BrightContrEffect::m_brightness, &BrightContrEffect::setBrightness>(
                PropertyType::Float, "Brightness", 0),
            prop::number<Effect, &BrightContrEffect::m_contrast, &BrightContrEffect::setContrast>(PropertyType::Float,
                                                                                                  "Contrast", 0),
        });
    return table;
}

void BrightContrEffect::update()
{
    // Values that are not numbers leave the table as the identity would be.
    const double b = std::isfinite(m_brightness) ? m_brightness : 0.0;
    const double c = std::isfinite(m_contrast) ? m_contrast : 1.0;
    for (int i = 0; i < 256; ++i) {
        // Contrast pivots on level 127, which only brightness can move. With contrast 2 and
        // brightness 0, level 100 becomes -54 + 127 = 73, while 200 becomes 273 and ends at 255.
        // The wide clamp bounds huge products before rounding; the second one brings -1 and 256
        // into byte range.
        const double v = std::clamp((i - 127) * c + 127 + b, -1.0, 256.0);
        m_red[std::size_t(i)] = std::uint8_t(std::clamp(roundEven32Saturated(v), 0, 255));
    }
    m_green = m_red;
    m_blue = m_red;
}

void BrightContrEffect::setBrightness(float value)
{
    // An equal value ends here, so commonChange() runs only for a real change. The other setters
    // follow the same pattern.
    if (value == m_brightness)
        return;
    m_brightness = value;
    commonChange();
}

void BrightContrEffect::setContrast(float value)
{
    if (value == m_contrast)
        return;
    m_contrast = value;
    commonChange();
}

// ---- Colour functions -----------------------------------------------------------------------

namespace {

// Runs f over every visible pixel, reusing the last answer for runs of one colour.
template <class F>
void forVisiblePixels(Bitmap32 &bitmap, F f)
{
    Color32 *p = bitmap.bits();
    const std::int64_t n = std::int64_t(bitmap.width()) * std::max(bitmap.height(), 0);
    // Seeded with black, so the first pixel needs no special case.
    Color32 lastIn = 0, lastOut = f(0xFF000000u) & 0x00FFFFFFu;
    for (std::int64_t i = 0; i < n; ++i) {
        const Color32 c = p[i];
        // Skipped pixels leave lastIn alone, so a run of one colour continues across transparent
        // gaps.
        if ((c >> 24) == 0)
            continue;
        const Color32 rgb = c & 0x00FFFFFFu;
        // Only the RGB part is compared, so f must depend on colour alone: a result that varied
        // with alpha would be reused for the wrong pixels.
        if (rgb != lastIn) {
            lastIn = rgb;
            lastOut = f(c) & 0x00FFFFFFu;
        }
        p[i] = (c & 0xFF000000u) | lastOut;
    }
}

// The same for functions costly enough to remember: a card holds a few thousand colours
// (flat fills and their antialiased edges), so answers are kept in a small table by colour.
template <class F>
void forVisiblePixelsRemembered(Bitmap32 &bitmap, F f)
{
    constexpr std::uint32_t kSlots = 4096;
    // The table lives for one pass, so answers from earlier settings cannot survive. The all-ones
    // filler gives key 0xFFFFFFFF, which no 24-bit colour can match, so an empty slot never looks
    // like a hit.
    std::vector<std::uint64_t> memo(kSlots, ~std::uint64_t(0)); // key in the high word, answer in the low
    forVisiblePixels(bitmap, [&](Color32 c) {
        const std::uint32_t rgb = c & 0x00FFFFFFu;
        // The 32-bit product wraps and its top 12 bits give a slot in 0..4095. Neighbouring
        // colours land far apart: 1 goes to slot 2531, 2 to slot 966.
        const std::uint32_t slot = (rgb * 2654435761u) >> 20;
        std::uint64_t &e = memo[slot];
        if (std::uint32_t(e >> 32) == rgb)
            return Color32(e);
        const Color32 out = f(c) & 0x00FFFFFFu;
        // A colliding colour simply replaces the older entry; the stored key makes the loser
        // recompute next time instead of getting a wrong answer.
        e = (std::uint64_t(rgb) << 32) | out;
        return out;
    });
}

} // namespace

void ColorFunctionEffect::apply(Bitmap32 &bitmap, const RenderInfo &)
{
    // The call is virtual, so a subclass only has to override colorFunction() to use this loop.
    forVisiblePixels(bitmap, [this](Color32 c) { return colorFunction(c); });
}

const Effect::Properties &HSLAdjustEffect::propertyTable()
{
    static const Properties table(
        &Effect::propertyTable(),
        {
            prop::number<Effect, &HSLAdjustEffect::m_hue, &HSLAdjustEffect::setHue>(PropertyType::Float, "Hue", 0),
            prop::number<Effect, &HSLAdjustEffect::m_saturation, &HSLAdjustEffect::setSaturation>(PropertyType::Float,
                                                                                                  "Saturation", 0),
            prop::number<Effect, &HSLAdjustEffect::m_lightness, &HSLAdjustEffect::setLightness>(PropertyType::Float,
                                                                                                "Lightness", 0),
        });
    return table;
}

void HSLAdjustEffect::update()
{
    // A hue shift wraps anyway; reducing it keeps the wrap loops to a step or two even for
    // values no panel offers.
    double h = std::isfinite(m_hue) ? double(m_hue) : 0.0;
    // fmod keeps the sign: 2.25 becomes 0.25 and -1.5 becomes -0.5. Infinity was already replaced
    // by 0; it would never leave the wrap loops in colorFunction().
    if (h > 1 || h < -1)
        h = std::fmod(h, 1.0);
    m_hueShift = h;
    m_satShift = std::isfinite(m_saturation) ? double(m_saturation) : 0.0;
    m_lightShift = std::isfinite(m_lightness) ? double(m_lightness) : 0.0;
}

namespace {

// One channel as a function of hue in turns: it climbs from m1 to m2 over the first sixth, holds
// m2 up to one half, falls back by two thirds and stays at m1. Each test relies on the earlier
// ones having failed, so their order matters.
double hueChannel(double m1, double m2, double h)
{
    // Callers pass a hue in 0..1 shifted by at most a third, so a single step either way is
    // enough.
    if (h < 0)
        h += 1;
    if (h >= 1)
        h -= 1;
    if (6 * h < 1)
        return m1 + (m2 - m1) * h * 6;
    if (2 * h < 1)
        return m2;
    if (3 * h < 2)
        return m1 + (m2 - m1) * (2.0 / 3.0 - h) * 6;
    return m1;
}

// Halves round up: 0.5 gives 127.5 and becomes 128. The clamp comes before the cast because
// converting a negative double to unsigned is undefined.
std::uint32_t toByte(double v) { return std::uint32_t(std::clamp(std::floor(v * 255 + 0.5), 0.0, 255.0)); }

} // namespace

// Goes to hue, saturation and lightness, adds the shifts and comes back. Pure red has h 0, s 1, l
// 0.5; a hue shift of 0.5 gives m1 = 0 and m2 = 1, hence red 0, green 255, blue 255, which is
// cyan.
Color32 HSLAdjustEffect::colorFunction(Color32 pixel) const
{
    const double r = redOf(pixel) / 255.0, g = greenOf(pixel) / 255.0, b = blueOf(pixel) / 255.0;
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    double l = (mx + mn) / 2, h = 0, s = 0;
    // Greys keep hue and saturation 0. Skipping them also keeps d and both saturation divisors
    // above zero.
    if (mx != mn) {
        const double d = mx - mn;
        s = l < 0.5 ? d / (mx + mn) : d / (2 - mx - mn);
        // Exact comparison works because mx is a copy of one of the three. The hue comes out in
        // sixths of a turn, from -1 to 5, until the division by 6.
        if (r == mx)
            h = (g - b) / d;
        else if (g == mx)
            h = 2 + (b - r) / d;
        else
            h = 4 + (r - g) / d;
        h /= 6;
        if (h < 0)
            h += 1;
    }
    h += m_hueShift;
    while (h > 1)
        h -= 1;
    while (h < 0)
        h += 1;
    // A grey has hue 0 before the shift, so raising saturation tints it with the shifted hue, red
    // when that shift is 0.
    s = std::clamp(s + m_satShift, 0.0, 1.0);
    l = std::clamp(l + m_lightShift, 0.0, 1.0);
    std::uint32_t R, G, B;
    if (s == 0) {
        R = G = B = toByte(l);
    } else {
        // m2 and m1 are the highest and lowest channel values and lie evenly around l, so their
        // mean is the lightness.
        const double m2 = l <= 0.5 ? l * (1 + s) : l + s - l * s;
        const double m1 = 2 * l - m2;
        R = toByte(hueChannel(m1, m2, h + 1.0 / 3.0));
        G = toByte(hueChannel(m1, m2, h));
        B = toByte(hueChannel(m1, m2, h - 1.0 / 3.0));
    }
    return (pixel & 0xFF000000u) | (R << 16) | (G << 8) | B;
}

void HSLAdjustEffect::apply(Bitmap32 &bitmap, const RenderInfo &)
{
    // The qualified name skips virtual dispatch. Remembering answers is valid because the three
    // shifts stay fixed during the pass.
    forVisiblePixelsRemembered(bitmap, [this](Color32 c) { return HSLAdjustEffect::colorFunction(c); });
}

void HSLAdjustEffect::setHue(float value)
{
    if (value == m_hue)
        return;
    m_hue = value;
    commonChange();
}

void HSLAdjustEffect::setSaturation(float value)
{
    if (value == m_saturation)
        return;
    m_saturation = value;
    commonChange();
}

void HSLAdjustEffect::setLightness(float value)
{
    if (value == m_lightness)
        return;
    m_lightness = value;
    commonChange();
}

const Effect::Properties &SepiaEffect::propertyTable()
{
    static const Properties table(
        &Effect::propertyTable(),
        {
            prop::number<Effect, &SepiaEffect::m_depth, &SepiaEffect::setDepth>(PropertyType::Int, "Depth", 0),
        });
    return table;
}

Color32 SepiaEffect::colorFunction(Color32 pixel) const
{
    // The weights add up to 256, so the shift by 8 maps white to exactly 255. With depth 35, a
    // grey of 100 becomes red 170, green 135, blue 100.
    const std::int64_t y =
        (61 * std::int64_t(redOf(pixel)) + 174 * std::int64_t(greenOf(pixel)) + 21 * std::int64_t(blueOf(pixel))) >> 8;
    const auto level = [](std::int64_t v) { return std::uint32_t(std::clamp<std::int64_t>(v, 0, 255)); };
    // Depth is widened before doubling, so an extreme value saturates in level() rather than
    // overflowing.
    return (pixel & 0xFF000000u) | (level(y + 2 * std::int64_t(m_depth)) << 16) |
           (level(y + std::int64_t(m_depth)) << 8) | level(y);
}

void SepiaEffect::apply(Bitmap32 &bitmap, const RenderInfo &)
{
    // Drawing does not pass through colorFunction(), so editing the formula there leaves the drawn
    // result unchanged.
    sepiaTone(bitmap.bits(), std::int64_t(bitmap.width()) * std::max(bitmap.height(), 0), m_depth);
}

void SepiaEffect::setDepth(std::int32_t value)
{
    if (value == m_depth)
        return;
    m_depth = value;
    commonChange();
}

// ---- Soft-proof -----------------------------------------------------------------------------

void CmykFunctionEffect::apply(Bitmap32 &bitmap, const RenderInfo &)
{
    for (int y = 0; y < bitmap.height(); ++y)
        rowFunction(bitmap, y);
}

// Does nothing, so the base effect leaves the bitmap as it was.
void CmykFunctionEffect::rowFunction(Bitmap32 &, int) {}

const Effect::Properties &CMYKEffect::propertyTable()
{
    static const Properties table(
        &Effect::propertyTable(),
        {
            prop::text<Effect, &CMYKEffect::m_sourceProfile, &CMYKEffect::setSourceProfile>("srcprofile", "", false),
            prop::text<Effect, &CMYKEffect::m_destinationProfile, &CMYKEffect::setDestinationProfile>("destprofile", "",
                                                                                                      false),
            prop::text<Effect, &CMYKEffect::m_intent, &CMYKEffect::setIntent>("intentprofile", "", false),
            prop::number<Effect, &CMYKEffect::m_blackPointCompensation, &CMYKEffect::setBlackPointCompensation>(
                PropertyType::Bool, "blackcomp", 0),
        });
    return table;
}

bool CMYKEffect::settings(ProofSettings &out) const
{
    if (m_sourceProfile.empty() || m_destinationProfile.empty() || m_intent.empty())
        return false;
    // Parsed into a local so that out stays untouched on every false return. The number's range is
    // not checked here.
    std::int32_t intent = 0;
    if (!parseInt32(m_intent, intent))
        return false;
    out.rgbProfile = m_sourceProfile;
    out.cmykProfile = m_destinationProfile;
    out.intent = intent;
    out.blackPointCompensation = m_blackPointCompensation;
    return true;
}

void CMYKEffect::update()
{
    // Dropped first, so incomplete settings cannot leave the transform of the previous profiles in
    // use.
    m_transform.reset();
    ProofSettings s;
    if (settings(s))
        m_transform = cachedProofTransform(s);
}

// An empty text means there is nothing to report. It describes the transform as the last update()
// left it and does not try to build one. An empty intent is reported as unknown, like one that is
// not a number.
std::string CMYKEffect::stateText() const
{
    ProofSettings s;
    if (!settings(s)) {
        if (m_sourceProfile.empty() || m_destinationProfile.empty())
            return "no profile chosen";
        return "unknown rendering intent";
    }
    if (!m_transform)
        return "profile not available";
    return {};
}

void CMYKEffect::apply(Bitmap32 &bitmap, const RenderInfo &info)
{
    // A transform that could not be built is tried again once per pass, not once per row:
    // a profile installed meanwhile is picked up by the next draw.
    if (!m_transform)
        update();
    // Without a transform the bitmap stays unproofed.
    if (!m_transform)
        return;
    CmykFunctionEffect::apply(bitmap, info);
}

void CMYKEffect::rowFunction(Bitmap32 &bitmap, int row)
{
    // Checked again because this method is public and can be called without apply().
    if (m_transform && row >= 0 && row < bitmap.height())
        m_transform->transformPixels(bitmap.scanLine(row), bitmap.width());
}

void CMYKEffect::setIntent(std::string_view value)
{
    if (value == m_intent)
        return;
    m_intent = value;
    commonChange();
}

void CMYKEffect::setSourceProfile(std::string_view value)
{
    if (value == m_sourceProfile)
        return;
    m_sourceProfile = value;
    commonChange();
}

void CMYKEffect::setDestinationProfile(std::string_view value)
{
    if (value == m_destinationProfile)
        return;
    m_destinationProfile = value;
    commonChange();
}

void CMYKEffect::setBlackPointCompensation(bool value)
{
    if (value == m_blackPointCompensation)
        return;
    m_blackPointCompensation = value;
    commonChange();
}

// ---- Automatic levels -----------------------------------------------------------------------

bool autoLevels(EffectShape &shape)
{
    // Earlier corrections go before the bitmap is made, so they cannot influence the measurement.
    // They stay removed on the failing returns below.
    while (auto *e = shape.findEffect<BrightContrEffect>())
        shape.removeEffect(e);
    const int w = roundEven32Saturated(double(shape.docWidth()) * 2);
    const int h = roundEven32Saturated(double(shape.docHeight()) * 2);
    // The 64-bit product is compared before any bitmap is requested.
    if (w <= 0 || h <= 0 || std::int64_t(w) * h > Bitmap32::kMaxPixels)
        return false;
    const auto bitmap = shape.makeBitmap(w, h, 0, dtPrinter);
    if (!bitmap)
        return false;
    std::array<std::uint32_t, 256> bins{};
    const Color32 *p = bitmap->bits();
    const std::int64_t n = std::int64_t(bitmap->width()) * bitmap->height();
    std::array<std::uint64_t, 256> wide{};
    // Each channel votes in the bin of its own value, so one pixel adds 256 in total, perhaps
    // across several bins. Pure green puts 174 in bin 255 and 82 in bin 0. Alpha is not looked at.
    for (std::int64_t i = 0; i < n; ++i) {
        wide[blueOf(p[i])] += 21;
        wide[greenOf(p[i])] += 174;
        wide[redOf(p[i])] += 61;
    }
    std::uint64_t total = 0;
    for (int i = 0; i < 256; ++i) {
        // 32-bit bins as measured; a bitmap of this size cannot reach their limit.
        bins[std::size_t(i)] = std::uint32_t(std::min<std::uint64_t>(wide[std::size_t(i)], 0xFFFFFFFFu)) >> 8;
        // Summed from the scaled bins rather than taken from n, so the running count below ends
        // exactly at total.
        total += bins[std::size_t(i)];
    }
    const double tLo = 0.02 * double(total), tHi = 0.98 * double(total);
    double lo = 0, hi = 255;
    double c = 0, prev = 0;
    int j = 0;
    // c counts up to bin i, prev up to the last filled bin j, and the levels are interpolated
    // between them. With total 1000, tLo is 20; if the count is 10 at bin 10 and 50 at bin 20, lo
    // = 10 + 10 * 10 / 40 = 12.5.
    for (int i = 0; i < 256; ++i) {
        c += bins[std::size_t(i)];
        // Empty bins leave c equal to prev, and skipping them avoids dividing by zero.
        if (c >= tLo && prev <= tLo && c != prev)
            lo = j + (tLo - prev) * (i - j) / (c - prev);
        if (c >= tHi && prev <= tHi && c != prev)
            hi = j + (tHi - prev) * (i - j) / (c - prev);
        if (c > prev) {
            j = i;
            prev = c;
        }
    }
    // Equal levels would divide by zero in the contrast.
    if (!(hi != lo) || !std::isfinite(hi - lo))
        return false;
    // The targets lie 85 % of the way from the measured level to 0.98 and 0.02. For lo 51 and hi
    // 204, a is 0.953 and b is 0.047, giving contrast 1.51 and brightness about -0.26.
    const double a = (hi / 255 - 0.98) * 0.15 + 0.98;
    const double b = (lo / 255 - 0.02) * 0.15 + 0.02;
    const float contrast = float((a - b) * 255 / (hi - lo));
    // Solves the formula in BrightContrEffect::update() so that hi lands on a * 255; the pivot 127
    // must be the same in both places.
    const float brightness = float(a * 255 - ((hi - 127) * double(contrast) + 127));
    auto effect = std::make_unique<BrightContrEffect>();
    effect->setBrightness(brightness);
    effect->setContrast(contrast);
    shape.insertEffect(0, std::move(effect));
    return true;
}

} // namespace vellora
