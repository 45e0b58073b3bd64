/*
 * Converts single colours between CMYK percentages and RGB bytes through the two profiles named in
 * the proof settings. Both directions share transformOne, which opens the profiles, builds a
 * transform, runs one pixel and frees it again, so nothing is kept between calls. Percentages
 * become bytes before the transform or are made from bytes after it.
 */
#include "color/cmyk_values.h"

#include "color/icc_profile.h"

#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace vellora {

namespace {

int roundHalfEven(double v)
{
    return int(std::nearbyint(v)); // the default rounding mode rounds ties to even
}

// Transforms one pixel between the two profiles; false when either does not serve.
bool transformOne(const ProofSettings &settings, bool fromCmyk, const void *in, void *out)
{
    // The range is checked while the intent is still signed; the casts below would turn a negative
    // one into a huge number.
    if (settings.intent < 0 || settings.intent > 3)
        return false;
    const std::unique_ptr<IccProfile> rgb = IccProfile::open(settings.rgbProfile);
    const std::unique_ptr<IccProfile> cmyk = IccProfile::open(settings.cmykProfile);
    if (!rgb || !cmyk || rgb->space() != ProfileSpace::Rgb || cmyk->space() != ProfileSpace::Cmyk)
        return false;
    const cmsUInt32Number flags =
        cmsFLAGS_NOOPTIMIZE | (settings.blackPointCompensation ? cmsFLAGS_BLACKPOINTCOMPENSATION : 0);
    cmsHTRANSFORM t = fromCmyk ? cmsCreateTransform(cmyk->handle(), TYPE_CMYK_8, rgb->handle(), TYPE_RGB_8,
                                                    cmsUInt32Number(settings.intent), flags)
                               : cmsCreateTransform(rgb->handle(), TYPE_RGB_8, cmyk->handle(), TYPE_CMYK_8,
                                                    cmsUInt32Number(settings.intent), flags);
    if (!t)
        return false;
    cmsDoTransform(t, in, out, 1);
    cmsDeleteTransform(t);
    return true;
}

} // namespace

std::uint8_t percentToByte(int percent)
{
    // 30 percent is 76.5 and becomes 76, where rounding halves up would give 77; byteToPercent
    // turns 76 (29.8) back into 30.
    return std::uint8_t(roundHalfEven(std::clamp(percent, 0, 100) * 255.0 / 100.0));
}

int byteToPercent(int byte)
{
    return roundHalfEven(std::clamp(byte, 0, 255) * 100.0 / 255.0);
}

std::optional<Rgb8> cmykToRgb(const ProofSettings &settings, CmykPercent cmyk)
{
    // TYPE_CMYK_8 takes one byte per ink in the order C, M, Y, K, with 255 as full coverage.
    const std::uint8_t in[4] = {percentToByte(cmyk.c), percentToByte(cmyk.m), percentToByte(cmyk.y),
                                percentToByte(cmyk.k)};
    Rgb8 out{};
    if (!transformOne(settings, true, in, out.data()))
        return std::nullopt;
    return out;
}

std::optional<CmykPercent> rgbToCmyk(const ProofSettings &settings, Rgb8 rgb)
{
    std::uint8_t out[4] = {};
    if (!transformOne(settings, false, rgb.data(), out))
        return std::nullopt;
    return CmykPercent{byteToPercent(out[0]), byteToPercent(out[1]), byteToPercent(out[2]), byteToPercent(out[3])};
}

} // namespace vellora
