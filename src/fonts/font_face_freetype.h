#pragma once

// Internal: the FreeType face behind FontFace, with what the pixel-size text engine needs
// beyond outlines (advances without outlines, rendered coverage images). FreeType types
// stay in the .cpp.

#include "fonts/font_face.h"
#include "gfx/bitmap32.h"
#include "gfx/pixel_rect.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace vellora {

// Antialiased coverage of one glyph at one pixel size; row 0 is `top` pixels above the
// baseline, column 0 is `left` pixels right of the pen.
struct GlyphImage {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> coverage; // width * height bytes, 0..255
};

class FreeTypeFace : public FontFace {
public:
    // Glyph images larger than this are drawn straight into the target instead of cached.
    static constexpr std::int64_t kMaxCachedGlyphPixels = std::int64_t(1) << 20;

    // The rounded advance in font units at an em of 1000, without making the outline.
    [[nodiscard]] virtual std::int32_t advance(char16_t code) const = 0;

    // The coverage image at an em of em64 / 64 pixels (cached); null for a glyph without
    // ink, and null with tooLarge set when the image would exceed kMaxCachedGlyphPixels.
    [[nodiscard]] virtual std::shared_ptr<const GlyphImage> glyphImage(char16_t code, std::int32_t em64,
                                                                       bool &tooLarge) const = 0;

    // Renders the glyph straight into the target, pen at (penX, baseline), clipped to clip:
    // alpha grows by the coverage (saturating) and the colour bits become rgb.
    virtual void drawGlyphDirect(char16_t code, std::int32_t em64, Bitmap32 &target, const PixelRect &clip, int penX,
                                 int baseline, std::uint32_t rgb) const = 0;
};

// FontFace::open, typed for callers inside the text engine.
[[nodiscard]] std::shared_ptr<FreeTypeFace> openFreeTypeFace(std::string_view name, std::uint8_t style);

// Lays a coverage row onto target pixels: alpha := min(255, alpha + coverage), colour := rgb
// wherever coverage is non-zero.
inline void addCoverageRow(Color32 *dst, const std::uint8_t *cov, int count, std::uint32_t rgb)
{
    for (int x = 0; x < count; ++x) {
        const std::uint32_t c = cov[x];
        if (c == 0)
            continue;
        std::uint32_t a = (dst[x] >> 24) + c;
        if (a > 255)
            a = 255;
        dst[x] = (a << 24) | rgb;
    }
}

} // namespace vellora
