#pragma once

#include "gfx/color32.h"

#include <cstdint>

namespace vellora {

// The two combine rules, written once. Channel arithmetic is exact to +-1 of the real
// valued formula; mergePixel follows the integer recipe bit for bit because effects
// and stored golden images depend on its exact results.

// F over B, B taken as opaque: c = B + (F - B) * Fa / 255 per colour channel, rounded;
// alpha is the source-over alpha Fa + Ba * (255 - Fa) / 255.
[[nodiscard]] Color32 blendPixel(Color32 f, Color32 b);
// As blendPixel with F's alpha first scaled by master / 255.
[[nodiscard]] Color32 blendPixelMaster(Color32 f, Color32 b, std::uint32_t master);
// F over B, both translucent, with extra opacity master M (0..255); non-premultiplied result.
// Fa = 0 gives B; Fa = 255 gives F when M = 255 and B when M = 0. Otherwise
// A = Fa * M / 255 (A = 255 gives F), and Ba = 0 gives F's colour with alpha A. Else, every
// division an integer one and >> on a signed product flooring:
//   Ra = Ba + A - A * Ba / 255              the result's alpha
//   W  = 65536 / Ra
//   Bp = (Bc * Ba) >> 8                     for each colour channel c
//   Q  = Bp + (((Fc - Bp) * A) >> 8)
//   c  = (Q * W) >> 8                       never above 254
// A = 0 (a faint F under a low master) takes this path too, so B's colour comes back
// recomputed through Bp rather than untouched.
[[nodiscard]] Color32 mergePixel(Color32 f, Color32 b, std::uint32_t master = 255);

[[nodiscard]] Color32 combinePixel(Color32 f, Color32 b, std::uint32_t master, CombineMode mode);

// Whole lines: dst[i] = rule(src[i], dst[i]).
void blendLine(const Color32 *src, Color32 *dst, int count);
void blendLineMaster(const Color32 *src, Color32 *dst, int count, std::uint32_t master);
void mergeLine(const Color32 *src, Color32 *dst, int count, std::uint32_t master = 255);
void combineLine(const Color32 *src, Color32 *dst, int count, std::uint32_t master, CombineMode mode);

// Lays one colour over count pixels, each weighted by its coverage (0..255); the hot
// path of polygon fills. A null covers array means full coverage everywhere.
void combineSpan(Color32 color, const std::uint8_t *covers, Color32 *dst, int count, CombineMode mode);
// The same with one coverage for the whole run.
void combineSolidSpan(Color32 color, std::uint32_t cover, Color32 *dst, int count, CombineMode mode);

// blendPixel(withAlpha(c, cover), d) for an opaque colour c, inline for the edge pixels
// of fills: two channels per 32-bit word, each rounded exactly as the blend rule rounds.
[[nodiscard]] inline Color32 blendOpaqueCovered(Color32 c, Color32 d, std::uint32_t cover)
{
    const std::uint32_t inv = 255 - cover;
    std::uint32_t rb = (c & 0x00FF00FFu) * cover + (d & 0x00FF00FFu) * inv + 0x00800080u;
    std::uint32_t ag = ((c >> 8) & 0x00FF00FFu) * cover + ((d >> 8) & 0x00FF00FFu) * inv + 0x00800080u;
    rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    ag = ((ag + ((ag >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    return rb | (ag << 8);
}

// Weighted mix of two pixels per channel: weight 255 gives a, 0 gives b.
[[nodiscard]] Color32 mixPixel(Color32 a, Color32 b, std::uint32_t weight);

} // namespace vellora
