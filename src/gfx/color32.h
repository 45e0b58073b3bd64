#pragma once

#include <cstdint>

namespace vellora {

// A pixel of Bitmap32: 0xAARRGGBB, not premultiplied. Colour kept under alpha 0 is
// meaningful (a shape's cache colour lives there), so no operation may discard it.
using Color32 = std::uint32_t;

[[nodiscard]] constexpr std::uint32_t alphaOf(Color32 c) { return c >> 24; }
[[nodiscard]] constexpr std::uint32_t redOf(Color32 c) { return (c >> 16) & 0xFF; }
[[nodiscard]] constexpr std::uint32_t greenOf(Color32 c) { return (c >> 8) & 0xFF; }
[[nodiscard]] constexpr std::uint32_t blueOf(Color32 c) { return c & 0xFF; }

[[nodiscard]] constexpr Color32 color32(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a = 255)
{
    return (a << 24) | ((r & 0xFF) << 16) | ((g & 0xFF) << 8) | (b & 0xFF);
}

[[nodiscard]] constexpr Color32 withAlpha(Color32 c, std::uint32_t a) { return (c & 0x00FFFFFFu) | (a << 24); }

constexpr Color32 kTransparent32 = 0x00000000u;
constexpr Color32 kBlack32 = 0xFF000000u;
constexpr Color32 kWhite32 = 0xFFFFFFFFu;

// How a translucent pixel is laid over another: blend assumes the lower pixel is opaque
// (page and screen bitmaps); merge composes two translucent layers (shape caches).
enum CombineMode : std::uint8_t { cmBlend, cmMerge };

// How a whole bitmap is transferred onto another: copied, or combined pixel by pixel
// with its master alpha through its combine mode.
enum DrawMode : std::uint8_t { dmOpaque, dmBlend };

} // namespace vellora
